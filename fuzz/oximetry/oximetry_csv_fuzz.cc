// The oximeter CSV reader on arbitrary bytes, fed in pieces whose size the
// first byte picks; every recording it gives must survive the store's round
// trip and the figures. The same bytes are also tried as a stored file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "oximetry/csv_reader.h"
#include "oximetry/figures.h"
#include "oximetry/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  plm::OxiCsvReader reader("fuzz.csv");
  for (size_t i = 0; i < bytes.size(); i += piece) reader.feed(bytes.substr(i, piece));
  auto r = reader.finish();
  if (r.ok()) {
    if (r->SpO2.empty() || r->SpO2.size() != r->Pulse.size() || r->Interval < 1) std::abort();
    auto back = plm::decodeRecording(plm::encodeRecording(*r));
    if (!back.ok() || back->SpO2 != r->SpO2 || back->Pulse != r->Pulse) std::abort();
    (void)plm::computeOxiFigures(*r);
    (void)plm::desaturationMarks(*r);
  }
  auto stored = plm::decodeRecording(bytes);
  if (stored.ok()) (void)plm::computeOxiFigures(*stored);
  return 0;
}
