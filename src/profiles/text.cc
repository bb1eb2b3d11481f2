/*
 * Text helpers for UTF-8 input and local time output. Trimming, cutting and cleaning treat a
 * decodeUTF8 length of 0 as bytes that are not valid: trimming stops there, and counting steps
 * over one byte. cleanText chains the three in a fixed order. The remaining helpers check a day's
 * shape, make random hex IDs and format local times with or without an offset.
 */
#include "profiles/text.h"

#include <openssl/rand.h>

#include <cstdio>
#include <ctime>
#include <random>

#include "core/local_time.h"
#include "core/utf8.h"
#include "profiles/profiles.h"

namespace plm {

namespace {

// Unicode's White_Space property, as the page's texts are trimmed by it.
bool isSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The other White_Space code points, U+2000 through U+200A, form one range.
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string_view trimUnicodeSpace(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    char32_t c;
    size_t n = decodeUTF8(s, b, &c);
    if (n == 0 || !isSpace(c)) break;
    b += n;
  }
  size_t e = s.size();
  while (e > b) {
    // Step back to the start of the last sequence.
    size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && e - k < 4) k--;
    char32_t c;
    size_t n = decodeUTF8(s, k, &c);
    // If the bytes from k do not decode as exactly one sequence ending at e, the tail is not valid
    // UTF-8 and trimming stops.
    if (n != e - k || !isSpace(c)) break;
    e = k;
  }
  return s.substr(b, e - b);
}

std::string_view firstCodePoints(std::string_view s, size_t max) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < max; count++) {
    size_t n = decodeUTF8(s, i);
    // An undecodable byte counts as one code point and is stepped over alone, so the loop always
    // advances.
    i += n == 0 ? 1 : n;
  }
  return s.substr(0, i);
}

std::string cleanText(std::string_view text, size_t max) {
  std::string valid = repairUTF8(text, "");
  // Repairing first lets trimming and counting see valid UTF-8, and trimming before cutting keeps
  // leading space from using up the max code points.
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
  // Six random bytes become a twelve-character lowercase hex ID.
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
  std::tm tm = localTime(std::chrono::system_clock::to_time_t(t), &off);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  if (off == 0) return out + "Z";
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  // off arrives in seconds: 3600 becomes 60 minutes, printed as +01:00, and -16200 becomes 270
  // minutes after the sign is taken, printed as -04:30.
  off /= 60;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 60, off % 60);
  return out + buf;
}

std::string localStamp(std::chrono::system_clock::time_point t) {
  std::tm tm = localTime(std::chrono::system_clock::to_time_t(t));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace plm
