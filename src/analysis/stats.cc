#include "analysis/stats.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

Stat stats(std::vector<float> v) {
  size_t kept = 0;
  double sum = 0;
  for (float x : v) {
    if (!std::isfinite(x)) continue;
    v[kept++] = x;
    sum += x;
  }
  v.resize(kept);
  Stat s;
  if (v.empty()) return s;
  const auto [min, max] = std::minmax_element(v.begin(), v.end());
  s.Max = roundTo(2, *max);
  s.Min = roundTo(2, *min);
  size_t lo50 = 0, lo95 = 0;
  s.Med = roundTo(2, percentile(v, 0, 0.5, &lo50));
  // The 95th percentile's ranks lie at or after the median's.
  s.P95 = roundTo(2, percentile(v, lo50, 0.95, &lo95));
  s.Mean = roundTo(2, sum / static_cast<double>(v.size()));
  s.N = static_cast<int64_t>(v.size());
  return s;
}

}  // namespace plm
