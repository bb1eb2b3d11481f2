#include "card/cache.h"

namespace plm {

std::optional<hdrEntry> storeCache::header(const std::string& path, int64_t size,
                                           int64_t mtime) {
  std::lock_guard<std::mutex> g(mu);
  auto it = Headers.find(path);
  if (it == Headers.end() || size <= 0 || it->second.Size != size ||
      it->second.MTime != mtime) {
    return std::nullopt;
  }
  hits.hdr++;
  return it->second;
}

void storeCache::putHeader(const std::string& path, int64_t size, int64_t mtime,
                           int64_t start, double dur) {
  std::lock_guard<std::mutex> g(mu);
  Headers[path] = hdrEntry{size, mtime, start, dur};
  dirty = true;
}

long long storeCache::headerHits() const {
  std::lock_guard<std::mutex> g(mu);
  return hits.hdr;
}

}  // namespace plm
