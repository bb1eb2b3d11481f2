#include "core/json_in.h"
#include "server/answer.h"
#include "server/api_open.h"
#include "server/api_state.h"
#include "sources/source.h"

namespace plm {

void apiOpen(const httplib::Request& req, httplib::Response& res) {
  auto body = parseJSONText(req.body, true);
  if (!body.ok()) {
    httpErr(res, body.err(), 400);
    return;
  }
  // Only an object naming a path opens anything: an empty path would be
  // cleaned to "." and open the program's working folder.
  const InJson* p = findKey(*body, "path");
  if (p == nullptr) {
    httpErr(res, "json: the body must be an object with a \"path\"", 400);
    return;
  }
  if (!p->is_string()) {
    httpErr(res, "json: \"path\" must be a string", 400);
    return;
  }
  std::string path = p->get<std::string>();
  if (path.empty()) {
    httpErr(res, "json: \"path\" is empty", 400);
    return;
  }
  // An escaped NUL ("\u0000") decodes into the text; the system would see
  // the path cut short there.
  if (path.find('\0') != std::string::npos) {
    httpErr(res, "json: \"path\" contains a NUL character", 400);
    return;
  }
  Status s = openSource(path);
  if (!s.ok()) {
    httpErr(res, s.err(), isBusy(s.err()) ? 409 : 400);
    return;
  }
  apiState(req, res);
}

}  // namespace plm
