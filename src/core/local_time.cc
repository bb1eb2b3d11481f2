#include "core/local_time.h"

namespace plm {

std::tm localTime(std::time_t t, long* utcOffset) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
  if (utcOffset) {
    // Windows' tm has no offset field: read the local fields back as UTC.
    std::tm copy = tm;
    *utcOffset = static_cast<long>(_mkgmtime(&copy) - t);
  }
#else
  localtime_r(&t, &tm);
  if (utcOffset) *utcOffset = tm.tm_gmtoff;
#endif
  return tm;
}

std::string formatLocal(std::time_t t, const char* format) {
  std::tm tm = localTime(t);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace plm
