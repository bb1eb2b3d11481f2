/*
 * Builds Route values and keeps them in a map keyed by exact path. add checks every path of a
 * batch before inserting any, so a failed add changes nothing; find, isPostOnly and largestBody
 * only read the map.
 */
#include "server/routes.h"

#include <algorithm>
#include <set>

namespace plm {

Route route(Methods methods, std::string path, Handler h, size_t bodyCap) {
  Route r;
  r.methods = methods;
  r.path = std::move(path);
  r.handler = std::move(h);
  r.bodyCap = bodyCap;
  return r;
}

Route streamRoute(Methods methods, std::string path, StreamHandler h, uint64_t limit) {
  Route r;
  r.methods = methods;
  r.path = std::move(path);
  r.stream = std::move(h);
  r.streamLimit = limit;
  return r;
}

Status RouteTable::add(std::vector<Route> routes) {
  std::set<std::string> paths;
  for (const Route& r : routes) {
    // The local set also catches a path given twice within one batch, even when the table is still
    // empty.
    if (routes_.contains(r.path) || !paths.insert(r.path).second) {
      return Err("route " + r.path + " registered twice");
    }
  }
  for (Route& r : routes) {
    // The key is copied first, since r, and with it r.path, is moved into the map in the same
    // call.
    std::string path = r.path;
    routes_.emplace(std::move(path), std::move(r));
  }
  return okStatus();
}

const Route* RouteTable::find(std::string_view path) const {
  auto it = routes_.find(std::string(path));
  return it == routes_.end() ? nullptr : &it->second;
}

bool RouteTable::isPostOnly(std::string_view path) const {
  const Route* r = find(path);
  return r && r->methods == Methods::Post;
}

uint64_t RouteTable::largestBody() const {
  // Starting at the default cap keeps the result at least kDefaultBodyCap; a stream route left at
  // its UINT64_MAX limit makes the result UINT64_MAX.
  uint64_t largest = kDefaultBodyCap;
  for (const auto& [path, r] : routes_)
    largest = std::max<uint64_t>(largest, r.stream ? r.streamLimit : r.bodyCap);
  return largest;
}

}  // namespace plm
