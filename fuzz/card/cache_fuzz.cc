// The cache file reader on arbitrary bytes. Besides the sanitizers, checks
// that a text it accepts is written back by the cache in a form that it
// reads again to the same tables: whatever a damaged file held, what the
// program keeps of it survives the next save unchanged.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "card/cache_read.h"
#include "card/day_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, plm::hdrEntry> h;
  std::map<std::string, plm::dayEntry> d;
  if (!plm::readCacheText(text, "v", h, d)) return 0;
  std::string problem;
  const std::string once = plm::writeCacheText(h, d, "v", &problem);
  if (!problem.empty()) return 0;  // a value JSON cannot hold: the cache never writes it
  std::map<std::string, plm::hdrEntry> h2;
  std::map<std::string, plm::dayEntry> d2;
  if (!plm::readCacheText(once, "v", h2, d2)) std::abort();
  if (plm::writeCacheText(h2, d2, "v", &problem) != once) std::abort();
  return 0;
}
