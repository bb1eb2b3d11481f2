// The program's own JSON writer, used for every answer and every file it
// writes. Records keep their field order; key-to-value tables (std::map) come
// out with their keys sorted; "<", ">", "&", U+2028 and U+2029 are escaped so
// that a text can never close a script element; numbers come in their
// shortest exact form (1, not 1.0; float32 values without long digit tails).
//
// Absent and empty are different answers. A std::vector is always written as
// a list ([] when empty); a std::optional is written as null when it holds
// nothing. So a list that is null when absent is an optional<vector<T>>.
//
// A value that JSON cannot hold (NaN, an infinity) marks the writer as failed;
// callers check ok() and answer with an error instead of a half-written text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plm {

class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view k);

  void str(std::string_view s);
  void num(double v);
  void num(float v);
  void num(long long v);
  void num(unsigned long long v);
  void boolean(bool b);
  void null();
  // Appends text that is already valid JSON.
  void raw(std::string_view json);
  // Writes an empty string and notes the place between its quotes, where
  // text that needs no escaping is to go when the answer is sent in pieces
  // (a night's curves are streamed rather than held). holes() lists the
  // places in writing order.
  void hole();
  const std::vector<size_t>& holes() const { return holes_; }

  // Writes "key": value through writeJSONValue below.
  template <typename T>
  void field(std::string_view k, const T& v);
  // As field, but leaves the key out when the value is empty (an empty text,
  // zero, false, an empty or absent list or table).
  template <typename T>
  void fieldOmitEmpty(std::string_view k, const T& v);

  // False once a value could not be encoded.
  bool ok() const { return ok_; }
  // The first problem, such as "json: unsupported value: NaN".
  const std::string& problem() const { return problem_; }
  const std::string& text() const { return out_; }
  // Room for a text of about n bytes, when the caller knows it is large.
  void reserve(size_t n) { out_.reserve(n); }
  std::string take() { return std::move(out_); }

 private:
  void sep();
  template <typename F>
  void real(F v);
  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  std::vector<size_t> holes_;
  bool afterKey_ = false;
  bool ok_ = true;
  std::string problem_;
};

// Appends s as a JSON string (with quotes) to out, escaping as above. Bytes
// that are not valid UTF-8 become U+FFFD.
void appendJSONString(std::string& out, std::string_view s);

// ---- value dispatch -------------------------------------------------------

inline void writeJSONValue(JsonWriter& w, std::string_view s) { w.str(s); }
inline void writeJSONValue(JsonWriter& w, const std::string& s) { w.str(s); }
inline void writeJSONValue(JsonWriter& w, const char* s) { w.str(s); }
inline void writeJSONValue(JsonWriter& w, bool b) { w.boolean(b); }
inline void writeJSONValue(JsonWriter& w, double v) { w.num(v); }
inline void writeJSONValue(JsonWriter& w, float v) { w.num(v); }
template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
void writeJSONValue(JsonWriter& w, T v) {
  if constexpr (std::is_signed_v<T>)
    w.num(static_cast<long long>(v));
  else
    w.num(static_cast<unsigned long long>(v));
}
// Records write themselves: `void toJSON(JsonWriter&) const`.
template <typename T>
  requires requires(const T& t, JsonWriter& w) { t.toJSON(w); }
void writeJSONValue(JsonWriter& w, const T& v) {
  v.toJSON(w);
}
template <typename T>
void writeJSONValue(JsonWriter& w, const std::vector<T>& list);
template <typename V>
void writeJSONValue(JsonWriter& w, const std::map<std::string, V>& table);
template <typename T>
void writeJSONValue(JsonWriter& w, const std::optional<T>& v);

template <typename T>
void writeJSONValue(JsonWriter& w, const std::vector<T>& list) {
  w.beginArray();
  for (const auto& e : list) writeJSONValue(w, e);
  w.endArray();
}
template <typename V>
void writeJSONValue(JsonWriter& w, const std::map<std::string, V>& table) {
  w.beginObject();
  for (const auto& [k, v] : table) {
    w.key(k);
    writeJSONValue(w, v);
  }
  w.endObject();
}
template <typename T>
void writeJSONValue(JsonWriter& w, const std::optional<T>& v) {
  if (v)
    writeJSONValue(w, *v);
  else
    w.null();
}

namespace jsondetail {
template <typename T>
bool isEmpty(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return v == T{};
  } else if constexpr (requires { v.has_value(); }) {
    return !v.has_value() || isEmpty(*v);
  } else if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return false;
  }
}
}  // namespace jsondetail

template <typename T>
void JsonWriter::field(std::string_view k, const T& v) {
  key(k);
  writeJSONValue(*this, v);
}
template <typename T>
void JsonWriter::fieldOmitEmpty(std::string_view k, const T& v) {
  if (!jsondetail::isEmpty(v)) field(k, v);
}

// The JSON text of a value, or the writer's problem when it cannot be
// encoded. `ok` receives whether encoding succeeded.
template <typename T>
std::string toJSONText(const T& v, bool* ok = nullptr, std::string* problem = nullptr) {
  JsonWriter w;
  writeJSONValue(w, v);
  if (ok) *ok = w.ok();
  if (problem) *problem = w.problem();
  return w.take();
}

}  // namespace plm
