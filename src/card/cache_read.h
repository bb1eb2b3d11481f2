// The cache file's form, reading and writing, separate from the cache so
// that it can be fuzzed and measured on its own.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "card/cache.h"

namespace plm {

// Fills both tables from the text of a cache file of `version`. False, with
// the tables left alone, when the text is no such file: not JSON, another
// version, or a known key holding a value of the wrong type.
bool readCacheText(std::string_view text, const std::string& version,
                   std::map<std::string, hdrEntry>& headers,
                   std::map<std::string, dayEntry>& days);

// The text of a cache file of `version` holding both tables; "" with the
// writer's problem when a value cannot be written (a number that is not
// finite).
std::string writeCacheText(const std::map<std::string, hdrEntry>& headers,
                           const std::map<std::string, dayEntry>& days, const std::string& version,
                           std::string* problem);

}  // namespace plm
