/*
 * Validates, encodes, repairs and cuts UTF-8 text. decodeUTF8 is the single test of validity.
 * repairUTF8 and firstChars walk the text by the lengths it returns, and step one byte past any
 * position where it returns 0. appendUTF8 is the encoder and does not check its input.
 */
#include "core/utf8.h"

namespace plm {

size_t decodeUTF8(std::string_view s, size_t i, char32_t* cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  size_t n;
  char32_t v;
  char32_t min;  // the smallest value that needs n bytes: below it is overlong
  if ((c & 0xE0) == 0xC0) {
    n = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // With i < s.size() the subtraction cannot wrap; for example "\xE2\x82" at i = 0 needs 3 bytes
  // but has 2, so it is rejected.
  if (n > s.size() - i) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  // The shortest-form test catches overlongs such as C0 80, which decodes to 0, below 0x80; ED A0
  // 80 decodes to 0xD800, a surrogate.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  if (cp) *cp = v;
  return n;
}

void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string repairUTF8(std::string_view s, std::string_view replacement) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t n = decodeUTF8(s, i);
    if (n == 0) {
      out.append(replacement);
      // Only one byte is skipped, so a valid byte after a broken lead still decodes: "\xE2"
      // followed by "A" gives the replacement and then "A".
      i++;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string_view firstChars(std::string_view s, size_t max) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < max; count++) {
    const size_t n = decodeUTF8(s, i);
    // An invalid byte counts as one character; with max 0 the loop never runs and the result is
    // empty.
    i += n == 0 ? 1 : n;
  }
  return s.substr(0, i);
}

}  // namespace plm
