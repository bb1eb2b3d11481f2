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
#include "core/json.h"

namespace {

using Headers = std::map<std::string, plm::hdrEntry>;
using Days = std::map<std::string, plm::dayEntry>;

// The tables the way the cache writes its file.
std::string write(const Headers& h, const Days& d, bool* ok) {
  plm::JsonWriter w;
  w.beginObject();
  w.key("days");
  w.beginObject();
  for (const auto& [k, e] : d) {
    w.key(k);
    w.beginObject();
    w.field("sig", e.Sig);
    if (e.Sum) {
      w.key("sum");
      e.Sum->toJSON(w);
    }
    w.endObject();
  }
  w.endObject();
  w.key("headers");
  w.beginObject();
  for (const auto& [k, e] : h) {
    w.key(k);
    w.beginObject();
    w.field("z", e.Size);
    w.field("m", e.MTime);
    w.field("s", e.Start);
    w.field("d", e.Dur);
    w.endObject();
  }
  w.endObject();
  w.field("ver", std::string("v"));
  w.endObject();
  *ok = w.ok();
  return w.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Headers h;
  Days d;
  if (!plm::readCacheText(text, "v", h, d)) return 0;
  bool ok = false;
  const std::string once = write(h, d, &ok);
  if (!ok) return 0;  // a value JSON cannot hold: the cache never writes it
  Headers h2;
  Days d2;
  if (!plm::readCacheText(once, "v", h2, d2)) std::abort();
  if (write(h2, d2, &ok) != once) std::abort();
  return 0;
}
