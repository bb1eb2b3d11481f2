#include "server/http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include "core/format.h"
#include "server/answer.h"
#include "server/guard.h"

namespace plm {

namespace {

// Enough workers that open event streams (one held per page) and a burst of
// concurrent requests never leave a request waiting for a thread.
constexpr size_t kWorkers = 64;

// Paths longer than this name nothing the program serves. Refusing them
// early keeps the library's pattern matcher away from long inputs.
constexpr size_t kMaxPath = 1024;

bool hasBody(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string& cl = req.get_header_value("Content-Length");
  return !cl.empty() && cl != "0";
}

// The declared body length, or -1 when unknown (chunked) or malformed.
long long declaredLength(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return -1;
  const std::string& cl = req.get_header_value("Content-Length");
  if (cl.empty() || cl.size() > 18) return -1;
  long long v = 0;
  for (char c : cl) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The library keeps a connection open after an answer unless the request
// asked otherwise. When we answer without reading a body, the unread bytes
// would be taken for the next request; marking the request as closing makes
// the answer say "Connection: close", so the client opens a new connection.
void closeAfter(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).set_header("Connection", "close");
}

// The reason a bind failed, in the usual words: "bind: address already in use".
std::string bindError(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::string("socket: ") + std::strerror(errno);
  int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string msg = "bind: address already in use";
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    msg = std::string("bind: ") + std::strerror(errno);
    for (auto& c : msg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (::listen(s, 1) < 0) {
    msg = std::string("listen: ") + std::strerror(errno);
  }
  ::close(s);
  return msg;
}

}  // namespace

HttpServer::HttpServer() : svr_(std::make_unique<httplib::Server>()) {
  svr_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which a
  // second instance would bind the same port and share its connections.
  svr_->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  svr_->set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
  // Bodies that a route accepts arrive here once the library has read them.
  auto afterBody = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res);
  };
  svr_->Get(".*", afterBody);
  svr_->Put(".*", afterBody);
  svr_->Delete(".*", afterBody);
  svr_->Options(".*", afterBody);
  svr_->Patch(".*", afterBody);
  svr_->Post(".*", afterBody);
}

HttpServer::~HttpServer() { stop(); }

Status HttpServer::listen(int port) {
  std::string addr = "127.0.0.1:" + std::to_string(port);
  if (port < 0 || port > 65535) {
    return Err("listen tcp: address " + std::to_string(port) + ": invalid port");
  }
  if (port == 0) {
    int p = svr_->bind_to_any_port("127.0.0.1");
    if (p <= 0) return Err("listen tcp " + addr + ": " + bindError(0));
    port_ = p;
  } else {
    if (!svr_->bind_to_port("127.0.0.1", port)) {
      return Err("listen tcp " + addr + ": " + bindError(port));
    }
    port_ = port;
  }
  return okStatus();
}

void HttpServer::handle(const std::string& path, Handler h, size_t bodyCap) {
  Route r;
  r.handler = std::move(h);
  r.bodyCap = bodyCap;
  routes_[path] = std::move(r);
}

void HttpServer::handleStream(const std::string& path, StreamHandler h) {
  Route r;
  r.stream = h;
  routes_[path] = r;
  // The library offers a body reader only to pattern routes; the pattern is
  // the literal path, and the guard has already run when it is consulted.
  std::string pattern;
  for (char c : path) {
    if (std::strchr(".^$|()[]{}*+?\\", c)) pattern += '\\';
    pattern += c;
  }
  svr_->Post(pattern, [this, path](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
    const Route* r = find(path);
    if (r && r->stream) r->stream(req, res, reader);
  });
}

void HttpServer::setFallback(Handler h) { fallback_ = std::move(h); }

void HttpServer::setStreamLimit(size_t bytes) { svr_->set_payload_max_length(bytes); }

const HttpServer::Route* HttpServer::find(const std::string& path) const {
  auto it = routes_.find(path);
  return it == routes_.end() ? nullptr : &it->second;
}

void HttpServer::dispatch(const httplib::Request& req, httplib::Response& res) const {
  const Route* r = find(req.path);
  if (r && r->handler) {
    r->handler(req, res);
  } else if (fallback_) {
    fallback_(req, res);
  } else {
    res.status = 404;
  }
}

httplib::Server::HandlerResponse HttpServer::preRoute(const httplib::Request& req,
                                                      httplib::Response& res) const {
  using HR = httplib::Server::HandlerResponse;
  // The library compresses text answers whenever the browser allows it, and
  // picks Brotli at its slowest setting: a night's curves would take minutes.
  // On the loopback compression gains nothing, so the program never offers it.
  const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
  bool body = hasBody(req);
  if (!localOnly(req, res)) {
    if (body) closeAfter(req);
    return HR::Handled;
  }
  if (!body) {
    dispatch(req, res);
    return HR::Handled;
  }
  const Route* r = find(req.path);
  if (r && r->stream && req.method == "POST") return HR::Unhandled;
  size_t cap = r ? r->bodyCap : kDefaultBodyCap;
  long long len = declaredLength(req);
  if (len >= 0 && static_cast<size_t>(len) <= cap && req.path.size() <= kMaxPath) {
    return HR::Unhandled;  // the library reads the body, then dispatch() runs
  }
  closeAfter(req);
  httpErr(res, "request body too large", 413);
  return HR::Handled;
}

Status HttpServer::serve() {
  if (!svr_->listen_after_bind()) return Err("http: server stopped serving");
  return okStatus();
}

void HttpServer::stop() {
  if (svr_) svr_->stop();
}

}  // namespace plm
