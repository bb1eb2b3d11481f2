#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/notes": GET answers one night's note (?date=) or all of them, POST
// saves one night's note and bookmarks.
void apiNotes(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
