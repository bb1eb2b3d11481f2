// Statistics of a day's samples.
#pragma once

#include <span>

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

}  // namespace plm
