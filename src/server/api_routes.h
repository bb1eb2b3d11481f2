// The server module's routes, all in one table: the data set's read
// endpoints and its opening, the imports, the profiles and the notes.
#pragma once

#include <cstdint>
#include <vector>

#include "server/api_import.h"
#include "server/routes.h"

namespace plm {

// `uploadLimit` is the largest upload; tests lower it.
std::vector<Route> serverRoutes(uint64_t uploadLimit = kUploadLimit);

}  // namespace plm
