// Linux: poll(2) over the connections, a non-blocking pipe as the waker.
#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/net.h"

namespace plm::platform {

namespace {

// Restarts poll whenever a signal interrupts it, with the full timeout each time, so a wait can
// last longer than timeoutMs while signals keep arriving. Any other failure returns -1 with errno
// left for the caller.
int pollRetry(pollfd* fds, nfds_t n, int timeoutMs) {
  while (true) {
    int r = ::poll(fds, n, timeoutMs);
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

// Takes effect only when set before bind.
void setListenOptions(Socket s) {
  int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void setNoDelay(Socket s) {
  int yes = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Calling listen again on a socket that already listens only changes its backlog, and the kernel
// caps SOMAXCONN at its own limit.
void widenBacklog(Socket s) { ::listen(s, SOMAXCONN); }

// A throwaway socket with the server's own options repeats the attempt. The message starts as the
// usual words, so a bind and listen that now both succeed (the port freed meanwhile) still report
// it as taken.
std::string bindError(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::string("socket: ") + std::strerror(errno);
  setListenOptions(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string msg = "bind: address already in use";
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    msg = std::string("bind: ") + std::strerror(errno);
    // Lowercasing the whole message turns strerror's capitalised text for EADDRINUSE into "bind:
    // address already in use".
    for (auto& c : msg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (::listen(s, 1) < 0) {
    msg = std::string("listen: ") + std::strerror(errno);
  }
  ::close(s);
  return msg;
}

int waitReadable(std::vector<WaitItem>& items, int timeoutMs) {
  std::vector<pollfd> fds(items.size());
  for (size_t i = 0; i < items.size(); i++) fds[i] = pollfd{items[i].sock, POLLIN, 0};
  int r = pollRetry(fds.data(), fds.size(), timeoutMs);
  // A failed poll (-1) or a timeout marks every item unreadable. Otherwise any revents counts,
  // including POLLHUP, POLLERR and POLLNVAL, which poll reports even though only POLLIN was asked
  // for.
  for (size_t i = 0; i < items.size(); i++) items[i].readable = r > 0 && fds[i].revents != 0;
  return r;
}

bool waitReadable(Socket s, int timeoutMs) {
  pollfd p{s, POLLIN, 0};
  return pollRetry(&p, 1, timeoutMs) > 0;
}

bool waitWritable(Socket s, int timeoutMs) {
  pollfd p{s, POLLOUT, 0};
  return pollRetry(&p, 1, timeoutMs) > 0;
}

bool socketAlive(Socket s) {
  // No readable event means neither data nor an end of stream, so the connection counts as alive.
  if (!waitReadable(s, 0)) return true;
  char c;
  while (true) {
    // Peeks one byte without taking it: a byte means data is waiting, 0 means the peer closed, and
    // EAGAIN means the readiness has gone. Any other error means the connection failed.
    ssize_t r = ::recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0) return true;
    if (r < 0 && errno == EINTR) continue;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

long recvSome(Socket s, char* buf, size_t n) {
  while (true) {
    ssize_t r = ::recv(s, buf, n, 0);
    if (r >= 0 || errno != EINTR) return r < 0 ? -1 : static_cast<long>(r);
  }
}

long sendSome(Socket s, const char* buf, size_t n) {
  while (true) {
    // MSG_NOSIGNAL makes a closed peer fail with EPIPE instead of raising SIGPIPE.
    ssize_t r = ::send(s, buf, n, MSG_NOSIGNAL);
    if (r >= 0 || errno != EINTR) return r < 0 ? -1 : static_cast<long>(r);
  }
}

void closeSocket(Socket s) {
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

bool socketAddress(Socket s, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  int r = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&a), &len)
               : ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  if (r != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  // The family chooses how to read the storage, and the port is turned back from network byte
  // order. A family other than IPv4 or IPv6, such as a Unix socket, returns false.
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) return false;
    port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) return false;
    port = ntohs(v6->sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

Waker::Waker() {
  int fds[2];
  // Both ends are non-blocking, so wake never blocks on a full pipe and drain stops at an empty
  // one. Close-on-exec keeps them out of started children. On failure ok_ stays false.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
  ok_ = true;
}

Waker::~Waker() {
  if (!ok_) return;
  ::close(read_);
  ::close(write_);
}

void Waker::wake() {
  // A full pipe already wakes the reader; the byte is not needed then.
  if (ok_) (void)!::write(write_, "w", 1);
}

void Waker::drain() {
  char buf[64];
  // Reads until read gives 0 or -1 (EAGAIN once empty), so many wake() calls collapse into a
  // single wake-up.
  while (ok_ && ::read(read_, buf, sizeof buf) > 0) {
  }
}

}  // namespace plm::platform

#endif  // !_WIN32
