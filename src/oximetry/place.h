// Which therapy night a recording belongs to. Both clocks are wall-clock
// times taken as they are: the night whose sessions the recording overlaps
// most, else the night rule of the card (before noon, the day before).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm {

struct OxiSessionSpan {
  std::string Date;  // the therapy night "YYYY-MM-DD"
  int64_t From = 0;  // wall-clock seconds
  int64_t To = 0;
};

// The night of [from, to); ties go to the earlier night.
std::string placeRecording(int64_t from, int64_t to, const std::vector<OxiSessionSpan>& sessions);

}  // namespace plm
