#include "analysis/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "card/round.h"

namespace plm {

namespace {

// The percentile q of v, with the ranks from `from` on already partitioned
// off (every value before `from` is at most every value after it). The
// percentile's rank p = q (n - 1) lies between the closest ranks lo and hi,
// and its value is interpolated linearly between theirs. Selecting the two
// ranks costs linear time, where sorting a night's samples would dominate
// the whole summary.
double percentile(std::vector<float>& v, size_t from, double q, size_t* lo) {
  const double p = q * static_cast<double>(v.size() - 1);
  *lo = static_cast<size_t>(std::floor(p));
  const size_t hi = static_cast<size_t>(std::ceil(p));
  std::nth_element(v.begin() + static_cast<ptrdiff_t>(from),
                   v.begin() + static_cast<ptrdiff_t>(*lo), v.end());
  const double a = v[*lo];
  const double b =
      hi == *lo ? a : *std::min_element(v.begin() + static_cast<ptrdiff_t>(*lo) + 1, v.end());
  return a + (b - a) * (p - static_cast<double>(*lo));
}

// A device's samples are quantised: a night of tens of thousands of samples
// holds a few hundred distinct values at most. Counting each distinct value
// once (a small open-addressing table keyed by the float's bits) and
// walking the sorted distinct values finds the percentiles' ranks far
// faster than selecting among all samples, with exactly the same result.
// Pools with too many distinct values to count cheaply go to selection.
class ValueCounts {
 public:
  static constexpr size_t kSlots = 4096;        // a power of two
  static constexpr size_t kMaxDistinct = 2048;  // keeps the table half empty at most

  // Counts x; false when the table is full (the caller then selects).
  bool add(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    size_t i = (bits * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      Slot& sl = slots_[i];
      if (sl.count == 0) {
        if (distinct_ == kMaxDistinct) return false;
        distinct_++;
        sl.bits = bits;
        sl.count = 1;
        return true;
      }
      if (sl.bits == bits) {
        sl.count++;
        return true;
      }
      i = (i + 1) & (kSlots - 1);
    }
  }

  // The values of the given ranks (each below the number of samples counted).
  void ranks(std::span<const size_t> want, std::span<float> out) const {
    std::vector<std::pair<float, uint32_t>> vals;
    vals.reserve(distinct_);
    for (const Slot& sl : slots_) {
      if (sl.count == 0) continue;
      float x;
      std::memcpy(&x, &sl.bits, sizeof x);
      vals.emplace_back(x, sl.count);
    }
    // -0 and +0 are two entries of equal value; their order does not
    // change any value read below.
    std::sort(vals.begin(), vals.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The value of rank r is the first whose running count passes r.
    std::vector<size_t> upTo(vals.size());
    size_t below = 0;
    for (size_t i = 0; i < vals.size(); i++) upTo[i] = below += vals[i].second;
    for (size_t w = 0; w < want.size(); w++) {
      const size_t i = std::upper_bound(upTo.begin(), upTo.end(), want[w]) - upTo.begin();
      out[w] = vals[i].first;
    }
  }

 private:
  static constexpr int kBits = 12;
  struct Slot {
    uint32_t bits = 0;
    uint32_t count = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  size_t distinct_ = 0;
};

void closestRanks(double q, size_t n, size_t* lo, size_t* hi) {
  const double p = q * static_cast<double>(n - 1);
  *lo = static_cast<size_t>(std::floor(p));
  *hi = static_cast<size_t>(std::ceil(p));
}

double interpolate(double q, size_t n, float a, float b) {
  const double p = q * static_cast<double>(n - 1);
  return a + (static_cast<double>(b) - a) * (p - std::floor(p));
}

}  // namespace

Stat stats(std::vector<float> v) {
  size_t kept = 0;
  double sum = 0;
  ValueCounts counts;
  bool counted = true;
  float min = 0, max = 0;
  for (float x : v) {
    if (!std::isfinite(x)) continue;
    if (kept == 0) min = max = x;
    min = std::min(min, x);
    max = std::max(max, x);
    v[kept++] = x;
    sum += x;
    if (counted) counted = counts.add(x);
  }
  v.resize(kept);
  Stat s;
  if (v.empty()) return s;
  s.Max = roundTo(2, max);
  s.Min = roundTo(2, min);
  if (counted) {
    const size_t n = v.size();
    size_t r[4];
    closestRanks(0.5, n, &r[0], &r[1]);
    closestRanks(0.95, n, &r[2], &r[3]);
    float at[4];
    counts.ranks(r, at);
    s.Med = roundTo(2, interpolate(0.5, n, at[0], at[1]));
    s.P95 = roundTo(2, interpolate(0.95, n, at[2], at[3]));
  } else {
    size_t lo50 = 0, lo95 = 0;
    s.Med = roundTo(2, percentile(v, 0, 0.5, &lo50));
    // The 95th percentile's ranks lie at or after the median's.
    s.P95 = roundTo(2, percentile(v, lo50, 0.95, &lo95));
  }
  s.Mean = roundTo(2, sum / static_cast<double>(v.size()));
  s.N = static_cast<int64_t>(v.size());
  return s;
}

}  // namespace plm
