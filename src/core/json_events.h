// A strict JSON reader that reports what it reads as events, for files that
// are large and read often (the store cache holds years of day summaries):
// it builds no tree and copies no text it does not hand over. It accepts
// exactly RFC 8259 JSON (one value, whitespace around it, an optional UTF-8
// byte order mark before it); strings must be valid UTF-8, and a number
// that does not fit a double is an error, as it is to the generic parser
// the rest of the program uses for small files. Unlike that parser, which
// takes a NUL byte for the end of the text, it refuses anything after the
// value but whitespace.
//
// The handler is called as values are read:
//   bool null();                     bool boolean(bool);
//   bool number_integer(int64_t);    a negative integer
//   bool number_unsigned(uint64_t);  an integer of 0 or above
//   bool number_float(double);       any other number, or an integer too
//                                    large for the two above
//   bool string(std::string&);       bool key(std::string&);
//   bool start_object();             bool end_object();
//   bool start_array();              bool end_array();
// A handler that returns false ends the reading, which then returns false.
// Nesting is kept in a stack of its own, so depth costs no recursion.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/utf8.h"

namespace plm {

namespace json_events_detail {

// Reads a JSON number at s[i]; on success i is past it.
template <typename H>
bool number(std::string_view s, size_t& i, H& h) {
  const size_t start = i;
  const size_t n = s.size();
  auto digit = [&](size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  bool neg = false;
  if (i < n && s[i] == '-') {
    neg = true;
    i++;
  }
  if (!digit(i)) return false;
  if (s[i] == '0') {
    i++;
  } else {
    while (digit(i)) i++;
  }
  bool integral = true;
  if (i < n && s[i] == '.') {
    integral = false;
    i++;
    if (!digit(i)) return false;
    while (digit(i)) i++;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    integral = false;
    i++;
    if (i < n && (s[i] == '+' || s[i] == '-')) i++;
    if (!digit(i)) return false;
    while (digit(i)) i++;
  }
  const char* first = s.data() + start;
  const char* last = s.data() + i;
  if (integral) {
    if (neg) {
      int64_t v = 0;
      auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) return h.number_integer(v);
    } else {
      uint64_t v = 0;
      auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) return h.number_unsigned(v);
    }
  }
  double d = 0;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small comes back as an error too; strtod gives the nearest value
    // (0 or a subnormal), too large gives infinity, refused below.
    std::string copy(first, last);
    d = std::strtod(copy.c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != last) {
    return false;
  }
  if (!std::isfinite(d)) return false;
  return h.number_float(d);
}

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at s[i].
inline bool hex4(std::string_view s, size_t i, char32_t& out) {
  if (i + 4 > s.size()) return false;
  char32_t v = 0;
  for (size_t k = 0; k < 4; k++) {
    int d = hexValue(s[i + k]);
    if (d < 0) return false;
    v = v * 16 + static_cast<char32_t>(d);
  }
  out = v;
  return true;
}

// Reads the string whose opening quote is at s[i] into out; on success i is
// past the closing quote.
inline bool string(std::string_view s, size_t& i, std::string& out) {
  out.clear();
  const size_t n = s.size();
  i++;
  for (;;) {
    // The plain run up to the next quote, backslash, control or non-ASCII
    // byte is copied at once.
    size_t run = i;
    while (run < n) {
      const unsigned char c = static_cast<unsigned char>(s[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      run++;
    }
    out.append(s.data() + i, run - i);
    i = run;
    if (i >= n) return false;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      i++;
      return true;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const size_t len = decodeUTF8(s, i);
      if (len == 0) return false;
      out.append(s.data() + i, len);
      i += len;
      continue;
    }
    // A backslash.
    if (i + 1 >= n) return false;
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        char32_t cp;
        if (!hex4(s, i, cp)) return false;
        i += 4;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low half alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          char32_t lo;
          if (i + 2 > n || s[i] != '\\' || s[i + 1] != 'u' || !hex4(s, i + 2, lo) ||
              lo < 0xDC00 || lo > 0xDFFF) {
            return false;
          }
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        appendUTF8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
}

inline void skipSpace(std::string_view s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) i++;
}

// Reads a member's name and the colon after it, at s[i] after whitespace.
template <typename H>
bool memberName(std::string_view s, size_t& i, std::string& text, H& h) {
  skipSpace(s, i);
  if (i >= s.size() || s[i] != '"' || !string(s, i, text) || !h.key(text)) return false;
  skipSpace(s, i);
  if (i >= s.size() || s[i] != ':') return false;
  i++;
  return true;
}

inline bool literal(std::string_view s, size_t& i, std::string_view word) {
  if (s.substr(i, word.size()) != word) return false;
  i += word.size();
  return true;
}

}  // namespace json_events_detail

template <typename H>
bool readJsonEvents(std::string_view s, H& h) {
  namespace d = json_events_detail;
  size_t i = 0;
  if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  // true: inside an object, false: inside an array.
  std::vector<bool> open;
  std::string text;
  for (;;) {
    // A value is expected here.
    d::skipSpace(s, i);
    if (i >= s.size()) return false;
    switch (s[i]) {
      case '{':
        i++;
        if (!h.start_object()) return false;
        d::skipSpace(s, i);
        if (i < s.size() && s[i] == '}') {
          i++;
          if (!h.end_object()) return false;
          break;
        }
        open.push_back(true);
        if (!d::memberName(s, i, text, h)) return false;
        continue;
      case '[':
        i++;
        if (!h.start_array()) return false;
        d::skipSpace(s, i);
        if (i < s.size() && s[i] == ']') {
          i++;
          if (!h.end_array()) return false;
          break;
        }
        open.push_back(false);
        continue;
      case '"':
        if (!d::string(s, i, text) || !h.string(text)) return false;
        break;
      case 't':
        if (!d::literal(s, i, "true") || !h.boolean(true)) return false;
        break;
      case 'f':
        if (!d::literal(s, i, "false") || !h.boolean(false)) return false;
        break;
      case 'n':
        if (!d::literal(s, i, "null") || !h.null()) return false;
        break;
      default:
        if (!d::number(s, i, h)) return false;
        break;
    }
    // After a value: a comma, the end of containers, or the end of the text.
    for (;;) {
      d::skipSpace(s, i);
      if (open.empty()) return i == s.size();
      if (i >= s.size()) return false;
      const char c = s[i];
      if (c == ',') {
        i++;
        if (open.back() && !d::memberName(s, i, text, h)) return false;
        break;  // the next value
      }
      if (c == (open.back() ? '}' : ']')) {
        i++;
        const bool obj = open.back();
        open.pop_back();
        if (!(obj ? h.end_object() : h.end_array())) return false;
        continue;
      }
      return false;
    }
  }
}

}  // namespace plm
