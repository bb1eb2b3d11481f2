#include "analysis/stats.h"

#include <algorithm>
#include <bit>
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

  // Counts `n` samples of the value with these bits; false when the table
  // is full (the caller then selects).
  bool add(uint32_t bits, uint32_t n) {
    size_t i = (bits * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      Slot& sl = slots_[i];
      if (sl.count == 0) {
        if (used_.size() == kMaxDistinct) return false;
        used_.push_back(static_cast<uint16_t>(i));
        sl.bits = bits;
        sl.count = n;
        return true;
      }
      if (sl.bits == bits) {
        sl.count += n;
        return true;
      }
      i = (i + 1) & (kSlots - 1);
    }
  }

  // Calls fn(bits, count) for every distinct value counted.
  template <typename Fn>
  void forEach(Fn fn) const {
    for (uint16_t i : used_) fn(slots_[i].bits, slots_[i].count);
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

using Counted = std::vector<std::pair<float, uint64_t>>;

// Adds the finite values among `bits` -> count to `out`, then sorts it by
// value. Equal values may stand in several entries (-0 and +0 always do);
// their order changes no figure read from them.
template <typename ForEach>
void finiteSorted(ForEach forEach, Counted& out) {
  out.clear();
  forEach([&](uint32_t bits, uint64_t n) {
    const float x = std::bit_cast<float>(bits);
    if (std::isfinite(x)) out.emplace_back(x, n);
  });
  const auto below = [](const auto& a, const auto& b) { return a.first < b.first; };
  // A night's values mostly come as a few ascending runs, one per file
  // counted in the order of its stored values: merged pairwise, they take
  // a fraction of a sort. Many runs mean no such order, and a sort.
  constexpr size_t kMostRuns = 64;
  thread_local std::vector<size_t> starts;
  starts.assign(1, 0);
  for (size_t i = 1; i < out.size() && starts.size() <= kMostRuns; i++) {
    if (below(out[i], out[i - 1])) starts.push_back(i);
  }
  if (starts.size() > kMostRuns) {
    std::sort(out.begin(), out.end(), below);
    return;
  }
  starts.push_back(out.size());
  while (starts.size() > 2) {
    size_t kept = 1;
    for (size_t k = 0; k + 2 < starts.size(); k += 2) {
      std::inplace_merge(out.begin() + starts[k], out.begin() + starts[k + 1],
                         out.begin() + starts[k + 2], below);
      starts[kept++] = starts[k + 2];
    }
    if (starts.size() % 2 == 0) starts[kept++] = starts.back();  // an odd run out
    starts.resize(kept);
  }
}

// The figures of finite values in ascending order with their counts. The sum, each value times its count, equals the sum sample by
// sample: a device's values are multiples of its resolution, whose sums a
// double holds exactly either way.
Stat fromCounted(const Counted& vals) {
  Stat s;
  if (vals.empty()) return s;
  size_t kept = 0;
  double sum = 0;
  for (const auto& [x, n] : vals) {
    kept += n;
    sum += static_cast<double>(x) * static_cast<double>(n);
  }
  // The value of rank r is the first whose running count passes r.
  thread_local std::vector<uint64_t> upTo;
  upTo.resize(vals.size());
  uint64_t below = 0;
  for (size_t i = 0; i < vals.size(); i++) upTo[i] = below += vals[i].second;
  size_t want[4];
  closestRanks(0.5, kept, &want[0], &want[1]);
  closestRanks(0.95, kept, &want[2], &want[3]);
  float at[4];
  for (int w = 0; w < 4; w++) {
    at[w] = vals[std::upper_bound(upTo.begin(), upTo.end(), want[w]) - upTo.begin()].first;
  }
  s.Med = roundTo(2, interpolate(0.5, kept, at[0], at[1]));
  s.P95 = roundTo(2, interpolate(0.95, kept, at[2], at[3]));
  s.Min = roundTo(2, vals.front().first);
  s.Max = roundTo(2, vals.back().first);
  s.Mean = roundTo(2, sum / static_cast<double>(kept));
  s.N = static_cast<int64_t>(kept);
  return s;
}

// Counts the samples run by run: a device holds a value for many samples,
// and a run costs one comparison per sample and one table update.
bool countRuns(std::span<const float> samples, ValueCounts& counts) {
  if (samples.empty()) return true;
  uint32_t run = std::bit_cast<uint32_t>(samples[0]);
  uint32_t n = 0;
  for (float x : samples) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if (bits == run && n < UINT32_MAX) {
      n++;
      continue;
    }
    if (!counts.add(run, n)) return false;
    run = bits;
    n = 1;
  }
  return counts.add(run, n);
}

// Too many distinct values to count: selection works on a copy of the
// finite samples, the caller's stay as they are.
Stat bySelection(std::span<const float> samples) {
  std::vector<float> v;
  v.reserve(samples.size());
  double sum = 0;
  for (float x : samples) {
    if (!std::isfinite(x)) continue;
    v.push_back(x);
    sum += x;
  }
  Stat s;
  if (v.empty()) return s;
  s.Min = roundTo(2, *std::min_element(v.begin(), v.end()));
  s.Max = roundTo(2, *std::max_element(v.begin(), v.end()));
  s.Mean = roundTo(2, sum / static_cast<double>(v.size()));
  s.N = static_cast<int64_t>(v.size());
  size_t lo50 = 0, lo95 = 0;
  s.Med = roundTo(2, percentile(v, 0, 0.5, &lo50));
  // The 95th percentile's ranks lie at or after the median's.
  s.P95 = roundTo(2, percentile(v, lo50, 0.95, &lo95));
  return s;
}

}  // namespace

Stat stats(std::span<const float> samples) {
  ValueCounts& counts = ValueCounts::forThread();
  if (!countRuns(samples, counts)) return bySelection(samples);
  thread_local Counted vals;
  finiteSorted([&](auto fn) { counts.forEach(fn); }, vals);
  return fromCounted(vals);
}

void Tally::add(std::span<const float> samples) {
  ValueCounts& counts = ValueCounts::forThread();
  if (countRuns(samples, counts)) {
    counts.forEach([&](uint32_t bits, uint32_t n) { counts_.emplace_back(bits, n); });
    return;
  }
  // More distinct values than the table holds: one by one.
  for (float x : samples) counts_.emplace_back(std::bit_cast<uint32_t>(x), 1);
}

void Tally::add(float x, uint64_t n) {
  if (n > 0) counts_.emplace_back(std::bit_cast<uint32_t>(x), n);
}

Stat Tally::stats() const {
  Counted vals;
  finiteSorted(
      [&](auto fn) {
        for (const auto& [bits, n] : counts_) fn(bits, n);
      },
      vals);
  return fromCounted(vals);
}

void countDigital(std::span<const int16_t> digital,
                  std::vector<std::pair<int16_t, uint32_t>>& out) {
  out.clear();
  if (digital.empty()) return;
  // One pass: every value counted in a table for all 65,536 values (one per
  // thread, only the range used is ever touched and cleared), the range
  // found on the way. Two tables take the samples in turn, so that a run of
  // one value does not wait on its own previous count, and each keeps its
  // own bounds, so that no comparison waits on the one before.
  constexpr int kBias = 32768;
  thread_local std::vector<uint32_t> even(65536), odd(65536);
  uint32_t* a = even.data();
  uint32_t* b = odd.data();
  const size_t n = digital.size();
  int loA = digital[0], hiA = digital[0], loB = loA, hiB = hiA;
  size_t k = 0;
  for (; k + 1 < n; k += 2) {
    const int u = digital[k], v = digital[k + 1];
    a[u + kBias]++;
    b[v + kBias]++;
    loA = std::min(loA, u);
    hiA = std::max(hiA, u);
    loB = std::min(loB, v);
    hiB = std::max(hiB, v);
  }
  if (k < n) {
    const int u = digital[k];
    a[u + kBias]++;
    loA = std::min(loA, u);
    hiA = std::max(hiA, u);
  }
  const int lo = std::min(loA, loB), hi = std::max(hiA, hiB);
  for (int d = lo; d <= hi; d++) {
    const uint32_t c = a[d + kBias] + b[d + kBias];
    if (c == 0) continue;
    out.emplace_back(static_cast<int16_t>(d), c);
    a[d + kBias] = b[d + kBias] = 0;
  }
}

}  // namespace plm
