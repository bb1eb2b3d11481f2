// The copy work of a backup: which files are selected, when a file counts
// as up to date, and what a failing copy leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

#include "cards/backup.h"
#include "cards/backup_state.h"
#include "cards/sync_hook.h"
#include "cards_fixture.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using cardstest::filesBelow;
using cardstest::selectedFiles;
using cardstest::writeMixedCard;

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card_ = dir_ / "card";
    backup_ = dir_ / "data/profiles/p/cards/123";
    fs::create_directories(card_);
    backupBegin(backup_, "123");
  }
  void TearDown() override { setSyncTurnHook(nullptr); }

  // A fixed time with a fraction of a second, so that a copy that lost
  // precision would show.
  static fs::file_time_type someTime() {
    auto whole = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
    return whole - std::chrono::hours(30) + std::chrono::nanoseconds(123456789);
  }

  test::TempDir dir_;
  std::string card_, backup_;
};

TEST_F(SyncTest, SelectsDeviceDataByTopLevelNameInWalkOrder) {
  writeMixedCard(card_);
  std::vector<std::string> turns;
  setSyncTurnHook([&](const std::string& rel) { turns.push_back(rel); });
  ASSERT_TRUE(syncTree(card_, backup_).ok());
  EXPECT_EQ(turns, selectedFiles());
  auto want = selectedFiles();
  EXPECT_EQ(filesBelow(backup_), std::set<std::string>(want.begin(), want.end()));
}

TEST_F(SyncTest, FirstBackupCopiesEverythingTheSecondNothing) {
  writeMixedCard(card_);
  const auto t = someTime();
  int64_t bytes = 0;
  for (const auto& rel : selectedFiles()) {
    fs::last_write_time(card_ + "/" + rel, t);
    bytes += static_cast<int64_t>(fs::file_size(card_ + "/" + rel));
  }
  ASSERT_TRUE(syncTree(card_, backup_).ok());
  BackupState st = backupSnapshot();
  EXPECT_EQ(st.Total, 7);
  EXPECT_EQ(st.Files, 7);
  EXPECT_EQ(st.Copied, 7);
  EXPECT_EQ(st.Bytes, bytes);
  for (const auto& rel : filesBelow(backup_)) {
    const std::string copy = backup_ + "/" + rel;
    // The access time carries the card file's time as well (looked at
    // before the content is read, which may update it).
    struct stat sb;
    ASSERT_EQ(::stat(copy.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_atim.tv_sec, sb.st_mtim.tv_sec) << rel;
    EXPECT_EQ(sb.st_atim.tv_nsec, sb.st_mtim.tv_nsec) << rel;
    EXPECT_EQ(fs::last_write_time(copy), t) << rel;
    EXPECT_EQ(test::readFile(copy), test::readFile(card_ + "/" + rel)) << rel;
  }

  backupBegin(backup_, "123");
  ASSERT_TRUE(syncTree(card_, backup_).ok());
  st = backupSnapshot();
  EXPECT_EQ(st.Total, 7);
  EXPECT_EQ(st.Files, 7);
  EXPECT_EQ(st.Copied, 0);
  EXPECT_EQ(st.Bytes, 0);
}

TEST_F(SyncTest, UpToDateBySizeAndTimeAlone) {
  using std::chrono::seconds;
  struct Case {
    const char* name;
    std::string cardContent;
    fs::file_time_type::duration cardLater;  // card time minus copy time
    bool copied;
  };
  const Case cases[] = {
      {"same size, later", "BBBB", seconds(2), true},
      {"same size, later by 1 ns", "BBBB", std::chrono::nanoseconds(1), true},
      {"same size, equal, other content", "BBBB", seconds(0), false},
      {"same size, earlier, other content", "BBBB", -seconds(60), false},
      {"other size, earlier", "BBBBB", -seconds(60), true},
      {"other size, equal", "BB", seconds(0), true},
  };
  const std::string rel = "DATALOG/20250101/x.edf";
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string card = dir / "card", backup = dir / "backup";
    const auto t = someTime();
    test::writeFile(backup + "/" + rel, "AAAA");
    fs::last_write_time(backup + "/" + rel, t);
    test::writeFile(card + "/" + rel, c.cardContent);
    fs::last_write_time(card + "/" + rel, t + c.cardLater);

    backupBegin(backup, "");
    ASSERT_TRUE(syncTree(card, backup).ok()) << c.name;
    EXPECT_EQ(backupSnapshot().Files, 1) << c.name;
    EXPECT_EQ(backupSnapshot().Copied, c.copied ? 1 : 0) << c.name;
    EXPECT_EQ(test::readFile(backup + "/" + rel), c.copied ? c.cardContent : "AAAA") << c.name;
    EXPECT_EQ(fs::last_write_time(backup + "/" + rel), c.copied ? t + c.cardLater : t) << c.name;
  }
}

TEST_F(SyncTest, FileVanishedBeforeItsTurnIsSkippedUncounted) {
  writeMixedCard(card_);
  const std::string gone = "datalog/20250101/20250101_220000_BRP.edf";
  setSyncTurnHook([&](const std::string& rel) {
    if (rel == gone) fs::remove(card_ + "/" + gone);
  });
  ASSERT_TRUE(syncTree(card_, backup_).ok());
  BackupState st = backupSnapshot();
  EXPECT_EQ(st.Total, 7);
  EXPECT_EQ(st.Files, 6);
  EXPECT_EQ(st.Copied, 6);
  EXPECT_EQ(filesBelow(backup_).count(gone), 0u);
  EXPECT_EQ(filesBelow(backup_).size(), 6u);
}

// Faults that a root user cannot lift either: a folder where a file must be
// created, a source that fails when read, a write beyond the file size limit.
TEST_F(SyncTest, FailedCopyLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::string& src, const std::string& target)> setup;
    std::string errPrefix;
  };
  const Case cases[] = {
      {"parent of the target is a file",
       [](const std::string&, const std::string& target) {
         const std::string parent = fs::path(target).parent_path().string();
         fs::remove_all(parent);
         test::writeFile(parent, "file");
       },
       "mkdir "},
      {"source missing", [](const std::string& src, const std::string&) { fs::remove(src); },
       "open "},
      {"source fails on read",
       [](const std::string& src, const std::string&) {
         // Reading a process's own memory at address 0 fails with EIO.
         fs::remove(src);
         fs::create_symlink("/proc/self/mem", src);
       },
       "read "},
      {".part name taken by a folder",
       [](const std::string&, const std::string& target) {
         test::writeFile(target + ".part/keep", "x");
       },
       "open "},
      {"target is a folder",
       [](const std::string&, const std::string& target) {
         fs::remove(target);
         test::writeFile(target + "/keep", "x");
       },
       "rename "},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string src = dir / "card/DATALOG/a.edf";
    const std::string target = dir / "backup/DATALOG/a.edf";
    test::writeFile(src, std::string(100000, 'n'));
    test::writeFile(target, "old");
    const auto before = filesBelow(dir / "backup");
    c.setup(src, target);
    const auto setUp = filesBelow(dir / "backup");
    Status s = copyFile(src, target, fs::file_time_type::clock::now());
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_TRUE(s.error().starts_with(c.errPrefix)) << c.name << ": " << s.error();
    // Nothing new: no ".part" file, and an existing target is untouched.
    EXPECT_EQ(filesBelow(dir / "backup"), setUp) << c.name;
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(test::readFile(target), "old") << c.name;
    }
    EXPECT_FALSE(fs::is_regular_file(target + ".part")) << c.name;
  }
}

TEST_F(SyncTest, FailedWriteMidCopyRemovesThePart) {
  const std::string src = dir_ / "card/a.edf", target = dir_ / "backup/a.edf";
  test::writeFile(src, std::string(300000, 'n'));
  test::writeFile(target, "old");
  // A file size limit makes the write fail part way through, also for root.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = saved;
  lim.rlim_cur = 50000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  Status s = copyFile(src, target, fs::file_time_type::clock::now());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "write " + target + ".part: file too large");
  EXPECT_EQ(filesBelow(dir_ / "backup"), std::set<std::string>{"a.edf"});
  EXPECT_EQ(test::readFile(target), "old");
}

TEST_F(SyncTest, FailedCopyEndsTheBackupAtOnce) {
  test::writeFile(card_ + "/DATALOG/a.edf", "aaa");
  test::writeFile(card_ + "/DATALOG/b.edf", "placeholder");
  test::writeFile(card_ + "/DATALOG/c.edf", "ccc");
  // b.edf fails when read: after the walk it becomes a link to a process's
  // own memory, whose address 0 gives an I/O error.
  setSyncTurnHook([&](const std::string& rel) {
    if (rel != "DATALOG/b.edf") return;
    fs::remove(card_ + "/DATALOG/b.edf");
    fs::create_symlink("/proc/self/mem", card_ + "/DATALOG/b.edf");
  });
  Status s = syncTree(card_, backup_);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "read " + card_ + "/DATALOG/b.edf: input/output error");
  BackupState st = backupSnapshot();
  EXPECT_EQ(st.Total, 3);
  EXPECT_EQ(st.Files, 2);  // c.edf was not examined
  EXPECT_EQ(st.Copied, 1);
  EXPECT_EQ(filesBelow(backup_), std::set<std::string>{"DATALOG/a.edf"});
}

// Links inside a card lead out of it: a linked file, a linked folder and a
// linked top-level entry are not copied, and one log line counts them.
TEST_F(SyncTest, LinksInsideTheCardAreNotCopied) {
  cardstest::LogCapture log;
  test::writeFile(card_ + "/DATALOG/20240301/20240301_220000_BRP.edf", "brp");
  test::writeFile(card_ + "/STR.edf", "str");
  test::writeFile(dir_ / "outside/notes.txt", "private");
  test::writeFile(dir_ / "other/DATALOG/20240305/20240305_220000_BRP.edf", "other card");
  fs::create_symlink("/etc/passwd", card_ + "/STRX.edf");
  fs::create_symlink(dir_ / "outside/notes.txt", card_ + "/DATALOG/notes.edf");
  fs::create_directory_symlink(dir_ / "other/DATALOG/20240305", card_ + "/DATALOG/20240305");
  fs::create_directory_symlink(dir_ / "outside", card_ + "/SETTINGS");
  fs::create_symlink(dir_ / "outside/notes.txt", card_ + "/photo.jpg");  // not device data
  ASSERT_TRUE(syncTree(card_, backup_).ok());
  EXPECT_EQ(filesBelow(backup_),
            (std::set<std::string>{"DATALOG/20240301/20240301_220000_BRP.edf", "STR.edf"}));
  EXPECT_EQ(backupSnapshot().Total, 2);
  EXPECT_TRUE(log.has("backup " + card_ + ": 4 links inside the card not copied"));
}

}  // namespace
}  // namespace plm
