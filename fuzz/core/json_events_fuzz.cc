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
#include "core/json_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  plm::test::JsonRecorder mine;
  const bool ok = plm::readJsonEvents(in, mine);
  std::string refLog;
  const bool refOk = plm::test::referenceEvents(in, &refLog);
  if (refOk && !ok) {
    // The generic parser takes a NUL byte after a value for the end of the
    // text; this reader refuses it. Both must agree on what comes before.
    const size_t nul = in.find('\0');
    if (nul == std::string_view::npos) std::abort();
    plm::test::JsonRecorder prefix;
    if (!plm::readJsonEvents(in.substr(0, nul), prefix) || prefix.log != refLog) std::abort();
    return 0;
  }
  if (ok != refOk || (ok && mine.log != refLog)) std::abort();
  return 0;
}
