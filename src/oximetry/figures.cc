/*
 * Computes the figures of oximeter recordings. findDesaturations scans one recording against a
 * sliding baseline of the previous two minutes. computeOxiFigures adds up seconds-weighted
 * histograms of saturation and pulse over all recordings, takes medians and extremes from them,
 * and sums each recording's 3- and 4-point counts. desaturationMarks runs the scan at both depths
 * and pairs the two lists.
 */
#include "oximetry/figures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plm {

namespace {

double round2(double v) { return std::round(v * 100) / 100; }
double round1(double v) { return std::round(v * 10) / 10; }

// The median of counts by value: the middle reading, or the mean of the
// two middle ones.
template <size_t N>
std::optional<double> medianOf(const std::array<uint64_t, N>& hist, uint64_t n) {
  if (n == 0) return std::nullopt;
  auto nth = [&](uint64_t k) {
    uint64_t seen = 0;
    for (size_t v = 0; v < N; ++v) {
      seen += hist[v];
      if (seen > k) return double(v);
    }
    return 0.0;
  };
  if (n % 2) return nth(n / 2);
  return (nth(n / 2 - 1) + nth(n / 2)) / 2;
}

}  // namespace

void OxiDesat::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("t", T);
  w.field("secs", Secs);
  w.field("nadir", Nadir);
  w.field("drop", Drop);
  w.field("four", Four);
  w.endObject();
}

void OxiFigures::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("hours", Hours);
  w.field("spo2Median", SpO2Median);
  w.field("spo2Min", SpO2Min);
  w.field("below90Min", Below90Min);
  w.field("below88Min", Below88Min);
  w.field("below90Pct", Below90Pct);
  w.field("below88Pct", Below88Pct);
  w.field("desat3", Desat3);
  w.field("desat4", Desat4);
  w.field("desat3PerHour", Desat3PerHour);
  w.field("desat4PerHour", Desat4PerHour);
  w.field("pulseMedian", PulseMedian);
  w.field("pulseMin", PulseMin);
  w.field("pulseMax", PulseMax);
  w.endObject();
}

std::vector<OxiDesat> findDesaturations(const OxiRecording& r, int drop) {
  std::vector<OxiDesat> out;
  const auto& v = r.SpO2;
  const size_t n = v.size();
  const int dt = r.Interval > 0 ? r.Interval : 1;
  // The window is counted in cells: 120 with a 1-second step and 30 with a 4-second step. needed
  // is half of it rounded up, here 60 or 15 valid readings.
  const size_t window = size_t(std::max(1, kBaselineSecs / dt));
  const size_t needed = (window + 1) / 2;
  // A running sum over the window before i, in whole numbers so that the
  // comparison with the baseline is exact.
  long long sum = 0, count = 0;
  auto add = [&](size_t j, int sign) {
    if (v[j] != kNoSpO2) sum += sign * v[j], count += sign;
  };
  size_t i = 0;
  // It only moves forward, so each cell enters the sum once and leaves it window cells later, and
  // the scan stays linear. Dropouts pass through without counting.
  auto slideTo = [&](size_t to) {  // window becomes [to - window, to)
    for (size_t j = i; j < to; ++j) {
      add(j, +1);
      if (j >= window) add(j - window, -1);
    }
    i = to;
  };
  for (size_t k = 0; k < n;) {
    slideTo(k);
    // Below when v * count <= sum - drop * count, i.e. v <= mean - drop.
    if (v[k] != kNoSpO2 && size_t(count) >= needed &&
        (long long)v[k] * count <= sum - (long long)drop * count) {
      // The baseline is frozen at the fall's first reading. For example, a sum of 5700 over 60
      // readings gives a mean of 95, so with drop 3 any reading of 92 or less extends the fall.
      long long baseSum = sum, baseCount = count;
      size_t e = k;
      int nadir = v[k];
      while (e < n && v[e] != kNoSpO2 && (long long)v[e] * baseCount <= baseSum - (long long)drop * baseCount) {
        nadir = std::min<int>(nadir, v[e]);
        ++e;
      }
      int secs = int(e - k) * dt;
      // A fall shorter than 10 seconds is not recorded, yet k still jumps past it, so none of its
      // readings can start another fall.
      if (secs >= kShortestDesatSecs) {
        OxiDesat d;
        d.T = r.begin() + int64_t(k) * dt;
        d.Secs = secs;
        d.Nadir = nadir;
        d.Drop = round1(double(baseSum) / double(baseCount) - nadir);
        out.push_back(d);
      }
      // The next slideTo takes the fall's own readings into the window, so they lower the baseline
      // of what follows.
      k = e;
    } else {
      ++k;
    }
  }
  return out;
}

OxiFigures computeOxiFigures(const OxiRecording& r) {
  return computeOxiFigures(std::vector<const OxiRecording*>{&r});
}

OxiFigures computeOxiFigures(const std::vector<const OxiRecording*>& recs) {
  OxiFigures f;
  // Each reading counts for the seconds of its step, so that recordings of
  // different steps weigh by time; for one recording this gives the plain
  // median and shares of its readings.
  std::array<uint64_t, 101> sh{};
  std::array<uint64_t, 301> ph{};
  uint64_t ns = 0, np = 0, b90 = 0, b88 = 0;
  for (const OxiRecording* r : recs) {
    const uint64_t dt = uint64_t(r->Interval > 0 ? r->Interval : 1);
    for (uint8_t s : r->SpO2) {
      if (s == kNoSpO2 || s > 100) continue;
      sh[s] += dt, ns += dt;
      if (s < 90) b90 += dt;
      if (s < 88) b88 += dt;
    }
    for (uint16_t p : r->Pulse) {
      if (p == kNoPulse || p > 300) continue;
      ph[p] += dt, np += dt;
    }
    f.Desat3 += int(findDesaturations(*r, 3).size());
    f.Desat4 += int(findDesaturations(*r, 4).size());
  }
  // Hours counts only seconds with a valid saturation reading, not the recordings' span, and the
  // hourly rates divide by it.
  double hours = double(ns) / 3600;
  f.Hours = round2(hours);
  f.SpO2Median = medianOf(sh, ns);
  // With no valid reading, the minimum, the shares and the rates stay empty or zero, and no
  // division by zero happens.
  if (ns) {
    for (int v = 1; v <= 100; ++v)
      if (sh[v]) { f.SpO2Min = v; break; }
    f.Below90Min = round1(double(b90) / 60);
    f.Below88Min = round1(double(b88) / 60);
    f.Below90Pct = round2(100.0 * double(b90) / double(ns));
    f.Below88Pct = round2(100.0 * double(b88) / double(ns));
    f.Desat3PerHour = round2(f.Desat3 / hours);
    f.Desat4PerHour = round2(f.Desat4 / hours);
  }
  f.PulseMedian = medianOf(ph, np);
  if (np) {
    for (int v = 1; v <= 300; ++v)
      if (ph[v]) { f.PulseMin = v; break; }
    for (int v = 300; v >= 1; --v)
      if (ph[v]) { f.PulseMax = v; break; }
  }
  return f;
}

std::vector<OxiDesat> desaturationMarks(const OxiRecording& r) {
  std::vector<OxiDesat> three = findDesaturations(r, 3);
  std::vector<OxiDesat> four = findDesaturations(r, 4);
  size_t j = 0;
  for (OxiDesat& d : three) {
    while (j < four.size() && four[j].T + four[j].Secs <= d.T) ++j;
    // For example, a 3-point fall over [100, 130) and a 4-point fall over [110, 122) overlap, so
    // Four is set.
    d.Four = j < four.size() && four[j].T < d.T + d.Secs;
  }
  return three;
}

}  // namespace plm
