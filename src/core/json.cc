#include "core/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/utf8.h"

namespace plm {

namespace {

// Go-compatible shortest form: fixed notation for magnitudes in [1e-6, 1e21),
// exponent notation outside, with the exponent's leading zeros dropped.
template <typename F>
std::string shortest(F v) {
  char buf[64];
  F a = std::fabs(v);
  std::to_chars_result r;
  bool exp = a != 0 && (a < static_cast<F>(1e-6) || a >= static_cast<F>(1e21));
  if (exp) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  } else if (a >= std::ldexp(F(1), std::numeric_limits<F>::digits)) {
    // Past the mantissa every value is whole, and to_chars' fixed form
    // spells out its exact binary value (1e20f as "100000002004087734272").
    // The shortest digits padded with zeros read back as the same value.
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, r.ptr - buf);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
      if (c != '.') digits += c;
    }
    int power = 0;
    std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), power);  // "e+NN"
    int sig = static_cast<int>(digits.size()) - (v < 0 ? 1 : 0);
    if (power >= sig) digits.append(static_cast<size_t>(power - sig + 1), '0');
    return digits;
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  }
  std::string s(buf, r.ptr);
  if (exp) {
    // "1e-07" -> "1e-7"
    size_t e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') {
      size_t k = e + 2;
      while (k + 1 < s.size() && s[k] == '0') s.erase(k, 1);
    }
  }
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

std::string jsonNumber(double v) { return shortest(v); }
std::string jsonNumber(float v) { return shortest(v); }

void appendJSONString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c < 0x80) {
      out += static_cast<char>(c);
      i++;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
      }
      i++;
      continue;
    }
    size_t n = decodeUTF8(s, i);
    if (n == 0) {
      out += "\\ufffd";
      i++;
      continue;
    }
    // U+2028 and U+2029 end a line in JavaScript source.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out += (s[i + 2] & 1) ? "\\u2029" : "\\u2028";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

void JsonWriter::sep() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::beginObject() {
  sep();
  out_ += '{';
  first_.push_back(true);
}
void JsonWriter::endObject() {
  out_ += '}';
  first_.pop_back();
}
void JsonWriter::beginArray() {
  sep();
  out_ += '[';
  first_.push_back(true);
}
void JsonWriter::endArray() {
  out_ += ']';
  first_.pop_back();
}
void JsonWriter::key(std::string_view k) {
  sep();
  appendJSONString(out_, k);
  out_ += ':';
  afterKey_ = true;
}
void JsonWriter::str(std::string_view s) {
  sep();
  appendJSONString(out_, s);
}
// Floats are written with their own shortest digits ("0.1", not the
// float's double expansion), so each width keeps its own overload.
template <typename F>
void JsonWriter::real(F v) {
  sep();
  if (!std::isfinite(v)) {
    if (ok_) problem_ = std::string("json: unsupported value: ") + (std::isnan(v) ? "NaN" : v > 0 ? "+Inf" : "-Inf");
    ok_ = false;
    out_ += "null";
    return;
  }
  out_ += shortest(v);
}
void JsonWriter::num(double v) { real(v); }
void JsonWriter::num(float v) { real(v); }
void JsonWriter::num(long long v) {
  sep();
  out_ += std::to_string(v);
}
void JsonWriter::num(unsigned long long v) {
  sep();
  out_ += std::to_string(v);
}
void JsonWriter::boolean(bool b) {
  sep();
  out_ += b ? "true" : "false";
}
void JsonWriter::null() {
  sep();
  out_ += "null";
}
void JsonWriter::raw(std::string_view json) {
  sep();
  out_.append(json);
}

void JsonWriter::hole() {
  sep();
  out_ += '"';
  holes_.push_back(out_.size());
  out_ += '"';
}

}  // namespace plm
