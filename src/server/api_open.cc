#include <nlohmann/json.hpp>

#include "card/source.h"
#include "server/answer.h"
#include "server/api_open.h"
#include "server/api_state.h"

namespace plm {

namespace {

// The value of `key` in a JSON object, the key's letter case not being
// significant (the first match wins).
const nlohmann::json* findKeyFold(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (k.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; i++)
      same = std::tolower(static_cast<unsigned char>(k[i])) ==
             std::tolower(static_cast<unsigned char>(key[i]));
    if (same) return &it.value();
  }
  return nullptr;
}

}  // namespace

void apiOpen(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(req.body);
  } catch (const nlohmann::json::exception& e) {
    httpErr(res, e.what(), 400);
    return;
  }
  // Only an object naming a path opens anything: an empty path would be
  // cleaned to "." and open the program's working folder.
  const nlohmann::json* p = findKeyFold(body, "path");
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
