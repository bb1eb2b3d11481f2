#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace plm::test {

int connectTo(int port, int rcvbuf) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

bool sendAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t w = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (w <= 0) return false;
    off += static_cast<size_t>(w);
  }
  return true;
}

// Appends what arrives within the remaining time to `buf`, straight into its
// end (no copy of what was read before); false on EOF or timeout.
bool readSome(int fd, std::string& buf, std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  if (left <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  constexpr size_t kPiece = 256 * 1024;
  const size_t had = buf.size();
  buf.resize(had + kPiece);
  ssize_t r = ::recv(fd, buf.data() + had, kPiece, 0);
  buf.resize(had + (r > 0 ? static_cast<size_t>(r) : 0));
  return r > 0;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Parses the head; returns the offset of the body, or npos when incomplete.
size_t parseHead(const std::string& buf, HttpAnswer& a) {
  size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) return std::string::npos;
  size_t lineEnd = buf.find("\r\n");
  std::string status = buf.substr(0, lineEnd);
  size_t sp = status.find(' ');
  a.status = sp == std::string::npos ? 0 : std::atoi(status.c_str() + sp + 1);
  size_t pos = lineEnd + 2;
  a.headers.clear();
  while (pos < end) {
    size_t e = buf.find("\r\n", pos);
    std::string line = buf.substr(pos, e - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string v = line.substr(colon + 1);
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      a.headers.emplace(lower(line.substr(0, colon)), v);
    }
    pos = e + 2;
  }
  return end + 4;
}

// Decodes a chunked body as it arrives: each call takes the chunks that are
// complete from where the last call stopped, so a large body is decoded
// once, not again after every read.
class Dechunker {
 public:
  explicit Dechunker(size_t from) : pos_(from) {}
  // True once the last (empty) chunk has been read.
  bool take(const std::string& in, std::string& out) {
    while (!done_) {
      size_t e = in.find("\r\n", pos_);
      if (e == std::string::npos) return false;
      size_t n = std::strtoul(in.c_str() + pos_, nullptr, 16);
      if (n == 0) {
        done_ = true;
        break;
      }
      if (e + 2 + n + 2 > in.size()) return false;
      out.append(in, e + 2, n);
      pos_ = e + 2 + n + 2;
    }
    return true;
  }

 private:
  size_t pos_;
  bool done_ = false;
};

}  // namespace

std::string HttpAnswer::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

HttpAnswer rawRequest(int port, const std::string& raw, int timeoutMs) {
  HttpAnswer a;
  int fd = connectTo(port);
  if (fd < 0) return a;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string buf;
  // A server may answer and close before it has read the whole request (a
  // refused upload): the answer is read even when sending failed.
  sendAll(fd, raw);
  size_t bodyAt = std::string::npos;
  size_t length = std::string::npos;  // from Content-Length
  bool chunked = false;
  std::optional<Dechunker> chunks;
  for (;;) {
    if (bodyAt == std::string::npos) {
      bodyAt = parseHead(buf, a);
      if (bodyAt != std::string::npos) {
        std::string cl = a.header("content-length");
        if (!cl.empty()) length = std::strtoull(cl.c_str(), nullptr, 10);
        chunked = a.header("transfer-encoding") == "chunked";
        if (chunked) chunks.emplace(bodyAt);
      }
    }
    if (bodyAt != std::string::npos) {
      if (a.status == 204 || a.status == 304) break;
      if (chunked) {
        if (chunks->take(buf, a.body)) break;
      } else if (length != std::string::npos && buf.size() - bodyAt >= length) {
        a.body = buf.substr(bodyAt, length);
        break;
      }
    }
    if (!readSome(fd, buf, deadline)) {
      // Closed or out of time: what came is the answer, or none at all.
      if (bodyAt == std::string::npos) {
        a.status = 0;
      } else if (!chunked) {
        a.body = buf.substr(bodyAt);
      }
      break;
    }
  }
  ::close(fd);
  return a;
}

std::string buildRequest(const std::string& method, const std::string& target, const char* host,
                         const std::vector<std::string>& headers, const std::string& body) {
  std::string r = method + " " + target + " HTTP/1.1\r\n";
  if (host) r += std::string("Host: ") + host + "\r\n";
  for (const auto& h : headers) r += h + "\r\n";
  if (!body.empty() || method == "POST") r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Connection: close\r\n\r\n";
  r += body;
  return r;
}

HttpAnswer get(int port, const std::string& target) {
  std::string host = "127.0.0.1:" + std::to_string(port);
  return rawRequest(port, buildRequest("GET", target, host.c_str()));
}

HttpAnswer post(int port, const std::string& target, const std::string& body) {
  std::string host = "127.0.0.1:" + std::to_string(port);
  return rawRequest(port, buildRequest("POST", target, host.c_str(), {}, body));
}

Connection::Connection(int port) : fd_(connectTo(port)) {}
Connection::~Connection() { close(); }

bool Connection::send(const std::string& data) { return fd_ >= 0 && sendAll(fd_, data); }

bool Connection::readUntil(const std::string& needle, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t from = 0;  // the needle does not begin before this
  while (buf_.find(needle, from) == std::string::npos) {
    from = buf_.size() >= needle.size() ? buf_.size() - needle.size() + 1 : 0;
    if (!readSome(fd_, buf_, deadline)) return false;
  }
  return true;
}

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace plm::test
