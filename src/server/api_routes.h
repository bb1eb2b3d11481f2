#pragma once

#include "server/http_server.h"

namespace plm {

// Installs the read endpoints of the current data set: "/api/state",
// "/api/overview", "/api/day", "/api/export.csv" and "/api/open".
void installDataRoutes(HttpServer& server);

}  // namespace plm
