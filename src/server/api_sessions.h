#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/sessions?from=YYYY-MM-DD&to=YYYY-MM-DD": when therapy ran on each
// therapy day of a period, as {"days": [{"date", "sessions": [{"start",
// "end"}, ...]}, ...]} ascending by date, the sessions ascending by start,
// times in wall-clock Unix seconds. Either bound may be left out (the
// period is then open on that side). Only days with recorded sessions are
// listed: a day known from STR.edf alone has its first mask-on and last
// mask-off in its summary, but no session of its own.
void apiSessions(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
