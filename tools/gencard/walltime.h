// Wall-clock times of the device. A card holds local clock readings without a
// zone; we keep them as whole seconds counted as if they were UTC and never
// pass them through the time-zone database.
#pragma once

#include <cstdint>
#include <string>

namespace plm::gencard {

using WallTime = int64_t;  // seconds since 1970-01-01 00:00, wall clock as UTC

struct Civil {
  int year, month, day, hour, minute, second;
};

// Days since 1970-01-01 of a calendar date, and back.
int64_t daysFromCivil(int year, int month, int day);
Civil civilFromTime(WallTime t);
WallTime timeFromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                       int second = 0);

// Parses "YYYY-MM-DD" strictly (a real calendar date); false when invalid.
bool parseDate(const std::string& text, int64_t* daysOut);

std::string dateText(int64_t days);         // "YYYY-MM-DD"
std::string compactDate(WallTime t);         // "YYYYMMDD"
std::string stemOf(WallTime t);              // "YYYYMMDD_HHMMSS"
std::string isoTime(WallTime t);             // "YYYY-MM-DDTHH:MM:SS"

// The therapy day of a time: before 12:00 it is the previous calendar date.
int64_t therapyDay(WallTime t);

}  // namespace plm::gencard
