/*
 * Handles session times and therapy days: it adds seconds with saturation, gives the noon-based
 * day of a time, merges DATALOG file groups into sessions, and measures the union of their
 * intervals.
 */
#include "card/session.h"

#include <algorithm>
#include <cmath>

#include "card/date.h"

namespace plm {

using std::chrono::nanoseconds;

namespace {

double toSeconds(nanoseconds d) { return static_cast<double>(d.count()) / 1e9; }

}  // namespace

WallTime addSeconds(WallTime t, double secs) {
  if (std::isnan(secs)) return t;
  const double limit = static_cast<double>(kWallLimitNs);
  const double ns = secs * 1e9;
  // Too large or infinite products saturate here, because casting such a double to long long is
  // undefined.
  if (ns >= limit) return WallTime(nanoseconds(kWallLimitNs));
  if (ns <= -limit) return WallTime(nanoseconds(-kWallLimitNs));
  // Both terms lie within ±2^62, so their sum cannot overflow.
  long long sum =
      std::clamp<long long>(t.time_since_epoch().count(), -kWallLimitNs, kWallLimitNs) +
      static_cast<long long>(ns);
  return WallTime(nanoseconds(std::clamp(sum, -kWallLimitNs, kWallLimitNs)));
}

double Session::Secs() const { return toSeconds(End - Start); }

std::string dayOf(WallTime t) {
  using namespace std::chrono;
  // Moving back twelve hours puts 03:00 of the 2nd on the 1st, while 12:00 stays on its own date.
  return dateText(floor<days>(t - hours(12)));
}

std::vector<Session> mergeSessions(std::vector<Session> groups) {
  std::sort(groups.begin(), groups.end(), [](const Session& x, const Session& y) {
    if (x.Start != y.Start) return x.Start < y.Start;
    return x.ID < y.ID;
  });
  std::vector<Session> kept;
  for (Session& g : groups) {
    if (!kept.empty()) {
      Session& k = kept.back();
      // The test uses the last kept session, whose End may already have grown, so a chain of
      // overlapping groups becomes one session. For example, a group at +4 s joins even when the
      // earlier group has already ended.
      if (g.Start <= k.Start + std::chrono::seconds(5) || g.Start < k.End) {
        for (auto& [kind, paths] : g.Files) {
          auto& into = k.Files[kind];
          into.insert(into.end(), std::make_move_iterator(paths.begin()),
                      std::make_move_iterator(paths.end()));
        }
        if (g.End > k.End) k.End = g.End;
        continue;
      }
    }
    kept.push_back(std::move(g));
  }
  return kept;
}

double unionSecs(const std::vector<Session>& sessions) {
  if (sessions.empty()) return 0;
  std::vector<iv> list;
  list.reserve(sessions.size());
  for (const Session& s : sessions) list.push_back(iv{s.Start, s.End});
  std::sort(list.begin(), list.end(), [](const iv& x, const iv& y) { return x.a < y.a; });
  double total = 0;
  iv cur = list[0];
  for (size_t i = 1; i < list.size(); i++) {
    // Because the list is sorted by start, an interval that begins at or before the running end
    // extends it, and equality joins touching intervals.
    if (list[i].a <= cur.b) {
      if (list[i].b > cur.b) cur.b = list[i].b;
    } else {
      total += toSeconds(cur.b - cur.a);
      cur = list[i];
    }
  }
  total += toSeconds(cur.b - cur.a);
  return total;
}

}  // namespace plm
