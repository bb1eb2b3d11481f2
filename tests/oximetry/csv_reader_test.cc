/*
 * Tests the oximetry CSV reader against three header layouts (named "ring", "desktop" and
 * "generic" by the reader). A parameter table checks each layout's start time, sample interval,
 * per-slot SpO2 and pulse with 0 for no reading, the skipped-row count, the byte size and a
 * 64-character hash. Further tests cover out-of-range values, the wording of refusals, and that
 * OxiCsvReader fed in pieces matches readOximetryCSV on the whole text. A last test checks that 30
 * hours still make one recording.
 */
#include "oximetry/csv_reader.h"

#include <gtest/gtest.h>

#include <chrono>

namespace plm {
namespace {

// Wall-clock seconds of a date and time, by calendar arithmetic.
int64_t at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
  using namespace std::chrono;
  // Days since the epoch times 86400, plus the clock time; for example at(1970, 1, 2, 0, 0, 1) =
  // 86401. No time zone is applied, so expected starts are the written clock times counted as UTC.
  return sys_days(year_month_day{year(y), month(m), day(d)}).time_since_epoch().count() * 86400 +
         hh * 3600 + mm * 60 + ss;
}

// One layout case: spo2 and pulse hold one entry per time slot from start, 0 where there is no
// reading, and skipped counts the rows the reader passed over.
struct Case {
  const char* what;
  std::string text;
  const char* format;
  int64_t start;
  int interval;
  std::vector<uint8_t> spo2;
  std::vector<uint16_t> pulse;
  int skipped;
};

class ReadsLayouts : public testing::TestWithParam<Case> {};

TEST_P(ReadsLayouts, Rows) {
  const Case& c = GetParam();
  auto r = readOximetryCSV("x.csv", c.text);
  ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
  EXPECT_EQ(r->Format, c.format) << c.what;
  EXPECT_EQ(r->Start, c.start) << c.what;
  EXPECT_EQ(r->Interval, c.interval) << c.what;
  EXPECT_EQ(r->SpO2, c.spo2) << c.what;
  EXPECT_EQ(r->Pulse, c.pulse) << c.what;
  EXPECT_EQ(r->Skipped, c.skipped) << c.what;
  EXPECT_EQ(r->Size, c.text.size());
  EXPECT_EQ(r->Hash.size(), 64u);
}

// Worked numbers: in the first case the rows are 4 s apart, so interval is 4 and "--" gives 0 in
// both lists. In the generic case, rows at :02, :00, :01 and :01 give three slots in time order;
// the second :01 row (90/90) leaves no trace and is not skipped. Feb 30, "garbage" and hour 25
// make three skips, and the cut-off last row counts as one skip.
INSTANTIATE_TEST_SUITE_P(
    Csv, ReadsLayouts,
    testing::Values(
        Case{"ring, month names, dropout",
             "Time,Oxygen Level,Pulse Rate,Motion\n22:35:18 Nov 06 2026,96,61,0\n"
             "22:35:22 Nov 06 2026,--,--,3\n22:35:26 Nov 06 2026,95,60,0\n",
             "ring", at(2026, 11, 6, 22, 35, 18), 4, {96, 0, 95}, {61, 0, 60}, 0},
        Case{"ring with reminders, day-first dates, CRLF, across midnight",
             "Time,Oxygen Level,Pulse Rate,Motion,O2 Reminder,PR Reminder\r\n"
             "23:59:59 16/07/2026,97,55,0,0,0\r\n00:00:01 17/07/2026,96,56,0,0,0\r\n",
             "ring", at(2026, 7, 16, 23, 59, 59), 2, {97, 96}, {55, 56}, 0},
        Case{"desktop, quoted 12-hour times, 255 and 65535 for none",
             "Time,SpO2(%),Pulse Rate(bpm),Motion,Extra\n\"11:59:59PM Nov 6, 2026\",94,70,0,1\n"
             "\"12:00:00AM Nov 7, 2026\",255,65535,0,1\n\"12:00:01 AM Nov 7, 2026\",93,71,0,1\n",
             "desktop", at(2026, 11, 6, 23, 59, 59), 1, {94, 0, 93}, {70, 0, 71}, 0},
        Case{"generic ISO rows out of order, one duplicate",
             "Date,Time,SpO2(%),PR(bpm)\n2026-11-06,22:00:02,95,62\n2026-11-06,22:00:00,97,60\n"
             "2026-11-06,22:00:01,96,61\n2026-11-06,22:00:01,90,90\n",
             "generic", at(2026, 11, 6, 22, 0, 0), 1, {97, 96, 95}, {60, 61, 62}, 0},
        Case{"byte-order mark and semicolons",
             "\xEF\xBB\xBF"
             "Date;Time;SpO2(%);PR(bpm)\n2026-01-02;01:00:00;98;50\n",
             "generic", at(2026, 1, 2, 1, 0, 0), 1, {98}, {50}, 0},
        Case{"impossible dates and junk rows are skipped",
             "Date,Time,SpO2(%),PR(bpm)\n2026-02-30,22:00:00,95,62\n2026-02-28,22:00:00,95,62\n"
             "garbage\n2026-02-28,25:00:00,95,62\n2026-02-28,22:00:01,94,61\n",
             "generic", at(2026, 2, 28, 22, 0, 0), 1, {95, 94}, {62, 61}, 3},
        Case{"truncated last row is read as far as it goes",
             "Time,Oxygen Level,Pulse Rate,Motion\n22:35:18 Nov 06 2026,96,61,0\n22:35:19 Nov 06 2026,9",
             "ring", at(2026, 11, 6, 22, 35, 18), 1, {96}, {61}, 1}));

// 101 % and 301 bpm are not refused; each is stored as 0, the no-reading value.
TEST(OxiCsv, ValuesOutsideABodysRangeAreNoReading) {
  auto r = readOximetryCSV("x", "Date,Time,SpO2(%),PR(bpm)\n2026-01-02,01:00:00,101,301\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->SpO2, std::vector<uint8_t>{0});
  EXPECT_EQ(r->Pulse, std::vector<uint16_t>{0});
}

// Each want is a substring of the error. For example, 2026-01-01 22:00 to 2026-01-04 22:00 spans
// 72 hours and is refused. 5000 bytes with no line break give "no header line".
TEST(OxiCsv, RefusalsNameWhatWasFound) {
  struct Bad {
    std::string text, want;
  } cases[] = {
      {"", "x.csv: empty file"},
      {"Zeit,Sauerstoff\n1,2\n", "header \"Zeit,Sauerstoff\""},
      {"Date,Time,SpO2(%),PR(bpm)\nno,rows,here,x\n", "no readable rows (first unreadable at line 2)"},
      {"Date,Time,SpO2(%),PR(bpm)\n2026-01-01,22:00:00,95,60\n2026-01-04,22:00:00,95,60\n",
       "span 72 hours"},
      {std::string(5000, 'a') + "\n", "no header line"},
  };
  for (const Bad& b : cases) {
    auto r = readOximetryCSV("x.csv", b.text);
    ASSERT_FALSE(r.ok()) << b.want;
    EXPECT_NE(r.error().find(b.want), std::string::npos) << r.error();
  }
}

// The 300 rows use minute 10 + i/60 and second 10 + i%50, with CRLF endings and quoted fields.
// Pieces of 1 and 7 bytes split rows, quotes and the CR/LF pair at many points. The hash must
// still match the whole read.
TEST(OxiCsv, PiecesGiveTheSameAsWhole) {
  std::string text = "Time,SpO2(%),Pulse Rate(bpm),Motion\n";
  for (int i = 0; i < 300; ++i)
    text += "\"10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) +
            "PM Nov 6, 2026\"," + std::to_string(90 + i % 9) + ",60,0\r\n";
  auto whole = readOximetryCSV("a", text);
  ASSERT_TRUE(whole.ok()) << whole.error();
  for (size_t piece : {1u, 7u, 4096u}) {
    OxiCsvReader r("a");
    for (size_t i = 0; i < text.size(); i += piece) r.feed(std::string_view(text).substr(i, piece));
    auto got = r.finish();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->SpO2, whole->SpO2);
    EXPECT_EQ(got->Hash, whole->Hash);
  }
}

// The row for h lands on day 1 + (20 + h)/24, at hour (20 + h)%24. So the rows run hourly from
// 03-01 20:00 to 03-03 02:00: 31 rows, where slots times interval must cover exactly 30 hours,
// under the 72 h span refused above.
TEST(OxiCsv, ThirtyHoursAreOneRecording) {
  std::string text = "Date,Time,SpO2(%),PR(bpm)\n";
  for (int h = 0; h <= 30; ++h)
    text += "2026-03-0" + std::to_string(1 + (20 + h) / 24) + "," + std::to_string((20 + h) % 24) +
            ":00:00,95,60\n";
  auto r = readOximetryCSV("a", text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(int64_t(r->SpO2.size() - 1) * r->Interval, 30 * 3600);
}

}  // namespace
}  // namespace plm
