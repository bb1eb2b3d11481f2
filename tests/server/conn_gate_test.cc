// Clients that take their time over a request head, and heads beyond the
// limits, over real sockets against servers on free loopback ports.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "support/http_client.h"
#include "support/process.h"

namespace plm {
namespace {

using namespace std::chrono_literals;
using test::buildRequest;
using test::connectTo;
using test::nowMs;
using test::rawRequest;

// Milliseconds until the server ends the connection (reads and drops what
// it sends); -1 when it is still open after `timeoutMs`.
long long msUntilClosed(int fd, int timeoutMs) {
  const long long t0 = nowMs();
  char buf[4096];
  while (nowMs() - t0 < timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return nowMs() - t0;
  }
  return -1;
}

// This process's memory figure `key` ("VmHWM", "VmRSS") in KiB.
long statusKb(const std::string& key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// Starts counting the peak resident memory (VmHWM) afresh from now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

HttpServer* startServer(const GateSettings* gate) {
  auto* s = new HttpServer;
  if (gate) s->setGateSettings(*gate);
  if (!s->listen(0).ok()) return nullptr;
  Status added = s->add({
      route(Methods::Any, "/api/state",
            [](const httplib::Request&, httplib::Response& res) {
              res.set_content("{}", "application/json");
            }),
      route(Methods::Any, "/api/echo",
            [](const httplib::Request& req, httplib::Response& res) {
              res.set_content("got " + std::to_string(req.body.size()), "text/plain");
            }),
      streamRoute(
          Methods::Post, "/api/upload",
          [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
            size_t got = 0;
            read([&](const char*, size_t n) {
              got += n;
              return true;
            });
            res.set_content("got " + std::to_string(got), "text/plain");
          },
          uint64_t{1} << 30),
  });
  if (!added.ok()) return nullptr;
  std::thread([s] { (void)s->serve(); }).detach();
  return s;
}

std::string host(int port) { return "127.0.0.1:" + std::to_string(port); }

// Asks for /api/state five times while slow clients keep the server busy:
// each answer must come within a second.
void expectStateAnsweredPromptly(int port) {
  for (int k = 0; k < 5; k++) {
    const long long t0 = nowMs();
    auto a = rawRequest(port, buildRequest("GET", "/api/state", host(port).c_str()), 3000);
    const long long took = nowMs() - t0;
    EXPECT_EQ(a.status, 200) << "request " << k;
    EXPECT_LT(took, 1000) << "request " << k;
    std::this_thread::sleep_for(200ms);
  }
}

// Sends `step(fd, i)` to every connection every half second until stopped.
class Trickle {
 public:
  Trickle(std::vector<int> fds, std::function<std::string(size_t)> step)
      : fds_(std::move(fds)), thread_([this, step] {
          for (size_t i = 0; !stop_; i++) {
            const std::string piece = step(i);
            for (int fd : fds_) ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            for (int k = 0; k < 5 && !stop_; k++) std::this_thread::sleep_for(100ms);
          }
        }) {}
  ~Trickle() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The server's end of the connection whose far end is our socket `client`
// (the server runs in this process), or -1.
int serverEndOf(int client) {
  sockaddr_in mine{}, peer{};
  socklen_t len = sizeof mine;
  if (::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &len) != 0) return -1;
  len = sizeof peer;
  if (::getpeername(client, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return -1;
  for (int fd = 0; fd < 4096; fd++) {
    if (fd == client) continue;
    sockaddr_in a{}, b{};
    socklen_t la = sizeof a, lb = sizeof b;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &la) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&b), &lb) != 0)
      continue;
    if (a.sin_port == peer.sin_port && b.sin_port == mine.sin_port) return fd;
  }
  return -1;
}

// An answer leaves in two writes (head and body); held back until the
// first is acknowledged, every request after the first on a kept-alive
// connection would wait for the browser's delayed acknowledgement.
TEST(ConnectionGate, AcceptedConnectionsSendAtOnce) {
  HttpServer* server = startServer(nullptr);
  ASSERT_NE(server, nullptr);
  const int fd = connectTo(server->port());
  ASSERT_GE(fd, 0);
  // Kept alive: no "Connection: close".
  const std::string req = "GET /api/state HTTP/1.1\r\nHost: " + host(server->port()) + "\r\n\r\n";
  ASSERT_EQ(::send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0);  // accepted and answered: kept open
  const int end = serverEndOf(fd);
  ASSERT_GE(end, 0);
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(::getsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
  EXPECT_NE(on, 0);
  ::close(fd);
}

// Slow clients hold no worker: with far more of them than there are
// workers, each trickling its head a byte at a time, the page's own
// requests are still answered at once.
TEST(ConnectionGate, SlowClientsDoNotHoldUpOtherRequests) {
  HttpServer* server = startServer(nullptr);
  ASSERT_NE(server, nullptr);
  const int port = server->port();
  std::vector<int> slow;
  for (int i = 0; i < 200; i++) {
    int fd = connectTo(port);
    ASSERT_GE(fd, 0) << i;
    slow.push_back(fd);
  }
  const std::string head = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  Trickle trickle(slow, [&](size_t i) { return std::string(1, head[i % head.size()]); });
  std::this_thread::sleep_for(1s);  // every slow client has begun its head
  expectStateAnsweredPromptly(port);
}

// Bodies that are still on their way when the head is complete (uploads,
// chunked bodies) are read by workers of their own: far more slow bodies
// than there are workers leave the page's requests unaffected.
TEST(ConnectionGate, SlowBodiesDoNotHoldUpOtherRequests) {
  HttpServer* server = startServer(nullptr);
  ASSERT_NE(server, nullptr);
  const int port = server->port();
  std::vector<int> slow;
  for (int i = 0; i < 100; i++) {
    int fd = connectTo(port);
    ASSERT_GE(fd, 0) << i;
    const std::string head =
        i % 2 == 0 ? "POST /api/echo HTTP/1.1\r\nHost: " + host(port) +
                         "\r\nTransfer-Encoding: chunked\r\n\r\n"
                   : "POST /api/upload HTTP/1.1\r\nHost: " + host(port) +
                         "\r\nContent-Length: 100000000\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    slow.push_back(fd);
  }
  // One chunk of one byte per step: a chunked body and a declared one both
  // take it as more of the body.
  Trickle trickle(slow, [](size_t) { return std::string("1\r\nx\r\n"); });
  std::this_thread::sleep_for(1s);
  expectStateAnsweredPromptly(port);
}

// The head must arrive whole within its time from the first byte, and a
// connection that sends nothing is closed after the idle time.
TEST(ConnectionGate, HeadsAndIdleConnectionsHaveDeadlines) {
  GateSettings g;
  g.idle = 1000ms;
  g.head = 1000ms;
  HttpServer* server = startServer(&g);
  ASSERT_NE(server, nullptr);
  const int port = server->port();

  int partial = connectTo(port);
  ASSERT_GE(partial, 0);
  ASSERT_GT(::send(partial, "GET /api/state HTTP/1.1\r\nHo", 27, MSG_NOSIGNAL), 0);
  long long closed = msUntilClosed(partial, 6000);
  EXPECT_GE(closed, 800);
  EXPECT_LE(closed, 4000);
  ::close(partial);

  int idle = connectTo(port);
  ASSERT_GE(idle, 0);
  closed = msUntilClosed(idle, 6000);
  EXPECT_GE(closed, 800);
  EXPECT_LE(closed, 4000);
  ::close(idle);

  // A keep-alive connection waits for its next request the same way.
  test::Connection c(port);
  ASSERT_TRUE(c.send("GET /api/state HTTP/1.1\r\nHost: " + host(port) + "\r\n\r\n"));
  ASSERT_TRUE(c.readUntil("{}", 3000));
  ASSERT_TRUE(c.send("GET /api/state HTTP/1.1\r\nHost: " + host(port) + "\r\n\r\n"));
  std::string before = c.received();
  ASSERT_TRUE(c.readUntil(before + "HTTP/1.1 200", 3000));
}

// A flood of header lines is refused before anything is parsed: the answer
// is 431 (or the connection just ends), and memory does not grow with it.
TEST(ConnectionGate, HeadsBeyondTheLimitsAreRefusedWithoutMemory) {
  HttpServer* server = startServer(nullptr);
  ASSERT_NE(server, nullptr);
  const int port = server->port();
  std::string flood = "GET /api/state HTTP/1.1\r\nHost: " + host(port) + "\r\n";
  for (int i = 0; i < 100000; i++) flood += "X-Fill: a\r\n";
  flood += "\r\n";
  const std::string longLine = "GET /api/state HTTP/1.1\r\nHost: " + host(port) + "\r\nX-Long: " +
                               std::string(200000, 'a') + "\r\n\r\n";

  resetPeak();
  const long before = statusKb("VmHWM");
  std::vector<std::thread> clients;
  std::vector<int> statuses(4, -1);
  for (int i = 0; i < 4; i++) {
    clients.emplace_back([&, i] { statuses[i] = rawRequest(port, i == 3 ? longLine : flood, 10000).status; });
  }
  for (auto& t : clients) t.join();
  const long grew = statusKb("VmHWM") - before;
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(statuses[i] == 431 || statuses[i] == 0) << i << ": " << statuses[i];
  }
  EXPECT_LT(grew, 8 * 1024) << "peak memory grew by " << grew << " KiB";

  // Ordinary heads still pass, the largest allowed one included (with Host
  // and Connection, 100 header lines).
  std::vector<std::string> hundred;
  for (int i = 0; i < 98; i++) hundred.push_back("X-Fill: " + std::to_string(i));
  EXPECT_EQ(rawRequest(port, buildRequest("GET", "/api/state", host(port).c_str(), hundred)).status,
            200);
}

}  // namespace
}  // namespace plm
