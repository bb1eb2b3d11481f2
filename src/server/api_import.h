#pragma once

#include <cstdint>

#include "server/http_server.h"

namespace plm {

// The largest upload accepted: 8 GiB.
constexpr uint64_t kUploadLimit = 8ull << 30;

// POST "/api/upload": a .zip as the raw body, or a card folder as a
// multipart form, written to imports/<time> while it arrives and then
// opened. 400 when the open fails, a card being read included.
void apiUpload(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader);

}  // namespace plm
