// The few socket calls the HTTP server makes beside its library: keeping the
// listening port to itself, waiting on many connections at once, reading and
// writing without signals, closing, the addresses of a connection, and a
// handle that wakes a waiting thread.
// One implementation per system (net_linux.cc, net_windows.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plm::platform {

#ifdef _WIN32
using Socket = std::uintptr_t;  // SOCKET
#else
using Socket = int;
#endif

// Options for a socket about to listen: a restarted program may bind at
// once, but no second socket may bind the same port and share its
// connections. On POSIX systems that is SO_REUSEADDR alone (the HTTP
// library's default adds SO_REUSEPORT, with which a second instance would
// bind the same port); on Windows SO_REUSEADDR would let another socket
// take the port over, and SO_EXCLUSIVEADDRUSE is what keeps it ours.
void setListenOptions(Socket s);

// Sends what is written to an accepted connection at once. An answer
// leaves in two writes (head, then body); by default the system holds the
// second back until the first is acknowledged, and the browser acknowledges
// late on a connection it keeps open, so every request after the first on
// it waited about 40 ms.
void setNoDelay(Socket s);

// Lets up to the system's most connections wait to be accepted on a
// listening socket (a page opens several at once).
void widenBacklog(Socket s);

// Why listening on 127.0.0.1:port fails, in the usual words ("bind:
// address already in use"): tried again on a socket of its own, after the
// library's attempt said only that it failed.
std::string bindError(int port);

// One socket of a wait: what it is waited for and what came.
struct WaitItem {
  Socket sock{};
  bool readable = false;  // data, the end of the stream or an error can be read
};

// Waits until at least one socket can be read or `timeoutMs` has passed
// (-1: no limit). Returns the number of readable sockets, 0 on timeout and
// -1 when the wait itself failed. Interruptions by signals are retried.
int waitReadable(std::vector<WaitItem>& items, int timeoutMs);

// The same for one socket: true when it can be read (or has ended).
bool waitReadable(Socket s, int timeoutMs);
// True when `s` can be written to (or has failed) within `timeoutMs`.
bool waitWritable(Socket s, int timeoutMs);
// False when the peer has closed the connection or it failed; a connection
// with data waiting to be read is alive. Never blocks.
bool socketAlive(Socket s);

// Reads what has arrived, up to n bytes: the count, 0 at the end of the
// stream, -1 on an error. Blocks only when nothing has arrived.
long recvSome(Socket s, char* buf, size_t n);
// Sends up to n bytes: the count or -1; a closed peer never raises a signal.
long sendSome(Socket s, const char* buf, size_t n);
// Ends the connection both ways and releases the socket.
void closeSocket(Socket s);

// The numeric address and port of the connection's far end (peer) or of
// our end; false when unknown.
bool socketAddress(Socket s, bool peer, std::string& ip, int& port);

// Wakes a thread blocked in waitReadable: its handle turns readable after
// wake() until drain().
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  bool ok() const { return ok_; }
  Socket handle() const { return read_; }
  void wake();
  void drain();

 private:
  Socket read_{};
  Socket write_{};
  bool ok_ = false;
};

}  // namespace plm::platform
