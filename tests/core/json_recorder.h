// Writes every event of a JSON reading as a line, so that the event reader
// and the generic parser can be compared event for event (by the tests and
// by the differential fuzz target).
#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace plm::test {

struct JsonRecorder {
  std::string log;
  bool null() { return add("null"); }
  bool boolean(bool v) { return add(v ? "true" : "false"); }
  bool number_integer(int64_t v) { return add("int " + std::to_string(v)); }
  bool number_unsigned(uint64_t v) { return add("uint " + std::to_string(v)); }
  bool number_float(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "float %.17g", v);
    return add(buf);
  }
  bool string(std::string& v) { return add("str " + v); }
  bool key(std::string& v) { return add("key " + v); }
  bool start_object() { return add("{"); }
  bool end_object() { return add("}"); }
  bool start_array() { return add("["); }
  bool end_array() { return add("]"); }
  bool add(const std::string& s) {
    log += s + "\n";
    return true;
  }
};

// The generic parser's events, recorded the same way.
struct ReferenceRecorder : nlohmann::json_sax<nlohmann::json> {
  JsonRecorder r;
  bool null() override { return r.null(); }
  bool boolean(bool v) override { return r.boolean(v); }
  bool number_integer(number_integer_t v) override { return r.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return r.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t&) override { return r.number_float(v); }
  bool string(string_t& v) override { return r.string(v); }
  bool binary(binary_t&) override { return false; }
  bool key(string_t& v) override { return r.key(v); }
  bool start_object(std::size_t) override { return r.start_object(); }
  bool end_object() override { return r.end_object(); }
  bool start_array(std::size_t) override { return r.start_array(); }
  bool end_array() override { return r.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// Whether the generic parser accepts `in`, with its events.
inline bool referenceEvents(std::string_view in, std::string* log) {
  ReferenceRecorder ref;
  bool ok;
  try {
    ok = nlohmann::json::sax_parse(in, &ref);
  } catch (const std::exception&) {
    ok = false;
  }
  *log = ref.r.log;
  return ok;
}

}  // namespace plm::test
