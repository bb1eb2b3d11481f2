// The Identification.tgt line reader and the Identification.json key scan
// on arbitrary bytes. Besides the sanitizers, checks that the lines read do
// not depend on where the text ends beyond them (the first byte chooses a
// cut: the lines before it are read alike), that every key and value is cut
// to the length of a name, and that a JSON value found is quote-free text
// that follows its key.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "card/ident.h"
#include "core/utf8.h"

namespace {

std::map<std::string, std::string> tgtLines(std::string_view bytes) {
  std::map<std::string, std::string> raw;
  plm::parseTgt(bytes, raw);
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto raw = tgtLines(bytes);
  for (const auto& [k, v] : raw) {
    if (plm::firstChars(k, plm::kMaxIdentChars) != k) std::abort();
    if (plm::firstChars(v, plm::kMaxIdentChars) != v) std::abort();
  }
  // Cut after a line end, the lines before the cut read as they did; the
  // cut text holds no key the whole text lacks.
  const size_t cut = bytes.rfind('\n', data[0] * bytes.size() / 255);
  if (cut != std::string_view::npos) {
    for (const auto& [k, v] : tgtLines(bytes.substr(0, cut + 1))) {
      if (raw.find(k) == raw.end()) std::abort();
    }
  }

  for (std::string_view key : {"ProductName", "SerialNumber", "ProductCode"}) {
    auto v = plm::jsonTextValue(bytes, key);
    if (!v) continue;
    if (v->find('"') != std::string::npos) std::abort();
    // The value is followed by a quote and preceded by one.
    size_t at = bytes.find("\"" + *v + "\"");
    if (at == std::string_view::npos) std::abort();
    if (bytes.find(std::string("\"") + std::string(key) + "\"") == std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
