/*
 * Formats calendar dates and wall-clock times as text by calendar arithmetic alone; timeText
 * splits a time into its day and time of day and reuses dateText for the date part.
 */
#include "card/date.h"

#include <cstdio>
#include <cstdlib>

namespace plm {

std::string dateText(std::chrono::sys_days day) {
  std::chrono::year_month_day ymd(day);
  int y = static_cast<int>(ymd.year());
  char buf[32];
  // The sign is written apart from the zero-padded absolute year, so year -1 gives "-0001" where
  // %04d alone would give "-001".
  std::snprintf(buf, sizeof buf, "%s%04d-%02u-%02u", y < 0 ? "-" : "", std::abs(y),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

std::string timeText(std::chrono::sys_seconds t) {
  using namespace std::chrono;
  const sys_days day = floor<days>(t);
  const hh_mm_ss<seconds> tod(t - day);
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
  return dateText(day) + buf;
}

}  // namespace plm
