#include "edf/fold.h"

#include <cstdint>

#include "core/utf8.h"

namespace plm {

namespace {

// The representative of c's fold class: the lower-case letter, with the odd
// members mapped onto it.
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  switch (c) {
    case 0x212A: return 'k';      // Kelvin sign
    case 0x017F: return 's';      // long s
    case 0x00B5: return 0x03BC;   // micro sign -> mu
    case 0x212B: return 0x00E5;   // Angstrom sign -> a with ring
    case 0x03C2: return 0x03C3;   // final sigma -> sigma
    case 0x0178: return 0x00FF;   // Y with diaeresis
    case 0x1E9E: return 0x00DF;   // capital sharp s
    default: break;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x0100 && c <= 0x017E) {
    // Pairs of upper and lower case; the parity of the upper case letter
    // changes at the dotted and dotless i (which fold to nothing else).
    if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149) return c;
    bool oddUpper = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    bool upper = oddUpper ? (c & 1) : !(c & 1);
    return upper ? c + 1 : c;
  }
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 0x20;  // Greek
  if (c == 0x0386) return 0x03AC;
  if (c >= 0x0388 && c <= 0x038A) return c + 0x25;
  if (c == 0x038C) return 0x03CC;
  if (c == 0x038E || c == 0x038F) return c + 0x3F;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // Cyrillic
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
      (c >= 0x04D0 && c <= 0x052F)) {
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width Latin
  return c;
}

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca, cb;
    size_t na = decodeUTF8(a, i, &ca);
    size_t nb = decodeUTF8(b, j, &cb);
    if (na == 0 || nb == 0) {
      // An invalid byte only equals the same byte.
      if (na != nb || a[i] != b[j]) return false;
      i++, j++;
      continue;
    }
    if (ca != cb && fold(ca) != fold(cb)) return false;
    i += na, j += nb;
  }
  return i == a.size() && j == b.size();
}

}  // namespace plm
