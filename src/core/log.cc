#include "core/log.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include "core/format.h"
#include "core/local_time.h"
#include "platform/files.h"

namespace plm {

namespace {

struct Logger {
  std::mutex mu;
  platform::File file;          // "app.log"; not open when only stderr is written
  std::string dir;              // data folder, for tailLog
  std::FILE* mirror = nullptr;  // nullptr: standard error
};

Logger& logger() {
  static Logger* l = new Logger;  // never destroyed: threads may log at exit
  return *l;
}

}  // namespace

std::string logTimestamp() { return formatLocal(std::time(nullptr), "%Y/%m/%d %H:%M:%S"); }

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
  platform::SysError err;
  // On failure the lines go to standard error alone, not on into a file of
  // an earlier data folder.
  l.file = platform::File::append(log.string(), err);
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
  if (l.file.isOpen()) (void)l.file.writeAll(line.data(), line.size());
  std::FILE* out = l.mirror ? l.mirror : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void flushLog() {
  Logger& l = logger();
  std::lock_guard<std::mutex> g(l.mu);
  if (l.file.isOpen()) (void)l.file.sync();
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
  platform::SysError err = platform::errnoError(ENOENT);
  platform::File f;
  if (!dir.empty()) {
    err = {};
    f = platform::File::openRead(path, err);
  }
  if (!f.isOpen()) {
    return {"open " + path + ": " + errorText(err.text)};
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
    platform::SysError readErr;
    const size_t r = f.read(buf, sizeof buf, readErr);
    if (r == 0) break;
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
  if (n == 0) return {};
  return std::vector<std::string>(window.begin(), window.end());
}

}  // namespace plm
