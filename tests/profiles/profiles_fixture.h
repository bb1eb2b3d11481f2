// A server with the profile, notes and data routes on a free port, and a
// fresh data folder per test.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "server/http_server.h"
#include "support/http_client.h"
#include "support/tempdir.h"

namespace plm::profiletest {

using nlohmann::json;

class ProfilesHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static int port() { return server_->port(); }
  test::HttpAnswer get(const std::string& target) { return test::get(port(), target); }
  test::HttpAnswer post(const std::string& target, const std::string& body) {
    return test::post(port(), target, body);
  }
  // The answer's body as JSON (null when it is not JSON).
  static json body(const test::HttpAnswer& a);
  // Saves a new profile through the endpoint and returns its ID.
  std::string addProfile(const std::string& name);
  // Selects a profile through the endpoint; the answer's status.
  int select(const std::string& id);

  std::string path(const std::string& rel) const { return dir_ / rel; }
  std::string profilesText() const { return test::readFile(path("profiles.json")); }
  json profilesFile() const;
  std::string log() const { return test::readFile(path("app.log")); }
  // Files in the data folder whose name starts with `prefix`.
  std::vector<std::string> filesStartingWith(const std::string& dir,
                                             const std::string& prefix) const;

  // A generated card (two nights) of `model` with device serial `serial`,
  // written once per process into a folder outside the data folder.
  static std::string card(const std::string& model, const std::string& serial);

  test::TempDir dir_;

 private:
  static HttpServer* server_;
};

}  // namespace plm::profiletest
