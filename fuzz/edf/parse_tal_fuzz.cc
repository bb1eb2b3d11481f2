// parseTAL and the number parser on arbitrary bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edf/edf.h"
#include "edf/number.h"

// Every annotation parseTAL returns must carry a number for its onset and some text; a NaN onset
// or an empty text aborts, so the fuzzer reports it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const plm::EDFAnnotation& a : plm::parseTAL(bytes)) {
    if (std::isnan(a.Onset) || a.Text.empty()) std::abort();
  }
  double v;
  plm::parseNumber(bytes, &v);
  long long i;
  plm::parseInteger(bytes, &i);
  (void)plm::field(bytes);
  return 0;
}
