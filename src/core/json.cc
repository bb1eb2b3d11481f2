/*
 * JsonWriter appends to one text as calls arrive; every value method first calls sep, which puts a
 * comma before each element of a container but the first, and none after a key. The first_ stack,
 * pushed by the begin calls and popped by the end calls, tracks this per open container, so begin
 * and end calls must pair and each key must be followed by one value. Keys and strings go through
 * appendJSONString for escaping.
 */
#include "core/json.h"

#include <cmath>

#include "core/number_text.h"
#include "core/utf8.h"

namespace plm {

void appendJSONString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Printable ASCII other than the quote, backslash, '<', '>' and '&' is copied as it is.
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
  // A value right after a key takes no comma; clearing the flag lets the next element take one.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At top level the stack is empty and no comma is written.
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
    // Only the first problem is kept; null is written so the text stays well-formed.
    if (ok_) problem_ = std::string("json: unsupported value: ") + (std::isnan(v) ? "NaN" : v > 0 ? "+Inf" : "-Inf");
    ok_ = false;
    out_ += "null";
    return;
  }
  out_ += numberText(v, Notation::Json);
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
  // The offset noted is just after the opening quote, where the streamed text goes.
  holes_.push_back(out_.size());
  out_ += '"';
}

}  // namespace plm
