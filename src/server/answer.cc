#include "server/answer.h"

#include "core/log.h"

namespace plm {

void writeJSONText(httplib::Response& res, const JsonWriter& w) {
  if (!w.ok()) {
    logf("json answer not sent: %v", w.problem());
    httpErr(res, w.problem(), 500);
    return;
  }
  std::string body = w.text();
  body += '\n';
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(body), "application/json");
}

void httpErr(httplib::Response& res, std::string_view message, int status) {
  JsonWriter w;
  w.beginObject();
  w.field("error", message);
  w.endObject();
  std::string body = w.take();
  body += '\n';
  res.status = status;
  res.set_content(std::move(body), "application/json");
}

void plainErr(httplib::Response& res, std::string_view message, int status) {
  std::string body(message);
  body += '\n';
  res.status = status;
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::move(body), "text/plain; charset=utf-8");
}

}  // namespace plm
