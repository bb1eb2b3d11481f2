/*
 * Converts the device's wall-clock seconds to and from calendar dates and prints them as
 * fixed-width text, using std::chrono's civil calendar on counts treated as UTC. Each formatter
 * splits its time through civilFromTime, and dateText reuses it by turning a day count into that
 * day's midnight. floorDiv keeps times before 1970 on the right day, and therapyDay relies on it
 * after shifting by noon.
 */
#include "walltime.h"

#include <chrono>

namespace plm::gencard {

namespace {

// Writes only the last two decimal digits, zero-padded: 7 gives "07", 123 gives "23".
std::string twoDigits(int v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + (v / 10) % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

// Built from two pairs: 2026 gives "20" + "26".
std::string fourDigits(int v) { return twoDigits(v / 100) + twoDigits(v % 100); }

// Rounds toward negative infinity, where C++ division truncates: floorDiv(-1, 86400) is -1 while
// -1 / 86400 is 0, so one second before 1970 falls on 1969-12-31.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

int64_t daysFromCivil(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days d = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                    std::chrono::day{static_cast<unsigned>(day)}};
  return d.time_since_epoch().count();
}

Civil civilFromTime(WallTime t) {
  using namespace std::chrono;
  // Floor division keeps secs within 0..86399 even when t is negative.
  const int64_t days = floorDiv(t, 86400);
  const int64_t secs = t - days * 86400;
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  return Civil{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
               static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(secs / 3600),
               static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60)};
}

WallTime timeFromCivil(int year, int month, int day, int hour, int minute, int second) {
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

bool parseDate(const std::string& text, int64_t* daysOut) {
  // Each field must be exactly its width of ASCII digits, ok() then rejects dates such as
  // 2026-02-30, and years stay within 1985..2084; daysOut is written only on success.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lens[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < lens[p]; ++i) {
      const char c = text[starts[p] + i];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                           std::chrono::day{static_cast<unsigned>(parts[2])}};
  if (!ymd.ok() || parts[0] < 1985 || parts[0] > 2084) return false;
  *daysOut = sys_days{ymd}.time_since_epoch().count();
  return true;
}

std::string dateText(int64_t days) {
  const Civil c = civilFromTime(days * 86400);
  return fourDigits(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day);
}

std::string compactDate(WallTime t) {
  const Civil c = civilFromTime(t);
  return fourDigits(c.year) + twoDigits(c.month) + twoDigits(c.day);
}

std::string stemOf(WallTime t) {
  const Civil c = civilFromTime(t);
  return compactDate(t) + "_" + twoDigits(c.hour) + twoDigits(c.minute) + twoDigits(c.second);
}

std::string isoTime(WallTime t) {
  const Civil c = civilFromTime(t);
  return fourDigits(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + "T" +
         twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(c.second);
}

// Moving back 12 hours before flooring starts the day at noon: 09:00 on 2026-11-07 counts to
// 2026-11-06, while 13:00 counts to 2026-11-07.
int64_t therapyDay(WallTime t) { return floorDiv(t - 12 * 3600, 86400); }

}  // namespace plm::gencard
