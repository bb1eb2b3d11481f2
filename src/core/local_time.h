// Local calendar time, for the few texts a person reads as their own clock
// (log lines, the end of a backup, the stamps of profiles and uploads).
// Device times never come here: they are wall-clock values taken as UTC.
#pragma once

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace plm {

// t broken down in the local time zone (see the platform layer).
using platform::localTime;

// t in the local time zone, formatted by strftime's `format`. The result must
// fit in 63 bytes; a longer one comes back empty.
std::string formatLocal(std::time_t t, const char* format);

}  // namespace plm
