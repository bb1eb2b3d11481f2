/*
 * Starts one HTTP server per process on a port the OS picks, serving the app's routes from a
 * detached thread, and gives each test its own data folder and log. Helpers post JSON to the
 * profile endpoints and parse the answers, read the profiles file, list files by name prefix, and
 * build generated card folders, caching each path by model and serial.
 */
#include "profiles/profiles_fixture.h"

#include <filesystem>
#include <map>
#include <thread>

#include "sources/source.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "gencard.h"
#include "options.h"
#include "profiles/profiles.h"
#include "server/api_routes.h"

namespace plm::profiletest {

// Null until the first suite starts; never deleted, so the server and its thread last until the
// process exits.
HttpServer* ProfilesHttp::server_;

void ProfilesHttp::SetUpTestSuite() {
  // Every suite using this fixture calls this, but they all share the one server.
  if (server_) return;
  server_ = new HttpServer;
  ASSERT_TRUE(server_->listen(0).ok());
  ASSERT_TRUE(server_->add(serverRoutes()).ok());
  std::thread([] { (void)server_->serve(); }).detach();
}

void ProfilesHttp::SetUp() {
  setDataFolder(dir_.path());
  openLog(dir_.path(), true);
  // Closes any store left open, so nothing opened in the previous test's folder carries over.
  closeStore();
}

void ProfilesHttp::TearDown() {
  closeStore();
  setBeforeClaimForTest(nullptr);
}

json ProfilesHttp::body(const test::HttpAnswer& a) {
  // Exceptions are off, so text that is not JSON does not throw.
  return json::parse(a.body, nullptr, false);
}

std::string ProfilesHttp::addProfile(const std::string& name) {
  auto a = post("/api/profiles/save", json{{"name", name}}.dump());
  EXPECT_EQ(a.status, 200) << a.body;
  // Empty when the answer carries no "id".
  return body(a).value("id", "");
}

int ProfilesHttp::select(const std::string& id) {
  return post("/api/profiles/select", json{{"id", id}}.dump()).status;
}

json ProfilesHttp::profilesFile() const { return json::parse(profilesText(), nullptr, false); }

std::vector<std::string> ProfilesHttp::filesStartingWith(const std::string& dir,
                                                         const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(prefix)) out.push_back(e.path().string());
  }
  return out;
}

std::string ProfilesHttp::card(const std::string& model, const std::string& serial) {
  // Never deleted, so its destructor never runs and the cards stay in place for every later test
  // in the process.
  static test::TempDir* cards = new test::TempDir;
  static std::map<std::string, std::string> made;
  std::string key = model + "-" + serial;
  if (auto it = made.find(key); it != made.end()) return it->second;
  std::string out = (*cards) / key;
  // The seed, start date and thread count are fixed, so each model and serial asks for the same
  // card every time.
  auto o = gencard::parseOptions({"-out", out, "-model", model, "-serial", serial, "-nights",
                                  "2", "-start", "2024-03-01", "-seed", "5", "-threads", "1"});
  EXPECT_TRUE(o.ok()) << o.error();
  // Failed options are not cached, so a later call with the same key tries again.
  if (!o.ok()) return out;
  auto r = gencard::generateCard(*o);
  EXPECT_TRUE(r.ok()) << r.error();
  // The cleaned path is the one cached and returned on later calls.
  out = cleanSourcePath(out);
  made[key] = out;
  return out;
}

}  // namespace plm::profiletest
