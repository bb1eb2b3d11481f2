#include "sources/source.h"
#include "core/json_in.h"
#include "server/answer.h"
#include "server/api_open.h"
#include "server/api_state.h"

namespace plm {

void apiOpen(const httplib::Request& req, httplib::Response& res) {
  auto body = parseJSONText(req.body, true);
  if (!body.ok()) {
    httpErr(res, body.err(), 400);
    return;
  }
  std::string path;
  if (const InJson* p = findKey(*body, "path")) {
    if (!p->is_string()) {
      httpErr(res, "json: \"path\" must be a string", 400);
      return;
    }
    path = p->get<std::string>();
  }
  Status s = openSource(path);
  if (!s.ok()) {
    httpErr(res, s.err(), isBusy(s.err()) ? 409 : 400);
    return;
  }
  apiState(req, res);
}

}  // namespace plm
