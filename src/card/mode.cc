#include "card/mode.h"

#include <cmath>
#include <limits>

#include "core/format.h"

namespace plm {

std::string modeName(double number) {
  // Values come from 16-bit samples; the clamp only keeps a foreign caller's
  // NaN or huge value from being undefined behaviour.
  long long n;
  double r = std::round(number);
  if (!(r >= -9.2e18 && r <= 9.2e18)) {
    n = std::numeric_limits<long long>::min();
  } else {
    n = static_cast<long long>(r);
  }
  switch (n) {
    case 0: return "CPAP";
    case 1: return "AutoSet";
    case 3: return "S";
    case 4: return "ST";
    case 6: return "VAuto";
    case 7: return "ASV";
    case 8: return "ASV Auto";
    case 9: return "iVAPS";
    case 10: return "PAC";
    case 11: return "AutoSet for Her";
    default: return gofmt("Mode %d", n);
  }
}

}  // namespace plm
