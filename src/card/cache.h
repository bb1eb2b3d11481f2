// storeCache: the per-device cache of header facts and day summaries.
//
// This much serves the session index: header facts of DATALOG files, valid
// while the file's size and modification time are unchanged. Loading from
// and saving to the cache file, and the day summaries with their
// signatures, join it together with the summaries.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace plm {

// Header facts of one file.
struct hdrEntry {
  int64_t Size = 0;   // "z", file size in bytes
  int64_t MTime = 0;  // "m", modification time, ns since 1970 UTC
  int64_t Start = 0;  // "s", header start, Unix milliseconds (wall clock as UTC)
  double Dur = 0;     // "d", records x record duration, seconds
};

class storeCache {
 public:
  // The entry of `path` when it was put with the same size and mtime and the
  // size is above 0 (an empty file never finds its entry).
  std::optional<hdrEntry> header(const std::string& path, int64_t size, int64_t mtime);
  // Sets the entry of `path`, replacing an older one.
  void putHeader(const std::string& path, int64_t size, int64_t mtime, int64_t start,
                 double dur);

  // Header hits since the cache was made.
  long long headerHits() const;

 private:
  mutable std::mutex mu;
  std::map<std::string, hdrEntry> Headers;
  struct {
    long long hdr = 0;
    long long day = 0;
  } hits;
  bool dirty = false;
};

}  // namespace plm
