#include "card/mode.h"

#include <cmath>
#include <limits>

#include "core/format.h"

namespace plm {

namespace {

// Values come from 16-bit samples; the clamp only keeps a foreign caller's
// NaN or huge value from being undefined behaviour.
long long modeNumber(double number) {
  double r = std::round(number);
  if (!(r >= -9.2e18 && r <= 9.2e18)) return std::numeric_limits<long long>::min();
  return static_cast<long long>(r);
}

// The model names itself "AirSense11AutoSet" in one place and "AirSense 11
// AutoSet" in another: compared without spaces, underscores or case.
bool airSense11(std::string_view model) {
  std::string plain;
  for (char c : model) {
    if (c == ' ' || c == '_') continue;
    plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return plain.starts_with("airsense11");
}

}  // namespace

std::string modeName(double number, std::string_view model) {
  if (!airSense11(model)) return modeName(number);
  const long long n = modeNumber(number);
  switch (n) {
    case 1: return "AutoSet";
    case 3: return "CPAP";
    default: return gofmt("Mode %d", n);
  }
}

std::string modeName(double number) {
  const long long n = modeNumber(number);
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
