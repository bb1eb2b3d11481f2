// Windows: WSAPoll over the connections; the waker is a connected pair of
// loopback sockets, since WSAPoll waits on sockets only.
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>

#include "platform/net.h"

namespace plm::platform {

namespace {

SOCKET sock(Socket s) { return static_cast<SOCKET>(s); }

// Unlike the Linux version, this is not retried. A failure returns SOCKET_ERROR, which callers
// testing for > 0 read as not ready.
int pollOne(Socket s, short events, int timeoutMs) {
  WSAPOLLFD p{};
  p.fd = sock(s);
  p.events = events;
  return ::WSAPoll(&p, 1, timeoutMs);
}

}  // namespace

// SO_EXCLUSIVEADDRUSE has to be set before bind.
void setListenOptions(Socket s) {
  BOOL yes = TRUE;
  ::setsockopt(sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void setNoDelay(Socket s) {
  BOOL yes = TRUE;
  ::setsockopt(sock(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

void widenBacklog(Socket s) { ::listen(sock(s), SOMAXCONN); }

std::string bindError(int port) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return "socket: error " + std::to_string(::WSAGetLastError());
  setListenOptions(static_cast<Socket>(s));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string msg = "bind: address already in use";
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == SOCKET_ERROR) {
    const int e = ::WSAGetLastError();
    // WSAEADDRINUSE and WSAEACCES both keep the default words, because a port held exclusively by
    // another socket can be refused with either. Any other code is shown as its number.
    if (e != WSAEADDRINUSE && e != WSAEACCES) msg = "bind: error " + std::to_string(e);
  } else if (::listen(s, 1) == SOCKET_ERROR) {
    msg = "listen: error " + std::to_string(::WSAGetLastError());
  }
  ::closesocket(s);
  return msg;
}

int waitReadable(std::vector<WaitItem>& items, int timeoutMs) {
  std::vector<WSAPOLLFD> fds(items.size());
  for (size_t i = 0; i < items.size(); i++) {
    fds[i].fd = sock(items[i].sock);
    fds[i].events = POLLRDNORM;
  }
  int r = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
  // The vector value-initialises each revents to 0. Any flag that comes back, hang-up or error
  // included, marks the item readable, and a failed or timed-out wait marks none.
  for (size_t i = 0; i < items.size(); i++) items[i].readable = r > 0 && fds[i].revents != 0;
  return r == SOCKET_ERROR ? -1 : r;
}

bool waitReadable(Socket s, int timeoutMs) { return pollOne(s, POLLRDNORM, timeoutMs) > 0; }

bool waitWritable(Socket s, int timeoutMs) { return pollOne(s, POLLWRNORM, timeoutMs) > 0; }

bool socketAlive(Socket s) {
  if (!waitReadable(s, 0)) return true;
  char c;
  // The peek has no non-blocking flag and relies on the poll just done. A byte means data, 0 means
  // the peer closed, and WSAEWOULDBLOCK, from a non-blocking socket whose data has gone, counts as
  // alive.
  int r = ::recv(sock(s), &c, 1, MSG_PEEK);
  if (r > 0) return true;
  return r == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
}

long recvSome(Socket s, char* buf, size_t n) {
  // recv takes an int length, so n is clamped to the largest int instead of wrapping negative. One
  // call then returns at most that many bytes, and the caller reads again for the rest.
  int len = n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
  int r = ::recv(sock(s), buf, len, 0);
  return r == SOCKET_ERROR ? -1 : r;
}

long sendSome(Socket s, const char* buf, size_t n) {
  int len = n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
  // Windows raises no signal for a closed peer, so no flag is needed; the send simply fails.
  int r = ::send(sock(s), buf, len, 0);
  return r == SOCKET_ERROR ? -1 : r;
}

void closeSocket(Socket s) {
  ::shutdown(sock(s), SD_BOTH);
  ::closesocket(sock(s));
}

bool socketAddress(Socket s, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  int len = sizeof a;
  int r = peer ? ::getpeername(sock(s), reinterpret_cast<sockaddr*>(&a), &len)
               : ::getsockname(sock(s), reinterpret_cast<sockaddr*>(&a), &len);
  if (r != 0) return false;
  char host[NI_MAXHOST] = {};
  char serv[NI_MAXSERV] = {};
  // Numeric flags make getnameinfo format either family without a name lookup. The port comes back
  // as decimal text, which atoi turns into the number.
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return false;
  ip = host;
  port = std::atoi(serv);
  return true;
}

Waker::Waker() {
  SOCKET l = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (l == INVALID_SOCKET) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  SOCKET w = INVALID_SOCKET, r = INVALID_SOCKET;
  // The listener binds loopback with port 0 left by a{}, so the system picks a free port.
  // getsockname writes that port back into a, which is what connect then uses.
  if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(l, 1) == 0 &&
      ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    w = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (w != INVALID_SOCKET && ::connect(w, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      r = ::accept(l, nullptr, nullptr);
    }
  }
  ::closesocket(l);
  if (r == INVALID_SOCKET) {
    if (w != INVALID_SOCKET) ::closesocket(w);
    return;
  }
  // Non-blocking on both ends, so wake never blocks when the receiver's buffer is full. drain's
  // recv then fails with WSAEWOULDBLOCK once empty, which ends its loop.
  u_long on = 1;
  ::ioctlsocket(r, FIONBIO, &on);
  ::ioctlsocket(w, FIONBIO, &on);
  read_ = static_cast<Socket>(r);
  write_ = static_cast<Socket>(w);
  ok_ = true;
}

Waker::~Waker() {
  if (!ok_) return;
  ::closesocket(sock(read_));
  ::closesocket(sock(write_));
}

void Waker::wake() {
  // A send that fails because the buffers are full is ignored, since the unread bytes already keep
  // read_ readable.
  if (ok_) ::send(sock(write_), "w", 1, 0);
}

void Waker::drain() {
  char buf[64];
  // Loops until recv returns 0 or SOCKET_ERROR, taking up all the bytes sent by earlier wake()
  // calls.
  while (ok_ && ::recv(sock(read_), buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace plm::platform

#endif  // _WIN32
