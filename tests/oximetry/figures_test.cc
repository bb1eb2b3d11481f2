/*
 * Tests desaturation finding, desaturation marks and summary figures on synthetic recordings.
 * flat() builds n samples of one SpO2 value with pulse 60 from Start 1000000, and each test then
 * overwrites chosen cells. The cases vary the fall's depth and length, add dropouts, use a 2 s
 * interval, and set Shift.
 */
#include "oximetry/figures.h"

#include <gtest/gtest.h>

namespace plm {
namespace {

OxiRecording flat(size_t n, uint8_t v, int interval = 1) {
  OxiRecording r;
  r.Start = 1000000;
  r.Interval = interval;
  r.SpO2.assign(n, v);
  r.Pulse.assign(n, 60);
  return r;
}

// With a 96 baseline, 93 lasting 10 s counts as a 3-point fall but 9 s does not. 92 for 12 s
// counts at both 3 and 4 points. A fall starting at sample 30 lies inside the first 120 s, where
// no baseline exists yet.
TEST(OxiFigures, DesaturationNeedsDepthAndLength) {
  struct Case {
    const char* what;
    int from, len;  // cells set to `to` after a 120 s baseline of 96
    uint8_t to;
    int want3, want4;
  } cases[] = {
      {"3 points for 10 s", 200, 10, 93, 1, 0},
      {"3 points for 9 s", 200, 9, 93, 0, 0},
      {"4 points for 12 s", 200, 12, 92, 1, 1},
      {"2 points only", 200, 60, 94, 0, 0},
      {"inside the first two minutes: no baseline", 30, 20, 80, 0, 0},
  };
  for (const Case& c : cases) {
    OxiRecording r = flat(600, 96);
    for (int i = c.from; i < c.from + c.len; ++i) r.SpO2[i] = c.to;
    auto d3 = findDesaturations(r, 3);
    EXPECT_EQ(int(d3.size()), c.want3) << c.what;
    EXPECT_EQ(int(findDesaturations(r, 4).size()), c.want4) << c.what;
    if (!d3.empty()) {
      EXPECT_EQ(d3[0].T, r.Start + c.from) << c.what;
      EXPECT_EQ(d3[0].Secs, c.len) << c.what;
      EXPECT_EQ(d3[0].Nadir, c.to) << c.what;
    }
  }
}

// At 2 s per cell, cells 100 to 109 are 20 s at 90. The dropout at 103 splits them into 100–102 (6
// s, too short) and 104–109 (12 s), so T is Start + 208. Shift 7 adds 420 s.
TEST(OxiFigures, DropoutEndsAFallAndTheShiftMovesIt) {
  OxiRecording r = flat(600, 96, 2);
  for (int i = 100; i < 110; ++i) r.SpO2[i] = 90;  // 20 s
  r.SpO2[103] = kNoSpO2;                            // 6 s, then 12 s
  auto d = findDesaturations(r, 3);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].T, r.Start + 104 * 2);
  EXPECT_EQ(d[0].Secs, 12);
  r.Shift = 7;
  EXPECT_EQ(findDesaturations(r, 3)[0].T, r.Start + 104 * 2 + 420);
}

// 60 s at 89 plus 30 s at 85 give 1.5 minutes below 90, and 0.5 below 88. Both falls are at least
// 4 points under 96, so each counts at 3 and at 4.
TEST(OxiFigures, Figures) {
  OxiRecording r = flat(3600, 96);
  for (int i = 0; i < 60; ++i) r.SpO2[1000 + i] = 89;  // a minute below 90
  for (int i = 0; i < 30; ++i) r.SpO2[2000 + i] = 85;  // half a minute below 88
  r.SpO2[3000] = kNoSpO2;
  r.Pulse[5] = 48;
  r.Pulse[6] = 110;
  r.Pulse[7] = kNoPulse;
  OxiFigures f = computeOxiFigures(r);
  EXPECT_DOUBLE_EQ(f.Hours, 1.0);  // 3599 s, rounded
  EXPECT_EQ(f.SpO2Median, 96.0);
  EXPECT_EQ(f.SpO2Min, 85);
  EXPECT_DOUBLE_EQ(f.Below90Min, 1.5);
  EXPECT_DOUBLE_EQ(f.Below88Min, 0.5);
  EXPECT_DOUBLE_EQ(f.Below90Pct, 2.5);
  EXPECT_EQ(f.Desat3, 2);
  EXPECT_EQ(f.Desat4, 2);
  EXPECT_EQ(f.PulseMedian, 60.0);
  EXPECT_EQ(f.PulseMin, 48);
  EXPECT_EQ(f.PulseMax, 110);
  auto marks = desaturationMarks(r);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[0].Four);
}

// With every cell a dropout, the SpO2 figures and the per-hour rate test false and Hours is 0.
TEST(OxiFigures, NoReadingsNoFigures) {
  OxiFigures f = computeOxiFigures(flat(100, kNoSpO2));
  EXPECT_FALSE(f.SpO2Median);
  EXPECT_FALSE(f.SpO2Min);
  EXPECT_FALSE(f.Desat3PerHour);
  EXPECT_EQ(f.Hours, 0);
}

}  // namespace
}  // namespace plm
