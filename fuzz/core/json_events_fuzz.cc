// Differential target: the event reader and the generic parser must agree
// on every input, in acceptance and in the events of what they accept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_events.h"

namespace {

struct Recorder {
  std::string log;
  bool null() { return add("n"); }
  bool boolean(bool v) { return add(v ? "t" : "f"); }
  bool number_integer(int64_t v) { return add("i" + std::to_string(v)); }
  bool number_unsigned(uint64_t v) { return add("u" + std::to_string(v)); }
  bool number_float(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "d%.17g", v);
    return add(buf);
  }
  bool string(std::string& v) { return add("s" + v); }
  bool key(std::string& v) { return add("k" + v); }
  bool start_object() { return add("{"); }
  bool end_object() { return add("}"); }
  bool start_array() { return add("["); }
  bool end_array() { return add("]"); }
  bool add(const std::string& s) {
    log += s;
    log += '\x01';
    return true;
  }
};

struct Reference : nlohmann::json_sax<nlohmann::json> {
  Recorder r;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Recorder mine;
  const bool ok = plm::readJsonEvents(in, mine);
  Reference ref;
  bool refOk;
  try {
    refOk = nlohmann::json::sax_parse(in, &ref);
  } catch (const std::exception&) {
    refOk = false;
  }
  if (refOk && !ok) {
    // The generic parser takes a NUL byte after a value for the end of the
    // text; this reader refuses it. Both must agree on what comes before.
    const size_t nul = in.find('\0');
    if (nul == std::string_view::npos) std::abort();
    Recorder prefix;
    if (!plm::readJsonEvents(in.substr(0, nul), prefix) || prefix.log != ref.r.log) std::abort();
    return 0;
  }
  if (ok != refOk || (ok && mine.log != ref.r.log)) std::abort();
  return 0;
}
