#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/state": what is loaded, the active profile, the detected cards and
// how far a load or a backup has come. Always 200.
void apiState(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
