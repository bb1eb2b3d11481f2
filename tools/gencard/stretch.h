// A night far longer than any device records, for tests and benchmarks of
// what one night may cost: the last breathing file (BRP) of a generated card
// is given many more records. The added records hold zeros and take no disk
// space (the file is extended sparsely), so a card with a night of 16,000
// records (96 MB) is made in a moment. Records stay one minute long up to
// 23 hours; beyond that they are shortened (a higher sample rate), since a
// session longer than a day is left out by the reader.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace plm::gencard {

// Stretches the last BRP file (in path order) below `cardDir`/DATALOG to
// `records` data records. Returns the file's path and the therapy day it
// belongs to ("YYYY-MM-DD": a file started before noon counts to the day
// before).
struct StretchedNight {
  std::string path;
  std::string date;
};
Result<StretchedNight> stretchLastBRP(const std::string& cardDir, int64_t records);

}  // namespace plm::gencard
