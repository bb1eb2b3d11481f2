/*
 * Serves "/api/log" as one JSON object holding the version, the newest 400 log lines and a
 * snapshot of the load in progress.
 */
#include "app/log_endpoint.h"

#include "core/version.h"
#include "core/log.h"
#include "core/progress.h"
#include "server/answer.h"

namespace plm {

namespace {

struct LogAnswer {
  std::vector<std::string> lines;
  LoadProgress loading;

  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.field("version", kVersion);
    w.field("lines", lines);
    w.field("loading", loading);
    w.endObject();
  }
};

}  // namespace

void apiLog(const httplib::Request&, httplib::Response& res) {
  writeJSON(res, LogAnswer{tailLog(400), progSnapshot()});
}

}  // namespace plm
