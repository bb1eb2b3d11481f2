/*
 * Support code for the benchmarks: wall and processor clocks with a median, temporary folders,
 * card generation through gencard, child processes whose standard output and peak memory are
 * captured, and a server process driven over loopback HTTP. A server is used in a fixed order:
 * startListening spawns it with its own XDG_CONFIG_HOME and log file, then reads the log until the
 * port line appears. httpRequest then sends one request per connection. stopServer asks it to quit
 * and kills it after a grace period. The helpers share no state apart from the process environment
 * they copy into children.
 */
#include "bench_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gencard.h"

// The environment, handed to posix_spawn so that children inherit it.
extern char** environ;

namespace plm::bench {

namespace stdfs = std::filesystem;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// An even count averages the two middle values: {4, 1, 3, 2} sorts to 1 2 3 4 and gives (2 + 3) /
// 2 = 2.5. An empty vector gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// mkdtemp fills in the XXXXXX in place, which is why the writable data() of the string is passed;
// on failure the process exits.
std::string makeTempDir(const std::string& prefix) {
  std::string tmpl = (stdfs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return tmpl;
}

// The error_code overload keeps a missing or half-removed folder from throwing.
void removeTree(const std::string& dir) {
  std::error_code ec;
  stdfs::remove_all(dir, ec);
}

bool generateCard(const std::string& out, const std::string& model, int nights,
                  const std::string& start, unsigned seed, bool zip) {
  std::vector<std::string> args = {"-out",   out,   "-model", model, "-nights", std::to_string(nights),
                                   "-start", start, "-seed",  std::to_string(seed), "-oximeter", "on"};
  if (zip) args.push_back("-zip");
  auto opts = gencard::parseOptions(args);
  if (!opts.ok()) {
    std::fprintf(stderr, "gencard: %s\n", opts.error().c_str());
    return false;
  }
  auto gen = gencard::generateCard(*opts);
  if (!gen.ok()) {
    std::fprintf(stderr, "gencard: %s\n", gen.error().c_str());
    return false;
  }
  return true;
}

// A child killed by a signal, or one never spawned, counts as failed, as does any nonzero exit
// code.
bool ChildResult::ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// args[0] must be a path, since posix_spawn does not search PATH. Only standard output is
// captured; standard error goes to the caller's.
ChildResult runChild(const std::vector<std::string>& args) {
  ChildResult r;
  int fds[2];
  if (::pipe(fds) != 0) {
    std::perror("pipe");
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child the write end becomes stdout and both pipe ends are closed, so only the child's
  // stdout keeps the pipe open.
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    std::fprintf(stderr, "spawn %s: %s\n", argv[0], std::strerror(rc));
    ::close(fds[0]);
    return r;
  }
  // The output is read to end of file before waiting, since a child that writes more than the pipe
  // holds would block while the parent waited.
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  rusage ru{};
  while (::wait4(pid, &r.status, 0, &ru) < 0 && errno == EINTR) {
  }
  // ru_maxrss is the child's peak resident size, in kilobytes on Linux.
  r.maxRssKb = ru.ru_maxrss;
  return r;
}

std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Any inherited XDG_CONFIG_HOME is dropped and replaced by cfg, so the server's settings stay
// inside cfg. Port 0 leaves the choice of port to the server, which reports it in the log that
// receives both stdout and stderr. Returns -1 when the spawn fails.
pid_t startServer(const std::string& exe, const std::vector<std::string>& extraArgs,
                  const std::string& cfg, const std::string& logPath) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.push_back(*e);
  env.push_back("XDG_CONFIG_HOME=" + cfg);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {exe, "-port", "0", "-nobrowser"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, logPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    std::fprintf(stderr, "spawn %s: %s\n", argv[0], std::strerror(rc));
    return -1;
  }
  return pid;
}

// atoi stops at the first non-digit, so "...127.0.0.1:41523/" gives 41523; a log without the line
// gives 0.
int portFromLog(const std::string& log) {
  const std::string mark = "listening on http://127.0.0.1:";
  size_t p = log.find(mark);
  return p == std::string::npos ? 0 : std::atoi(log.c_str() + p + mark.size());
}

// The log is polled every 50 ms until a port shows, the timeout passes, or the child exits; an
// exit is reaped here, reported through *exited and *status, and the result is 0.
int waitForPort(pid_t pid, const std::string& logPath, double timeoutMs, int* status,
                bool* exited) {
  const auto began = Clock::now();
  int port = 0;
  *exited = false;
  while (port == 0 && msSince(began) < timeoutMs) {
    if (::waitpid(pid, status, WNOHANG) == pid) {
      *exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port = portFromLog(readText(logPath));
  }
  return port;
}

// stol skips the spaces after the colon and stops before " kB", so "VmHWM:   12345 kB" gives
// 12345. A missing key or a vanished process gives -1.
long statusKb(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// Writing 5 to clear_refs resets the peak resident size (see proc(5)).
void resetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// Names match without regard to case and only when the colon sits exactly at the name's length;
// leading spaces of the value are dropped. An absent header gives an empty string.
std::string HttpAnswer::header(std::string_view name) const {
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t end = headers.find("\r\n", pos);
    if (end == std::string::npos) end = headers.size();
    std::string_view line(headers.data() + pos, end - pos);
    size_t colon = line.find(':');
    if (colon == name.size()) {
      bool same = true;
      for (size_t i = 0; i < colon && same; i++)
        same = std::tolower(static_cast<unsigned char>(line[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      if (same) {
        std::string_view v = line.substr(colon + 1);
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        return std::string(v);
      }
    }
    pos = end + 2;
  }
  return "";
}

namespace {

// Undoes chunked transfer coding; false when the text is not well formed.
bool unchunk(const std::string& in, std::string* out) {
  // Each chunk is a hexadecimal size line, the data and a CRLF; strtoul stops at any ';'
  // extension. A zero size ends the body and any trailers are ignored. Data running past the
  // input, or a size line without CRLF, gives false.
  size_t pos = 0;
  out->clear();
  for (;;) {
    size_t eol = in.find("\r\n", pos);
    if (eol == std::string::npos) return false;
    size_t len = std::strtoul(in.substr(pos, eol - pos).c_str(), nullptr, 16);
    pos = eol + 2;
    if (len == 0) return true;
    if (pos + len > in.size()) return false;
    out->append(in, pos, len);
    pos += len + 2;
  }
}

}  // namespace

// Connection: close lets the body end where the server closes the socket. One deadline covers both
// sending and receiving.
HttpAnswer httpRequest(int port, std::string_view method, std::string_view target,
                       std::string_view body, std::string_view extraHeaders, int timeoutMs) {
  HttpAnswer a;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    a.error = std::string("socket: ") + std::strerror(errno);
    return a;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, always
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    a.error = std::string("connect: ") + std::strerror(errno);
    ::close(s);
    return a;
  }
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  std::string req;
  req.reserve(256 + body.size());
  req.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
  req += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  req += "Connection: close\r\n";
  req.append(extraHeaders);
  // A POST always carries a Content-Length, "0" when the body is empty.
  if (!body.empty() || method == "POST") {
    req += "Content-Type: application/json\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  req += "\r\n";
  req.append(body);

  // Polls for the events with whatever time is left before the deadline, retrying on EINTR; false
  // once the deadline passes or poll fails.
  auto waitFor = [&](short events) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{s, events, 0};
      int rc = ::poll(&p, 1, static_cast<int>(left.count()));
      if (rc > 0) return true;
      if (rc < 0 && errno != EINTR) return false;
    }
  };

  size_t sent = 0;
  while (sent < req.size()) {
    if (!waitFor(POLLOUT)) {
      a.error = "send: timed out";
      ::close(s);
      return a;
    }
    // MSG_NOSIGNAL turns a peer that closed early into an error instead of a SIGPIPE.
    ssize_t n = ::send(s, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      a.error = std::string("send: ") + std::strerror(errno);
      ::close(s);
      return a;
    }
    sent += static_cast<size_t>(n);
  }

  std::string in;
  char buf[65536];
  // Reads until the peer closes. A timeout keeps what arrived, so the headers below may still be
  // parsed.
  for (;;) {
    if (!waitFor(POLLIN)) {
      a.error = "receive: timed out";
      break;
    }
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      a.error = std::string("receive: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  // Counts the bytes as received, headers and chunk framing included.
  a.wireBytes = in.size();

  size_t headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos || in.compare(0, 9, "HTTP/1.1 ") != 0) {
    if (a.error.empty()) a.error = in.empty() ? "connection closed without answer" : "malformed answer";
    return a;
  }
  size_t firstEol = in.find("\r\n");
  // The three digits after "HTTP/1.1 " give the status.
  a.status = std::atoi(in.substr(9, 3).c_str());
  a.headers = in.substr(firstEol + 2, headEnd - firstEol - 2);
  std::string raw = in.substr(headEnd + 4);
  if (a.header("Transfer-Encoding") == "chunked") {
    if (!unchunk(raw, &a.body) && a.error.empty()) a.error = "malformed chunked body";
  } else {
    a.body = std::move(raw);
    std::string cl = a.header("Content-Length");
    if (!cl.empty() && std::strtoull(cl.c_str(), nullptr, 10) != a.body.size() && a.error.empty())
      a.error = "body shorter than Content-Length";
  }
  // Any error forces status 0, so a caller can test the status alone.
  if (!a.error.empty()) a.status = 0;
  return a;
}

// Port 0 skips the quit request. The process then gets up to 100 checks 50 ms apart, about 5 s,
// before SIGKILL; a pid of -1 from a failed start is ignored.
void stopServer(pid_t pid, int port) {
  if (pid < 0) return;
  if (port) httpRequest(port, "POST", "/api/quit", {}, {}, 10000);
  for (int i = 0; i < 100; i++) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Returns the port, or 0 on failure; *pid is set either way. A server that never reported a port
// is killed unless it had already exited and been reaped.
int startListening(const std::string& exe, const std::vector<std::string>& extraArgs,
                   const std::string& cfg, const std::string& logPath, double timeoutMs,
                   pid_t* pid) {
  *pid = startServer(exe, extraArgs, cfg, logPath);
  if (*pid < 0) return 0;
  int status = 0;
  bool exited = false;
  const int port = waitForPort(*pid, logPath, timeoutMs, &status, &exited);
  if (port == 0) {
    std::fprintf(stderr, "%s did not start\n", exe.c_str());
    if (!exited) ::kill(*pid, SIGKILL), ::waitpid(*pid, nullptr, 0);
  }
  return port;
}

}  // namespace plm::bench
