// One pass of the card watcher at a time, with the scan folder as the card
// slot: detections, removals, the switch to the backup copy, the owner
// switch and the per-card task.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "card/card_fixture.h"
#include "sources/source.h"
#include "cards/backup.h"
#include "cards/backup_state.h"
#include "cards/sync_hook.h"
#include "cards/watch_pass.h"
#include "cards/watcher.h"
#include "cards_fixture.h"
#include "core/appdirs.h"
#include "core/format.h"
#include "profiles/profiles.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using cardstest::LogCapture;

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDataFolder(dir_ / "data");
    loadProfiles();
    closeStore();
    (void)replaceCards({});
    slot_ = dir_ / "slot";
    setScanFolder(slot_);
  }
  void TearDown() override {
    cardstest::waitBackupIdle();
    setSyncTurnHook(nullptr);
    setScanFolder("");
    closeStore();
    (void)replaceCards({});
  }

  // A card that opens: one therapy session in DATALOG.
  void insertCard(const std::string& serial, const std::string& folder = "") {
    const std::string at = folder.empty() ? slot_ : folder;
    test::writeFile(at + "/Identification.tgt", "#PNA AirSense_10_AutoSet\n#SRN " + serial + "\n");
    test::writeFile(at + "/DATALOG/20250101/20250101_220000_BRP.edf",
                    cardtest::sessionEDF("01.01.25", "22.00.00", 60));
  }
  void pull() { fs::rename(slot_, dir_ / ("pulled" + std::to_string(pulls_++))); }

  void pass() {
    watchPass(seen_, true, [this](const CardInfo& c, bool autoOpen) {
      started_.push_back(c);
      EXPECT_TRUE(autoOpen);
    });
  }
  std::string label() {
    auto st = cur();
    return st ? st->Label : "";
  }

  test::TempDir dir_;
  std::string slot_;
  int pulls_ = 0;
  std::set<std::string> seen_;
  std::vector<CardInfo> started_;
};

TEST_F(WatcherTest, HandlesACardOncePerInsertion) {
  LogCapture log;
  pass();
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(toJSONText(cardsSnapshot()), "[]");

  insertCard("111");
  pass();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].Serial, "111");
  EXPECT_TRUE(log.has("card detected: " + slot_ + " AirSense 10 AutoSet SN 111"));
  EXPECT_EQ(toJSONText(cardsSnapshot()),
            "[{\"root\":" + toJSONText(slot_) + ",\"model\":\"AirSense 10 AutoSet\",\"serial\":\"111\"}]");
  CardInfo found;
  EXPECT_TRUE(isCardSource(slot_ + "//./", &found));
  EXPECT_EQ(found.Serial, "111");

  pass();  // still present: nothing new
  EXPECT_EQ(started_.size(), 1u);
  EXPECT_EQ(log.lines().size(), 1u);

  // Another serial in the same slot: a new card, and the old one is gone.
  // Detections come before removals.
  test::writeFile(slot_ + "/Identification.tgt", "#SRN 222\n");
  pass();
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[1].Serial, "222");
  int detected = log.find("card detected: " + slot_ + "  SN 222");
  int removed = log.find("card removed: " + slot_);
  ASSERT_GE(detected, 0);
  EXPECT_GT(removed, detected);
  EXPECT_EQ(seen_, std::set<std::string>{slot_ + "|222"});

  pull();
  pass();
  EXPECT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines().back(), "card removed: " + slot_);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(toJSONText(cardsSnapshot()), "[]");
  EXPECT_FALSE(isCardSource(slot_, &found));
  EXPECT_EQ(found.Root, "");

  // Re-inserted: detected again.
  insertCard("222");
  pass();
  EXPECT_EQ(started_.size(), 3u);
}

TEST_F(WatcherTest, PulledCardOnScreenIsReplacedByItsBackup) {
  insertCard("333");
  pass();
  ASSERT_TRUE(openSource(slot_).ok());
  const std::string backup = backupDirFor("333");
  backupBegin(backup, "333");
  ASSERT_TRUE(syncTree(slot_, backup).ok());

  LogCapture log;
  pull();
  pass();
  EXPECT_TRUE(log.has("card removed: " + slot_));
  EXPECT_EQ(label(), cleanSourcePath(backup));
}

TEST_F(WatcherTest, NoSwitchUnlessTheShownCardWasPulledAndItsBackupIsReady) {
  struct Case {
    const char* name;
    bool otherOnScreen;  // another source is shown, not the card
    bool backup;         // a backup copy exists
    bool running;        // a backup runs while the card is pulled
  };
  const Case cases[] = {
      {"card not on screen", true, true, false},
      {"no backup copy", false, false, false},
      {"backup running", false, true, true},
  };
  const std::string other = dir_ / "other";
  insertCard("900", other);
  for (const auto& c : cases) {
    closeStore();
    seen_.clear();
    insertCard("444");
    pass();
    ASSERT_TRUE(openSource(c.otherOnScreen ? other : slot_).ok()) << c.name;
    const std::string shown = label();
    const std::string backup = backupDirFor("444");
    fs::remove_all(backup);
    if (c.backup) {
      backupBegin(backup, "444");
      ASSERT_TRUE(syncTree(slot_, backup).ok()) << c.name;
    }

    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    if (c.running) {
      setSyncTurnHook([&](const std::string&) {
        std::unique_lock<std::mutex> l(mu);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
      });
      startBackup(other, "900");
      std::unique_lock<std::mutex> l(mu);
      ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return entered; }));
    }

    LogCapture log;
    pull();
    pass();
    EXPECT_TRUE(log.has("card removed: " + slot_)) << c.name;
    EXPECT_EQ(label(), shown) << c.name;
    EXPECT_EQ(log.find("switch to backup"), -1) << c.name;

    if (c.running) {
      {
        std::lock_guard<std::mutex> l(mu);
        release = true;
      }
      cv.notify_all();
      cardstest::waitBackupIdle();
      setSyncTurnHook(nullptr);
    }
  }
}

TEST_F(WatcherTest, FailedSwitchToBackupIsLogged) {
  insertCard("555");
  pass();
  ASSERT_TRUE(openSource(slot_).ok());
  const std::string backup = backupDirFor("555");
  fs::create_directories(backup + "/DATALOG");  // a card folder without data

  LogCapture log;
  pull();
  pass();
  EXPECT_EQ(label(), cleanSourcePath(slot_));
  int at = log.find("switch to backup: ");
  ASSERT_GE(at, 0);
  EXPECT_NE(log.lines()[at].find(cleanSourcePath(backup)), std::string::npos) << log.lines()[at];
}

TEST_F(WatcherTest, SwitchToOwnerActivatesTheProfileThatListsTheSerial) {
  const Profile first = activeProfile();
  ASSERT_TRUE(claimSerialNamed("S1", "M").ok());  // linked to the first profile
  ASSERT_TRUE(claimSerialNamed("S2", "M").ok());  // a new profile, now active
  const std::string second = activeProfile().ID;
  ASSERT_NE(second, first.ID);

  LogCapture log;
  switchToOwner("S1");
  EXPECT_EQ(activeProfile().ID, first.ID);
  EXPECT_TRUE(log.has("card S1 belongs to profile " + quote(first.Name) + " - switched"));
  // The choice is written to profiles.json.
  EXPECT_NE(test::readFile(dir_ / "data/profiles.json").find("\"active\": \"" + first.ID + "\""),
            std::string::npos);

  // Already active, unknown or empty serial: nothing happens.
  for (std::string serial : {"S1", "S9", ""}) switchToOwner(serial);
  EXPECT_EQ(activeProfile().ID, first.ID);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(WatcherTest, CardTaskOpensUnderTheOwnerThenBacksUp) {
  ASSERT_TRUE(claimSerialNamed("S1", "M").ok());
  const Profile owner = activeProfile();
  ASSERT_TRUE(claimSerialNamed("S2", "M").ok());  // another profile becomes active
  insertCard("S1");

  LogCapture log;
  cardTask(CardInfo{slot_, "AirSense 10 AutoSet", "S1"}, true);
  cardstest::waitBackupIdle();
  EXPECT_EQ(activeProfile().ID, owner.ID);
  EXPECT_EQ(label(), cleanSourcePath(slot_));
  int switched = log.find("card S1 belongs to profile");
  int opened = log.find("open " + cleanSourcePath(slot_));
  ASSERT_GE(switched, 0);
  EXPECT_GT(opened, switched);
  BackupState st = backupSnapshot();
  EXPECT_EQ(st.Dir, backupDirFor("S1"));
  EXPECT_FALSE(st.Finished.empty());
  EXPECT_EQ(st.Copied, 2);
}

TEST_F(WatcherTest, CardTaskBacksUpAfterAFailedOpenOrWithoutOpen) {
  // A card folder whose DATALOG holds nothing to show.
  fs::create_directories(slot_ + "/DATALOG");
  test::writeFile(slot_ + "/Identification.tgt", "#SRN S7\n");

  LogCapture log;
  cardTask(CardInfo{slot_, "", "S7"}, true);
  cardstest::waitBackupIdle();
  int failed = log.find("auto-open " + slot_ + ": ");
  ASSERT_GE(failed, 0);
  EXPECT_EQ(label(), "");
  EXPECT_EQ(backupSnapshot().Dir, backupDirFor("S7"));
  EXPECT_FALSE(backupSnapshot().Finished.empty());

  // Without auto-open (a source was named at start) nothing is opened.
  LogCapture again;
  cardTask(CardInfo{slot_, "", "S7"}, false);
  cardstest::waitBackupIdle();
  EXPECT_EQ(again.find("open "), -1);
  EXPECT_GE(again.find("backup " + slot_ + " -> "), 0);
}

// A card that is backed up but not opened (a source was named at start)
// is assigned as an open would assign it, so that its backup lies with the
// profile its device belongs to; the active profile stays.
TEST_F(WatcherTest, CardTaskWithoutOpenBacksUpUnderTheDevicesProfile) {
  const Profile first = activeProfile();
  struct Case {
    std::string serial;
    bool ownProfile;  // the active profile lists a device already
  } cases[] = {{"S5", false}, {"S6", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    insertCard(c.serial);
    LogCapture log;
    cardTask(CardInfo{slot_, "AirSense 10 AutoSet", c.serial}, false);
    cardstest::waitBackupIdle();
    EXPECT_EQ(label(), "");
    EXPECT_EQ(activeProfile().ID, first.ID);
    const std::string owner = profileForSerial(c.serial);
    ASSERT_FALSE(owner.empty());
    EXPECT_EQ(owner != first.ID, c.ownProfile);
    const std::string folder = dir_ / ("data/profiles/" + owner + "/cards/" + c.serial);
    EXPECT_EQ(backupSnapshot().Dir, folder);
    EXPECT_FALSE(backupSnapshot().Finished.empty());
    EXPECT_TRUE(fs::exists(folder + "/Identification.tgt"));
    EXPECT_EQ(test::readFile(dir_ / ("data/profiles/" + owner + "/lastbackup.txt")), folder);
    if (c.ownProfile) {
      const std::string made =
          "new device S6: profile \"AirSense 10 AutoSet \u00b7 SN S6\" created";
      EXPECT_TRUE(log.has(made + " (active profile " + quote(first.Name) + " belongs to [S5])"));
      EXPECT_FALSE(fs::exists(dir_ / ("data/profiles/" + first.ID + "/cards/S6")));
    }
  }
}

// An owner that cannot be made active (profiles.json not writable): its
// card is not shown under the active profile, but it is backed up into the
// owner's folder all the same.
TEST_F(WatcherTest, CardTaskDoesNotOpenACardWhoseOwnerCannotBeActivated) {
  ASSERT_TRUE(claimSerialNamed("S1", "M").ok());
  const std::string owner = activeProfile().ID;
  ASSERT_TRUE(claimSerialNamed("S2", "M").ok());  // another profile becomes active
  const std::string other = activeProfile().ID;
  insertCard("S1");
  fs::create_directories(dir_ / "data/profiles.json.tmp");

  LogCapture log;
  cardTask(CardInfo{slot_, "AirSense 10 AutoSet", "S1"}, true);
  cardstest::waitBackupIdle();
  fs::remove(dir_ / "data/profiles.json.tmp");
  EXPECT_EQ(activeProfile().ID, other);
  EXPECT_EQ(label(), "");
  EXPECT_EQ(log.find("open "), -1);
  int refused = log.find("card S1: its profile could not be made active (");
  ASSERT_GE(refused, 0);
  EXPECT_NE(log.lines()[refused].find("profiles.json.tmp"), std::string::npos);
  EXPECT_TRUE(log.lines()[refused].ends_with(") - not opened")) << log.lines()[refused];
  EXPECT_EQ(backupSnapshot().Dir, dir_ / ("data/profiles/" + owner + "/cards/S1"));
  EXPECT_FALSE(backupSnapshot().Finished.empty());
}

}  // namespace
}  // namespace plm
