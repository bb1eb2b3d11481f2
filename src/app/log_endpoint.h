#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/log": the version, the last 400 lines of the log and the load in
// progress, for the help view's diagnostics.
void apiLog(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
