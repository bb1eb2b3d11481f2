// A card's way through the whole program, with the real executable and a
// watched folder: inserted, found, opened under its owner's profile, backed
// up; pulled, replaced by its backup; remembered across a restart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/http_client.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::nowMs;
using test::Process;
using test::readFile;

std::string realCard(const std::string& name) {
  const char* env = std::getenv("PELLUMOR_CARDS");
  fs::path base = env != nullptr && *env != 0 ? fs::path(env)
                                             : fs::path(PLM_SOURCE_DIR) / ".." / "shared" / "cards";
  fs::path p = (base / name).lexically_normal();
  if (!fs::is_directory(p)) {
    ADD_FAILURE() << "real card missing: " << p << " (set PELLUMOR_CARDS)";
  }
  return p.string();
}

class CardsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "home"); }

  std::string scan() const { return dir_ / "scan"; }
  std::string dataDir() const { return dir_ / "config/Pellumor"; }
  std::string errPath(int n) const { return dir_ / ("stderr-" + std::to_string(n)); }

  void start(int n, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"-port", "0", "-nobrowser", "-scan", scan()};
    args.insert(args.end(), extra.begin(), extra.end());
    proc_ = std::make_unique<Process>(
        test::pellumorPath(), args,
        std::map<std::string, std::string>{{"HOME", dir_ / "home"},
                                           {"XDG_CONFIG_HOME", dir_ / "config"}},
        errPath(n));
    ASSERT_TRUE(test::waitForText(errPath(n), "listening on http://127.0.0.1:", 20000));
    const std::string log = readFile(errPath(n));
    const std::string key = "listening on http://127.0.0.1:";
    std::string digits;
    for (size_t i = log.rfind(key) + key.size(); i < log.size() && std::isdigit(log[i]); i++)
      digits += log[i];
    port_ = std::stoi(digits);
  }

  json state() {
    test::HttpAnswer a = test::get(port_, "/api/state");
    EXPECT_EQ(a.status, 200) << a.body;
    return json::parse(a.body, nullptr, false);
  }

  // Polls the state until `ok` holds; the last state seen in the failure.
  json waitState(const std::function<bool(const json&)>& ok, int timeoutMs = 30000) {
    json s;
    for (long long end = nowMs() + timeoutMs; nowMs() < end;) {
      s = state();
      if (!s.is_discarded() && ok(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "state never reached; last: " << s.dump();
    return s;
  }

  // Puts a copy of a real card into the watched folder at once (a rename),
  // so that no pass sees it half copied. Returns the time it appeared.
  long long insert(const std::string& card) {
    fs::remove_all(dir_ / "stage");
    fs::copy(realCard(card), dir_ / "stage", fs::copy_options::recursive);
    fs::rename(dir_ / "stage", scan());
    return nowMs();
  }

  test::TempDir dir_;
  std::unique_ptr<Process> proc_;
  int port_ = 0;
};

bool finishedBackup(const json& s) {
  return s["backup"]["running"] == false && !s["backup"]["finished"].get<std::string>().empty();
}

TEST_F(CardsEndToEnd, InsertOpenBackUpPullAndRestart) {
  start(1);
  json s = state();
  EXPECT_EQ(s["cards"], json::array());
  EXPECT_EQ(s["loaded"], false);
  EXPECT_EQ(s["profile"]["name"], "Profil 1");
  const std::string first = s["profile"]["id"];

  // The first device: found within the watcher's 3 seconds, linked to the
  // active profile, which had none, opened, then backed up.
  long long t0 = insert("airsense10-autoset");
  ASSERT_TRUE(test::waitForText(errPath(1), "card detected: " + scan(), 6000));
  EXPECT_LE(nowMs() - t0, 3000 + 1500);
  s = waitState([&](const json& s) {
    return s["loaded"] == true && s.contains("fromCard") && finishedBackup(s);
  });
  const std::string serialA = s["device"]["serial"];
  ASSERT_FALSE(serialA.empty());
  EXPECT_EQ(s["fromCard"]["root"], scan());
  EXPECT_EQ(s["cards"].size(), 1u);
  EXPECT_EQ(s["profile"]["id"], first);
  const std::string backupA = dataDir() + "/profiles/" + first + "/cards/" + serialA;
  EXPECT_EQ(s["backup"]["dir"], backupA);
  EXPECT_EQ(s["backup"]["copied"], s["backup"]["total"]);
  EXPECT_TRUE(fs::exists(backupA + "/STR.edf"));
  EXPECT_NE(readFile(errPath(1)).find("device " + serialA + " linked to profile \"Profil 1\""),
            std::string::npos);

  // Pulled while shown: the backup copy takes its place.
  fs::remove_all(scan());
  s = waitState([&](const json& s) { return s["source"] == backupA; });
  EXPECT_FALSE(s.contains("fromCard"));
  EXPECT_EQ(s["cards"], json::array());
  EXPECT_NE(readFile(errPath(1)).find("card removed: " + scan()), std::string::npos);

  // A second device: it belongs to somebody else, so it gets a profile of
  // its own, named after it, which becomes active.
  insert("aircurve10-vauto");
  s = waitState([&](const json& s) {
    return s["loaded"] == true && s.contains("fromCard") && s["device"]["serial"] != serialA &&
           finishedBackup(s) && s["backup"]["serial"] != serialA;
  });
  const std::string serialB = s["device"]["serial"];
  const std::string model = s["device"]["model"];
  const std::string second = s["profile"]["id"];
  EXPECT_NE(second, first);
  EXPECT_EQ(s["profile"]["name"], model + " \u00b7 SN " + serialB);
  json profiles = json::parse(test::get(port_, "/api/profiles").body);
  EXPECT_EQ(profiles["active"], second);
  ASSERT_EQ(profiles["profiles"].size(), 2u);
  EXPECT_EQ(profiles["profiles"][1]["notes"],
            "Automatisch angelegt: neues Ger\u00e4t erkannt / created automatically for a new "
            "device");
  EXPECT_EQ(profiles["profiles"][1]["serials"], json::array({serialB}));
  EXPECT_EQ(profiles["profiles"][0]["serials"], json::array({serialA}));
  const std::string backupB = dataDir() + "/profiles/" + second + "/cards/" + serialB;
  EXPECT_EQ(s["backup"]["dir"], backupB);

  fs::remove_all(scan());
  waitState([&](const json& s) { return s["source"] == backupB; });
  proc_.reset();  // killed

  // Started again without a card: the active profile's last source.
  start(2);
  s = waitState([&](const json& s) { return s["loaded"] == true; });
  EXPECT_EQ(s["source"], backupB);
  EXPECT_EQ(s["profile"]["id"], second);

  // Back to the first profile: its own last source, the first backup.
  test::HttpAnswer a = test::post(port_, "/api/profiles/select", json{{"id", first}}.dump());
  ASSERT_EQ(a.status, 200) << a.body;
  s = json::parse(a.body);
  EXPECT_EQ(s["profile"]["id"], first);
  EXPECT_EQ(s["source"], backupA);
}

// With -data the named source stays on screen: a card already inserted is
// backed up, but neither opened nor allowed to switch the profile.
TEST_F(CardsEndToEnd, WithDataAnInsertedCardIsOnlyBackedUp) {
  insert("airsense10-autoset");
  const std::string named = realCard("airsense11-autoset");
  start(1, {"-data", named});
  json s = waitState([&](const json& s) {
    return finishedBackup(s) && !s["backup"]["serial"].get<std::string>().empty();
  });
  EXPECT_EQ(s["source"], named);
  EXPECT_FALSE(s.contains("fromCard"));
  EXPECT_EQ(s["cards"].size(), 1u);
  EXPECT_NE(s["backup"]["serial"], s["device"]["serial"]);
  EXPECT_EQ(s["profile"]["name"], "Profil 1");
  EXPECT_EQ(readFile(errPath(1)).find("auto-open"), std::string::npos);
  // The card's device belongs to somebody else than the named source's: it
  // gets a profile of its own, which is not activated, and the backup goes
  // there, as it would after an open.
  json profiles = json::parse(test::get(port_, "/api/profiles").body);
  EXPECT_EQ(profiles["active"], s["profile"]["id"]);
  ASSERT_EQ(profiles["profiles"].size(), 2u);
  const json& owner = profiles["profiles"][1];
  const std::string serial = s["backup"]["serial"];
  EXPECT_EQ(owner["serials"], json::array({serial}));
  EXPECT_EQ(s["backup"]["dir"],
            dataDir() + "/profiles/" + owner["id"].get<std::string>() + "/cards/" + serial);

  // Only the first pass leaves the named source on screen: a card inserted
  // later is opened.
  fs::remove_all(scan());
  insert("aircurve10-vauto");
  s = waitState([&](const json& s) { return s["source"] == scan() && s.contains("fromCard"); });
  EXPECT_EQ(s["device"]["model"], "AirCurve 10 VAuto");
  EXPECT_EQ(s["fromCard"]["root"], scan());
}

// Which source a start shows. A -data source that cannot be opened is
// logged, and the program runs without data: neither the last source nor a
// card already inserted takes its place (the card is only backed up).
// Without -data, a card already inserted is opened by the watcher's first
// pass, and the last source is not reopened.
TEST_F(CardsEndToEnd, TheStartShowsTheNamedSourceOrAnInsertedCard) {
  const std::string last = realCard("airsense11-autoset");
  start(1, {"-data", last});
  EXPECT_EQ(state()["source"], last);  // opened before the server listens
  proc_.reset();

  insert("airsense10-autoset");
  const std::string missing = dir_ / "missing";
  start(2, {"-data", missing});
  json s = waitState([&](const json& s) {
    return finishedBackup(s) && !s["backup"]["serial"].get<std::string>().empty();
  });
  EXPECT_EQ(s["loaded"], false);
  EXPECT_EQ(s["cards"].size(), 1u);
  std::string log = readFile(errPath(2));
  EXPECT_NE(log.find("open " + missing + ": stat " + missing + ": "), std::string::npos) << log;
  EXPECT_EQ(log.find("open " + last), std::string::npos) << log;
  EXPECT_EQ(log.find("open " + scan()), std::string::npos) << log;
  proc_.reset();

  start(3);
  s = waitState([&](const json& s) { return s["source"] == scan() && s.contains("fromCard"); });
  EXPECT_EQ(s["device"]["model"], "AirSense 10 AutoSet");
  log = readFile(errPath(3));
  EXPECT_EQ(log.find("open " + last), std::string::npos) << log;
}

}  // namespace
}  // namespace plm
