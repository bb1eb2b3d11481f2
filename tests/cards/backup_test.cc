// The backup task: where a card's backup goes, what the state shows while
// it runs and after it ended, and that only one runs at a time.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "cards/backup.h"
#include "cards/card_info.h"
#include "cards/sync_hook.h"
#include "cards_fixture.h"
#include "core/appdirs.h"
#include "profiles/profiles.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using cardstest::LogCapture;

// "YYYY-MM-DD HH:MM:SS"
bool isLocalStamp(const std::string& s) {
  // Each 'd' in the shape stands for one digit and every other character must match exactly; the
  // length check first rules out a missing or extra field.
  const std::string shape = "dddd-dd-dd dd:dd:dd";
  if (s.size() != shape.size()) return false;
  for (size_t i = 0; i < s.size(); i++) {
    // The cast keeps std::isdigit from receiving a negative char value, which it does not accept.
    bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] == shape[i];
    if (!ok) return false;
  }
  return true;
}

class BackupTest : public ::testing::Test {
 protected:
  // Points the data folder into the test's temporary folder before loading profiles, so every
  // profile and backup path below lives there.
  void SetUp() override {
    setDataFolder(dir_ / "data");
    loadProfiles();
    a_ = activeProfile().ID;
    ASSERT_FALSE(a_.empty());
  }
  // Waits for any backup to end before removing the hook, since hooks set by the tests capture
  // their local variables by reference.
  void TearDown() override {
    cardstest::waitBackupIdle();
    setSyncTurnHook(nullptr);
  }
  std::string cardsOf(const std::string& id) { return dir_ / ("data/profiles/" + id + "/cards"); }

  test::TempDir dir_;
  std::string a_;
};

TEST_F(BackupTest, FolderBelongsToTheOwnerElseTheActiveProfile) {
  ASSERT_TRUE(claimSerialNamed("S1", "M").ok());  // linked to the active profile A
  ASSERT_TRUE(claimSerialNamed("S2", "M").ok());  // A has a device: a new profile B, now active
  const std::string b = activeProfile().ID;
  ASSERT_NE(b, a_);
  // S1 stays with its owner A although B is now active; an unlinked serial and the empty serial go
  // to B, the empty one as "unknown".
  EXPECT_EQ(backupDirFor("S1"), cardsOf(a_) + "/S1");
  EXPECT_EQ(backupDirFor("S2"), cardsOf(b) + "/S2");
  EXPECT_EQ(backupDirFor("S9"), cardsOf(b) + "/S9");
  EXPECT_EQ(backupDirFor(""), cardsOf(b) + "/unknown");
}

TEST_F(BackupTest, SerialThatIsNoPlainNameStaysInsideCards) {
  struct Case {
    std::string serial, name;
  };
  // Separators, the colon and control characters become '_', and so do trailing dots and spaces,
  // while inner dots stay, as in "../../x".
  const Case cases[] = {
      {"..", "__"},        {".", "_"},         {"a/b", "a_b"},     {"C:x", "C_x"},
      {"", "unknown"},     {"a\\b", "a_b"},    {"/", "_"},         {"../../x", ".._.._x"},
      {"x/..", "x___"},    {"...", "___"},     {"a. ", "a__"},     {"A\nB", "A_B"},
      {"23222849021", "23222849021"},
  };
  const fs::path cards = cardsOf(a_);
  for (const auto& c : cases) {
    fs::path dir = backupDirFor(c.serial);
    EXPECT_EQ(dir.filename().string(), c.name) << c.serial;
    EXPECT_EQ(dir.parent_path(), cards) << c.serial;
    // Resolved lexically, the folder is still a child of "cards", so
    // lastbackup.txt two levels up lands in the profile folder.
    EXPECT_EQ(dir.lexically_normal().parent_path(), cards) << c.serial;
    // The profile folder sits two levels above each backup folder whatever the serial.
    EXPECT_EQ(dir.parent_path().parent_path(), fs::path(dir_ / ("data/profiles/" + a_)));
  }
}

TEST_F(BackupTest, StateWhileRunningAndAfterSuccess) {
  LogCapture log;
  const std::string card = dir_ / "card";
  cardstest::writeMixedCard(card);
  const std::string dir = backupDirFor("S1");
  int64_t before = 0;  // bytes of the files copied before the third turn
  // The first two selected files, in walk order, are the ones copied before the hook's third call.
  for (int i = 0; i < 2; i++) {
    before += static_cast<int64_t>(fs::file_size(card + "/" + cardstest::selectedFiles()[i]));
  }

  std::string running;
  int turn = 0;
  // The hook runs once per file turn; on its third call two files have been copied and the
  // snapshot is taken mid-run.
  setSyncTurnHook([&](const std::string&) {
    if (turn++ == 2) running = toJSONText(backupSnapshot());
  });
  startBackup(card, "S1");
  cardstest::waitBackupIdle();
  setSyncTurnHook(nullptr);

  // While running, finished is empty and no error field is written; files and copied both count
  // the two files done so far, against a total of 7.
  EXPECT_EQ(running, "{\"running\":true,\"dir\":" + toJSONText(dir) +
                         ",\"serial\":\"S1\",\"files\":2,\"copied\":2,\"bytes\":" +
                         std::to_string(before) + ",\"total\":7,\"finished\":\"\"}");

  BackupState st = backupSnapshot();
  EXPECT_FALSE(st.Running);
  EXPECT_EQ(st.Copied, 7);
  EXPECT_EQ(st.Total, 7);
  EXPECT_EQ(st.Error, "");
  EXPECT_TRUE(isLocalStamp(st.Finished)) << st.Finished;
  // The error field is left out of the JSON whenever Error is empty.
  EXPECT_EQ(toJSONText(st).find("\"error\""), std::string::npos);
  // lastbackup.txt holds the full path of the backup folder.
  EXPECT_EQ(test::readFile(dir_ / ("data/profiles/" + a_ + "/lastbackup.txt")), dir);

  const std::string head = "backup " + card + " -> " + dir + ": 7/7 files copied, " +
                           std::to_string(st.Bytes) + " bytes, ";
  int at = log.find(head);
  ASSERT_GE(at, 0);
  EXPECT_TRUE(log.lines()[at].ends_with(", err=<nil>")) << log.lines()[at];

  // Nothing changed: the second run copies nothing and finishes.
  startBackup(card, "S1");
  cardstest::waitBackupIdle();
  st = backupSnapshot();
  // Files still counts all 7 selected files while Copied counts only those actually copied.
  EXPECT_EQ(st.Copied, 0);
  EXPECT_EQ(st.Files, 7);
  EXPECT_EQ(st.Total, 7);
  EXPECT_FALSE(st.Finished.empty());
  EXPECT_GE(log.find("backup " + card + " -> " + dir + ": 0/7 files copied, 0 bytes, "), 0);
}

TEST_F(BackupTest, FailureKeepsTheErrorAndStillWritesLastBackup) {
  LogCapture log;
  const std::string card = dir_ / "card";
  test::writeFile(card + "/DATALOG/20250101/x.edf", "x");
  const std::string dir = backupDirFor("S1");
  // A plain file where DATALOG's folder must go makes the creation of that folder fail.
  test::writeFile(dir + "/DATALOG", "a file where the folder belongs");
  const std::string last = dir_ / ("data/profiles/" + a_ + "/lastbackup.txt");
  test::writeFile(last, "older");

  startBackup(card, "S1");
  cardstest::waitBackupIdle();
  BackupState st = backupSnapshot();
  const std::string err = "mkdir " + dir + "/DATALOG: not a directory";
  EXPECT_EQ(st.Error, err);
  EXPECT_FALSE(st.Running);
  std::string json = toJSONText(st);
  // After a failure finished stays empty and the error is the last field of the JSON.
  EXPECT_NE(json.find("\"finished\":\"\",\"error\":" + toJSONText(err) + "}"), std::string::npos)
      << json;
  // The earlier content "older" is replaced by the folder path even though the run failed.
  EXPECT_EQ(test::readFile(last), dir);
  int at = log.find("backup " + card + " -> " + dir + ": 0/1 files copied, 0 bytes, ");
  ASSERT_GE(at, 0);
  EXPECT_TRUE(log.lines()[at].ends_with(", err=" + err)) << log.lines()[at];
}

TEST_F(BackupTest, SecondRequestWhileRunningIsDropped) {
  LogCapture log;
  const std::string one = dir_ / "one", two = dir_ / "two";
  cardstest::writeMixedCard(one);
  cardstest::writeMixedCard(two);

  std::mutex mu;
  std::condition_variable cv;
  bool entered = false, release = false;
  // The hook blocks the first backup inside its first turn until release is set, so the test knows
  // it is mid-run.
  setSyncTurnHook([&](const std::string&) {
    std::unique_lock<std::mutex> l(mu);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
  });
  startBackup(one, "S1");
  {
    std::unique_lock<std::mutex> l(mu);
    // Bounded wait: the test fails after 20 s instead of hanging if the backup never reaches a
    // turn.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return entered; }));
  }
  EXPECT_TRUE(backupRunning());
  startBackup(two, "S2");  // dropped, returns at once
  // The dropped request did not replace the running state's serial.
  EXPECT_EQ(backupSnapshot().Serial, "S1");
  {
    // release is set under the mutex so the hook's predicate wait cannot miss it.
    std::lock_guard<std::mutex> l(mu);
    release = true;
  }
  cv.notify_all();
  cardstest::waitBackupIdle();
  setSyncTurnHook(nullptr);

  EXPECT_GE(log.find("backup " + one + " -> "), 0);
  EXPECT_LT(log.find("backup " + two + " -> "), 0);
  // No backup folder was created for the dropped serial.
  EXPECT_FALSE(fs::exists(backupDirFor("S2")));

  // The flag is clear again: the next request runs.
  startBackup(two, "S2");
  cardstest::waitBackupIdle();
  EXPECT_EQ(backupSnapshot().Serial, "S2");
  EXPECT_EQ(backupSnapshot().Copied, 7);
}

}  // namespace
}  // namespace plm
