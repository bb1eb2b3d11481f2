#include "profiles/text.h"

#include <openssl/rand.h>

#include <cstdio>
#include <ctime>
#include <random>

#include "profiles/profiles.h"

namespace plm {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t seqLen(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned v, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  return n;
}

// The code point of the valid sequence of `n` bytes at s[i].
char32_t decode(std::string_view s, size_t i, size_t n) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  if (n == 1) return b(i);
  char32_t v = b(i) & (0x7F >> n);
  for (size_t k = 1; k < n; k++) v = (v << 6) | (b(i + k) & 0x3F);
  return v;
}

// Unicode's White_Space property, as the page's texts are trimmed by it.
bool isSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::tm localTm(std::chrono::system_clock::time_point t, long* offset = nullptr) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &tt);
  if (offset) {
    std::tm copy = tm;
    *offset = static_cast<long>(_mkgmtime(&copy) - tt);
  }
#else
  localtime_r(&tt, &tm);
  if (offset) *offset = tm.tm_gmtoff;
#endif
  return tm;
}

}  // namespace

std::string repairUTF8(std::string_view s, std::string_view replacement) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t n = seqLen(s, i);
    if (n == 0) {
      out.append(replacement);
      i++;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string_view trimUnicodeSpace(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    size_t n = seqLen(s, b);
    if (n == 0 || !isSpace(decode(s, b, n))) break;
    b += n;
  }
  size_t e = s.size();
  while (e > b) {
    // Step back to the start of the last sequence.
    size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && e - k < 4) k--;
    size_t n = seqLen(s, k);
    if (n != e - k || !isSpace(decode(s, k, n))) break;
    e = k;
  }
  return s.substr(b, e - b);
}

std::string_view firstCodePoints(std::string_view s, size_t max) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < max; count++) {
    size_t n = seqLen(s, i);
    i += n == 0 ? 1 : n;
  }
  return s.substr(0, i);
}

std::string cleanText(std::string_view text, size_t max) {
  std::string valid = repairUTF8(text, "");
  return std::string(firstCodePoints(trimUnicodeSpace(valid), max));
}

bool isDatePattern(std::string_view s) {
  if (s.size() != 10) return false;
  for (size_t i = 0; i < s.size(); i++) {
    bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

std::string newID() {
  unsigned char b[6];
  if (RAND_bytes(b, sizeof b) != 1) {
    // The system's generator stands in should OpenSSL ever be unable to
    // seed itself.
    std::random_device rd;
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char x : b) {
    id += hex[x >> 4];
    id += hex[x & 0xF];
  }
  return id;
}

std::string localRFC3339(std::chrono::system_clock::time_point t) {
  long off = 0;
  std::tm tm = localTm(t, &off);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  if (off == 0) return out + "Z";
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  off /= 60;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 60, off % 60);
  return out + buf;
}

std::string localStamp(std::chrono::system_clock::time_point t) {
  std::tm tm = localTm(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace plm
