// The program's HTTP server on the loopback address. Every request passes
// the request guard and is then routed by an exact lookup of its path (no
// pattern matching: "/api/export.csv" must not answer "/api/exportXcsv");
// a path no route names goes to the fallback, the interface files.
//
// Bodies: a route states how large a body it accepts; a larger declared one
// is refused before it is read, and a chunked one is read only up to the
// cap, so no route can be made to buffer more than it needs. Streaming
// routes (uploads) read their body themselves, as raw bytes whatever its
// Content-Type, and never more than their own limit.
//
// Connections wait for their request heads in a gate of their own
// (server/conn_gate.h) rather than on a worker, so slow clients cannot
// starve the page's requests, and heads beyond the limits never reach the
// library. A request whose body is still to come when its head is whole
// (an upload, a chunked body) is served by a small pool of its own.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "server/conn_gate.h"
#include "server/routes.h"

namespace plm {

class GatedServer;

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on 127.0.0.1:port; port 0 lets the system choose.
  // Fails for a port outside 0..65535 and when the address is taken (a
  // second bind of the same port must fail: that is how a second instance
  // recognises the first).
  Status listen(int port);
  // The port actually bound (after listen).
  int port() const { return port_; }

  // Adds routes to the table (routes.h); fails, adding none, for a path
  // that is taken. A route with a stream handler reads its own body
  // through the ContentReader: the plain reader delivers the raw bytes (a
  // multipart body is not parsed; the multipart reader always fails). A body longer than `limit` fails the
  // read with res.status preset to 413; the handler chooses its own answer.
  // A receiver that returns false makes the reader return false, but only
  // after the rest of the body (up to the limit) was read and dropped, as
  // is a body the handler did not read at all: the answer then reaches a
  // client that is still sending. The handler is also called for other
  // methods and for requests without a body (its reader then yields what
  // the request carried, if anything). A request whose body was not read to
  // its end closes its connection. A GET-or-POST route answers other
  // methods itself, with 405 {"error":"GET or POST"}.
  Status add(std::vector<Route> routes);
  void setFallback(Handler h);
  // The largest body any streaming route accepts, over the routes' own
  // limits.
  void setStreamLimit(size_t bytes);

  // How long connections may take over their request heads, and how large
  // the heads may be; set before serve(). Tests shorten the times.
  void setGateSettings(const GateSettings& s);

  // Serves on the bound listener until stop(); an error when serving fails.
  Status serve();
  void stop();

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res) const;
  void runStream(const Route& r, const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader* body) const;
  void readBody(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader) const;
  void applyPayloadMax();
  httplib::Server::HandlerResponse preRoute(const httplib::Request& req,
                                            httplib::Response& res) const;

  std::unique_ptr<GatedServer> svr_;
  RouteTable routes_;
  Handler fallback_;
  size_t streamCap_ = SIZE_MAX;  // setStreamLimit
  int port_ = 0;
};

}  // namespace plm
