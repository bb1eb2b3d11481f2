// The cache file's form, reading and writing, separate from the cache so
// that it can be fuzzed and measured on its own.
//
// The file is binary: it is read on every open and holds the summary of
// every day the device has recorded, years of them, and a text form cost
// more to parse than the rest of a warm open together. Layout:
//   "PLMCACHE"            8 bytes, so that any other file (an older text
//                         cache among them) is told apart at once
//   version               text (see below)
//   days                  table: date -> signature, summary (optional)
//   headers               table: path -> size, mtime, start, duration
//   check                 8 bytes: a digest of every byte before it, so that
//                         a damaged or cut file is never half believed
// Integers are little-endian of their own width, real numbers the 8 bytes of
// their IEEE value, a text its 4-byte length and its bytes, a list or table
// its 4-byte count and its elements, an optional value a byte 0 or 1 and the
// value. The fields of a summary are listed once, in cache_read.cc, and both
// directions go through that one list.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "card/cache.h"

namespace plm {

// Fills both tables from the bytes of a cache file of `version`. False, with
// the tables left alone, when the bytes are no such file: another form,
// another version, a digest that does not match, bytes missing or left over,
// or a value that the cache never writes (a number that is not finite, a
// flag other than 0 or 1).
bool readCacheBytes(std::string_view bytes, const std::string& version,
                    std::map<std::string, hdrEntry>& headers,
                    std::map<std::string, dayEntry>& days);

// The bytes of a cache file of `version` holding both tables.
std::string writeCacheBytes(const std::map<std::string, hdrEntry>& headers,
                            const std::map<std::string, dayEntry>& days,
                            const std::string& version);

// `body`, a cache file up to its digest, with the digest appended. For the
// tests and the fuzzer, which make files whose records are wrong but whose
// digest is right.
std::string sealCacheBytes(std::string body);

// Whether the file can keep `sum`: every number in it is finite. A value
// that is not could not be sent to the page either.
bool cacheCanKeep(const DaySummary& sum);

}  // namespace plm
