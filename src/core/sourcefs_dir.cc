// The folder view: paths are resolved below the folder the view was opened
// on. Symbolic links are followed (a card copy may use them), and the walk
// guards against the loops they can make through folderIdentity; listings
// mark links, so that a search can pass over linked folders. What is
// common stands first; the system calls of POSIX systems and of Windows
// follow, each in its own part.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <filesystem>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/format.h"
#include "core/sourcefs.h"

namespace plm {

namespace {

std::string baseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<FileInfo> sortedByName(std::vector<FileInfo> out) {
  std::sort(out.begin(), out.end(),
            [](const FileInfo& a, const FileInfo& b) { return a.Name < b.Name; });
  return out;
}

// What both systems' open files share: the path their errors name and the
// view's closed flag, checked before every call.
class FolderFileBase : public SourceFile {
 protected:
  FolderFileBase(std::string path, std::shared_ptr<std::atomic<bool>> closed)
      : path_(std::move(path)), closed_(std::move(closed)) {}
  Err closedErr() const { return Err(gofmt("%s: source is closed", path_)); }

  std::string path_;
  std::shared_ptr<std::atomic<bool>> closed_;
};

// What both systems' views share: the folder, the closing, and the
// resolving of a view path below the folder.
class FolderBase : public SourceFS {
 public:
  explicit FolderBase(std::string dir) : dir_(std::move(dir)) {}

  SourceKind kind() const override { return SourceKind::Folder; }
  const std::string& label() const override { return dir_; }
  void close() override { *closed_ = true; }

 protected:
  Result<std::string> resolve(std::string_view path) const {
    if (*closed_) return Err(gofmt("%s: source is closed", path));
    if (!validSourcePath(path)) return Err(gofmt("%s: invalid path", path));
    if (path == ".") return dir_;
    std::string full = dir_;
    if (full.empty() || full.back() != '/') full += '/';
    full += path;
    return full;
  }

  std::string dir_;
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

#ifndef _WIN32

std::string errnoText(int e) {
  char buf[256];
  // The GNU variant returns a pointer that may or may not be buf.
  return std::string(strerror_r(e, buf, sizeof buf));
}

int64_t mtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileInfo infoOf(std::string name, const struct stat& st) {
  FileInfo fi;
  fi.Name = std::move(name);
  fi.IsDir = S_ISDIR(st.st_mode);
  fi.Size = fi.IsDir ? 0 : static_cast<int64_t>(st.st_size);
  fi.ModTime = mtimeNs(st);
  return fi;
}

class FolderFile : public FolderFileBase {
 public:
  FolderFile(int fd, std::string path, std::shared_ptr<std::atomic<bool>> closed)
      : FolderFileBase(std::move(path), std::move(closed)), fd_(fd) {}
  ~FolderFile() override { ::close(fd_); }

  Result<FileInfo> stat() override {
    if (*closed_) return closedErr();
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Err(gofmt("%s: %s", path_, errnoText(errno)));
    return infoOf(baseName(path_), st);
  }

  Result<size_t> read(char* buf, size_t n) override {
    if (*closed_) return closedErr();
    while (true) {
      ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) return static_cast<size_t>(r);
      if (errno == EINTR) continue;
      return Err(gofmt("%s: %s", path_, errnoText(errno)));
    }
  }

 private:
  int fd_;
};

class FolderFS : public FolderBase {
 public:
  using FolderBase::FolderBase;

  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return full.err();
    // Non-blocking, so that a named pipe cannot stall the open; only
    // regular files are read.
    int fd = ::open(full->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Err(gofmt("%s: %s", path, errnoText(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int e = errno;
      ::close(fd);
      return Err(gofmt("%s: %s", path, errnoText(e)));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return Err(gofmt("%s: %s", path, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<SourceFile>(new FolderFile(fd, std::string(path), closed_));
  }

  Result<FileInfo> stat(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return full.err();
    struct stat st;
    if (::stat(full->c_str(), &st) != 0) return Err(gofmt("%s: %s", path, errnoText(errno)));
    return infoOf(baseName(path), st);
  }

  Result<std::vector<FileInfo>> list(std::string_view dir) const override {
    auto full = resolve(dir);
    if (!full.ok()) return full.err();
    int dfd = ::open(full->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return Err(gofmt("%s: %s", dir, errnoText(errno)));
    DIR* d = ::fdopendir(dfd);
    if (d == nullptr) {
      int e = errno;
      ::close(dfd);
      return Err(gofmt("%s: %s", dir, errnoText(e)));
    }
    std::vector<FileInfo> out;
    errno = 0;
    while (struct dirent* de = ::readdir(d)) {
      std::string name = de->d_name;
      if (name == "." || name == "..") continue;
      struct stat own;
      if (::fstatat(dfd, de->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
      const bool link = S_ISLNK(own.st_mode);
      struct stat st = own;
      // A dangling link is still an entry: show the link itself.
      if (link && ::fstatat(dfd, de->d_name, &st, 0) != 0) st = own;
      out.push_back(infoOf(std::move(name), st));
      out.back().IsLink = link;
      errno = 0;
    }
    int e = errno;
    ::closedir(d);  // closes dfd
    if (e != 0) return Err(gofmt("%s: %s", dir, errnoText(e)));
    return sortedByName(std::move(out));
  }

 protected:
  std::string folderIdentity(std::string_view path) const override {
    auto full = resolve(path);
    struct stat st;
    if (!full.ok() || ::stat(full->c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
};

Result<bool> isFolder(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return Err(gofmt("%s: %s", dir, errnoText(errno)));
  return S_ISDIR(st.st_mode);
}

#else  // _WIN32

namespace stdfs = std::filesystem;

// Paths are UTF-8 throughout the program; Windows takes them as wide text.
stdfs::path nativePath(const std::string& utf8) {
  const std::u8string u(utf8.begin(), utf8.end());
  return stdfs::path(u);
}

std::string utf8Of(const stdfs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

int64_t nsSince1970(stdfs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
}

// Size and time of the entry at p; an error when it cannot be read.
Result<FileInfo> infoAt(const stdfs::path& p, std::string name, std::string_view shown) {
  std::error_code ec;
  FileInfo fi;
  fi.Name = std::move(name);
  fi.IsDir = stdfs::is_directory(p, ec);
  if (ec) return Err(gofmt("%s: %s", shown, ec.message()));
  if (!fi.IsDir) {
    const auto size = stdfs::file_size(p, ec);
    if (ec) return Err(gofmt("%s: %s", shown, ec.message()));
    fi.Size = static_cast<int64_t>(size);
  }
  const auto when = stdfs::last_write_time(p, ec);
  if (ec) return Err(gofmt("%s: %s", shown, ec.message()));
  fi.ModTime = nsSince1970(when);
  return fi;
}

class FolderFile : public FolderFileBase {
 public:
  FolderFile(std::FILE* f, stdfs::path native, std::string path,
             std::shared_ptr<std::atomic<bool>> closed)
      : FolderFileBase(std::move(path), std::move(closed)), f_(f), native_(std::move(native)) {}
  ~FolderFile() override { std::fclose(f_); }

  Result<FileInfo> stat() override {
    if (*closed_) return closedErr();
    return infoAt(native_, baseName(path_), path_);
  }

  Result<size_t> read(char* buf, size_t n) override {
    if (*closed_) return closedErr();
    const size_t got = std::fread(buf, 1, n, f_);
    if (got == 0 && std::ferror(f_)) return Err(gofmt("%s: read error", path_));
    return got;
  }

 private:
  std::FILE* f_;
  stdfs::path native_;
};

class FolderFS : public FolderBase {
 public:
  using FolderBase::FolderBase;

  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return full.err();
    const stdfs::path p = nativePath(*full);
    std::error_code ec;
    const auto st = stdfs::status(p, ec);
    if (ec) return Err(gofmt("%s: %s", path, ec.message()));
    if (stdfs::is_directory(st)) return Err(gofmt("%s: is a folder", path));
    if (!stdfs::is_regular_file(st)) return Err(gofmt("%s: not a regular file", path));
    std::FILE* f = ::_wfopen(p.c_str(), L"rb");
    if (f == nullptr) return Err(gofmt("%s: %s", path, std::strerror(errno)));
    return std::unique_ptr<SourceFile>(new FolderFile(f, p, std::string(path), closed_));
  }

  Result<FileInfo> stat(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return full.err();
    return infoAt(nativePath(*full), baseName(path), path);
  }

  Result<std::vector<FileInfo>> list(std::string_view dir) const override {
    auto full = resolve(dir);
    if (!full.ok()) return full.err();
    std::error_code ec;
    stdfs::directory_iterator it(nativePath(*full), ec);
    if (ec) return Err(gofmt("%s: %s", dir, ec.message()));
    std::vector<FileInfo> out;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
      auto fi = infoAt(it->path(), utf8Of(it->path().filename()), dir);
      if (!fi.ok()) continue;  // vanished meanwhile
      // Junctions are reparse points as symbolic links are, but the
      // library does not call them links.
      const DWORD attrs = ::GetFileAttributesW(it->path().c_str());
      fi->IsLink = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      out.push_back(std::move(fi).value());
    }
    if (ec) return Err(gofmt("%s: %s", dir, ec.message()));
    return sortedByName(std::move(out));
  }

 protected:
  // Windows has no inode numbers to hand; the canonical path, with links
  // and junctions resolved, names a folder as well.
  std::string folderIdentity(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return {};
    std::error_code ec;
    const auto canon = stdfs::canonical(nativePath(*full), ec);
    return ec ? std::string() : utf8Of(canon);
  }
};

Result<bool> isFolder(const std::string& dir) {
  std::error_code ec;
  const auto st = stdfs::status(nativePath(dir), ec);
  if (ec) return Err(gofmt("%s: %s", dir, ec.message()));
  return stdfs::is_directory(st);
}

#endif  // _WIN32

}  // namespace

Result<std::shared_ptr<SourceFS>> openFolderFS(const std::string& dir) {
  auto folder = isFolder(dir);
  if (!folder.ok()) return folder.err();
  if (!*folder) return Err(gofmt("%s: not a folder", dir));
  return std::shared_ptr<SourceFS>(std::make_shared<FolderFS>(dir));
}

}  // namespace plm
