/*
 * Checks the load-progress record. progStart, progStage, progTick and progEnd update shared state;
 * progSnapshot copies that state into a LoadProgress; progFile returns a guard that times one file
 * read; and progWatch logs the state every period until a StopSignal fires. The fixture swaps in a
 * clock that reads an atomic counter moved only by advance(), so every duration is exact, and it
 * captures log lines through the mirror. SetUp calls progEnd so no earlier load is still active.
 * TearDown restores the clock, a 10000 watch period and the mirror for the tests that follow.
 */
#include "core/progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

// The test clock counts nanoseconds.
constexpr long long kMs = 1'000'000;
constexpr long long kSec = 1'000'000'000;

// Drives the progress record with a clock of its own and captures the log
// lines it writes through the standard-error copy of the log.
class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 1000 s, not zero.
    now_ = 1000 * kSec;
    setProgressClockForTest([this] { return now_.load(); });
    progEnd();
    static std::atomic<int> seq{0};
    mirrorPath_ = fs::temp_directory_path() /
                  ("plm-progress-test-" + std::to_string(::getpid()) + "-" +
                   std::to_string(seq++) + ".txt");
    mirror_ = std::fopen(mirrorPath_.c_str(), "w+");
    ASSERT_NE(mirror_, nullptr);
    setLogMirror(mirror_);
  }
  void TearDown() override {
    progEnd();
    setProgressClockForTest(nullptr);
    setProgWatchPeriodForTest(10000);
    setLogMirror(nullptr);
    std::fclose(mirror_);
    std::error_code ec;
    fs::remove(mirrorPath_, ec);
  }

  void advance(long long ns) { now_ += ns; }

  // Logged messages, without their time prefix.
  std::vector<std::string> logged() const {
    std::ifstream in(mirrorPath_, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      // Drops the 20-character time prefix; shorter lines are kept whole.
      out.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return out;
  }

  // Atomic because the watch thread reads the clock while the test thread may move it.
  std::atomic<long long> now_{0};
  fs::path mirrorPath_;
  std::FILE* mirror_ = nullptr;
};

std::string json(const LoadProgress& p) { return toJSONText(p); }

TEST(LoadProgressTest, JsonKeysAndOmissions) {
  // When empty, path, stage and slow are left out, while active, done, total and seconds always
  // appear.
  EXPECT_EQ(json(LoadProgress{}),
            R"j({"active":false,"done":0,"total":0,"seconds":0})j");

  LoadProgress p;
  p.Active = true;
  p.Path = "D:\\";
  p.Stage = "headers";
  p.Done = 3;
  p.Total = 5000;
  p.Seconds = 12.3;
  p.Slow = {"DATALOG/20240101/a.edf (12s)"};
  EXPECT_EQ(json(p),
            R"j({"active":true,"path":"D:\\","stage":"headers","done":3,"total":5000,)j"
            R"j("seconds":12.3,"slow":["DATALOG/20240101/a.edf (12s)"]})j");
}

TEST_F(ProgressTest, StagesAndCounts) {
  progStart("/cards/sd");
  LoadProgress s = progSnapshot();
  EXPECT_TRUE(s.Active);
  EXPECT_EQ(s.Path, "/cards/sd");
  EXPECT_EQ(s.Stage, "start");
  EXPECT_EQ(s.Done, 0);
  EXPECT_EQ(s.Total, 0);
  EXPECT_EQ(json(s),
            R"j({"active":true,"path":"/cards/sd","stage":"start","done":0,"total":0,"seconds":0})j");

  progStage("folders", 3);
  progTick();
  progTick();
  progStage("headers", 5000);
  EXPECT_EQ(progSnapshot().Done, 0) << "a new stage starts at zero";

  // Header tasks tick from several threads at once.
  std::vector<std::thread> tasks;
  // Eight threads of 625 ticks each make 5000 ticks, so a Done of exactly 5000 shows that no
  // increment was lost.
  for (int t = 0; t < 8; t++) {
    tasks.emplace_back([] {
      for (int i = 0; i < 625; i++) progTick();
    });
  }
  for (auto& th : tasks) th.join();
  s = progSnapshot();
  EXPECT_EQ(s.Stage, "headers");
  EXPECT_EQ(s.Done, 5000);
  EXPECT_EQ(s.Total, 5000);

  progEnd();
  // Once the load ended, stages and ticks change nothing and the last
  // state stays visible without time or slow reads.
  progStage("days", 9);
  progTick();
  // The guard is created after the load ended and held across the 30 seconds, yet the snapshot
  // shows no slow entry and 0 seconds.
  auto held = progFile("DATALOG/x.edf");
  advance(30 * kSec);
  s = progSnapshot();
  EXPECT_FALSE(s.Active);
  EXPECT_EQ(json(s),
            R"j({"active":false,"path":"/cards/sd","stage":"headers","done":5000,"total":5000,"seconds":0})j");

  // A new load starts afresh.
  progStart("/other");
  s = progSnapshot();
  EXPECT_EQ(s.Stage, "start");
  EXPECT_EQ(s.Done, 0);
  EXPECT_EQ(s.Total, 0);
}

TEST_F(ProgressTest, SecondsRoundedToATenth) {
  struct Case {
    long long after;
    double want;
  };
  // Elapsed time is rounded half up to a tenth: 49 ms gives 0, 50 ms gives 0.1, 12.34 s gives 12.3
  // and 12.35 s gives 12.4. Each progStart restarts the timing, so the cases do not add up even
  // though advance keeps moving the clock.
  const std::vector<Case> cases = {
      {0, 0},
      {49 * kMs, 0},
      {50 * kMs, 0.1},
      {12340 * kMs, 12.3},
      {12350 * kMs, 12.4},
      {600 * kSec, 600},
  };
  for (const auto& c : cases) {
    progStart("/card");
    advance(c.after);
    EXPECT_DOUBLE_EQ(progSnapshot().Seconds, c.want) << c.after << "ns";
  }
}

TEST_F(ProgressTest, SlowReadIsLoggedOnlyOverFiveSeconds) {
  struct Case {
    long long took;
    std::string want;  // empty: nothing logged
  };
  // The line is written when the guard is destroyed, and only when the read took strictly more
  // than 5 s. A time of 5.0004 s prints as "5s" because only milliseconds are shown. 12345600 *
  // 1000 ns is 12.3456 s, which prints as 12.346s. No load is started in this test, so the line is
  // written even without an active load.
  const std::vector<Case> cases = {
      {100 * kMs, ""},
      {5 * kSec, ""},
      {5001 * kMs, "slow read: DATALOG/a.edf took 5.001s"},
      // Over five seconds, though it rounds to them.
      {5 * kSec + 400'000, "slow read: DATALOG/a.edf took 5s"},
      {12345600 * 1000LL, "slow read: DATALOG/a.edf took 12.346s"},
      {65500 * kMs, "slow read: DATALOG/a.edf took 1m5.5s"},
  };
  for (const auto& c : cases) {
    std::size_t before = logged().size();
    {
      auto done = progFile("DATALOG/a.edf");
      advance(c.took);
    }
    std::vector<std::string> lines = logged();
    if (c.want.empty()) {
      EXPECT_EQ(lines.size(), before) << c.took << "ns";
    } else {
      ASSERT_EQ(lines.size(), before + 1) << c.took << "ns";
      EXPECT_EQ(lines.back(), c.want);
    }
  }
}

TEST_F(ProgressTest, SlowFilesInSnapshot) {
  progStart("/card");
  auto b = progFile("DATALOG/b.edf");
  advance(1 * kSec);
  auto a = progFile("DATALOG/a.edf");
  advance(1400 * kMs);
  auto exact = progFile("DATALOG/exact.edf");
  advance(5 * kSec);
  auto young = progFile("DATALOG/young.edf");
  advance(5 * kSec);
  // b has run 12.4s, a 11.4s, exact 10s, young 5s.
  EXPECT_EQ(progSnapshot().Slow,
            (std::vector<std::string>{"DATALOG/a.edf (11s)", "DATALOG/b.edf (12s)"}));
  {
    // Moving the guard into a scoped variable ends the read when that scope closes. The moved-from
    // guard no longer ends anything.
    auto gone = std::move(a);  // the read ends
  }
  advance(53 * kSec);
  // Ages keep growing: b has run 65.4 s, shown as 1m5s.
  EXPECT_EQ(progSnapshot().Slow,
            (std::vector<std::string>{"DATALOG/b.edf (1m5s)", "DATALOG/exact.edf (1m3s)",
                                      "DATALOG/young.edf (58s)"}));
  EXPECT_EQ(json(progSnapshot()),
            R"j({"active":true,"path":"/card","stage":"start","done":0,"total":0,)j"
            R"j("seconds":65.4,"slow":["DATALOG/b.edf (1m5s)","DATALOG/exact.edf (1m3s)",)j"
            R"j("DATALOG/young.edf (58s)"]})j");
}

// A newer read of the same path replaces the entry; the older read's end
// must not remove it.
TEST_F(ProgressTest, NewerReadOfSamePathKeepsItsEntry) {
  progStart("/card");
  auto first = progFile("STR.edf");
  advance(3 * kSec);
  // This entry replaces the first one. After the first read ends, the shown age is the second
  // read's 11 s, not the first's 14 s.
  auto second = progFile("STR.edf");
  advance(1 * kSec);
  { auto end = std::move(first); }
  advance(10 * kSec);
  EXPECT_EQ(progSnapshot().Slow, std::vector<std::string>{"STR.edf (11s)"});
}

TEST_F(ProgressTest, StartForgetsEarlierReads) {
  // The read started before progStart is forgotten, so even after 20 s nothing is listed.
  auto stale = progFile("old.edf");
  progStart("/card");
  advance(20 * kSec);
  EXPECT_TRUE(progSnapshot().Slow.empty());
}

TEST_F(ProgressTest, WatchLogsWhileActive) {
  progStart("/cards/sd");
  progStage("headers", 10);
  for (int i = 0; i < 3; i++) progTick();
  auto slow = progFile("DATALOG/a.edf");
  advance(24600 * kMs);

  // A short period makes the first line come soon. Real time is then polled for up to 10 s before
  // giving up.
  setProgWatchPeriodForTest(20);
  StopSignal stop;
  std::thread watch([stop] { progWatch(stop); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (logged().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.signal();
  watch.join();

  std::vector<std::string> lines = logged();
  ASSERT_FALSE(lines.empty());
  // The line holds the path, stage, count against total, elapsed time and the slow files.
  EXPECT_EQ(lines[0],
            "loading /cards/sd: stage headers 3/10 after 25 s; slow files: "
            "[DATALOG/a.edf (25s)]");
}

TEST_F(ProgressTest, WatchIsQuietWithoutALoad) {
  progStart("/card");
  progEnd();
  // After progEnd, even a short period produces no line.
  setProgWatchPeriodForTest(5);
  StopSignal stop;
  std::thread watch([stop] { progWatch(stop); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop.signal();
  watch.join();
  EXPECT_TRUE(logged().empty());
}

// A short load writes no line: the first comes one period after the start,
// and the stop ends the wait at once.
TEST_F(ProgressTest, WatchStopsPromptly) {
  progStart("/card");
  setProgWatchPeriodForTest(600000);
  StopSignal stop;
  // Running the watch through async lets wait_for bound the wait. With a 600000 period, only the
  // stop can end it within 30 s.
  auto ended = std::async(std::launch::async, [stop] { progWatch(stop); });
  stop.signal();
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace plm
