// Rounding of figures to a fixed number of decimals.
#pragma once

#include <cmath>

namespace plm {

// x rounded to `digits` decimals, halves away from zero: roundTo(1, 0.25) is
// 0.3 and roundTo(1, -0.25) is -0.3.
inline double roundTo(int digits, double x) {
  double scale = 1;
  for (int i = 0; i < digits; i++) scale *= 10;
  return std::round(x * scale) / scale;
}

}  // namespace plm
