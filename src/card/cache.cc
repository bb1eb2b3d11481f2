/*
 * Implements the per-device cache and the day signature that guards its summaries. Lookups, puts
 * and save each take the cache's lock. Header entries match only on an exact size and modification
 * time, and day entries only on an exact signature. Puts set a dirty flag, so save writes only
 * when something changed. The signature joins the cache version, the date, each session's times
 * and files with their size and mtime, and the day's STR.edf values. Its SHA-1 hex digest is what
 * day() and putDay compare.
 */
#include "card/cache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <vector>


#include "card/cache_read.h"
#include "card/day_summary.h"
#include "card/store.h"
#include "core/appdirs.h"
#include "core/atomic_file.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/utf8.h"

namespace plm {

namespace {

// ---- the day signature ------------------------------------------------------


int64_t unixSeconds(WallTime t) {
  // Flooring to whole seconds keeps sub-second differences out of the signature; a time before
  // 1970 rounds down, not toward zero.
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

// The paths are taken by value and sorted, so the listing order never changes the signature. Each
// file adds "path:size@mtime;".
void appendFiles(std::string& out, const Store& store, std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    out += p;
    const FileFacts facts = store.fileFacts(p);
    out += ':';
    out += std::to_string(facts.size);
    out += '@';
    out += std::to_string(facts.mtime);
    out += ';';
  }
}

// Each digest byte becomes two lowercase hex digits, so SHA-1's 20 bytes give the 40 characters
// that dayEntry::Sig holds.
std::string sha1Hex(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; i++) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

// ---- the file name ----------------------------------------------------------

bool plainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

constexpr const char* kCacheExt = ".bin";

std::string joinPath(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

}  // namespace

// ---- storeCache ---------------------------------------------------------------

storeCache::storeCache(std::string path) : path_(std::move(path)) {}

std::optional<hdrEntry> storeCache::header(const std::string& path, int64_t size,
                                           int64_t mtime) {
  std::lock_guard<std::mutex> g(mu);
  auto it = Headers.find(path);
  // A size of 0 or less never finds an entry, even when one was put with that same size.
  if (it == Headers.end() || size <= 0 || it->second.Size != size ||
      it->second.MTime != mtime) {
    return std::nullopt;
  }
  hits.hdr++;
  return it->second;
}

void storeCache::putHeader(const std::string& path, int64_t size, int64_t mtime,
                           int64_t start, double dur) {
  if (!std::isfinite(dur)) return;
  std::lock_guard<std::mutex> g(mu);
  Headers[path] = hdrEntry{size, mtime, start, dur};
  dirty = true;
}

std::shared_ptr<const DaySummary> storeCache::day(const std::string& date,
                                                  const std::string& sig) {
  std::lock_guard<std::mutex> g(mu);
  auto it = Days.find(date);
  // A day put with a different signature, for example before a file on the card changed, is
  // treated as absent and not counted as a hit.
  if (it == Days.end() || it->second.Sig != sig || !it->second.Sum) return nullptr;
  hits.day++;
  return it->second.Sum;
}

void storeCache::putDay(const std::string& date, const std::string& sig,
                        std::shared_ptr<const DaySummary> sum) {
  if (!sum || !sum->detailErr.empty()) return;
  // Checked here, outside the lock, rather than at save time: one summary
  // that cannot be kept must not keep the whole file from being written.
  if (!cacheCanKeep(*sum)) return;
  std::lock_guard<std::mutex> g(mu);
  Days[date] = dayEntry{sig, std::move(sum)};
  dirty = true;
}

bool storeCache::decode(std::string_view bytes) {
  return readCacheBytes(bytes, kCacheVersion, Headers, Days);
}

std::string storeCache::encode() const { return writeCacheBytes(Headers, Days, Ver); }

void storeCache::save() {
  std::lock_guard<std::mutex> g(mu);
  // Hit counts are logged on every save, even when nothing is written.
  logf("cache: %d of %d headers and %d of %d days reused", hits.hdr, Headers.size(), hits.day,
       Days.size());
  // A cache without a file, or one that nothing was put into since loading, is not written.
  if (!dirty || path_.empty()) return;

  const auto t0 = std::chrono::steady_clock::now();
  const std::string bytes = encode();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // A failed create shows up as the write's own error just below.
  if (Status s = writeFileAtomic(path_, bytes); !s.ok()) {
    logf("cache save: %v", s.err());
    return;
  }
  // Only a successful write clears the dirty flag; a failed one leaves it set and returns before
  // the old file is removed.
  dirty = false;
  // The text cache of earlier versions beside it is of no more use; its
  // removal may fail without harm, as nothing reads it.
  std::filesystem::path old(path_);
  // The old text file is removed only when this cache's own name ends in ".bin", by swapping the
  // extension to ".json".
  if (old.extension() == kCacheExt) {
    old.replace_extension(".json");
    std::filesystem::remove(old, ec);
  }
  logf("cache saved (%d KB) in %v", bytes.size() / 1024,
       roundDuration(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1)));
}

std::string storeCache::path() const {
  std::lock_guard<std::mutex> g(mu);
  return path_;
}

long long storeCache::headerHits() const {
  std::lock_guard<std::mutex> g(mu);
  return hits.hdr;
}

long long storeCache::dayHits() const {
  std::lock_guard<std::mutex> g(mu);
  return hits.day;
}

size_t storeCache::headerCount() const {
  std::lock_guard<std::mutex> g(mu);
  return Headers.size();
}

size_t storeCache::dayCount() const {
  std::lock_guard<std::mutex> g(mu);
  return Days.size();
}

// ---- loading and naming -------------------------------------------------------

std::string cacheFileName(const std::string& serial) {
  // For example, "AB 12" becomes "cache-AB_12.bin". The max with 1 makes every step consume at
  // least one byte.
  std::string safe;
  std::string_view rest(serial);
  while (!rest.empty()) {
    if (plainChar(rest[0])) {
      safe += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    safe += '_';
    rest.remove_prefix(std::max<size_t>(1, decodeUTF8(rest, 0)));
  }
  return "cache-" + safe + kCacheExt;
}

std::shared_ptr<storeCache> loadCache(const std::string& serial) {
  // No serial or no cache folder gives no cache at all, unlike a bad file, which gives an empty
  // cache.
  if (serial.empty()) return nullptr;
  const std::string folder = cacheFolderFor(serial);
  if (folder.empty()) return nullptr;
  auto cache = std::make_shared<storeCache>(joinPath(folder, cacheFileName(serial)));
  // A read or decode failure leaves the tables empty but keeps the path, so a later save can still
  // write the file.
  if (auto text = readWholeFile(cache->path_); text.ok()) cache->decode(*text);
  return cache;
}

// ---- the day signature ----------------------------------------------------------

std::string daySigText(const Store& store, const std::string& date, const dayFiles* files) {
  // The text begins "<version>|<date>|", so a new cache version changes every signature.
  std::string out = kCacheVersion;
  out += '|';
  out += date;
  out += '|';
  if (files) {
    for (const Session& s : files->sessions) {
      out += std::to_string(unixSeconds(s.Start));
      out += '-';
      out += std::to_string(unixSeconds(s.End));
      out += ';';
      std::vector<std::string> paths;
      // All the file kinds of a session are pooled and sorted together before appendFiles.
      for (const auto& [kind, list] : s.Files) paths.insert(paths.end(), list.begin(), list.end());
      appendFiles(out, store, std::move(paths));
    }
    appendFiles(out, store, files->eve);
  }
  // A day that only STR.edf knows still has its values digested. Go notation gives one value the
  // same text each time.
  if (const StrValues* rec = store.strDay(date)) {
    for (const auto& [key, value] : *rec) {  // std::map: byte order
      out += key;
      out += '=';
      out += numberText(value, Notation::Go);
      out += ';';
    }
  }
  return out;
}

std::string daySig(const Store& store, const std::string& date, const dayFiles* files) {
  return sha1Hex(daySigText(store, date, files));
}

}  // namespace plm
