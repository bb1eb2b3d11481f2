#pragma once

#include "server/http_server.h"

namespace plm {

// POST "/api/open" {"path": ...}: opens the path as the current source and
// answers with the state; 409 while another open runs, 400 otherwise.
void apiOpen(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
