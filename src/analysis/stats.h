// Statistics of a day's samples.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "card/stat.h"

namespace plm {

// Median, 95th percentile, maximum, minimum and mean of the samples that
// are finite numbers, each rounded to 2 decimals, and their count. NaN
// (a missing value) and infinities (what an overflowing scale turns into)
// are left out, so that every figure, and every answer that carries it,
// stays a finite number. Percentiles interpolate linearly between the
// closest ranks. No finite sample gives the all-zero Stat.
//
// Reads the samples only: nothing is copied unless a pool holds more
// distinct values than can be counted cheaply.
Stat stats(std::span<const float> samples);

// How often each distinct value came among a channel's samples (NaN and
// infinities included, each bit pattern on its own): all that a night's
// figures need of its samples. A device's recordings hold a few hundred
// distinct values in a night of tens of thousands of samples, so a tally
// is small, and the files of a night add to it one after another without
// their samples being kept.
class Tally {
 public:
  // Counts every sample.
  void add(std::span<const float> samples);
  // Counts n samples of the value x.
  void add(float x, uint64_t n);

  // The number of samples for whose value pred holds.
  template <typename Pred>
  uint64_t count(Pred pred) const {
    uint64_t n = 0;
    for (const auto& [bits, k] : counts_) {
      if (pred(std::bit_cast<float>(bits))) n += k;
    }
    return n;
  }

  // What stats() gives for the samples counted, in any order.
  Stat stats() const;

 private:
  // A value's bits and how many samples had it, one entry per value and
  // add: a value may stand in several entries, which only sum up. A flat
  // list costs no allocation per value, where a night's opening adds a few
  // thousand values.
  std::vector<std::pair<uint32_t, uint64_t>> counts_;
};

// The distinct values among `digital` with how often each came, in
// ascending order, into `out` (replacing its content). Counted in a table
// as wide as the values' range: a recording's 16-bit values span a narrow
// range, and counting them costs a fraction of a hash table's lookups.
void countDigital(std::span<const int16_t> digital,
                  std::vector<std::pair<int16_t, uint32_t>>& out);

}  // namespace plm
