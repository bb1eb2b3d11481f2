/*
 * Holds each new or returning connection on one thread until its request head, plus any small
 * declared body, is buffered, then gives it to the Ready callback; GateStream is what the HTTP
 * library reads that connection through afterwards. admit() queues connections under the mutex and
 * wakes the loop. loop() moves them into a list that only its thread touches, waits on all their
 * sockets and the waker until the nearest deadline, reads, and asks settle() whether to hand on,
 * refuse or keep waiting. GateStream serves the gate's buffered bytes before reading the socket,
 * and takeUnread() returns whatever it did not consume.
 */
#include "server/conn_gate.h"

#include <algorithm>
#include <cstring>

namespace plm {

namespace {

// What a refused head gets before its connection closes.
constexpr std::string_view kTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Length: 32\r\n"
    "Connection: close\r\n"
    "\r\n"
    "request header fields too large\n";

// The size of every read in the loop and of GateStream's buffer; GateStream reads at least this
// large skip the buffer.
constexpr size_t kReadChunk = 16 * 1024;

// Best effort: a failed or zero-length send just stops, because the caller closes the socket right
// after.
void sendAll(platform::Socket s, std::string_view text) {
  while (!text.empty()) {
    long n = platform::sendSome(s, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// `started` flips on the first byte, which switches `deadline` from the idle limit to the head
// limit.
struct ConnectionGate::Waiting {
  PendingConn conn;
  HeadScanner scan;
  Clock::time_point since;     // when it came in
  Clock::time_point deadline;  // idle limit until the first byte, then the head's
  bool started = false;
};

ConnectionGate::ConnectionGate(GateSettings settings, Ready ready)
    : settings_(settings), ready_(std::move(ready)) {}

ConnectionGate::~ConnectionGate() { stop(); }

void ConnectionGate::start() {
  std::lock_guard<std::mutex> g(mu_);
  // The thread is created at most once, and a stopped gate is never restarted.
  if (running_ || stopped_) return;
  running_ = true;
  thread_ = std::thread([this] { loop(); });
}

void ConnectionGate::stop() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (stopped_) return;
    stopped_ = true;
  }
  // The wake breaks the loop out of its wait so it sees stopped_; the loop closes its own waiting
  // connections, and this closes those admitted but not yet taken.
  waker_.wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> g(mu_);
  for (PendingConn& c : incoming_) platform::closeSocket(c.sock);
  incoming_.clear();
}

void ConnectionGate::admit(PendingConn c) {
  {
    std::lock_guard<std::mutex> g(mu_);
    // Once stopped, the loop no longer drains incoming_, so a late connection would otherwise stay
    // open.
    if (stopped_) {
      platform::closeSocket(c.sock);
      return;
    }
    incoming_.push_back(std::move(c));
  }
  waker_.wake();
}

bool ConnectionGate::settle(Waiting& w) {
  switch (w.scan.scan(w.conn.buf)) {
    case HeadScanner::State::NeedMore:
      return false;
    case HeadScanner::State::TooLarge:
      sendAll(w.conn.sock, kTooLarge);
      platform::closeSocket(w.conn.sock);
      return true;
    case HeadScanner::State::Complete:
      break;
  }
  // Example: with a 300-byte head, Content-Length 1000 and smallBody 65536, it waits for 1300
  // buffered bytes and hands on with bodyFollows false; with Content-Length 100000 it hands on at
  // 300 bytes with bodyFollows true.
  size_t need = w.scan.headBytes();
  const long long len = w.scan.contentLength();
  const bool waitHere = !w.scan.chunked() && !w.scan.expectsContinue() && len > 0 &&
                        static_cast<unsigned long long>(len) <= settings_.smallBody;
  if (waitHere) need += static_cast<size_t>(len);
  if (w.conn.buf.size() < need) return false;
  w.conn.bodyFollows = w.scan.chunked() || w.scan.expectsContinue() || (len > 0 && !waitHere);
  ready_(std::move(w.conn));
  return true;
}

void ConnectionGate::loop() {
  std::vector<Waiting> waiting;
  std::vector<platform::WaitItem> items;
  std::string chunk(kReadChunk, '\0');
  while (true) {
    std::vector<PendingConn> fresh;
    {
      std::lock_guard<std::mutex> g(mu_);
      if (stopped_) break;
      fresh.swap(incoming_);
    }
    Clock::time_point now = Clock::now();
    for (PendingConn& c : fresh) {
      // Every connection starts on the idle deadline.
      Waiting w{std::move(c), HeadScanner(settings_.limits), now, now + settings_.idle, false};
      // A pipelined request may already be here whole.
      if (!w.conn.buf.empty()) {
        w.started = true;
        w.deadline = now + settings_.head;
        if (settle(w)) continue;
      }
      waiting.push_back(std::move(w));
    }
    // Room for newcomers: the connection that has waited longest goes.
    while (waiting.size() > settings_.maxWaiting) {
      auto oldest = std::min_element(waiting.begin(), waiting.end(),
                                     [](const Waiting& a, const Waiting& b) { return a.since < b.since; });
      platform::closeSocket(oldest->conn.sock);
      waiting.erase(oldest);
    }

    // -1 waits without limit when nothing waits. Otherwise the wait lasts until the earliest
    // deadline, plus 1 ms because the cast truncates: 250.4 ms left gives 251, so the wait ends
    // after the deadline rather than just before it. A deadline already past gives 0.
    int timeoutMs = -1;
    for (const Waiting& w : waiting) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now).count() + 1;
      if (left < 0) left = 0;
      if (timeoutMs < 0 || left < timeoutMs) timeoutMs = static_cast<int>(left);
    }
    // Slot 0 is the waker and slot i+1 belongs to waiting[i]; the reading loop below relies on
    // this pairing.
    items.assign(waiting.size() + 1, platform::WaitItem{});
    items[0].sock = waker_.handle();
    for (size_t i = 0; i < waiting.size(); i++) items[i + 1].sock = waiting[i].conn.sock;
    if (platform::waitReadable(items, timeoutMs) < 0) {
      // Nothing sensible can be waited for; do not spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Draining the waker keeps the next wait from returning at once.
    if (items[0].readable) waker_.drain();

    now = Clock::now();
    std::vector<Waiting> kept;
    kept.reserve(waiting.size());
    for (size_t i = 0; i < waiting.size(); i++) {
      Waiting& w = waiting[i];
      if (items[i + 1].readable) {
        long n = platform::recvSome(w.conn.sock, chunk.data(), chunk.size());
        // Zero means the peer closed, and a negative value is an error; either way the connection
        // is dropped.
        if (n <= 0) {
          platform::closeSocket(w.conn.sock);
          continue;
        }
        w.conn.buf.append(chunk.data(), static_cast<size_t>(n));
        if (!w.started) {
          w.started = true;
          w.deadline = now + settings_.head;
        }
        if (settle(w)) continue;
      }
      // This is checked even after a read that did not settle, so a head trickling in still closes
      // at its deadline.
      if (now >= w.deadline) {
        platform::closeSocket(w.conn.sock);
        continue;
      }
      kept.push_back(std::move(w));
    }
    // Entries that were closed or handed on are left out of kept, and the moved-from originals are
    // discarded here.
    waiting.swap(kept);
  }
  for (Waiting& w : waiting) platform::closeSocket(w.conn.sock);
}

GateStream::GateStream(platform::Socket s, std::string pending, int readTimeoutMs,
                       int writeTimeoutMs)
    : sock_(s), buf_(std::move(pending)), readMs_(readTimeoutMs), writeMs_(writeTimeoutMs) {}

bool GateStream::is_readable() const {
  // Buffered unread bytes count as readable without touching the socket.
  return pos_ < buf_.size() || platform::waitReadable(sock_, readMs_);
}

// As the library's own sockets: writable, and the client has not gone (an
// event stream learns of a closed page from this without writing).
bool GateStream::is_writable() const {
  return platform::waitWritable(sock_, writeMs_) && platform::socketAlive(sock_);
}

ssize_t GateStream::read(char* ptr, size_t size) {
  // Only when the buffer is used up does it wait on the socket, returning -1 if nothing arrives
  // within readMs_.
  if (pos_ >= buf_.size()) {
    buf_.clear();
    pos_ = 0;
    if (!platform::waitReadable(sock_, readMs_)) return -1;
    // Large reads (bodies) go straight to the caller; the library's line
    // reader asks for one byte at a time, which is served from a buffer.
    if (size >= kReadChunk) return platform::recvSome(sock_, ptr, size);
    buf_.resize(kReadChunk);
    long n = platform::recvSome(sock_, buf_.data(), buf_.size());
    if (n <= 0) {
      buf_.clear();
      return n;
    }
    buf_.resize(static_cast<size_t>(n));
  }
  // A small request gets what the buffer holds, never more than asked.
  const size_t n = std::min(size, buf_.size() - pos_);
  std::memcpy(ptr, buf_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t GateStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  return platform::sendSome(sock_, ptr, size);
}

void GateStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  platform::socketAddress(sock_, true, ip, port);
}

void GateStream::get_local_ip_and_port(std::string& ip, int& port) const {
  platform::socketAddress(sock_, false, ip, port);
}

std::string GateStream::takeUnread() {
  // The bytes past pos_ are the start of a pipelined request, which the gate scans next.
  std::string rest = buf_.substr(pos_);
  buf_.clear();
  pos_ = 0;
  return rest;
}

}  // namespace plm
