// Statistics of a day's samples.
#pragma once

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
// Takes the samples by value and works in place, so a caller that no longer
// needs its pool moves it in and nothing is copied.
Stat stats(std::vector<float> samples);

}  // namespace plm
