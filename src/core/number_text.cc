/*
 * Turns floats and doubles into their shortest round-trip text in one of three notations, using
 * std::to_chars. text() settles non-finite values and zero first, then picks scientific or plain
 * form by the notation's magnitude rule. plain() builds the positional form, padding with zeros
 * past the mantissa, and trimExponent reshapes to_chars' exponent for JSON. roundedText instead
 * rounds to a fixed count of decimals and trims trailing zeros.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace plm {

namespace {

const char* notFinite(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return nullptr;
}

// "1.5e-07" -> "1.5e-7": JSON's form drops the exponent's leading zeros.
std::string trimExponent(std::string s) {
  size_t e = s.find('e');
  // Acts only when the first exponent digit after the sign is '0': "1e+21" is kept, "1.5e-07"
  // loses one zero. The k + 1 bound keeps at least one digit.
  if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') {
    size_t k = e + 2;
    while (k + 1 < s.size() && s[k] == '0') s.erase(k, 1);
  }
  return s;
}

// The plain form of v. Past the mantissa every value is whole, and
// to_chars' plain form would spell out its exact binary value (1e20f as
// "100000002004087734272"); the shortest digits padded with zeros read
// back as the same value.
template <typename F>
std::string plain(F v) {
  char buf[400];
  std::to_chars_result r;
  // 2 to the power of the mantissa digits is where neighbouring values are at least 1 apart: 2^53
  // for double, 2^24 for float.
  if (std::fabs(v) >= std::ldexp(F(1), std::numeric_limits<F>::digits)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
      if (c != '.') digits += c;
    }
    int power = 0;
    // Skips 'e' and its sign; the power is never negative here, since |v| is at least 2^digits.
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), power);  // "e+NN"
    // sig counts the digit characters, not a leading '-'. For 1e20f, "1e+20" gives digits "1", sig
    // 1 and power 20, so 20 zeros are appended.
    int sig = static_cast<int>(digits.size()) - (v < 0 ? 1 : 0);
    // When the digits already reach the units place (power == sig - 1), nothing is added.
    if (power >= sig) digits.append(static_cast<size_t>(power - sig + 1), '0');
    return digits;
  }
  // Below the threshold, fixed form with no precision gives the shortest digits that read back.
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

template <typename F>
std::string text(F v, Notation n) {
  if (const char* s = notFinite(static_cast<double>(v))) return s;
  if (v == 0) return "0";  // -0 too
  char buf[64];
  auto sci = [&] {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return std::string(buf, r.ptr);
  };
  const F a = std::fabs(v);
  switch (n) {
    case Notation::Json:
      // The bounds are cast to F, so a float is compared with the floats nearest 1e-6 and 1e21.
      if (a < static_cast<F>(1e-6) || a >= static_cast<F>(1e21)) return trimExponent(sci());
      return plain(v);
    case Notation::Plain:
      return plain(v);
    case Notation::Go: {
      std::string s = sci();
      int exp = 0;
      // Go form keeps to_chars' exponent as it is; the exponent is parsed only to choose the form:
      // 1234567 gives "1.234567e+06", exp 6, so it stays scientific.
      std::string_view digits = std::string_view(s).substr(s.find('e') + 1);
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
      std::from_chars(digits.data(), digits.data() + digits.size(), exp);
      if (exp < -4 || exp >= 6) return s;
      return plain(v);
    }
  }
  // Reached only by a Notation value outside the three named ones.
  return plain(v);
}

}  // namespace

std::string numberText(double v, Notation n) { return text(v, n); }
std::string numberText(float v, Notation n) { return text(v, n); }

std::string roundedText(double v, int places) {
  if (const char* s = notFinite(v)) return s;
  char buf[512];
  // Rounds from the exact binary value: 2.675 at 2 places gives "2.67", since the double lies just
  // below 2.675.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative that rounds to zero, such as -0.0001 at 2 places, trims to "-0" and is set to
  // "0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace plm
