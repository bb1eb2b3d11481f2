// The session index of DATALOG on small cards that the tests write: grouping
// by stem, merging, therapy days, event files by folder, files that cannot
// be read, a fault inside one group, the reader limit, the header cache and
// the load progress.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <stdexcept>
#include <mutex>
#include <thread>

#include "card/cache.h"
#include "card/datalog.h"
#include "card_fixture.h"
#include "core/progress.h"

namespace plm {
namespace {

using cardtest::sessionEDF;
using cardtest::wall;
using Files = std::map<std::string, std::vector<std::string>>;

const std::string D1 = "DATALOG/20240301/";
const std::string D2 = "DATALOG/20240302/";

struct Scan {
  std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
  std::shared_ptr<cardtest::HookFS> view;
  std::shared_ptr<Store> store;

  explicit Scan(const cardtest::Tree& files) {
    cardtest::writeTree(dir->path(), files);
    view = std::make_shared<cardtest::HookFS>(cardtest::folderView(dir->path()));
    store = cardtest::storeOver(view);
  }
  void run() { scanDatalog(*store, "DATALOG"); }
  std::vector<std::string> sortedWarnings() const {
    auto w = store->warnings();
    std::sort(w.begin(), w.end());
    return w;
  }
};

TEST(ScanDatalog, GroupsMergeIntoSessionsOfTheirDay) {
  Scan s({
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.15.00", 10)},
      {D1 + "20240301_221500_PLD.edf", sessionEDF("01.03.24", "22.15.01", 10)},
      {D1 + "20240301_221502_SAD.edf", sessionEDF("01.03.24", "22.15.02", 10)},
      {D1 + "20240301_221500_BRP.EDF", sessionEDF("01.03.24", "20.00.00", 10)},
      {D1 + "20240301_221500_BRP.crc", "crc"},
      {D1 + "20240301_221500_CRC.edf", "other kind"},
      {D1 + "20240301_221459_EVE.edf", "events"},
      {D1 + "20240301_221459_CSL.edf", "events"},
      {D1 + "20240302_013000_brp.edf", sessionEDF("02.03.24", "01.30.00", 30)},
      {"DATALOG/readme.txt", "not a folder"},
  });
  s.run();
  EXPECT_TRUE(s.store->warnings().empty());
  ASSERT_EQ(s.store->days.size(), 1u);
  const dayFiles& d = s.store->days.at("2024-03-01");
  EXPECT_EQ(d.date, "2024-03-01");
  ASSERT_EQ(d.sessions.size(), 2u);
  const Session& a = d.sessions[0];
  EXPECT_EQ(a.ID, "20240301_221500");
  EXPECT_EQ(a.Start, wall(2024, 3, 1, 22, 15, 0));
  EXPECT_EQ(a.End, wall(2024, 3, 1, 22, 25, 2));
  EXPECT_EQ(a.Files, (Files{{"BRP", {D1 + "20240301_221500_BRP.edf"}},
                            {"PLD", {D1 + "20240301_221500_PLD.edf"}},
                            {"SAD", {D1 + "20240301_221502_SAD.edf"}}}));
  EXPECT_EQ(a.Dir, "DATALOG/20240301");
  const Session& b = d.sessions[1];
  EXPECT_EQ(b.ID, "20240302_013000");
  EXPECT_EQ(b.Start, wall(2024, 3, 2, 1, 30));
  EXPECT_EQ(b.End, wall(2024, 3, 2, 2, 0));
  EXPECT_EQ(b.Files, (Files{{"BRP", {D1 + "20240302_013000_brp.edf"}}}));
  EXPECT_EQ(d.eve, (std::vector<std::string>{D1 + "20240301_221459_CSL.edf",
                                             D1 + "20240301_221459_EVE.edf"}));

  // Sizes and times of every file that fits the name rule, as listed.
  std::vector<std::string> named;
  for (const auto& [p, size] : s.store->sizes) named.push_back(p);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{
                       D1 + "20240301_221459_CSL.edf", D1 + "20240301_221459_EVE.edf",
                       D1 + "20240301_221500_BRP.edf", D1 + "20240301_221500_CRC.edf",
                       D1 + "20240301_221500_PLD.edf", D1 + "20240301_221502_SAD.edf",
                       D1 + "20240302_013000_brp.edf"}));
  for (const auto& p : named) {
    struct stat st;
    ASSERT_EQ(::stat((s.dir->path() + "/" + p).c_str(), &st), 0);
    EXPECT_EQ(s.store->sizes.at(p), st.st_size) << p;
    EXPECT_EQ(s.store->mtimes.at(p),
              static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec)
        << p;
  }
}

TEST(ScanDatalog, EventFilesFollowTheSessionsFolders) {
  Scan s({
      {D1 + "20240301_220000_PLD.edf", sessionEDF("01.03.24", "22.00.00", 60)},
      {D1 + "20240301_230500_PLD.edf", sessionEDF("01.03.24", "23.05.00", 30)},
      {D1 + "20240301_215959_EVE.edf", "e"},
      {D2 + "20240302_010000_PLD.edf", sessionEDF("02.03.24", "01.00.00", 60)},
      {D2 + "20240302_220000_PLD.edf", sessionEDF("02.03.24", "22.00.00", 60)},
      {D2 + "20240302_005959_EVE.edf", "e"},
      {D2 + "20240302_005959_CSL.edf", "e"},
      {"DATALOG/20240303/20240303_000000_EVE.edf", "e"},  // a folder without sessions
  });
  s.run();
  ASSERT_EQ(s.store->days.size(), 2u);
  const dayFiles& first = s.store->days.at("2024-03-01");
  ASSERT_EQ(first.sessions.size(), 3u);
  EXPECT_EQ(first.sessions[2].Dir, "DATALOG/20240302");
  EXPECT_EQ(first.eve, (std::vector<std::string>{D1 + "20240301_215959_EVE.edf",
                                                 D2 + "20240302_005959_CSL.edf",
                                                 D2 + "20240302_005959_EVE.edf"}));
  const dayFiles& second = s.store->days.at("2024-03-02");
  ASSERT_EQ(second.sessions.size(), 1u);
  EXPECT_EQ(second.eve, (std::vector<std::string>{D2 + "20240302_005959_CSL.edf",
                                                  D2 + "20240302_005959_EVE.edf"}));
}

TEST(ScanDatalog, DamagedFilesAreWarningsOfTheirOwn) {
  std::string noSignals = sessionEDF("01.03.24", "23.00.00", 5);
  noSignals.replace(252, 4, "abc ");
  testing::WFile overstated;
  overstated.date = "02.03.24";
  overstated.time = "01.00.00";
  overstated.records = "999";
  overstated.signals = {testing::WSignal{}};
  overstated.signals[0].samples = "1";
  overstated.dataRecords = 30;
  testing::WFile open = overstated;
  open.time = "02.00.00";
  open.records = "-1";
  open.dataRecords = 20;
  Scan s({
      // A group with one readable file keeps its times and both paths.
      {D1 + "20240301_220000_BRP.edf", sessionEDF("01.03.24", "22.00.00", 60)},
      {D1 + "20240301_220000_PLD.edf", ""},
      // A group whose files all fail is dropped.
      {D1 + "20240301_230000_BRP.edf", sessionEDF("01.03.24", "23.00.00", 5).substr(0, 300)},
      {D1 + "20240301_230000_PLD.edf", noSignals},
      {D1 + "20240301_230000_SAD.edf", std::string(100, '0')},
      {D1 + "20240301_230000_SA2.edf", sessionEDF("xx.03.24", "23.00.00", 5)},
      // Announced record counts the file does not hold.
      {D2 + "20240302_010000_BRP.edf", testing::writeEDF(overstated)},
      {D2 + "20240302_020000_PLD.edf", testing::writeEDF(open)},
  });
  s.run();
  EXPECT_EQ(s.sortedWarnings(),
            (std::vector<std::string>{
                D1 + "20240301_220000_PLD.edf: short header: EOF",
                D1 + "20240301_230000_BRP.edf: short signal header: unexpected EOF",
                D1 + "20240301_230000_PLD.edf: bad signal count 0",
                D1 + "20240301_230000_SA2.edf: bad start date \"xx.03.24\"",
                D1 + "20240301_230000_SAD.edf: short header: unexpected EOF",
            }));
  ASSERT_EQ(s.store->days.size(), 1u);
  const auto& sessions = s.store->days.at("2024-03-01").sessions;
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].ID, "20240301_220000");
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 23, 0));
  EXPECT_EQ(sessions[0].Files, (Files{{"BRP", {D1 + "20240301_220000_BRP.edf"}},
                                      {"PLD", {D1 + "20240301_220000_PLD.edf"}}}));
  EXPECT_EQ(sessions[1].ID, "20240302_010000");
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));
  EXPECT_EQ(sessions[2].ID, "20240302_020000");
  EXPECT_EQ(sessions[2].End, wall(2024, 3, 2, 2, 20));
}

TEST(ScanDatalog, StemsThatAreNoTime) {
  const std::string edf = sessionEDF("29.02.24", "22.15.00", 10);
  Scan s({
      {D1 + "20241301_221500_BRP.edf", edf},
      {D1 + "20240230_221500_BRP.edf", edf},
      {D1 + "20230229_221500_BRP.edf", edf},
      {D1 + "20240301_241500_BRP.edf", edf},
      {D1 + "20240301_226000_BRP.edf", edf},
      {D1 + "20240301_221560_BRP.edf", edf},
      {D1 + "20240229_221500_BRP.edf", edf},
  });
  s.run();
  EXPECT_TRUE(s.store->warnings().empty());
  ASSERT_EQ(s.store->days.size(), 1u);
  ASSERT_EQ(s.store->days.at("2024-02-29").sessions.size(), 1u);
  EXPECT_EQ(s.store->days.at("2024-02-29").sessions[0].ID, "20240229_221500");
  EXPECT_EQ(s.store->sizes.size(), 7u);
}

TEST(ScanDatalog, UnlistableDatalog) {
  Scan s(cardtest::Tree{{"DATALOG", "a file, not a folder"}});
  s.run();
  auto listing = s.view->list("DATALOG");
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(s.store->warnings(), std::vector<std::string>{listing.error()});
  EXPECT_TRUE(s.store->days.empty());
}

TEST(ScanDatalog, AFaultInOneGroupIsThatGroupsWarning) {
  Scan s({
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.15.00", 10)},
      {D1 + "20240301_221500_PLD.edf", sessionEDF("01.03.24", "22.15.00", 20)},
      {D2 + "20240302_010000_BRP.edf", sessionEDF("02.03.24", "01.00.00", 30)},
  });
  s.view->beforeOpen = [](std::string_view path) {
    if (path.ends_with("20240301_221500_PLD.edf")) {
      throw std::out_of_range("index 7 beyond 3");
    }
  };
  s.run();
  EXPECT_EQ(s.store->warnings(),
            std::vector<std::string>{
                "session 20240301_221500: internal error on malformed data: index 7 beyond 3"});
  const auto& sessions = s.store->days.at("2024-03-01").sessions;
  ASSERT_EQ(sessions.size(), 2u);
  // The group keeps what it had learnt before the fault.
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 22, 25));
  EXPECT_EQ(sessions[0].Files.size(), 2u);
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));
}

// Folders are listed on several threads; a fault while listing one still
// reaches the caller (the open's boundary turns it into its warning), and
// no folder after it is waited for.
TEST(ScanDatalog, AFaultWhileListingReachesTheCaller) {
  cardtest::Tree files;
  for (int d = 1; d <= 20; d++) {
    char dir[32];
    std::snprintf(dir, sizeof dir, "DATALOG/202403%02d/", d);
    files.push_back({std::string(dir) + "x.txt", "x"});
  }
  Scan s(files);
  s.view->beforeList = [](std::string_view dir) {
    if (dir.ends_with("20240307")) throw std::out_of_range("index 9 beyond 2");
  };
  try {
    s.run();
    ADD_FAILURE() << "no fault";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "index 9 beyond 2");
  }
}

TEST(ScanDatalog, AtMostEightReadersAtOnce) {
  cardtest::Tree files;
  for (int n = 0; n < 40; n++) {
    char name[64];
    std::snprintf(name, sizeof name, "DATALOG/202403%02d/202403%02d_220000_PLD.edf", n % 28 + 1,
                  n % 28 + 1);
    std::string p = name;
    if (n >= 28) p.replace(p.find("_220000"), 7, "_230000");
    char date[16];
    std::snprintf(date, sizeof date, "%02d.03.24", n % 28 + 1);
    files.push_back({p, sessionEDF(date, n >= 28 ? "23.00.00" : "22.00.00", 10)});
  }
  Scan s(files);
  std::atomic<int> inFlight{0}, most{0};
  s.view->beforeOpen = [&](std::string_view) {
    int now = ++inFlight;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --inFlight;
  };
  s.run();
  EXPECT_LE(most.load(), 8);
  EXPECT_GE(most.load(), 2);
  size_t sessions = 0;
  for (const auto& [date, d] : s.store->days) sessions += d.sessions.size();
  EXPECT_EQ(sessions, 40u);
}

TEST(ScanDatalog, CachedHeadersAreNotRead) {
  const cardtest::Tree files = {
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.15.00", 10)},
      {D1 + "20240301_221500_PLD.edf", sessionEDF("01.03.24", "22.15.00", 20)},
      {D2 + "20240302_010000_BRP.edf", sessionEDF("02.03.24", "01.00.00", 30)},
  };
  Scan first(files);
  auto cache = std::make_shared<storeCache>();
  first.store->cache = cache;
  first.run();
  EXPECT_EQ(cache->headerHits(), 0);

  // Same files, same sizes and times: nothing is opened.
  auto again = cardtest::storeOver(first.view);
  again->cache = cache;
  std::atomic<int> opened{0};
  first.view->beforeOpen = [&](std::string_view) { opened++; };
  scanDatalog(*again, "DATALOG");
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(cache->headerHits(), 3);
  ASSERT_EQ(again->days.size(), 1u);
  const auto& sessions = again->days.at("2024-03-01").sessions;
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 22, 35));
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));

  // A new modification time makes the file be read again.
  const std::string p = first.dir->path() + "/" + D2 + "20240302_010000_BRP.edf";
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  auto third = cardtest::storeOver(first.view);
  third->cache = cache;
  scanDatalog(*third, "DATALOG");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(cache->headerHits(), 5);
}

TEST(ScanDatalog, PublishesProgress) {
  Scan s({
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.15.00", 10)},
      {D1 + "20240301_221500_PLD.edf", sessionEDF("01.03.24", "22.15.00", 20)},
      {D2 + "20240302_010000_BRP.edf", sessionEDF("02.03.24", "01.00.00", 30)},
      {D2 + "20240302_010000_EVE.edf", "e"},
      {"DATALOG/x.txt", "x"},
  });
  std::mutex mu;
  std::vector<LoadProgress> seen;
  s.view->beforeOpen = [&](std::string_view) {
    std::lock_guard<std::mutex> g(mu);
    seen.push_back(progSnapshot());
  };
  progStart("card");
  s.run();
  LoadProgress end = progSnapshot();
  progEnd();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].Stage, "headers");
  EXPECT_EQ(seen[0].Total, 3);
  EXPECT_EQ(end.Stage, "headers");
  EXPECT_EQ(end.Done, 3);
  EXPECT_EQ(end.Total, 3);
}

}  // namespace
}  // namespace plm
