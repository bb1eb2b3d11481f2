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

// Two DATALOG folders, one per night folder, used as path prefixes in the trees below.
const std::string D1 = "DATALOG/20240301/";
const std::string D2 = "DATALOG/20240302/";

// One scan over a small card written to a temporary folder. The view is wrapped in a HookFS so
// tests can install hooks after construction, and the store is rooted at ".".
struct Scan {
  // Declared first so the folder exists before the constructor writes to it and is destroyed after
  // view and store.
  std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
  std::shared_ptr<cardtest::HookFS> view;
  std::shared_ptr<Store> store;

  explicit Scan(const cardtest::Tree& files) {
    cardtest::writeTree(dir->path(), files);
    view = std::make_shared<cardtest::HookFS>(cardtest::folderView(dir->path()));
    store = cardtest::storeOver(view);
  }
  // Scans the DATALOG folder under the store's root.
  void run() { scanDatalog(*store, "DATALOG"); }
  // Sorted so that comparisons do not depend on the order in which warnings were added.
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
  // The .EDF copy with a 20:00 header is not taken; had it been, the session would start at 20:00.
  // The .crc file and readme.txt are skipped, and CRC.edf is recorded but joins no session.
  EXPECT_TRUE(s.store->warnings().empty());
  ASSERT_EQ(s.store->days.size(), 1u);
  const dayFiles& d = s.store->days.at("2024-03-01");
  EXPECT_EQ(d.date, "2024-03-01");
  ASSERT_EQ(d.sessions.size(), 2u);
  const Session& a = d.sessions[0];
  EXPECT_EQ(a.ID, "20240301_221500");
  EXPECT_EQ(a.Start, wall(2024, 3, 1, 22, 15, 0));
  // End is the latest end in the session: BRP gives 22:15:00 + 600 s = 22:25:00, PLD gives
  // 22:25:01 and SAD gives 22:25:02. SAD's stem 221502 differs from the others, yet its file joins
  // this session.
  EXPECT_EQ(a.End, wall(2024, 3, 1, 22, 25, 2));
  EXPECT_EQ(a.Files, (Files{{"BRP", {D1 + "20240301_221500_BRP.edf"}},
                            {"PLD", {D1 + "20240301_221500_PLD.edf"}},
                            {"SAD", {D1 + "20240301_221502_SAD.edf"}}}));
  EXPECT_EQ(a.Dir, "DATALOG/20240301");
  const Session& b = d.sessions[1];
  EXPECT_EQ(b.ID, "20240302_013000");
  EXPECT_EQ(b.Start, wall(2024, 3, 2, 1, 30));
  // The lowercase "brp" is filed under BRP. Its 30 records from 01:30 end at 02:00. This
  // after-midnight session falls on the day of 2024-03-01.
  EXPECT_EQ(b.End, wall(2024, 3, 2, 2, 0));
  EXPECT_EQ(b.Files, (Files{{"BRP", {D1 + "20240302_013000_brp.edf"}}}));
  // Event files (CSL and EVE) belong to the day and come sorted by path; they are not part of any
  // session's Files.
  EXPECT_EQ(d.eve, (std::vector<std::string>{D1 + "20240301_221459_CSL.edf",
                                             D1 + "20240301_221459_EVE.edf"}));

  // Sizes and times of every file that fits the name rule, as listed.
  std::vector<std::string> named;
  // Sorted so the check does not rely on the order of the store's container.
  for (const auto& [p, facts] : s.store->files) named.push_back(p);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{
                       D1 + "20240301_221459_CSL.edf", D1 + "20240301_221459_EVE.edf",
                       D1 + "20240301_221500_BRP.edf", D1 + "20240301_221500_CRC.edf",
                       D1 + "20240301_221500_PLD.edf", D1 + "20240301_221502_SAD.edf",
                       D1 + "20240302_013000_brp.edf"}));
  for (const auto& p : named) {
    struct stat st;
    ASSERT_EQ(::stat((s.dir->path() + "/" + p).c_str(), &st), 0);
    EXPECT_EQ(s.store->files.at(p).size, st.st_size) << p;
    // mtime is held in nanoseconds since the epoch: seconds × 10^9 plus the nanosecond part of
    // stat.
    EXPECT_EQ(s.store->files.at(p).mtime,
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
  // The folder 20240303 holds only an event file, so it adds no day.
  ASSERT_EQ(s.store->days.size(), 2u);
  const dayFiles& first = s.store->days.at("2024-03-01");
  ASSERT_EQ(first.sessions.size(), 3u);
  // The 01:00 session of D2 falls on the night of 2024-03-01, while its Dir stays the folder it
  // was found in.
  EXPECT_EQ(first.sessions[2].Dir, "DATALOG/20240302");
  // The night takes the event files of every folder its sessions come from, so D2's files appear
  // here and also under the next day.
  EXPECT_EQ(first.eve, (std::vector<std::string>{D1 + "20240301_215959_EVE.edf",
                                                 D2 + "20240302_005959_CSL.edf",
                                                 D2 + "20240302_005959_EVE.edf"}));
  const dayFiles& second = s.store->days.at("2024-03-02");
  ASSERT_EQ(second.sessions.size(), 1u);
  EXPECT_EQ(second.eve, (std::vector<std::string>{D2 + "20240302_005959_CSL.edf",
                                                  D2 + "20240302_005959_EVE.edf"}));
}

TEST(ScanDatalog, DamagedFilesAreWarningsOfTheirOwn) {
  // Replacing the EDF signal-count field (offset 252, 4 bytes) with "abc " leads to the warning
  // "bad signal count 0".
  std::string noSignals = sessionEDF("01.03.24", "23.00.00", 5);
  noSignals.replace(252, 4, "abc ");
  testing::WFile overstated;
  overstated.date = "02.03.24";
  overstated.time = "01.00.00";
  overstated.records = "999";
  overstated.signals = {testing::WSignal{}};
  overstated.signals[0].samples = "1";
  // The header announces 999 records, but 30 are written: the end, 01:00 + 30 × 60 s = 01:30,
  // follows the records present.
  overstated.dataRecords = 30;
  testing::WFile open = overstated;
  open.time = "02.00.00";
  // A record count of -1 in the header, with 20 records written, gives an end of 02:00 + 20 min =
  // 02:20.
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
  // The 100-byte SAD file is shorter than the 256-byte fixed header. The empty PLD file fails
  // before any byte is read, hence the shorter text "short header: EOF".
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
  // The 23:00 group, whose four files all failed, is gone. The two early-morning sessions of
  // 2024-03-02 fall on the day of 2024-03-01, so only one day exists.
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].ID, "20240301_220000");
  // The readable BRP gives 22:00 + 60 records × 60 s = 23:00.
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 23, 0));
  // The empty PLD stays listed beside the readable BRP.
  EXPECT_EQ(sessions[0].Files, (Files{{"BRP", {D1 + "20240301_220000_BRP.edf"}},
                                      {"PLD", {D1 + "20240301_220000_PLD.edf"}}}));
  EXPECT_EQ(sessions[1].ID, "20240302_010000");
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));
  EXPECT_EQ(sessions[2].ID, "20240302_020000");
  EXPECT_EQ(sessions[2].End, wall(2024, 3, 2, 2, 20));
}

TEST(ScanDatalog, StemsThatAreNoTime) {
  // Every file has a valid header dated 29.02.24; only the stems differ. They have month 13, 30
  // February, 29 February of the non-leap 2023, hour 24, minute 60 and second 60. Only the last
  // stem is a real time.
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
  // Stems that are not a time give no warning. Their files are simply left out of sessions.
  EXPECT_TRUE(s.store->warnings().empty());
  ASSERT_EQ(s.store->days.size(), 1u);
  ASSERT_EQ(s.store->days.at("2024-02-29").sessions.size(), 1u);
  EXPECT_EQ(s.store->days.at("2024-02-29").sessions[0].ID, "20240229_221500");
  // All seven files still fit the name rule, so their sizes and times are recorded.
  EXPECT_EQ(s.store->files.size(), 7u);
}

// The headers' clock sets a session's times and its therapy day; a name
// more than 5 minutes away from the headers is named in a warning.
TEST(ScanDatalog, HeadersSetTheTimesNotTheNames) {
  // Differences here are measured between a session's stem and its earliest header time. Five
  // minutes is allowed in either direction; 21:54:59 against 22:00:00 is 5 min 1 s, one second
  // over.
  Scan s({
      // 3 minutes apart: the header's time, silently.
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.18.00", 60)},
      // Named a year before its header, in a folder of that earlier date.
      {D1 + "20240302_010000_PLD.edf", sessionEDF("02.03.25", "01.00.00", 30)},
      {D1 + "20240302_010000_SAD.edf", sessionEDF("02.03.25", "01.00.02", 30)},
      // Exactly 5 minutes apart, either way round, and just over.
      {D2 + "20240302_220000_PLD.edf", sessionEDF("02.03.24", "22.05.00", 10)},
      {D2 + "20240303_220500_PLD.edf", sessionEDF("03.03.24", "22.00.00", 10)},
      {D2 + "20240304_220000_PLD.edf", sessionEDF("04.03.24", "21.54.59", 10)},
  });
  s.run();
  EXPECT_EQ(s.sortedWarnings(),
            (std::vector<std::string>{
                "session 20240302_010000: the file names say 2024-03-02 01:00:00, the EDF "
                "headers 2025-03-02 01:00:00; the headers' time is used",
                "session 20240304_220000: the file names say 2024-03-04 22:00:00, the EDF "
                "headers 2024-03-04 21:54:59; the headers' time is used",
            }));
  struct Want {
    const char* date;
    const char* id;
    WallTime start, end;
  };
  // The 2025 session sorts after the others. Its 01:00 start puts it on the day before,
  // 2025-03-01. Its end, 01:30:02, comes from SAD's 01:00:02 start plus 30 minutes.
  const Want want[] = {
      {"2024-03-01", "20240301_221500", wall(2024, 3, 1, 22, 18), wall(2024, 3, 1, 23, 18)},
      {"2024-03-02", "20240302_220000", wall(2024, 3, 2, 22, 5), wall(2024, 3, 2, 22, 15)},
      {"2024-03-03", "20240303_220500", wall(2024, 3, 3, 22, 0), wall(2024, 3, 3, 22, 10)},
      {"2024-03-04", "20240304_220000", wall(2024, 3, 4, 21, 54, 59),
       wall(2024, 3, 4, 22, 4, 59)},
      {"2025-03-01", "20240302_010000", wall(2025, 3, 2, 1, 0), wall(2025, 3, 2, 1, 30, 2)},
  };
  ASSERT_EQ(s.store->days.size(), std::size(want));
  for (const Want& w : want) {
    SCOPED_TRACE(w.date);
    ASSERT_TRUE(s.store->days.contains(w.date));
    const dayFiles& d = s.store->days.at(w.date);
    ASSERT_EQ(d.sessions.size(), 1u);
    EXPECT_EQ(d.sessions[0].ID, w.id);
    EXPECT_EQ(d.sessions[0].Start, w.start);
    EXPECT_EQ(d.sessions[0].End, w.end);
  }
  // The moved night keeps the event files of the folder it was found in.
  Scan withEvents({
      {D1 + "20240302_010000_PLD.edf", sessionEDF("02.03.25", "01.00.00", 30)},
      {D1 + "20240302_005959_EVE.edf", "e"},
  });
  withEvents.run();
  // The session moved to the day of 2025-03-01 still carries the EVE file of folder 20240301.
  ASSERT_TRUE(withEvents.store->days.contains("2025-03-01"));
  EXPECT_EQ(withEvents.store->days.at("2025-03-01").eve,
            std::vector<std::string>{D1 + "20240302_005959_EVE.edf"});
}

// A session of more than a day is not believed: it is left out with a
// warning, and neither swallows the sessions within its span nor takes the
// rest of its night with it. One of exactly 24 hours stays.
TEST(ScanDatalog, SessionsOfMoreThanADayAreLeftOut) {
  // BRP covers 1800 × 60 s = 30 h, from 22:00 to 04:00 two days later. PLD covers 480 × 60 s = 8
  // h. Their stems differ by a second, so they form separate groups.
  Scan s({
      // 30 hours of breathing data beside the night's 8 hours of PLD.
      {D1 + "20240301_220000_BRP.edf", sessionEDF("01.03.24", "22.00.00", 1800)},
      {D1 + "20240301_220001_PLD.edf", sessionEDF("01.03.24", "22.00.01", 480)},
      // The next night, inside the long file's span.
      {D2 + "20240302_220000_PLD.edf", sessionEDF("02.03.24", "22.00.00", 60)},
      // Exactly 24 hours.
      {"DATALOG/20240305/20240305_120000_PLD.edf", sessionEDF("05.03.24", "12.00.00", 1440)},
      // Two groups of 13 and 14 hours that merge into one of 26.
      {"DATALOG/20240310/20240310_100000_PLD.edf", sessionEDF("10.03.24", "10.00.00", 780)},
      {"DATALOG/20240310/20240310_220000_PLD.edf", sessionEDF("10.03.24", "22.00.00", 840)},
  });
  s.run();
  // The 13 h group (10:00 to 23:00) and the 14 h group (22:00 to 12:00 next day) overlap. Merged,
  // they span 26 h and are reported under the first ID.
  EXPECT_EQ(s.sortedWarnings(),
            (std::vector<std::string>{
                "session 20240301_220000: 2024-03-01 22:00:00 to 2024-03-03 04:00:00 is longer "
                "than 24 hours; left out",
                "session 20240310_100000: 2024-03-10 10:00:00 to 2024-03-11 12:00:00 is longer "
                "than 24 hours; left out",
            }));
  std::vector<std::string> dates;
  for (const auto& [date, d] : s.store->days) dates.push_back(date);
  // Both groups of 2024-03-10 are gone, so that day does not appear at all.
  EXPECT_EQ(dates, (std::vector<std::string>{"2024-03-01", "2024-03-02", "2024-03-05"}));
  const auto& first = s.store->days.at("2024-03-01").sessions;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].ID, "20240301_220001");
  // Only the 8-hour PLD remains: 22:00:01 + 480 min = 06:00:01.
  EXPECT_EQ(first[0].End, wall(2024, 3, 2, 6, 0, 1));
  EXPECT_EQ(first[0].Files, (Files{{"PLD", {D1 + "20240301_220001_PLD.edf"}}}));
  ASSERT_EQ(s.store->days.at("2024-03-02").sessions.size(), 1u);
  ASSERT_EQ(s.store->days.at("2024-03-05").sessions.size(), 1u);
  // 1440 records × 60 s = 86400 s, exactly 24 hours, which is kept.
  EXPECT_EQ(s.store->days.at("2024-03-05").sessions[0].Secs(), 86400);
}

TEST(ScanDatalog, UnlistableDatalog) {
  // A plain file named DATALOG, so listing it as a folder fails.
  Scan s(cardtest::Tree{{"DATALOG", "a file, not a folder"}});
  s.run();
  auto listing = s.view->list("DATALOG");
  ASSERT_FALSE(listing.ok());
  // The expected warning is taken from the view's own listing error, so the check does not depend
  // on the platform's wording.
  EXPECT_EQ(s.store->warnings(), std::vector<std::string>{listing.error()});
  EXPECT_TRUE(s.store->days.empty());
}

TEST(ScanDatalog, AFaultInOneGroupIsThatGroupsWarning) {
  Scan s({
      {D1 + "20240301_221500_BRP.edf", sessionEDF("01.03.24", "22.15.00", 10)},
      {D1 + "20240301_221500_PLD.edf", sessionEDF("01.03.24", "22.15.00", 20)},
      {D2 + "20240302_010000_BRP.edf", sessionEDF("02.03.24", "01.00.00", 30)},
  });
  // The throw simulates a fault in the reader while it opens this one file.
  s.view->beforeOpen = [](std::string_view path) {
    if (path.ends_with("20240301_221500_PLD.edf")) {
      throw std::out_of_range("index 7 beyond 3");
    }
  };
  s.run();
  // The exception becomes a warning of its session, and the scan goes on with the other sessions.
  EXPECT_EQ(s.store->warnings(),
            std::vector<std::string>{
                "session 20240301_221500: internal error on malformed data: index 7 beyond 3"});
  const auto& sessions = s.store->days.at("2024-03-01").sessions;
  ASSERT_EQ(sessions.size(), 2u);
  // The group keeps what it had learnt before the fault.
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 22, 25));
  // Both paths stay listed, though PLD's open threw. The end of 22:25 comes from BRP's 10 records.
  EXPECT_EQ(sessions[0].Files.size(), 2u);
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));
}

// Folders are listed on several threads; a fault while listing one still
// reaches the caller (the open's boundary turns it into its warning), and
// no folder after it is waited for.
TEST(ScanDatalog, AFaultWhileListingReachesTheCaller) {
  cardtest::Tree files;
  // Twenty folders, 20240301 to 20240320, each holding a file that fits no session, so the scan
  // only lists them.
  for (int d = 1; d <= 20; d++) {
    char dir[32];
    std::snprintf(dir, sizeof dir, "DATALOG/202403%02d/", d);
    files.push_back({std::string(dir) + "x.txt", "x"});
  }
  Scan s(files);
  s.view->beforeList = [](std::string_view dir) {
    if (dir.ends_with("20240307")) throw std::out_of_range("index 9 beyond 2");
  };
  // The fault must leave run() as the same exception, with its message intact; returning normally
  // is a failure.
  try {
    s.run();
    ADD_FAILURE() << "no fault";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "index 9 beyond 2");
  }
}

TEST(ScanDatalog, AtMostEightReadersAtOnce) {
  cardtest::Tree files;
  // Twenty-eight files at 22:00 on 1 to 28 March, plus twelve more, for n from 28 to 39, renamed
  // to _230000 with 23:00 headers on 1 to 12 March. The 10-minute sessions do not overlap, so all
  // 40 stay separate.
  for (int n = 0; n < 40; n++) {
    char name[64];
    std::snprintf(name, sizeof name, "DATALOG/202403%02d/202403%02d_220000_PLD.edf", n % 28 + 1,
                  n % 28 + 1);
    std::string p = name;
    // The first "_220000" is in the file name, since the folder part has none.
    if (n >= 28) p.replace(p.find("_220000"), 7, "_230000");
    char date[16];
    std::snprintf(date, sizeof date, "%02d.03.24", n % 28 + 1);
    files.push_back({p, sessionEDF(date, n >= 28 ? "23.00.00" : "22.00.00", 10)});
  }
  Scan s(files);
  std::atomic<int> inFlight{0}, most{0};
  s.view->beforeOpen = [&](std::string_view) {
    // inFlight counts the opens running right now.
    int now = ++inFlight;
    int seen = most.load();
    // This raises most to `now` if it is higher. On failure, compare_exchange_weak reloads `seen`,
    // and the loop ends once `now` no longer exceeds it.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // The sleep keeps each open in flight long enough for concurrent ones to overlap and be
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --inFlight;
  };
  s.run();
  EXPECT_LE(most.load(), 8);
  // At least two at once shows the headers really are read in parallel.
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
  // Shared by the three stores below; it keeps headers keyed by each file's size and modification
  // time.
  auto cache = std::make_shared<storeCache>();
  first.store->cache = cache;
  first.run();
  // The first scan finds an empty cache and reads all three files.
  EXPECT_EQ(cache->headerHits(), 0);

  // Same files, same sizes and times: nothing is opened.
  auto again = cardtest::storeOver(first.view);
  again->cache = cache;
  std::atomic<int> opened{0};
  // This hook is set on the view that the second and third stores also use, so it counts their
  // opens.
  first.view->beforeOpen = [&](std::string_view) { opened++; };
  scanDatalog(*again, "DATALOG");
  EXPECT_EQ(opened, 0);
  // One hit per file: the two files of D1 and the BRP of D2.
  EXPECT_EQ(cache->headerHits(), 3);
  ASSERT_EQ(again->days.size(), 1u);
  const auto& sessions = again->days.at("2024-03-01").sessions;
  ASSERT_EQ(sessions.size(), 2u);
  // The cached headers give the same times as reading them: 22:15 + max(10, 20) min = 22:35.
  EXPECT_EQ(sessions[0].End, wall(2024, 3, 1, 22, 35));
  EXPECT_EQ(sessions[1].End, wall(2024, 3, 2, 1, 30));

  // A new modification time makes the file be read again.
  const std::string p = first.dir->path() + "/" + D2 + "20240302_010000_BRP.edf";
  // UTIME_OMIT leaves the access time alone, and only the modification time is changed, so the
  // cached entry no longer matches this file.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  auto third = cardtest::storeOver(first.view);
  third->cache = cache;
  scanDatalog(*third, "DATALOG");
  EXPECT_EQ(opened, 1);
  // Five is the three earlier hits plus the two unchanged files of this scan.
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
  // The hook runs on the reading threads, so the list is guarded by a mutex.
  s.view->beforeOpen = [&](std::string_view) {
    std::lock_guard<std::mutex> g(mu);
    seen.push_back(progSnapshot());
  };
  // A load must be started for progress to be recorded; the snapshot at the end is taken before
  // progEnd.
  progStart("card");
  s.run();
  LoadProgress end = progSnapshot();
  progEnd();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].Stage, "headers");
  // The total is known before the first open. It counts the three session files, not the EVE file
  // or x.txt.
  EXPECT_EQ(seen[0].Total, 3);
  EXPECT_EQ(end.Stage, "headers");
  // Done reaches the total, and the stage is still "headers" when the scan returns.
  EXPECT_EQ(end.Done, 3);
  EXPECT_EQ(end.Total, 3);
}

}  // namespace
}  // namespace plm
