#include "card/date.h"

#include <cstdio>
#include <cstdlib>

namespace plm {

std::string dateText(std::chrono::sys_days day) {
  std::chrono::year_month_day ymd(day);
  int y = static_cast<int>(ymd.year());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04d-%02u-%02u", y < 0 ? "-" : "", std::abs(y),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace plm
