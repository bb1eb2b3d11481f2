// Therapy-day dates as "YYYY-MM-DD" texts. Device times are wall-clock
// values taken as UTC, so dates come from calendar arithmetic alone, never
// from a time zone.
#pragma once

#include <chrono>
#include <string>

namespace plm {

// "2024-03-01". Years outside 0..9999 keep their digits ("-0001", "10000").
std::string dateText(std::chrono::sys_days day);

// "2024-03-01 22:15:00": a wall-clock time to the second, for messages.
std::string timeText(std::chrono::sys_seconds t);

}  // namespace plm
