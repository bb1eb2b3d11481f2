// The generator's building blocks: header numbers, sample conversion,
// checksums, annotation records, dates and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "card_probe.h"
#include "crc.h"
#include "edf_writer.h"
#include "gencard.h"
#include "histogram.h"
#include "options.h"
#include "walltime.h"

namespace plm::gencard {
namespace {

using testing::annotations;
using testing::probeEdf;
using testing::recordCrcsValid;

TEST(EdfNumber, FitsEightCharactersLikeTheDevices) {
  struct Case {
    double v;
    int decimals;
    const char* want;
  } cases[] = {
      {0, 2, "0.00"},         {-2, 2, "-2.00"},        {86400, 2, "86400.00"}, {-32768, 2, "-32768.0"},
      {32767, 2, "32767.00"}, {-32768, 0, "-32768"},   {16, 0, "16"},          {15.6, 2, "15.60"},
      {0.3, 2, "0.30"},       {65534, 2, "65534.00"},  {-0.004, 2, "0.00"},    {1440, 2, "1440.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(edfNumber(c.v, c.decimals), c.want) << c.v;
}

// The leak cases step by 0.02 per digital unit: 0.03 is 1.5 steps and rounds to 2, 5.0 clamps to
// 100 and -1.0 clamps to 0.
TEST(ToDigital, RoundsClampsAndMarksMissingValues) {
  const EdfSignal leak{"Leak.2s", "L/s", 0, 2, 0, 100, 30, 2};
  const EdfSignal flow{"Flow.40ms", "L/s", -2, 3, -1000, 1500, 1500, 2};
  const EdfSignal pulse{"Pulse.1s", "bpm", 18, 300, 18, 300, 60, 2};
  EXPECT_EQ(toDigital(leak, 0.02), 1);
  EXPECT_EQ(toDigital(leak, 0.03), 2);  // half a step rounds up
  EXPECT_EQ(toDigital(leak, 5.0), 100);
  EXPECT_EQ(toDigital(leak, -1.0), 0);
  EXPECT_EQ(toDigital(flow, -0.002), -1);
  EXPECT_EQ(toDigital(flow, 0.0), 0);
  // Missing values fall below the digital minimum, so readers see no value.
  EXPECT_EQ(toDigital(leak, std::nan("")), -1);
  EXPECT_EQ(toDigital(flow, std::nan("")), -1001);
  EXPECT_EQ(toDigital(pulse, std::nan("")), -1);
  EXPECT_TRUE(std::isnan(toPhysical(leak, -1)));
  EXPECT_TRUE(std::isnan(toPhysical(flow, -1001)));
  // A digital -1 on the flow signal is a real value, one step below zero, not a missing one.
  EXPECT_DOUBLE_EQ(toPhysical(flow, -1), -0.002);
}

// STR.edf percentiles use the analysis's rule: linear interpolation between
// the closest ranks.
TEST(SampleHistogram, InterpolatesBetweenRanksAndSkipsMissingValues) {
  // An empty histogram gives quantile 0.
  const EdfSignal spo2{"SpO2.1s", "%", 0, 100, 0, 100, 60, 2};
  SampleHistogram h(spo2);
  EXPECT_EQ(h.quantile(0.5), 0);
  // With the flag, -1 and 0 are left out, leaving {1, 2, 3, 4}. The median position 1.5 gives 2.5,
  // and the 0.95 position 2.85 gives 3 + 0.85 = 3.85.
  for (int16_t v : {4, 1, -1, 3, 2, 0}) h.add(v, true);  // -1 is missing, 0 is no reading
  EXPECT_EQ(h.count(), 4);
  EXPECT_DOUBLE_EQ(h.quantile(0.5), 2.5);
  EXPECT_DOUBLE_EQ(h.quantile(0.95), 3.85);
  EXPECT_DOUBLE_EQ(h.quantile(1.0), 4);
  EXPECT_DOUBLE_EQ(h.quantile(0.0), 1);
  EXPECT_EQ(h.countBelow(3), 2);
  const EdfSignal leak{"Leak.2s", "L/s", 0, 2, 0, 100, 30, 2};
  SampleHistogram l(leak);
  // Without the flag, zeros count. The median position 1.5 gives digital 0.5, which at 0.02 per
  // step is 0.01; the maximum 50 gives 1.0.
  for (int16_t v : {0, 0, 1, 50}) l.add(v);
  EXPECT_DOUBLE_EQ(l.quantile(0.5), 0.01);
  EXPECT_DOUBLE_EQ(l.quantile(1.0), 1.0);
}

TEST(Checksums, MatchTheStandardCheckValues) {
  EXPECT_EQ(crc16("123456789"), 0x29B1);  // CRC-16/CCITT-FALSE
  // The second argument continues a running checksum, so splitting the input at any point gives
  // the same result.
  EXPECT_EQ(crc16("9", crc16("12345678")), 0x29B1);  // continued over an odd split
  // An empty input returns the initial value unchanged.
  EXPECT_EQ(crc16(""), 0xFFFF);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  // The NUL byte at index 500 checks that the whole std::string length is used, not a C string.
  std::string odd(1001, 'x');
  odd[500] = '\0';
  EXPECT_EQ(crc16(odd), crc16(odd.substr(501), crc16(odd.substr(0, 501))));
}

TEST(AnnotationFile, OneListPerRecordAndGrowsForLongTexts) {
  EdfHeader h;
  h.start = timeFromCivil(2024, 3, 1, 22, 15, 0);
  h.reserved = "EDF+D";
  h.recDuration = 0;
  const EdfSignal sig{"EDF Annotations", "", 0, 86400, -32768, 32767, 19, 2};
  const std::vector<EdfAnnotation> list{{0, 0, "Recording starts"},
                                        {3704, 10, "Obstructive Apnea"},
                                        {86399, 999, "A rather long annotation text"}};
  // One record per annotation, so three entries give three records.
  const std::string bytes = encodeAnnotationFile(h, sig, list);
  std::string why;
  auto p = probeEdf(bytes, &why);
  ASSERT_TRUE(p) << why;
  EXPECT_EQ(p->reserved, "EDF+D");
  EXPECT_EQ(p->numRecords, 3);
  EXPECT_EQ(p->labels, (std::vector<std::string>{"EDF Annotations", "Crc16"}));
  EXPECT_GT(p->samples[0], 19);  // the long text did not fit 38 bytes
  EXPECT_TRUE(recordCrcsValid(bytes, *p));
  // Every record starts with its time-keeping list "+0".
  EXPECT_EQ(bytes.substr(p->headerBytes, 5), std::string("+0\x14\x14\0", 5));
  const auto tals = annotations(bytes, *p);
  // annotations() leaves out the time-keeping lists, so the three texts remain.
  ASSERT_EQ(tals.size(), 3u);
  EXPECT_EQ(tals[1].text, "Obstructive Apnea");
  EXPECT_EQ(tals[1].onset, 3704);
  EXPECT_EQ(tals[1].duration, 10);
  EXPECT_EQ(tals[2].text, "A rather long annotation text");
}

TEST(WallTime, TherapyDayTurnsAtNoon) {
  const int64_t mar1 = daysFromCivil(2024, 3, 1);
  // 11:59:59 on 2 March still belongs to 1 March; the therapy day changes at noon.
  EXPECT_EQ(therapyDay(timeFromCivil(2024, 3, 2, 11, 59, 59)), mar1);
  EXPECT_EQ(therapyDay(timeFromCivil(2024, 3, 2, 12, 0, 0)), mar1 + 1);
  EXPECT_EQ(therapyDay(timeFromCivil(2024, 3, 1, 23, 0, 0)), mar1);
  EXPECT_EQ(stemOf(timeFromCivil(2024, 2, 29, 0, 14, 56)), "20240229_001456");
  EXPECT_EQ(dateText(daysFromCivil(2037, 12, 31)), "2037-12-31");
  int64_t d = 0;
  EXPECT_TRUE(parseDate("2024-02-29", &d));
  // 2024 is a leap year and 2023 is not. A one-digit month is rejected.
  EXPECT_FALSE(parseDate("2023-02-29", &d));
  EXPECT_FALSE(parseDate("2024-1-01", &d));
}

TEST(Options, ParsesGoStyleSwitchesAndValues) {
  // "card.ZIP" turns zip on whatever the extension's case. "-nights=400" shows the joined form,
  // and a bare "-oximeter" turns the switch on.
  auto o = parseOptions({"-out", "card.ZIP", "-nights=400", "-model", "airsense11", "-oximeter", "-seed", "7",
                         "-detail", "9999", "-serial", "SN123"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_TRUE(o->zip);
  EXPECT_TRUE(o->oximeter);
  EXPECT_EQ(o->nights, 400);
  EXPECT_EQ(o->detail, 400);  // more detail nights than nights: all of them
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->device->key, "airsense11");
  EXPECT_EQ(o->serial, "SN123");

  auto off = parseOptions({"-oximeter", "off", "-out", "dir", "-zip=false"});
  ASSERT_TRUE(off) << off.error();
  EXPECT_FALSE(off->oximeter);
  EXPECT_FALSE(off->zip);
  // Without -detail, detail is -1.
  EXPECT_EQ(off->detail, -1);
}

TEST(Options, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> bad{
      {},
      {"-nights", "5"},
      {"-out", "x", "-nights", "0"},
      {"-out", "x", "-nights", "1e3"},
      {"-out", "x", "-model", "s9"},
      {"-out", "x", "-start", "2024-02-30"},
      {"-out", "x", "-start", "2037-12-01", "-nights", "40"},
      {"-out", "x", "-serial", "12 34"},
      {"-out", "x", "-serial", "\"quoted\""},
      {"-out", "x", "-seed", "-1"},
      {"-out", "x", "-oximeter=maybe"},
      {"-out", "x", "-bogus", "1"},
      {"-out", "x", "-stretch", "0"},
      {"-out", "x.zip", "-stretch", "100"},
      {"-out"},
      {"stray"},
  };
  // Each argument list must fail parsing and make runGencard exit with 2, keeping usage errors
  // apart from the exit 1 of failed runs.
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(parseOptions(args)) << joined;
    EXPECT_EQ(runGencard(args), 2) << joined;
  }
}

TEST(Options, HelpIsNotAnError) { EXPECT_EQ(runGencard({"-h"}), 0); }

}  // namespace
}  // namespace plm::gencard
