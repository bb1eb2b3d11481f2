// ParseEDF on arbitrary bytes, whole and header only. Besides the
// sanitizers, checks what every consumer relies on: each signal holds exactly
// Samples * NumRecords values and none of them is infinite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edf/edf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool headerOnly : {false, true}) {
    auto r = plm::ParseEDF("fuzz.edf", bytes, headerOnly);
    if (!r.ok()) continue;
    if (r->NumRecords < 0) std::abort();
    for (const plm::EDFSignal& s : r->Signals) {
      size_t want = headerOnly || plm::isAnnotation(s)
                        ? 0
                        : static_cast<size_t>(s.Samples) * static_cast<size_t>(r->NumRecords);
      if (s.Data.size() != want) std::abort();
      for (float v : s.Data) {
        if (std::isinf(v)) std::abort();
      }
    }
  }
  return 0;
}
