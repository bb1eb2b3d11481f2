// The cache file reader on arbitrary bytes. Besides the sanitizers, checks
// that bytes it accepts are written back by the cache in a form that it
// reads again to the same tables: whatever a damaged file held, what the
// program keeps of it survives the next save unchanged.
//
// A digest guards the file, so random bytes almost never reach the tables.
// The input is therefore taken two ways: as it is, and as a body to which
// the digest is added (the fuzzer's bytes after the file's first eight),
// which exercises the reading of every record.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "card/cache_read.h"
#include "card/day_summary.h"

namespace {

void roundTrip(std::string_view bytes) {
  std::map<std::string, plm::hdrEntry> h;
  std::map<std::string, plm::dayEntry> d;
  if (!plm::readCacheBytes(bytes, "v", h, d)) return;
  const std::string once = plm::writeCacheBytes(h, d, "v");
  std::map<std::string, plm::hdrEntry> h2;
  std::map<std::string, plm::dayEntry> d2;
  if (!plm::readCacheBytes(once, "v", h2, d2)) std::abort();
  if (plm::writeCacheBytes(h2, d2, "v") != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  roundTrip(in);
  // The input as the tables of a file of version "v" with a true digest.
  std::string body = std::string(plm::writeCacheBytes({}, {}, "v"));
  body.resize(body.size() - 8 - 8);  // without the empty tables and the digest
  body += in;
  roundTrip(plm::sealCacheBytes(std::move(body)));
  return 0;
}
