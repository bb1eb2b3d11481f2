#include "server/api_routes.h"

#include "server/api_data.h"
#include "server/api_open.h"
#include "server/api_state.h"

namespace plm {

void installDataRoutes(HttpServer& server) {
  server.handle("/api/state", apiState);
  server.handle("/api/open", apiOpen, 64 * 1024);
  server.handle("/api/overview", apiOverview);
  server.handle("/api/day", apiDay);
  server.handle("/api/export.csv", apiExport);
}

}  // namespace plm
