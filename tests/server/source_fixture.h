// What every test of opening and serving a data source starts from: the
// data folder and the log in a fresh folder of its own, no profile loaded,
// nothing open; and, for the tests over HTTP, one server per test suite.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "server/http_server.h"
#include "support/tempdir.h"

namespace plm::test {

class SourceFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // Leaves no source open and no test seam set for the next test.
  void TearDown() override;

  // A sample card's path, cleaned as an open would clean it.
  static std::string card(const std::string& name);

  TempDir dir_;
};

// A server on a free port of 127.0.0.1 with the routes `install` puts on
// it, serving from a thread of its own for the rest of the process, and
// the real day summaries installed.
HttpServer& startSuiteServer(const std::function<void(HttpServer&)>& install);

}  // namespace plm::test
