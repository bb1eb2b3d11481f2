#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#define plm_open _open
#define plm_write _write
#define plm_close _close
#define plm_read _read
#else
#include <unistd.h>
#define plm_open ::open
#define plm_write ::write
#define plm_close ::close
#define plm_read ::read
#endif

#include "core/local_time.h"

namespace plm {

namespace {

struct Logger {
  std::mutex mu;
  int fd = -1;             // "app.log", or -1 when only stderr is written
  std::string dir;         // data folder, for tailLog
  std::FILE* mirror = nullptr;  // nullptr: standard error
};

Logger& logger() {
  static Logger* l = new Logger;  // never destroyed: threads may log at exit
  return *l;
}

// Writes all of buf to fd, retrying short writes.
void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    auto w = plm_write(fd, p, static_cast<unsigned>(n));
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

std::string logTimestamp() {
  return formatLocal(std::time(nullptr), "%Y/%m/%d %H:%M:%S");
}

void openLog(const std::string& dataDir, bool rotate) {
  namespace fs = std::filesystem;
  Logger& l = logger();
  std::lock_guard<std::mutex> g(l.mu);
  l.dir = dataDir;
  fs::path log = fs::path(dataDir) / "app.log";
  fs::path prev = fs::path(dataDir) / "app.prev.log";
  if (rotate) {
    std::error_code ec;
    fs::remove(prev, ec);
    fs::rename(log, prev, ec);
  }
  int flags = O_WRONLY | O_CREAT | O_APPEND;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
  int fd = plm_open(log.string().c_str(), flags, 0644);
  // On failure the lines go to standard error alone, not on into a file of
  // an earlier data folder.
  if (l.fd >= 0) plm_close(l.fd);
  l.fd = fd;
}

void logLine(std::string_view msg) {
  std::string line = logTimestamp();
  line += ' ';
  if (!msg.empty() && msg.back() == '\n') msg.remove_suffix(1);
  // One call, one line: a line break inside the message (a value that
  // reached it unquoted) must not start what reads as a line of its own.
  for (char c : msg) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\n';
  Logger& l = logger();
  std::lock_guard<std::mutex> g(l.mu);
  if (l.fd >= 0) writeAll(l.fd, line.data(), line.size());
  if (l.mirror) {
    std::fwrite(line.data(), 1, line.size(), l.mirror);
    std::fflush(l.mirror);
  } else {
    writeAll(2, line.data(), line.size());
  }
}

void flushLog() {
  Logger& l = logger();
  std::lock_guard<std::mutex> g(l.mu);
#ifndef _WIN32
  if (l.fd >= 0) ::fsync(l.fd);
#endif
  if (l.mirror) std::fflush(l.mirror);
}

void setLogMirror(std::FILE* f) {
  Logger& l = logger();
  std::lock_guard<std::mutex> g(l.mu);
  l.mirror = f;
}

std::vector<std::string> tailLog(size_t n) {
  std::string dir;
  {
    Logger& l = logger();
    std::lock_guard<std::mutex> g(l.mu);
    dir = l.dir;
  }
  std::string path = (std::filesystem::path(dir) / "app.log").string();
  int flags = O_RDONLY;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
  int fd = dir.empty() ? -1 : plm_open(path.c_str(), flags);
  if (fd < 0) {
    int e = dir.empty() ? ENOENT : errno;
    std::string why = std::strerror(e);
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return {"open " + path + ": " + why};
  }
  constexpr size_t kMaxLine = 1 << 20;
  std::deque<std::string> window;
  std::string cur;
  char buf[64 * 1024];
  bool tooLong = false;
  auto push = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    window.push_back(std::move(line));
    if (window.size() > n) window.pop_front();
  };
  for (;;) {
    auto r = plm_read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const char* p = buf;
    const char* end = buf + r;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* stop = nl ? nl : end;
      cur.append(p, stop);
      if (cur.size() > kMaxLine) {
        tooLong = true;
        break;
      }
      if (nl) {
        push(std::move(cur));
        cur.clear();
        p = nl + 1;
      } else {
        p = end;
      }
    }
    if (tooLong) break;
  }
  if (!tooLong && !cur.empty()) push(std::move(cur));
  plm_close(fd);
  if (n == 0) return {};
  return std::vector<std::string>(window.begin(), window.end());
}

}  // namespace plm
