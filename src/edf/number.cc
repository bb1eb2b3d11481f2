#include "edf/number.h"

#include <charconv>
#include <limits>

namespace plm {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number that std::from_chars found out of range: true when it is too
// large (its first significant digit stands at a positive power of ten),
// false when it is too small.
bool overflows(std::string_view s) {
  size_t i = 0;
  long long intDigits = 0;
  long long lead = -1;  // power of ten of the first significant digit
  long long pos = 0;    // digits seen before the point
  while (i < s.size() && isDigit(s[i])) {
    if (lead < 0 && s[i] != '0') lead = pos;
    pos++, i++;
  }
  intDigits = pos;
  long long mag = 0;
  bool found = lead >= 0;
  if (found) mag = intDigits - lead - 1;
  if (i < s.size() && s[i] == '.') {
    i++;
    long long frac = 0;
    while (i < s.size() && isDigit(s[i])) {
      if (!found && s[i] != '0') {
        found = true;
        mag = -(frac + 1);
      }
      frac++, i++;
    }
  }
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    i++;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    while (i < s.size() && isDigit(s[i])) {
      if (exp < 1000000000) exp = exp * 10 + (s[i] - '0');
      i++;
    }
    if (neg) exp = -exp;
  }
  return found && mag + exp > 0;
}

}  // namespace

bool parseNumber(std::string_view s, double* out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // std::from_chars would take a second sign after a "+" and refuses the "+"
  // itself, so the sign is handled here alone.
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v,
                                   std::chars_format::general);
  if (end != s.data() + s.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    v = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  *out = neg ? -v : v;
  return true;
}

bool parseInteger(std::string_view s, long long* out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  // Accumulate negatively so that the most negative value fits.
  long long v = 0;
  constexpr long long kMin = std::numeric_limits<long long>::min();
  for (char c : s) {
    if (!isDigit(c)) return false;
    int d = c - '0';
    if (v < (kMin + d) / 10) return false;
    v = v * 10 - d;
  }
  if (!neg) {
    if (v == kMin) return false;
    v = -v;
  }
  *out = v;
  return true;
}

namespace {

// Length of the white space that starts at s[i] (0 when none): the ASCII
// spaces and the UTF-8 forms of U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
size_t spaceAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  unsigned c1 = b(i + 1), c2 = b(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && c1 == 0x80 &&
      (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the white space that ends just before s[end] (0 when none).
size_t spaceBefore(std::string_view s, size_t end) {
  for (size_t n = 1; n <= 3 && n <= end; n++) {
    if (spaceAt(s, end - n) == n) return n;
  }
  return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = spaceAt(s, i);
    if (n == 0) break;
    i += n;
  }
  size_t end = s.size();
  while (end > i) {
    size_t n = spaceBefore(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(i, end - i);
}

}  // namespace plm
