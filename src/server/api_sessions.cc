#include "server/api_sessions.h"

#include <chrono>
#include <string>
#include <string_view>

#include "core/format.h"
#include "server/answer.h"
#include "sources/source.h"

namespace plm {

namespace {

// Dates compare as text, so a bound must be exactly "YYYY-MM-DD".
bool isDateText(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

long long wholeSeconds(WallTime t) {
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

}  // namespace

void apiSessions(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, ErrCode::NoData, "no data loaded", 404);
    return;
  }
  std::string from, to;
  for (auto [name, bound] : {std::pair{"from", &from}, std::pair{"to", &to}}) {
    if (!req.has_param(name)) continue;
    *bound = req.get_param_value(name);
    if (!isDateText(*bound)) {
      httpErr(res, gofmt("bad date for %s: %q", name, *bound), 400);
      return;
    }
  }
  // The session index is read only after the store was published, so the
  // days are walked without a lock; they are sorted by date already.
  auto it = from.empty() ? st->days.begin() : st->days.lower_bound(from);
  JsonWriter w;
  w.beginObject();
  w.key("days");
  w.beginArray();
  for (; it != st->days.end() && (to.empty() || it->first <= to); ++it) {
    const dayFiles& day = it->second;
    if (day.sessions.empty()) continue;
    w.beginObject();
    w.field("date", day.date);
    w.key("sessions");
    w.beginArray();
    for (const Session& s : day.sessions) {
      w.beginObject();
      w.field("start", wholeSeconds(s.Start));
      w.field("end", wholeSeconds(s.End));
      w.endObject();
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace plm
