// The program killed at random moments while it writes: profiles and notes
// saved in a loop, a card opened (the cache) and backed up, the last source
// remembered. After every kill each file the program writes must be whole:
// it parses and holds a state the program acknowledged (or the one it was
// acknowledging), and every backup copy equals its card file in bytes and
// modification time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "card/cache.h"
#include "card/cache_read.h"
#include "gencard.h"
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

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
    auto opts = gencard::parseOptions(
        {"-out", card(), "-nights", "40", "-seed", "11", "-model", "airsense10", "-threads", "2"});
    ASSERT_TRUE(opts.ok()) << opts.error();
    auto made = gencard::generateCard(*opts);
    ASSERT_TRUE(made.ok()) << made.error();
  }

  std::string card() const { return dir_ / "card"; }
  std::string holdMarker() const { return dir_ / "backup-held"; }
  std::string dataDir() const { return dir_ / "config/Pellumor"; }

  // Run n of the program; with holdAt > 0, of the build whose first backup
  // stops at the turn of its holdAt-th file and then writes holdMarker().
  int start(int n, int holdAt = 0) {
    const std::string err = dir_ / ("stderr-" + std::to_string(n));
    std::map<std::string, std::string> env{{"HOME", dir_ / "home"},
                                           {"XDG_CONFIG_HOME", dir_ / "config"}};
    if (holdAt > 0) {
      env["PELLUMOR_HOLD_BACKUP"] = holdMarker();
      env["PELLUMOR_HOLD_BACKUP_AT"] = std::to_string(holdAt);
    }
    proc_ = std::make_unique<Process>(
        holdAt > 0 ? std::string(PLM_BACKUP_HELD_BIN) : test::pellumorPath(),
        std::vector<std::string>{"-port", "0", "-nobrowser", "-scan", card()}, env, err);
    if (!test::waitForText(err, "listening on http://127.0.0.1:", 20000)) return 0;
    const std::string log = readFile(err);
    const std::string key = "listening on http://127.0.0.1:";
    std::string digits;
    for (size_t i = log.rfind(key) + key.size(); i < log.size() && std::isdigit(log[i]); i++)
      digits += log[i];
    return std::stoi(digits);
  }

  // Gives every card file a new modification time, so that the next run
  // copies the whole card again and recomputes every day.
  void touchCard(int round) {
    const auto t = fs::file_time_type::clock::now() - std::chrono::hours(48) +
                   std::chrono::seconds(round);
    for (const auto& e : fs::recursive_directory_iterator(card())) {
      if (e.is_regular_file()) {
        fs::last_write_time(e.path(), t);
        mtimes_[e.path().lexically_relative(card()).string()].insert(t);
      }
    }
  }

  // Every copy in the backup equals its card file and carries a time the
  // card file has had. A ".part" is the one thing allowed to be partial.
  size_t checkBackup(bool complete) {
    const fs::path profiles = fs::path(dataDir()) / "profiles";
    size_t copies = 0;
    if (!fs::exists(profiles)) return copies;
    for (const auto& e : fs::recursive_directory_iterator(profiles)) {
      if (!e.is_regular_file()) continue;
      const fs::path p = e.path();
      const fs::path rel = p.lexically_relative(profiles);
      auto it = rel.begin();
      if (std::distance(rel.begin(), rel.end()) < 4 || *std::next(it) != "cards") continue;
      if (p.extension() == ".part") {
        EXPECT_FALSE(complete) << "left behind: " << p;
        continue;
      }
      fs::path inCard;
      for (auto c = std::next(it, 3); c != rel.end(); ++c) inCard /= *c;
      const fs::path src = fs::path(card()) / inCard;
      EXPECT_TRUE(fs::exists(src)) << p;
      EXPECT_EQ(readFile(p.string()), readFile(src.string())) << p;
      const auto when = fs::last_write_time(p);
      EXPECT_TRUE(mtimes_[inCard.string()].count(when)) << "time of " << p;
      if (complete) {
        EXPECT_EQ(when, fs::last_write_time(src)) << p;
      }
      copies++;
    }
    if (complete) {
      EXPECT_GT(copies, 0u);
    }
    return copies;
  }

  // How many card files the profile's backup holds at their current time.
  size_t freshCopies(const std::string& id) {
    size_t fresh = 0;
    fs::path cards = fs::path(dataDir()) / "profiles" / id / "cards";
    std::error_code ec;
    for (fs::directory_iterator serial(cards, ec), end; !ec && serial != end; serial.increment(ec)) {
      for (const auto& e : fs::recursive_directory_iterator(card())) {
        if (!e.is_regular_file()) continue;
        std::error_code ec2;
        fs::path copy = serial->path() / e.path().lexically_relative(card());
        fresh += fs::last_write_time(copy, ec2) == fs::last_write_time(e.path());
      }
    }
    return fresh;
  }

  test::TempDir dir_;
  std::unique_ptr<Process> proc_;
  std::map<std::string, std::set<fs::file_time_type>> mtimes_;
};

// What the writer sent and what the program confirmed, per kind of file.
struct Sent {
  std::atomic<int> sent{-1};
  std::atomic<int> acked{-1};
};

// The value of a file must be the last confirmed one or the one in flight.
void expectAckedOrInFlight(const std::string& what, const std::string& got,
                           const std::string& prefix, const Sent& s, const std::string& none) {
  std::set<std::string> allowed;
  allowed.insert(s.acked < 0 ? none : prefix + std::to_string(s.acked.load()));
  if (s.sent >= 0) allowed.insert(prefix + std::to_string(s.sent.load()));
  EXPECT_TRUE(allowed.count(got)) << what << " holds " << got;
}

TEST_F(KillTest, EveryWrittenFileIsWholeAfterAKill) {
  // A kill after a delay falls wherever the program happens to be; a kill
  // of a held round falls amid the backup, a share of the card's files
  // copied, whatever the speed of the machine.
  struct Round {
    int delayMs;
    int heldAtPercent;  // 0: killed after the delay
  };
  const Round rounds[] = {{250, 0},  {700, 0},  {0, 30},   {1200, 0}, {450, 0},
                          {1800, 0}, {0, 70},   {950, 0},  {2400, 0}, {1500, 0}};
  Sent profileName, noteText;
  int lastProfile = -1, lastNote = -1;
  // Whether the kills fell where they should: amid a backup, after saves.
  int roundsMidBackup = 0;
  size_t cardFiles = 0;
  for (const auto& e : fs::recursive_directory_iterator(card())) cardFiles += e.is_regular_file();
  for (int round = 0; round < static_cast<int>(std::size(rounds)); round++) {
    const Round& r = rounds[round];
    const int holdAt =
        r.heldAtPercent > 0 ? std::max<int>(2, static_cast<int>(cardFiles) * r.heldAtPercent / 100) : 0;
    touchCard(round);
    fs::remove(holdMarker());
    const int port = start(round, holdAt);
    ASSERT_GT(port, 0);
    json profiles = json::parse(test::get(port, "/api/profiles").body, nullptr, false);
    ASSERT_FALSE(profiles.is_discarded());
    const std::string id = profiles["active"];
    // Nothing has written a note since the start: a notes.json.tmp that the
    // last kill left is gone.
    EXPECT_FALSE(fs::exists(dataDir() + "/profiles/" + id + "/notes.json.tmp"));

    // The writer saves the profile's name and one night's note in turn, as
    // fast as the program confirms them, until the kill cuts it off.
    profileName.sent = profileName.acked = lastProfile;
    noteText.sent = noteText.acked = lastNote;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (int k = std::max(lastProfile, lastNote) + 1; !stop; k++) {
        profileName.sent = k;
        json save{{"id", id}, {"name", "p" + std::to_string(k)}};
        if (test::post(port, "/api/profiles/save", save.dump()).status != 200) return;
        profileName.acked = k;
        noteText.sent = k;
        json note{{"date", "2024-01-01"}, {"text", "n" + std::to_string(k)}};
        if (test::post(port, "/api/notes", note.dump()).status != 200) return;
        noteText.acked = k;
      }
    });
    if (holdAt > 0) {
      ASSERT_TRUE(test::waitForText(holdMarker(), "\n", 60000)) << "the backup never reached file "
                                                                 << holdAt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
    }
    proc_->kill();
    stop = true;
    writer.join();
    lastProfile = profileName.acked;
    lastNote = noteText.acked;
    SCOPED_TRACE("round " + std::to_string(round));

    json pf = json::parse(readFile(dataDir() + "/profiles.json"), nullptr, false);
    ASSERT_FALSE(pf.is_discarded()) << "profiles.json does not parse";
    ASSERT_EQ(pf["profiles"].size(), 1u);
    expectAckedOrInFlight("profiles.json", pf["profiles"][0]["name"], "p", profileName,
                          "Profil 1");
    if (profileName.acked > lastProfile) lastProfile = profileName.acked;

    const std::string notesPath = dataDir() + "/profiles/" + id + "/notes.json";
    if (fs::exists(notesPath)) {
      json notes = json::parse(readFile(notesPath), nullptr, false);
      ASSERT_FALSE(notes.is_discarded()) << "notes.json does not parse";
      expectAckedOrInFlight("notes.json", notes["2024-01-01"]["text"], "n", noteText, "");
    } else {
      EXPECT_LT(noteText.acked, 0) << "confirmed notes lost";
    }
    // The writer resumes after the highest number a file may hold.
    lastProfile = std::max(lastProfile, profileName.sent.load());
    lastNote = std::max(lastNote, noteText.sent.load());

    std::error_code ignored;  // no cache folder before the first open ends
    for (const auto& e : fs::directory_iterator(dataDir() + "/cache", ignored)) {
      if (e.path().extension() == ".tmp") continue;
      std::map<std::string, hdrEntry> headers;
      std::map<std::string, dayEntry> days;
      EXPECT_TRUE(readCacheBytes(readFile(e.path().string()), kCacheVersion, headers, days))
          << e.path() << " is no whole cache file";
    }
    const std::string last = dataDir() + "/profiles/" + id + "/last.txt";
    if (fs::exists(last)) {
      EXPECT_EQ(readFile(last), card());
    }
    const std::string lastBackup = dataDir() + "/profiles/" + id + "/lastbackup.txt";
    if (fs::exists(lastBackup)) {
      EXPECT_EQ(readFile(lastBackup).rfind(dataDir() + "/profiles/" + id + "/cards/", 0), 0u);
    }
    checkBackup(false);
    // A round whose backup had copied some files anew but not all was cut
    // short in the middle of it.
    const size_t fresh = freshCopies(id);
    if (fresh > 0 && fresh < cardFiles) roundsMidBackup++;
    if (holdAt > 0) {
      EXPECT_EQ(fresh, static_cast<size_t>(holdAt - 1)) << "copies of the held backup";
    }
  }
  EXPECT_GT(roundsMidBackup, 0) << "no kill fell during a backup";
  EXPECT_GT(lastProfile, 8) << "too few saves confirmed";

  // One more run, left to finish: the backup completes over whatever the
  // kills left, and every copy then equals the card as it is.
  const int port = start(100);
  ASSERT_GT(port, 0);
  bool finished = false;
  for (long long end = nowMs() + 60000; nowMs() < end && !finished;) {
    json s = json::parse(test::get(port, "/api/state").body, nullptr, false);
    finished = !s.is_discarded() && s["backup"]["running"] == false &&
               !s["backup"]["finished"].get<std::string>().empty();
    if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(finished);
  checkBackup(true);
}

}  // namespace
}  // namespace plm
