#include "server/api_sessions.h"

#include <chrono>
#include <string>
#include <string_view>

#include "core/format.h"
#include "server/answer.h"
#include "sources/source.h"

namespace plm {

namespace {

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
  if (!dateBounds(req, res, &from, &to)) return;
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
