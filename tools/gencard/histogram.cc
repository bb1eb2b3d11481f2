/*
 * Counts stored values in one bin per digital step, from digMin to digMax. Percentiles then come
 * from a cumulative walk over the bins rather than from sorting samples, and physical values are
 * derived from the bin index only when read.
 */
#include "histogram.h"

#include <cmath>

namespace plm::gencard {

SampleHistogram::SampleHistogram(const EdfSignal& s)
    : sig_(s), bins_(static_cast<size_t>(s.digMax - s.digMin + 1), 0) {}

// Out-of-range values, such as the missing-value marker, are dropped before the bin index d −
// digMin is formed, which keeps that index inside bins_.
void SampleHistogram::add(int16_t d, bool positiveOnly) {
  if (d < sig_.digMin || d > sig_.digMax) return;
  if (positiveOnly && !(toPhysical(sig_, d) > 0)) return;
  ++bins_[static_cast<size_t>(d - sig_.digMin)];
  ++n_;
}

double SampleHistogram::valueAtRank(int64_t rank) const {
  int64_t seen = 0;
  for (size_t i = 0; i < bins_.size(); ++i) {
    seen += bins_[i];
    if (seen > rank) return toPhysical(sig_, static_cast<int16_t>(static_cast<int>(i) + sig_.digMin));
  }
  return 0;
}

double SampleHistogram::quantile(double q) const {
  if (n_ == 0) return 0;
  // Position on the 0-based rank scale: with 5 values and q = 0.95, pos is 3.8, so the result is
  // the value at rank 3 plus 0.8 of the gap to rank 4.
  const double pos = q * static_cast<double>(n_ - 1);
  const auto lo = static_cast<int64_t>(std::floor(pos));
  const auto hi = static_cast<int64_t>(std::ceil(pos));
  const double a = valueAtRank(lo);
  if (hi == lo) return a;
  return a + (valueAtRank(hi) - a) * (pos - static_cast<double>(lo));
}

int64_t SampleHistogram::countBelow(double limit) const {
  int64_t k = 0;
  for (size_t i = 0; i < bins_.size(); ++i)
    if (toPhysical(sig_, static_cast<int16_t>(static_cast<int>(i) + sig_.digMin)) < limit) k += bins_[i];
  return k;
}

}  // namespace plm::gencard
