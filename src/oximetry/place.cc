/*
 * Picks the night whose sessions overlap [from, to) for the longest summed time, falling back to
 * dayOf of the start.
 */
#include "oximetry/place.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "card/session.h"

namespace plm {

std::string placeRecording(int64_t from, int64_t to, const std::vector<OxiSessionSpan>& sessions) {
  std::map<std::string, int64_t> overlap;
  for (const OxiSessionSpan& s : sessions) {
    int64_t o = std::min(to, s.To) - std::max(from, s.From);
    if (o > 0) overlap[s.Date] += o;
  }
  std::string best;
  int64_t most = 0;
  // The map goes by ascending date and only a strictly longer overlap wins, so ties keep the
  // earlier night.
  for (const auto& [date, secs] : overlap)
    if (secs > most) most = secs, best = date;
  if (!best.empty()) return best;
  return dayOf(WallTime(std::chrono::seconds(from)));
}

}  // namespace plm
