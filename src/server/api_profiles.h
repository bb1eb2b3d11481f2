#pragma once

#include "server/http_server.h"

namespace plm {

// "/api/profiles": the active ID and every profile.
void apiProfiles(const httplib::Request& req, httplib::Response& res);
// POST "/api/profiles/save" {"id", "name", "birth", "notes"}: a new profile
// (no id) or changes to one; answers {"id"}.
void apiProfileSave(const httplib::Request& req, httplib::Response& res);
// POST "/api/profiles/select" {"id"}: makes it active, reopens its last
// source and answers with the state.
void apiProfileSelect(const httplib::Request& req, httplib::Response& res);
// POST "/api/profiles/delete" {"id"}: removes it from the list; its files
// stay, and the answer names their folder.
void apiProfileDelete(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
