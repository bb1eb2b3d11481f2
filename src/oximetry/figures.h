// The figures of one oximeter recording, computed once here for every view:
// saturation median and lowest value, time below 90 % and 88 %,
// desaturations of 3 % and 4 %, and pulse median and range.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"
#include "oximetry/recording.h"

namespace plm {

// A desaturation: the saturation falls to at least `Drop` points below the
// mean of the preceding two minutes' readings (the baseline, held from the
// fall's first reading on) and stays there for at least 10 seconds. A
// dropout ends it. The baseline needs readings over at least half of those
// two minutes.
inline constexpr int kBaselineSecs = 120;
inline constexpr int kShortestDesatSecs = 10;

struct OxiDesat {
  int64_t T = 0;       // wall-clock second of the first reading below
  int Secs = 0;        // how long the readings stayed below
  int Nadir = 0;       // the lowest reading in it
  double Drop = 0;     // baseline minus nadir, 1 decimal
  bool Four = false;   // a fall of 4 points lies within it (marks only)
  void toJSON(JsonWriter& w) const;
};

struct OxiFigures {
  double Hours = 0;                  // time with a saturation reading
  std::optional<double> SpO2Median;  // of the readings
  std::optional<int> SpO2Min;
  double Below90Min = 0, Below88Min = 0;  // minutes with readings < 90 / < 88
  double Below90Pct = 0, Below88Pct = 0;  // the same as a share of Hours
  int Desat3 = 0, Desat4 = 0;
  std::optional<double> Desat3PerHour, Desat4PerHour;  // per hour of readings
  std::optional<double> PulseMedian;
  std::optional<int> PulseMin, PulseMax;
  void toJSON(JsonWriter& w) const;
};

// Desaturations of at least `drop` points, in time order, on the recording's
// shifted clock.
std::vector<OxiDesat> findDesaturations(const OxiRecording& r, int drop);

// Every figure. The 3- and 4-point counts each follow the rule above with
// their own depth, so a fall that reaches 4 points for less than 10 seconds
// counts only as a 3-point one.
OxiFigures computeOxiFigures(const OxiRecording& r);
// The figures of a night's recordings together: each reading weighs by its
// step's seconds, the desaturations are those of each recording.
OxiFigures computeOxiFigures(const std::vector<const OxiRecording*>& recs);

// The marks of the event lane: the 3-point falls, each flagged when a
// 4-point fall lies within it.
std::vector<OxiDesat> desaturationMarks(const OxiRecording& r);

}  // namespace plm
