#include "core/atomic_file.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plm {

namespace {

std::string sysErr(const std::string& op, const std::string& path, int e) {
  std::string why = std::strerror(e);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return op + " " + path + ": " + why;
}

}  // namespace

Status writeFileAtomic(const std::string& path, std::string_view content) {
  std::string tmp = path + ".tmp";
#ifdef _WIN32
  int fd = ::_open(tmp.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
#else
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
  if (fd < 0) return Err(sysErr("open", tmp, errno));
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
#ifdef _WIN32
    auto w = ::_write(fd, p, static_cast<unsigned>(left));
#else
    auto w = ::write(fd, p, left);
#endif
    if (w < 0) {
      if (errno == EINTR) continue;
      int e = errno;
#ifdef _WIN32
      ::_close(fd);
#else
      ::close(fd);
#endif
      std::remove(tmp.c_str());
      return Err(sysErr("write", tmp, e));
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
#ifdef _WIN32
  ::_commit(fd);
  ::_close(fd);
#else
  ::fsync(fd);
  ::close(fd);
#endif
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return Err("rename " + tmp + " " + path + ": " + ec.message());
  }
  return okStatus();
}

Result<std::string> readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Err(sysErr("open", path, errno));
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return Err("read " + path + ": i/o error");
  return out;
}

}  // namespace plm
