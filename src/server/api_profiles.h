#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/profiles", "/api/profiles/save", "/api/profiles/select",
// "/api/profiles/delete" and "/api/notes".
void installProfileRoutes(HttpServer& server);

}  // namespace plm
