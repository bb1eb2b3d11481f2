// storeCache: the per-device cache that spares a re-opened card most of its
// work. It keeps, between runs, the header facts of every DATALOG file
// (start and duration, valid while the file's size and modification time
// are unchanged) and the finished summary of every therapy day (valid while
// the day's signature, daySig below, is unchanged).
//
// One cache belongs to one device serial number, so a card, its backup copy
// and a .zip of it share one file: "cache-" + safe serial + ".bin" in the
// folder that the cache-folder hook (core/appdirs.h) names. Entries are
// never removed; files and days that have left the card stay in the file.
//
// Life of a cache: OpenStore loads it, the session index and the summaries
// consult and fill it from up to 16 tasks at once, and OpenStore saves it
// exactly once on its way out. Every operation takes the cache's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace plm {

struct DaySummary;
struct Store;
struct dayFiles;

// The cache format's version. A file of another version is ignored as a
// whole; the version also enters every day signature, so that a program
// that computes days differently never reuses an older program's summaries.
// Versions up to 0.4.5-3 were a JSON text ("cache-" + serial + ".json");
// such a file is left unread and removed by the next save.
inline constexpr const char* kCacheVersion = "0.4.5-4";

// Header facts of one file.
struct hdrEntry {
  int64_t Size = 0;   // "z", file size in bytes
  int64_t MTime = 0;  // "m", modification time, ns since 1970 UTC
  int64_t Start = 0;  // "s", header start, Unix milliseconds (wall clock as UTC)
  double Dur = 0;     // "d", records x record duration, seconds
};

// The summary of one day with the signature it was computed under.
struct dayEntry {
  std::string Sig;                          // "sig", 40 lowercase hex digits
  std::shared_ptr<const DaySummary> Sum;    // "sum"; may be absent
};

class storeCache {
 public:
  // A cache without a file: it finds and keeps entries in memory only, and
  // save() writes nothing.
  storeCache() = default;
  // An empty cache that save() writes to `path`.
  explicit storeCache(std::string path);

  // The entry of `path` when it was put with the same size and mtime and the
  // size is above 0 (an empty file never finds its entry). Counts a hit.
  std::optional<hdrEntry> header(const std::string& path, int64_t size, int64_t mtime);
  // Sets the entry of `path`, replacing an older one. A duration that is not
  // finite is not kept: it could not be written to the file.
  void putHeader(const std::string& path, int64_t size, int64_t mtime, int64_t start,
                 double dur);

  // The summary kept for `date` when it was put under exactly this
  // signature; nullptr otherwise. Counts a hit.
  std::shared_ptr<const DaySummary> day(const std::string& date, const std::string& sig);
  // Sets the entry of `date`. A summary that met a read error (detailErr)
  // is not kept, so that the day is computed again next time; nor is one
  // holding a number that is not finite (it could not be sent either).
  void putDay(const std::string& date, const std::string& sig,
              std::shared_ptr<const DaySummary> sum);

  // Logs "cache: H of N headers and D of M days reused" and, when anything
  // was put since loading, writes the file: to its name with ".tmp"
  // appended, then renamed over it, so that the file is never seen
  // half-written. Success logs "cache saved (K KB) in <time>" and removes
  // an older version's "cache-" + serial + ".json" beside it; a failure
  // logs "cache save: <error>" and never reaches the caller.
  void save();

  // The cache file's path; empty for a cache without a file.
  std::string path() const;
  // Hits since the cache was made, and the number of entries.
  long long headerHits() const;
  long long dayHits() const;
  size_t headerCount() const;
  size_t dayCount() const;

 private:
  friend std::shared_ptr<storeCache> loadCache(const std::string& serial);
  // Replaces both tables by the content of a cache file; false (tables left
  // alone) when the bytes are no cache file of this version.
  bool decode(std::string_view bytes);
  std::string encode() const;

  mutable std::mutex mu;
  std::string path_;
  std::string Ver = kCacheVersion;
  std::map<std::string, hdrEntry> Headers;
  std::map<std::string, dayEntry> Days;
  struct {
    long long hdr = 0;
    long long day = 0;
  } hits;
  bool dirty = false;
};

// The cache of the device with this serial, loaded from its file; nullptr
// (no cache) when the serial is empty or the cache-folder hook is unset or
// names no folder. A missing, unreadable, undecodable or outdated file
// gives an empty cache, silently.
std::shared_ptr<storeCache> loadCache(const std::string& serial);

// "cache-" + safe serial + ".bin": every character other than an ASCII
// letter, digit, "-" or "_" becomes one "_" (a multi-byte character one
// "_", a byte that is not valid UTF-8 one "_"), so that no serial can name
// a file outside the cache folder.
std::string cacheFileName(const std::string& serial);

// The signature of a day: the SHA-1 digest, 40 lowercase hex digits, of
// daySigText. `files` is the day's entry of store.days, or nullptr for a
// day that only STR.edf knows. Reads the store without locking; call it
// once the session index is complete.
std::string daySig(const Store& store, const std::string& date, const dayFiles* files);

// What daySig digests: the cache version and the date; for every session
// in order its start and end (Unix seconds) and its files with size and
// mtime; the day's event files likewise; and the day's STR.edf values.
// Exposed for tests.
std::string daySigText(const Store& store, const std::string& date, const dayFiles* files);

}  // namespace plm
