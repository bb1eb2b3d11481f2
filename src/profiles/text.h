// Small text helpers of the profiles and notes: Unicode white space, and the local time stamps that profiles and kept copies carry.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace plm {

// `s` without leading and trailing Unicode white space. Trimming stops at a
// byte that is not valid UTF-8.
std::string_view trimUnicodeSpace(std::string_view s);

// The first `max` code points of valid UTF-8 text.
std::string_view firstCodePoints(std::string_view s, size_t max);

// Local time in RFC 3339 form with seconds and numeric offset,
// "2025-03-01T22:10:05+01:00", or "...Z" at offset zero.
std::string localRFC3339(std::chrono::system_clock::time_point t);

// Local "YYYYMMDD-HHMMSS", the stamp of kept copies of unreadable files.
std::string localStamp(std::chrono::system_clock::time_point t);

}  // namespace plm
