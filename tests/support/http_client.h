// A deliberately plain HTTP/1.1 client for tests: it sends exactly the bytes
// a test asks for (Host, Origin and the rest are never added behind its
// back), so the request guard can be tested with any header.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plm::test {

struct HttpAnswer {
  int status = 0;  // 0: no answer (connection failed or closed early)
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lowerName) const;
};

// A connected socket to 127.0.0.1:port, or -1. With `rcvbuf` the socket's
// receive buffer is set to that size first (a reader that falls behind).
int connectTo(int port, int rcvbuf = 0);

// Sends `raw` (a complete request) to 127.0.0.1:port and reads the answer
// until the server closes the connection or the body is complete.
HttpAnswer rawRequest(int port, const std::string& raw, int timeoutMs = 5000);

// Builds a request with "Connection: close". `headers` are "Name: value"
// lines; a Host header is added only when `host` is not null.
std::string buildRequest(const std::string& method, const std::string& target,
                         const char* host, const std::vector<std::string>& headers = {},
                         const std::string& body = "");

// GET/POST with Host 127.0.0.1:port and nothing else.
HttpAnswer get(int port, const std::string& target);
HttpAnswer post(int port, const std::string& target, const std::string& body = "");

// An open connection, for event streams.
class Connection {
 public:
  explicit Connection(int port);
  ~Connection();
  bool ok() const { return fd_ >= 0; }
  bool send(const std::string& data);
  // Reads until `needle` appears in what was read so far or the timeout.
  bool readUntil(const std::string& needle, int timeoutMs);
  const std::string& received() const { return buf_; }
  void close();

 private:
  int fd_ = -1;
  std::string buf_;
};

}  // namespace plm::test
