// POSIX: descriptors opened close-on-exec, so that a browser the program
// starts never inherits them; nanosecond times from struct stat.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace plm::platform {

namespace {

FileStat statOf(const struct stat& st) {
  FileStat out;
  out.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
             : S_ISDIR(st.st_mode) ? FileKind::Folder
                                   : FileKind::Other;
  out.size = out.kind == FileKind::Folder ? 0 : static_cast<int64_t>(st.st_size);
  out.modTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return out;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  while (true) {
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

SysError errnoError(int e) {
  char buf[256];
  // The GNU variant returns a pointer that may or may not be buf.
  return {e, std::string(strerror_r(e, buf, sizeof buf))};
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

File File::create(const std::string& path, bool noFollow, SysError& err) {
  int fd =
      openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | (noFollow ? O_NOFOLLOW : 0), 0644);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

File File::append(const std::string& path, SysError& err) {
  int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

File File::openRead(const std::string& path, SysError& err) {
  int fd = openRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

File File::openRegular(const std::string& path, FileKind& kind, FileStat& st, SysError& err) {
  // Non-blocking, so that a named pipe cannot stall the open.
  return regularOnly(File(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK), path), kind, st, err);
}

File File::regularOnly(File f, FileKind& kind, FileStat& st, SysError& err) {
  if (!f.isOpen()) {
    err = errnoError(errno);
    return f;
  }
  if (SysError e = f.stat(st); e.failed()) {
    err = e;
    return File();
  }
  kind = st.kind;
  if (kind != FileKind::Regular) return File();
  // O_NONBLOCK stays: a regular file's reads do not heed it on the file
  // systems a card comes on, and a call per file to clear it cost a card's
  // opening some 17,000 calls. Should a read answer EAGAIN all the same,
  // read() clears it then.
  return f;
}

namespace {

// Clears O_NONBLOCK; false when it was not set or cannot be cleared.
bool clearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return false;
  return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Whether `rel` is relative and has no ".." element: opened from its
// folder's path, it then stays below the folder.
bool plainBelow(std::string_view rel) {
  if (rel.empty() || rel.front() == '/') return false;
  for (size_t start = 0; start <= rel.size();) {
    size_t slash = rel.find('/', start);
    if (slash == std::string_view::npos) slash = rel.size();
    if (rel.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

File File::openRegularBelow(const std::string& base, const std::string& rel, FileKind& kind,
                            FileStat& st, bool& link, SysError& err) {
  link = false;
  std::string path = base;
  if (path.empty() || path.back() != '/') path += '/';
  path += rel;
#ifdef SYS_openat2
  // A kernel before 5.6, or a sandbox that filters the call, answers that
  // it has none: from then on the elements are looked at first.
  static std::atomic<bool> noOpenat2{false};
  // A folder reached without any link, the usual case, needs no handle of
  // its own: the whole path is opened with links refused, in one call
  // instead of three. A link on the path answers ELOOP, and the way below
  // then tells whether it lies inside the folder or leads to it; a thread
  // remembers the last folder found to be reached through one.
  thread_local std::string linkedBase;
  bool looped = false;
  if (!noOpenat2.load(std::memory_order_relaxed) && base != linkedBase && plainBelow(rel)) {
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd;
    do {
      fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return regularOnly(File(static_cast<int>(fd), path), kind, st, err);
    const int e = errno;
    if (e != ELOOP && e != ENOSYS && e != EPERM) {
      err = errnoError(e);
      return File();
    }
    looped = e == ELOOP;
  }
  if (!noOpenat2.load(std::memory_order_relaxed)) {
    // The folder itself may be reached through a link; only what lies
    // below it must not be one.
    const int dfd = openRetrying(base.c_str(), O_PATH | O_DIRECTORY);
    if (dfd < 0) {
      err = errnoError(errno);
      return File();
    }
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    long fd;
    do {
      fd = ::syscall(SYS_openat2, dfd, rel.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    const int e = errno;
    ::close(dfd);
    if (looped && (fd >= 0 || e != ELOOP)) linkedBase = base;  // the link leads to the folder
    if (fd >= 0) return regularOnly(File(static_cast<int>(fd), path), kind, st, err);
    if (e == ELOOP) {
      link = true;
      return File();
    }
    if (e == ENOSYS) noOpenat2.store(true, std::memory_order_relaxed);
    // EPERM may be a sandbox's refusal of the call itself: the way below
    // then gives the file's own answer.
    if (e != ENOSYS && e != EPERM) {
      err = errnoError(e);
      return File();
    }
  }
#endif
  if (linkOnPath(base, rel)) {
    link = true;
    return File();
  }
  return openRegular(path, kind, st, err);
}

size_t File::read(char* buf, size_t n, SysError& err) {
  while (true) {
    ssize_t r = ::read(fd_, buf, n);
    if (r >= 0) return static_cast<size_t>(r);
    const int e = errno;
    if (e == EINTR) continue;
    // Opened without blocking (see regularOnly), on a file system that
    // heeds it: wait for the bytes from now on.
    if ((e == EAGAIN || e == EWOULDBLOCK) && clearNonBlocking(fd_)) continue;
    err = errnoError(e);
    return 0;
  }
}

SysError File::writeAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errnoError(errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return {};
}

SysError File::sync() {
  if (::fsync(fd_) != 0) return errnoError(errno);
  return {};
}

SysError File::stat(FileStat& out) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errnoError(errno);
  out = statOf(st);
  return {};
}

SysError File::close() {
  if (fd_ < 0) return {};
  // The descriptor is gone after close, whatever it returns: never retried.
  int rc = ::close(fd_);
  int e = errno;
  fd_ = -1;
  return rc != 0 ? errnoError(e) : SysError{};
}

SysError statPath(const std::string& path, FileStat& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errnoError(errno);
  out = statOf(st);
  return {};
}

SysError listFolder(const std::string& path, std::vector<FolderEntry>& out,
                    const std::function<bool(std::string_view)>& keep) {
  int dfd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd < 0) return errnoError(errno);
  DIR* d = ::fdopendir(dfd);
  if (d == nullptr) {
    int e = errno;
    ::close(dfd);
    return errnoError(e);
  }
  errno = 0;
  while (struct dirent* de = ::readdir(d)) {
    const std::string_view seen = de->d_name;
    if (seen == "." || seen == "..") continue;
    // Names the filter refuses are not even copied: a day's folder holds as
    // many checksum files as data files.
    if (keep && de->d_type == DT_REG && !keep(seen)) continue;
    std::string name(seen);
    struct stat own;
    if (::fstatat(dfd, de->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
    const bool link = S_ISLNK(own.st_mode);
    struct stat st = own;
    if (link && ::fstatat(dfd, de->d_name, &st, 0) != 0) st = own;
    out.push_back({std::move(name), statOf(st), link});
    errno = 0;
  }
  int e = errno;
  ::closedir(d);  // closes dfd
  return e != 0 ? errnoError(e) : SysError{};
}

bool linkOnPath(const std::string& base, const std::string& rel) {
  std::string path = base;
  if (path.empty() || path.back() != '/') path += '/';
  size_t start = 0;
  while (start <= rel.size()) {
    size_t slash = rel.find('/', start);
    if (slash == std::string::npos) slash = rel.size();
    path.append(rel, start, slash - start);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    path += '/';
    start = slash + 1;
  }
  return false;
}

std::string folderIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

SysError makeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return {};
  int e = errno;
  if (e == EEXIST) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};  // made meanwhile
    e = ENOTDIR;  // a file stands where the folder belongs
  }
  return errnoError(e);
}

SysError setFileTime(const std::string& path, int64_t nsSince1970) {
  int64_t sec = nsSince1970 / 1000000000;
  int64_t rest = nsSince1970 % 1000000000;
  if (rest < 0) {
    rest += 1000000000;
    sec -= 1;
  }
  struct timespec ts[2];
  ts[0].tv_sec = static_cast<time_t>(sec);
  ts[0].tv_nsec = static_cast<long>(rest);
  ts[1] = ts[0];
  if (::utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0) return errnoError(errno);
  return {};
}

}  // namespace plm::platform

#endif  // !_WIN32
