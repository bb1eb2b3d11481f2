// Reads the modification times of an archive's entries straight from its
// central directory. libzip only offers them converted with mktime, that is
// through the local time zone, while the stored values are wall-clock times
// that the program takes as UTC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm::zipcd {

struct Entry {
  std::string rawName;  // the name bytes as stored
  int64_t modTimeNs;    // the DOS date and time taken as UTC
};

// The central directory records in stored order (the order of libzip's entry
// indices). Empty when the directory cannot be found or read; every read is
// bounds-checked, so a damaged archive costs only the times.
std::vector<Entry> readCentralDir(const std::string& zipPath);

// A DOS date and time as nanoseconds since 1970 of the same wall clock.
// Fields out of their ranges roll over (month 0 is December of the year
// before), as calendar arithmetic does.
int64_t dosTimeNs(uint16_t date, uint16_t time);

}  // namespace plm::zipcd
