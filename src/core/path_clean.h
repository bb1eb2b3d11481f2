#pragma once

#include <string>
#include <string_view>

namespace plm {

// Cleans a path lexically with the given separator: repeated separators
// collapse, "." elements go, ".." removes the element before it (and is
// dropped right after the root), and a trailing separator is removed. An
// empty result is ".". A "/" is also a separator when `sep` is "\\".
std::string cleanPath(std::string_view path, char sep);

}  // namespace plm
