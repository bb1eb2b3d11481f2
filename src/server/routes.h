// The route table: every endpoint is registered once, in one place per
// module, with the methods it answers, its exact path, the largest body it
// reads and its handler. The server routes by it, and the request guard asks
// it which paths are POST-only.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"

namespace plm {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
using StreamHandler = std::function<void(const httplib::Request&, httplib::Response&,
                                         const httplib::ContentReader&)>;

// The largest body a route accepts unless it says otherwise.
constexpr size_t kDefaultBodyCap = 64 * 1024;

enum class Methods {
  Any,        // every method gets the handler (the reading endpoints)
  Post,       // state-changing: any other method is refused by the guard
              // with 405 "POST required" in plain text
  GetOrPost,  // any other method gets 405 {"error":"GET or POST"}
};

struct Route {
  Methods methods = Methods::Any;
  std::string path;
  // A handler gets its body read for it, at most bodyCap bytes...
  Handler handler;
  size_t bodyCap = kDefaultBodyCap;
  // ...or, instead, a stream handler reads the body itself, at most
  // streamLimit bytes (see HttpServer).
  StreamHandler stream;
  uint64_t streamLimit = UINT64_MAX;
};

// A route whose body the server reads.
Route route(Methods methods, std::string path, Handler h, size_t bodyCap = kDefaultBodyCap);
// A route that reads its own body.
Route streamRoute(Methods methods, std::string path, StreamHandler h, uint64_t limit);

class RouteTable {
 public:
  // Adds the routes; fails, adding none, when a path is already taken or
  // given twice.
  Status add(std::vector<Route> routes);
  // The route of exactly this path, or nullptr.
  const Route* find(std::string_view path) const;
  // True when `path` may only be called with POST.
  bool isPostOnly(std::string_view path) const;
  // The largest body any route reads.
  uint64_t largestBody() const;

 private:
  std::unordered_map<std::string, Route> routes_;
};

}  // namespace plm
