/*
 * Breaks a time into local fields and formats them with strftime, whose zero return on overflow
 * yields an empty string.
 */
#include "core/local_time.h"

namespace plm {

std::string formatLocal(std::time_t t, const char* format) {
  std::tm tm = localTime(t);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace plm
