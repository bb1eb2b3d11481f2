#pragma once

#include <cstdint>

#include "server/http_server.h"

namespace plm {

// The largest upload accepted: 8 GiB.
constexpr uint64_t kUploadLimit = 8ull << 30;

// "/api/upload" (a .zip as the raw body, or a card folder as a multipart
// form, written to imports/<time> while it arrives and then opened) and
// "/api/browse". `uploadLimit` exists so that tests can lower it.
void installImportRoutes(HttpServer& server, uint64_t uploadLimit = kUploadLimit);

}  // namespace plm
