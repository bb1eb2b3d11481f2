// The daily summary file: dates by record, values and units, the mask-on and
// mask-off times, and the device statistics of a day.
#include <gtest/gtest.h>

#include <cmath>

#include "card/str.h"
#include "card_fixture.h"

namespace plm {
namespace {

using cardtest::wall;
using testing::WFile;
using testing::WSignal;

constexpr int16_t kNaN = -32768;  // below every digital minimum used here

// Physical value = digital value / 10; -32768 is out of range (NaN).
WSignal tenths(const std::string& label, std::vector<int16_t> data, int samples = 1,
               const std::string& dim = "") {
  // Both ranges span 65534 steps, so the gain is exactly 0.1 with no offset: digital 6009 reads as
  // 600.9, and -32768 falls one step below digMin.
  WSignal s;
  s.label = label;
  s.dimension = dim;
  s.physMin = "-3276.7";
  s.physMax = "3276.7";
  s.digMin = "-32767";
  s.digMax = "32767";
  // data holds records times samples values, record by record, so with samples 2 the first two
  // values belong to record 0.
  s.samples = std::to_string(samples);
  s.data = std::move(data);
  return s;
}

// Builds a whole EDF file in memory; the start date is written "dd.mm.yy" and the time "hh.mm.ss".
std::string strFile(const std::string& date, const std::string& time, int records,
                    std::vector<WSignal> signals) {
  WFile f;
  f.date = date;
  f.time = time;
  f.records = std::to_string(records);
  // Each data record lasts 86400 seconds, one day, which lets each record stand for one calendar
  // day.
  f.duration = "86400";
  f.signals = std::move(signals);
  // The header's record count and the number of records actually written are both set from
  // records.
  f.dataRecords = records;
  return testing::writeEDF(f);
}

// Keeps the store next to the status so a test can look at what a failed read left in it.
struct Loaded {
  std::shared_ptr<Store> store;
  Status status;
};

// Writes bytes as the only file of a fresh temporary folder, builds a store over a folder view of
// it and runs readSTR on that one name.
Loaded load(const std::string& bytes, const std::string& name = "STR.edf") {
  test::TempDir dir;
  cardtest::writeTree(dir.path(), {{name, bytes}});
  auto store = cardtest::storeOver(cardtest::folderView(dir.path()));
  Status st = readSTR(*store, name);
  return {store, st};
}

// Whole seconds since the epoch as a double, the form in which the expected _firstOn and _lastOff
// values are compared.
double unix(WallTime t) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

// A start of 23:00 on 30 March still puts record 0 on 30 March; record 2 crosses the month end
// into 1 April, and 100 tenths become 10.
TEST(ReadSTR, CalendarDatesByRecord) {
  Loaded l = load(strFile("30.03.24", "23.00.00", 3, {tenths("Duration", {100, 200, 300})}));
  ASSERT_TRUE(l.status.ok()) << l.status.error();
  ASSERT_TRUE(l.store->strDays.has_value());
  std::map<std::string, StrValues> want = {
      {"2024-03-30", {{"Duration", 10}}},
      {"2024-03-31", {{"Duration", 20}}},
      {"2024-04-01", {{"Duration", 30}}},
  };
  EXPECT_EQ(*l.store->strDays, want);
}

TEST(ReadSTR, MaskTimes) {
  const WallTime noon = wall(2024, 3, 1, 12);
  using namespace std::chrono;
  struct Case {
    const char* what;
    std::vector<WSignal> signals;
    double firstOn, lastOff;
  };
  // Mask values are minutes after the record's start, in tenths: 6009 is 600.9 minutes, cut to
  // 600, so noon plus 600 minutes. In the first case the pair spans only 0.6 minutes and both
  // times stay 0. Zero and negative mask-on values are refused while their mask-off is still used,
  // and 1440 minutes is accepted for mask-on but 1500 is too late for mask-off. With three ons and
  // two offs only the pairs (600, 650) and (700, 750) count.
  const Case cases[] = {
      {"a pair shorter than a minute is skipped",
       {tenths("MaskOn", {6009}), tenths("MaskOff", {6015})}, 0, 0},
      {"minutes are truncated",
       {tenths("MaskOn", {6009}), tenths("MaskOff", {7000})},
       unix(noon + 600min), unix(noon + 700min)},
      {"two sessions",
       {tenths("MaskOn", {6600, 9300}, 2), tenths("MaskOff", {9000, 13000}, 2)},
       unix(wall(2024, 3, 1, 23)), unix(wall(2024, 3, 2, 9, 40))},
      {"pairs out of order: the earliest on, the latest off",
       {tenths("MaskOn", {9300, 6600}, 2), tenths("MaskOff", {13000, 9000}, 2)},
       unix(wall(2024, 3, 1, 23)), unix(wall(2024, 3, 2, 9, 40))},
      {"no pair", {tenths("MaskOn", {0, 0}, 2), tenths("MaskOff", {0, 0}, 2)}, 0, 0},
      {"missing values", {tenths("MaskOn", {kNaN}), tenths("MaskOff", {kNaN})}, 0, 0},
      {"mask-on out of range, mask-off used",
       {tenths("MaskOn", {0}), tenths("MaskOff", {1000})}, 0, unix(noon + 100min)},
      {"mask-off beyond a day is not used",
       {tenths("MaskOn", {14400}), tenths("MaskOff", {15000})}, unix(noon + 1440min), 0},
      {"negative mask-on",
       {tenths("MaskOn", {-100}), tenths("MaskOff", {100})}, 0, unix(noon + 10min)},
      {"the alternative labels",
       {tenths("Mask On", {6000}), tenths("mask off", {6100})},
       unix(noon + 600min), unix(noon + 610min)},
      {"the shorter signal sets the pairs",
       {tenths("MaskOn", {6000, 7000, 8000}, 3), tenths("MaskOff", {6500, 7500}, 2)},
       unix(noon + 600min), unix(noon + 750min)},
  };
  for (const Case& c : cases) {
    Loaded l = load(strFile("01.03.24", "12.00.00", 1, c.signals));
    ASSERT_TRUE(l.status.ok()) << c.what << ": " << l.status.error();
    const StrValues* day = l.store->strDay("2024-03-01");
    ASSERT_NE(day, nullptr) << c.what;
    // The keys exist even when no pair qualified; 0 then stands for no time.
    ASSERT_EQ(day->count("_firstOn"), 1u) << c.what;
    EXPECT_EQ(day->at("_firstOn"), c.firstOn) << c.what;
    EXPECT_EQ(day->at("_lastOff"), c.lastOff) << c.what;
  }
}

TEST(ReadSTR, MaskTimesNeedBothSignals) {
  Loaded l = load(strFile("01.03.24", "12.00.00", 1, {tenths("MaskOn", {6000})}));
  ASSERT_TRUE(l.status.ok());
  // With only one of the two signals no mask keys appear and MaskOn stays an ordinary value of
  // 600.
  EXPECT_EQ(*l.store->strDay("2024-03-01"), (StrValues{{"MaskOn", 600}}));
}

TEST(ReadSTR, MaskTimesOfTheSecondRecord) {
  // Two records of 2 pairs each: record 1's pairs are samples 2 and 3.
  Loaded l = load(strFile("01.03.24", "12.00.00", 2,
                          {tenths("MaskOn", {6000, kNaN, 6600, 9300}, 2),
                           tenths("MaskOff", {6100, kNaN, 9000, 13000}, 2)}));
  ASSERT_TRUE(l.status.ok());
  // Minutes count from the second record's own start, noon on 2 March, so 660 minutes is 23:00
  // that day; record 0's pair has a missing mask-off.
  EXPECT_EQ(l.store->strDay("2024-03-02")->at("_firstOn"), unix(wall(2024, 3, 2, 23)));
  EXPECT_EQ(l.store->strDay("2024-03-02")->at("_lastOff"), unix(wall(2024, 3, 3, 9, 40)));
}

TEST(ReadSTR, ValuesAndUnits) {
  WSignal invalid = tenths("Broken", {5});
  invalid.digMax = invalid.digMin;  // invalid digital range: all NaN
  WSignal annotations = testing::annotationSignal({"+0\x14\x14"}, 1);
  // Two records, one sample each unless stated. "Twice" appears twice and the later signal's 3
  // wins over 1 in record 0. The two-sample signal, the invalid one, the annotation signal and the
  // all-missing one give no values, and Leak.50 is absent on the second day because its value
  // there is missing.
  Loaded l = load(strFile(
      "01.03.24", "12.00.00", 2,
      {tenths("Leak.50", {73, kNaN}, 1, "L/s"),
       tenths("S.Temp", {280, 281}, 1, "\xc3\x82\xc2\xb0" "C"),
       tenths("Twice", {10, 20}), tenths("Twice", {30, kNaN}),
       tenths("Multi", {1, 2, 3, 4}, 2), invalid, annotations,
       tenths("Missing", {kNaN, kNaN}, 1, "x")}));
  ASSERT_TRUE(l.status.ok()) << l.status.error();
  std::map<std::string, StrValues> want = {
      // 7.3 arrives as the float32 7.30000019 and is stored rounded.
      {"2024-03-01", {{"Leak.50", 7.3}, {"S.Temp", 28}, {"Twice", 3}}},
      // A later signal's NaN leaves the earlier one's value.
      {"2024-03-02", {{"S.Temp", 28.1}, {"Twice", 2}}},
  };
  EXPECT_EQ(*l.store->strDays, want);
  // Units exist only for labels that gave a value, so "Missing" has none though its dimension is
  // "x"; the temperature's dimension bytes differ from the stored unit, and a blank dimension is
  // kept as an empty unit.
  std::map<std::string, std::string> units = {
      {"Leak.50", "L/s"}, {"S.Temp", "\xc2\xb0" "C"}, {"Twice", ""}};
  EXPECT_EQ(*l.store->strUnits, units);
}

TEST(ReadSTR, EveryRecordGivesADay) {
  // All values missing still yields an empty map for each record's day.
  Loaded l = load(strFile("01.03.24", "12.00.00", 2, {tenths("X", {kNaN, kNaN})}));
  ASSERT_TRUE(l.status.ok());
  EXPECT_EQ(l.store->strDays->size(), 2u);
  EXPECT_TRUE(l.store->strDay("2024-03-01")->empty());
}

TEST(ReadSTR, ReadErrorsLeaveTheStoreAlone) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  std::string badDate = strFile("xx.03.24", "12.00.00", 1, {tenths("X", {1})});
  // Both short inputs lie under the 256-byte fixed EDF header; the third has a full header whose
  // start day is not a number.
  const Case cases[] = {
      {"", "STR.edf: file too small for EDF header"},
      {std::string(100, ' '), "STR.edf: file too small for EDF header"},
      {badDate, "STR.edf: bad start date \"xx.03.24\""},
  };
  for (const Case& c : cases) {
    Loaded l = load(c.bytes);
    ASSERT_FALSE(l.status.ok());
    EXPECT_EQ(l.status.error(), c.error);
    // The day and unit maps stay unset rather than empty after any of these failed reads.
    EXPECT_FALSE(l.store->strDays.has_value());
    EXPECT_FALSE(l.store->strUnits.has_value());
  }
  // A store with no STR.edf at all also fails; its error text is not checked.
  test::TempDir dir;
  auto store = cardtest::storeOver(cardtest::folderView(dir.path()));
  EXPECT_FALSE(readSTR(*store, "STR.edf").ok());
}

TEST(StrStats, DeviceStatistics) {
  struct Case {
    const char* what;
    StrValues values;
    std::map<std::string, std::array<double, 3>> want;  // med, p95, max
  };
  // Leak values are scaled by 60, so 0.12 becomes 7.2, and tidal volume by 1000, 0.56 becoming
  // 560. Each known prefix maps to one row name, TgtIPAP to press and TgtEPAP to epap; a row
  // appears only when its .50 value exists, labels of no row such as SpO2 are ignored, and 0.1234
  // times 60 is 7.404, rounded to 7.4.
  const Case cases[] = {
      {"leak in L/min, a missing max counts as 0",
       {{"Leak.50", 0.12}, {"Leak.95", 0.4}},
       {{"leak", {7.2, 24, 0}}}},
      {"tidal volume in mL",
       {{"TidVol.50", 0.56}, {"TidVol.95", 0.82}, {"TidVol.Max", 1.42}},
       {{"vt", {560, 820, 1420}}}},
      {"every row",
       {{"MaskPress.50", 12.84}, {"RespRate.50", 15}, {"MinVent.50", 8.75},
        {"TgtIPAP.50", 15.12}, {"TgtEPAP.50", 11.88}, {"TgtEPAP.Max", 12.6}},
       {{"maskpress", {12.84, 0, 0}},
        {"rr", {15, 0, 0}},
        {"mv", {8.75, 0, 0}},
        {"press", {15.12, 0, 0}},
        {"epap", {11.88, 0, 12.6}}}},
      {"no median, no entry", {{"Leak.95", 0.4}, {"Leak.Max", 1}, {"SpO2.50", 97}}, {}},
      {"rounded to 2 decimals", {{"MinVent.50", 8.756}, {"Leak.50", 0.1234}},
       {{"mv", {8.76, 0, 0}}, {"leak", {7.4, 0, 0}}}},
  };
  for (const Case& c : cases) {
    auto got = strStats(c.values);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (const auto& [key, w] : c.want) {
      ASSERT_EQ(got.count(key), 1u) << c.what << " " << key;
      const Stat& s = got.at(key);
      EXPECT_DOUBLE_EQ(s.Med, w[0]) << c.what << " " << key;
      EXPECT_DOUBLE_EQ(s.P95, w[1]) << c.what << " " << key;
      EXPECT_DOUBLE_EQ(s.Max, w[2]) << c.what << " " << key;
      // Only Med, P95 and Max are filled; Min, Mean and N stay 0 for every row.
      EXPECT_EQ(s.Min, 0);
      EXPECT_EQ(s.Mean, 0);
      EXPECT_EQ(s.N, 0);
    }
  }
}

}  // namespace
}  // namespace plm
