// Facts about the program that the tests read from the repository instead of
// writing them out again.
#pragma once

#include <string>

namespace plm::test {

// The version in package.json, the one place it is written down.
std::string packageVersion();

}  // namespace plm::test
