#include "server/guard.h"

#include "core/format.h"
#include "core/log.h"
#include "server/answer.h"

namespace plm {

namespace {

// The host part of a Host value: "host:port" loses the port, anything else
// is kept whole (so "[::1]:80" keeps "[::1]" and fails below).
std::string_view hostPart(std::string_view host) {
  size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return host;
  std::string_view h = host.substr(0, colon);
  if (h.empty() || h.front() == '[') {
    // "[v6]:port" splits into the bracketed address.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return h.substr(1, h.size() - 2);
    return host;
  }
  if (h.find(':') != std::string_view::npos) return host;  // a bare IPv6 address
  return h;
}

// A refused request's path as the log shows it: any web page can make the
// browser send such a request, so the path is cut short and quoted when it
// holds anything that does not show as itself.
constexpr size_t kLoggedPath = 160;

std::string loggedPath(std::string_view path) {
  if (path.size() <= kLoggedPath) return logSafe(path);
  size_t cut = kLoggedPath;
  while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) cut--;
  return logSafe(std::string(path.substr(0, cut)) + "\u2026");
}

}  // namespace

bool isLoopbackOrigin(std::string_view o) {
  return o.starts_with("http://127.0.0.1:") || o.starts_with("http://localhost:") ||
         o == "http://127.0.0.1" || o == "http://localhost";
}

bool localOnly(const httplib::Request& req, httplib::Response& res, const RouteTable& routes) {
  std::string_view host = hostPart(req.get_header_value("Host"));
  if (host != "127.0.0.1" && host != "localhost") {
    plainErr(res, "forbidden", 403);
    return false;
  }
  if (req.has_header("Origin")) {
    const std::string& origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != "null" && !isLoopbackOrigin(origin)) {
      logf("rejected cross-origin request %s %s from %q", req.method, loggedPath(req.path),
           origin.substr(0, kLoggedPath));
      plainErr(res, "forbidden", 403);
      return false;
    }
  }
  const std::string& site = req.get_header_value("Sec-Fetch-Site");
  if (site == "cross-site" || site == "same-site") {
    logf("rejected %s request %s %s", site, req.method, loggedPath(req.path));
    plainErr(res, "forbidden", 403);
    return false;
  }
  if (routes.isPostOnly(req.path) && req.method != "POST") {
    plainErr(res, "POST required", 405);
    return false;
  }
  return true;
}

}  // namespace plm
