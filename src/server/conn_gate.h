// The waiting room in front of the server's workers. A connection waits here,
// on one thread for all of them, until its request head has arrived whole
// (and a small declared body with it); only then does a worker take it. A
// client that sends its head a byte at a time therefore holds no worker, and
// however many such clients there are, the page's own requests are answered
// at once. After an answer the connection comes back here to wait for its
// next request.
//
// A connection is closed when no byte of a request arrives within the idle
// time, when the request has not arrived whole within the head time counted
// from its first byte, and when its head exceeds the limits (then after an
// answer 431). When too many connections wait, the one waiting longest is
// closed to make room.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "server/request_head.h"

namespace plm {

// A connection between requests: its socket and what it has sent of the
// next request so far.
struct PendingConn {
  platform::Socket sock{};
  std::string buf;
  unsigned served = 0;  // requests answered on it
  // Set when the gate hands the connection on: the request's body has not
  // all arrived (it is chunked, large, or awaits "100 Continue"), so the
  // worker taking it will wait for the client.
  bool bodyFollows = false;
};

struct GateSettings {
  std::chrono::milliseconds idle{5000};  // until the first byte of a request
  std::chrono::milliseconds head{5000};  // from the first byte until the head is whole
  size_t maxWaiting = 512;
  // Bodies declared up to this length are waited for here as well, so that
  // a slow body of an ordinary request does not hold a worker either.
  size_t smallBody = 64 * 1024;
  HeadLimits limits;
};

class ConnectionGate {
 public:
  // Called on the gate's thread with a connection whose request can be
  // read without waiting; it must hand it on quickly.
  using Ready = std::function<void(PendingConn)>;

  ConnectionGate(GateSettings settings, Ready ready);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Replaces the settings; only before start().
  void configure(const GateSettings& s) { settings_ = s; }
  void start();
  // Closes every waiting connection; connections admitted later are closed
  // at once.
  void stop();
  // Takes a new connection, or one that has had its answer. Thread-safe.
  void admit(PendingConn c);

 private:
  using Clock = std::chrono::steady_clock;
  struct Waiting;
  void loop();
  // True when the connection is finished with here (handed on or closed).
  bool settle(Waiting& w);

  GateSettings settings_;
  Ready ready_;
  platform::Waker waker_;
  std::mutex mu_;
  std::vector<PendingConn> incoming_;
  bool running_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

// The library's view of a connection that has waited in the gate: first the
// bytes the gate read, then the socket. What is left unread after a request
// (the start of a pipelined one) goes back to the gate with the connection.
class GateStream final : public httplib::Stream {
 public:
  GateStream(platform::Socket s, std::string pending, int readTimeoutMs, int writeTimeoutMs);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return static_cast<socket_t>(sock_); }

  std::string takeUnread();

 private:
  platform::Socket sock_;
  std::string buf_;
  size_t pos_ = 0;
  int readMs_;
  int writeMs_;
};

}  // namespace plm
