// The request guard. The server listens on the loopback address, but any web
// page the user visits could still make the browser send requests to it. A
// request passes only when it plainly comes from the program's own page: the
// Host names the loopback host (no DNS rebinding), a browser-supplied Origin
// is a loopback origin, the browser does not mark it cross-site or
// same-site, and state-changing endpoints are called with POST.
#pragma once

#include <httplib.h>

#include <string_view>

#include "server/routes.h"

namespace plm {

// "http://127.0.0.1", "http://localhost", or either followed by ":" and any
// port text.
bool isLoopbackOrigin(std::string_view origin);

// Applies the checks in order; `routes` tells which paths are POST-only. On a refusal it fills `res` with the plain
// text answer (logging the cross-origin and cross-site cases) and returns
// false; otherwise it leaves `res` untouched and returns true.
bool localOnly(const httplib::Request& req, httplib::Response& res, const RouteTable& routes);

}  // namespace plm
