#include "edf/number.h"

#include <charconv>
#include <cstdint>
#include <cstring>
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

// Header fields are nearly always short plain decimals ("-2.00", "32767"):
// these are read without std::from_chars. With at most 15 digits the digits
// form an integer below 2^53 and the power of ten is exact, so one division
// rounds exactly as a full conversion does. False when `s` has another form.
bool plainDecimal(std::string_view s, double* out) {
  constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (s.size() > 16) return false;
  int64_t m = 0;
  int digits = 0, frac = -1;  // frac: digits after the point, -1 before it
  for (char c : s) {
    if (isDigit(c)) {
      m = m * 10 + (c - '0');
      digits++;
      if (frac >= 0) frac++;
    } else if (c == '.' && frac < 0) {
      frac = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  double v = static_cast<double>(m);
  if (frac > 0) v /= kPow10[frac];
  *out = v;
  return true;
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
  if (plainDecimal(s, &v)) {
    *out = neg ? -v : v;
    return true;
  }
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
      ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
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

// trimSpace for text that may begin or end with a Unicode space.
std::string_view trimSpaceFull(std::string_view s) {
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

}  // namespace

std::string_view trimSpace(std::string_view s) {
  // Plain ASCII at both ends, the usual case, needs only the ASCII test: a
  // longer space begins with a byte of 0x80 or more and ends with one, so
  // when the trimming stops at ASCII bytes on both sides the full scan
  // would stop there too.
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  // Header fields are padded with blanks, often 80 of them: those go eight
  // at a time.
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  auto blank8 = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, s.data() + at, 8);
    return w == kBlanks;
  };
  size_t i = 0, end = s.size();
  while (end - i >= 8 && blank8(i)) i += 8;
  while (i < end && asciiSpace(s[i])) i++;
  if (i == end) return s.substr(end);
  while (end - i >= 8 && blank8(end - 8)) end -= 8;
  while (asciiSpace(s[end - 1])) end--;
  if (ascii(s[i]) && ascii(s[end - 1])) return s.substr(i, end - i);
  return trimSpaceFull(s);
}

}  // namespace plm
