#include "server/http_server.h"

#include <algorithm>

#include "core/format.h"
#include "platform/net.h"
#include "server/answer.h"
#include "server/guard.h"

namespace plm {

namespace {

// Enough workers that open event streams (one held per page) and a burst of
// concurrent requests never leave a request waiting for a thread. Workers
// only ever hold connections whose request has arrived: waiting for a head
// happens in the gate.
constexpr size_t kWorkers = 64;

// Workers for requests whose body is still on its way when the head is
// complete (uploads, chunked bodies): these wait for the client, so a
// flood of slow bodies may hold all of these, never the workers above.
constexpr size_t kBodyWorkers = 8;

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

// Set by closeAfter for the request the current worker is serving.
thread_local bool tCloseAfter = false;

// The library keeps a connection open after an answer unless the request
// asked otherwise. When we answer without reading a body, the unread bytes
// would be taken for the next request; marking the request as closing makes
// the answer say "Connection: close", and the worker then closes the
// connection instead of handing it back to the gate.
void closeAfter(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).set_header("Connection", "close");
  tCloseAfter = true;
}

// The library's task queue, given the accepted sockets: the accepting
// thread hands each one to the gate itself, which takes no time.
class HandOver : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// While a streaming route reads its body, the request's Content-Type is out
// of the library's sight: for multipart/form-data the library would parse
// the parts itself (with a regular expression over each part header) and
// call no plain receiver at all. The route gets the raw bytes instead.
class HideContentType {
 public:
  explicit HideContentType(const httplib::Request& req) : req_(const_cast<httplib::Request&>(req)) {
    auto it = req_.headers.find("Content-Type");
    if (it == req_.headers.end()) return;
    had_ = true;
    value_ = it->second;
    req_.headers.erase("Content-Type");
  }
  ~HideContentType() {
    if (had_) req_.headers.emplace("Content-Type", value_);
  }
  HideContentType(const HideContentType&) = delete;
  HideContentType& operator=(const HideContentType&) = delete;

 private:
  httplib::Request& req_;
  bool had_ = false;
  std::string value_;
};

}  // namespace

// The library's server with its connections taken over: an accepted socket
// goes to the gate, and a worker serves one request at a time from a
// connection the gate hands on, through the library's own request handling.
class GatedServer : public httplib::Server {
 public:
  GatedServer() : gate_(GateSettings{}, [this](PendingConn c) { handOn(std::move(c)); }) {
    new_task_queue = [] { return new HandOver; };
  }

  void setGateSettings(const GateSettings& s) { gate_.configure(s); }

  // The library listens with a backlog of 5: a burst of connections (a
  // page opening several at once, or a flood of them) would have its
  // connection attempts dropped and retried seconds later while the
  // accepting thread catches up. Listening again only widens the queue.
  void widenBacklog() {
    if (svr_sock_ != INVALID_SOCKET)
      platform::widenBacklog(static_cast<platform::Socket>(svr_sock_));
  }

  bool run() {
    workers_ = std::make_unique<httplib::ThreadPool>(kWorkers);
    bodyWorkers_ = std::make_unique<httplib::ThreadPool>(kBodyWorkers);
    gate_.start();
    const bool ok = listen_after_bind();
    // No new connection comes in now; the waiting ones are closed, and the
    // requests being served finish before the workers end.
    gate_.stop();
    workers_->shutdown();
    bodyWorkers_->shutdown();
    return ok;
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    platform::setNoDelay(static_cast<platform::Socket>(sock));
    gate_.admit(PendingConn{static_cast<platform::Socket>(sock), {}, 0});
    return true;
  }

  void handOn(PendingConn c) {
    httplib::ThreadPool& pool = c.bodyFollows ? *bodyWorkers_ : *workers_;
    auto conn = std::make_shared<PendingConn>(std::move(c));
    pool.enqueue([this, conn] { serveOne(std::move(*conn)); });
  }

  void serveOne(PendingConn c) {
    const auto ms = [](time_t sec, time_t usec) {
      return static_cast<int>(sec * 1000 + usec / 1000);
    };
    GateStream strm(c.sock, std::move(c.buf), ms(read_timeout_sec_, read_timeout_usec_),
                    ms(write_timeout_sec_, write_timeout_usec_));
    const bool last = c.served + 1 >= keep_alive_max_count_ || svr_sock_ == INVALID_SOCKET;
    bool closed = false;
    tCloseAfter = false;
    const bool ok = process_request(strm, last, closed, nullptr);
    if (!ok || closed || last || tCloseAfter || svr_sock_ == INVALID_SOCKET) {
      platform::closeSocket(c.sock);
      return;
    }
    c.buf = strm.takeUnread();
    c.served++;
    gate_.admit(std::move(c));
  }

  ConnectionGate gate_;
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::unique_ptr<httplib::ThreadPool> bodyWorkers_;
};

HttpServer::HttpServer() : svr_(std::make_unique<GatedServer>()) {
  // One listening socket per port: no second instance shares it.
  svr_->set_socket_options(
      [](socket_t s) { platform::setListenOptions(static_cast<platform::Socket>(s)); });
  svr_->set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
  // Bodies that a route accepts arrive here once the library has read them.
  // Requests with a body reach the library's routing; the methods whose
  // bodies it reads come with a reader, so that every body is read by the
  // route's own rules (capped, or streamed), whatever its transfer coding.
  auto afterBody = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res);
  };
  auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) { readBody(req, res, reader); };
  svr_->Get(".*", afterBody);
  svr_->Options(".*", afterBody);
  svr_->Post(".*", withBody);
  svr_->Put(".*", withBody);
  svr_->Patch(".*", withBody);
  svr_->Delete(".*", withBody);
}

HttpServer::~HttpServer() { stop(); }

Status HttpServer::listen(int port) {
  std::string addr = "127.0.0.1:" + std::to_string(port);
  if (port < 0 || port > 65535) {
    return Err("listen tcp: address " + std::to_string(port) + ": invalid port");
  }
  if (port == 0) {
    int p = svr_->bind_to_any_port("127.0.0.1");
    if (p <= 0) return Err("listen tcp " + addr + ": " + platform::bindError(0));
    port_ = p;
  } else {
    if (!svr_->bind_to_port("127.0.0.1", port)) {
      return Err("listen tcp " + addr + ": " + platform::bindError(port));
    }
    port_ = port;
  }
  svr_->widenBacklog();
  return okStatus();
}

Status HttpServer::add(std::vector<Route> routes) {
  if (Status s = routes_.add(std::move(routes)); !s.ok()) return s;
  applyPayloadMax();
  return okStatus();
}

void HttpServer::setGateSettings(const GateSettings& s) { svr_->setGateSettings(s); }

void HttpServer::readBody(const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) const {
  const Route* r = routes_.find(req.path);
  if (r && r->stream && req.method == "POST") {
    runStream(*r, req, res, &reader);
    return;
  }
  // A declared length above the cap was refused before; a chunked body is
  // counted as it comes.
  const size_t cap = r ? r->bodyCap : kDefaultBodyCap;
  std::string body;
  bool over = false;
  const bool ok = reader([&](const char* data, size_t n) {
    if (n > cap - body.size()) {
      over = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  if (!ok) {
    closeAfter(req);
    if (over) {
      httpErr(res, ErrCode::TooLarge, "http: request body too large", 400);
    } else {
      httpErr(res, ErrCode::Incomplete, "http: request body unreadable", 400);
    }
    return;
  }
  const_cast<httplib::Request&>(req).body = std::move(body);
  dispatch(req, res);
}

void HttpServer::runStream(const Route& r, const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader* body) const {
  uint64_t got = 0;
  bool called = false;     // the body can be read once
  bool over = false;       // longer than the route's limit
  bool readToEnd = false;  // every byte of the body was taken off the connection
  httplib::ContentReader::Reader plain = [&](httplib::ContentReceiver receive) -> bool {
    if (called) return false;
    called = true;
    if (!body) {  // the library has already read the body, if any, into req.body
      readToEnd = true;
      return req.body.empty() || receive(req.body.data(), req.body.size());
    }
    // A receiver that gives up (a file that cannot be written, a malformed
    // form) does not end the reading: the rest of the body, up to the limit,
    // is read and dropped, so that the answer reaches a client that is still
    // sending rather than being cut off by a reset connection.
    bool refused = false;
    HideContentType hidden(req);
    bool ok = (*body)([&](const char* data, size_t n) {
      if (n > r.streamLimit - got) {
        over = true;
        return false;
      }
      got += n;
      if (!refused && !receive(data, n)) refused = true;
      return true;
    });
    if (over) res.status = 413;  // the library presets 413 only for a declared length
    readToEnd = ok;
    return ok && !refused;
  };
  httplib::ContentReader reader(
      plain, [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return false; });
  r.stream(req, res, reader);
  if (body && !called) plain([](const char*, size_t) { return true; });
  if (body && !readToEnd) closeAfter(req);
}

void HttpServer::applyPayloadMax() {
  // The library reads and discards a body whose declared length exceeds
  // this before the handler learns of it, which keeps the connection usable
  // for the answer; bodies of unknown length are counted in runStream.
  // Bodies of ordinary routes pass through the same check after preRoute
  // has capped them, so it never goes below their caps either.
  uint64_t largest = routes_.largestBody();
  svr_->set_payload_max_length(static_cast<size_t>(std::min<uint64_t>(largest, streamCap_)));
}

void HttpServer::setFallback(Handler h) { fallback_ = std::move(h); }

void HttpServer::setStreamLimit(size_t bytes) {
  streamCap_ = bytes;
  applyPayloadMax();
}

void HttpServer::dispatch(const httplib::Request& req, httplib::Response& res) const {
  const Route* r = routes_.find(req.path);
  if (r && r->methods == Methods::GetOrPost && req.method != "GET" && req.method != "POST") {
    httpErr(res, "GET or POST", 405);
  } else if (r && r->handler) {
    r->handler(req, res);
  } else if (r && r->stream) {
    runStream(*r, req, res, nullptr);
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
  setNoSniff(res);
  bool body = hasBody(req);
  if (!localOnly(req, res, routes_)) {
    if (body) closeAfter(req);
    return HR::Handled;
  }
  if (!body) {
    dispatch(req, res);
    return HR::Handled;
  }
  const Route* r = routes_.find(req.path);
  if (r && r->stream && req.method == "POST") return HR::Unhandled;
  size_t cap = r ? r->bodyCap : kDefaultBodyCap;
  long long len = declaredLength(req);
  // A chunked body's length shows only while it is read (readBody counts
  // it); only the methods whose bodies the library reads can have one.
  const bool chunked =
      req.has_header("Transfer-Encoding") && (req.method == "POST" || req.method == "PUT" ||
                                              req.method == "PATCH" || req.method == "DELETE");
  if ((chunked || (len >= 0 && static_cast<size_t>(len) <= cap)) && req.path.size() <= kMaxPath) {
    return HR::Unhandled;  // the body is read, then dispatch() runs
  }
  // Every capped route reads its body as JSON, and a reader stopped by the
  // cap fails like any body that does not decode: 400 with its message.
  closeAfter(req);
  httpErr(res, ErrCode::TooLarge, "http: request body too large", 400);
  return HR::Handled;
}

Status HttpServer::serve() {
  if (!svr_->run()) return Err("http: server stopped serving");
  return okStatus();
}

void HttpServer::stop() {
  if (svr_) svr_->stop();
}

}  // namespace plm
