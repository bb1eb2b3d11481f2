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
//
// One table per thread serves every call on it: a day's summary takes the
// statistics of a dozen pools, and a card's opening those of every day, so
// a fresh 32 KB table per call cost more than the counting. Only the slots
// a call used are cleared for the next.
class ValueCounts {
 public:
  static constexpr size_t kSlots = 4096;        // a power of two
  static constexpr size_t kMaxDistinct = 2048;  // keeps the table half empty at most

  // The calling thread's table, empty.
  static ValueCounts& forThread() {
    thread_local ValueCounts counts;
    counts.clear();
    return counts;
  }

  // Counts x; false when the table is full (the caller then selects).
  bool add(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    size_t i = (bits * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      Slot& sl = slots_[i];
      if (sl.count == 0) {
        if (used_.size() == kMaxDistinct) return false;
        used_.push_back(static_cast<uint16_t>(i));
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
  void ranks(std::span<const size_t> want, std::span<float> out) {
    vals_.clear();
    for (uint16_t i : used_) {
      const Slot& sl = slots_[i];
      float x;
      std::memcpy(&x, &sl.bits, sizeof x);
      vals_.emplace_back(x, sl.count);
    }
    // -0 and +0 are two entries of equal value; their order does not
    // change any value read below.
    std::sort(vals_.begin(), vals_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The value of rank r is the first whose running count passes r.
    upTo_.resize(vals_.size());
    size_t below = 0;
    for (size_t i = 0; i < vals_.size(); i++) upTo_[i] = below += vals_[i].second;
    for (size_t w = 0; w < want.size(); w++) {
      const size_t i = std::upper_bound(upTo_.begin(), upTo_.end(), want[w]) - upTo_.begin();
      out[w] = vals_[i].first;
    }
  }

 private:
  ValueCounts() { used_.reserve(kMaxDistinct); }

  void clear() {
    for (uint16_t i : used_) slots_[i] = Slot{};
    used_.clear();
  }

  static constexpr int kBits = 12;
  struct Slot {
    uint32_t bits = 0;
    uint32_t count = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  std::vector<uint16_t> used_;  // the slots in use, in the order taken
  std::vector<std::pair<float, uint32_t>> vals_;
  std::vector<size_t> upTo_;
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

Stat stats(std::span<const float> samples) {
  size_t kept = 0;
  double sum = 0;
  ValueCounts& counts = ValueCounts::forThread();
  bool counted = true;
  float min = 0, max = 0;
  for (float x : samples) {
    if (!std::isfinite(x)) continue;
    if (kept == 0) min = max = x;
    min = std::min(min, x);
    max = std::max(max, x);
    kept++;
    sum += x;
    if (counted) counted = counts.add(x);
  }
  Stat s;
  if (kept == 0) return s;
  s.Max = roundTo(2, max);
  s.Min = roundTo(2, min);
  if (counted) {
    size_t r[4];
    closestRanks(0.5, kept, &r[0], &r[1]);
    closestRanks(0.95, kept, &r[2], &r[3]);
    float at[4];
    counts.ranks(r, at);
    s.Med = roundTo(2, interpolate(0.5, kept, at[0], at[1]));
    s.P95 = roundTo(2, interpolate(0.95, kept, at[2], at[3]));
  } else {
    // Too many distinct values to count: selection works on a copy of the
    // finite samples, the caller's stay as they are.
    std::vector<float> v;
    v.reserve(kept);
    for (float x : samples) {
      if (std::isfinite(x)) v.push_back(x);
    }
    size_t lo50 = 0, lo95 = 0;
    s.Med = roundTo(2, percentile(v, 0, 0.5, &lo50));
    // The 95th percentile's ranks lie at or after the median's.
    s.P95 = roundTo(2, percentile(v, lo50, 0.95, &lo95));
  }
  s.Mean = roundTo(2, sum / static_cast<double>(kept));
  s.N = static_cast<int64_t>(kept);
  return s;
}

}  // namespace plm
