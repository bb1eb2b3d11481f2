// Windows: files through the C runtime's descriptors opened by wide name
// (the program's paths are UTF-8, the system's narrow calls would read them
// in the ANSI code page), folders and times through std::filesystem, whose
// times are finer than the runtime's.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/files.h"

namespace plm::platform {

namespace {

namespace stdfs = std::filesystem;

stdfs::path nativePath(const std::string& utf8) {
  const std::u8string u(utf8.begin(), utf8.end());
  return stdfs::path(u);
}

std::string utf8Of(const stdfs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

SysError codeError(const std::error_code& ec) {
  return {ec.value() ? ec.value() : -1, ec.message()};
}

int64_t nsSince1970(stdfs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
}

SysError statAt(const stdfs::path& p, FileStat& out) {
  std::error_code ec;
  const auto st = stdfs::status(p, ec);
  if (ec) return codeError(ec);
  FileStat fs;
  fs.kind = stdfs::is_regular_file(st) ? FileKind::Regular
            : stdfs::is_directory(st)  ? FileKind::Folder
                                       : FileKind::Other;
  if (fs.kind != FileKind::Folder) {
    const auto size = stdfs::file_size(p, ec);
    if (ec) return codeError(ec);
    fs.size = static_cast<int64_t>(size);
  }
  const auto when = stdfs::last_write_time(p, ec);
  if (ec) return codeError(ec);
  fs.modTimeNs = nsSince1970(when);
  out = fs;
  return {};
}

// A symbolic link or a junction: a reparse point whose tag stands for a
// name elsewhere. Other reparse points (files of a cloud folder not yet
// downloaded, deduplicated files) hold their own data and are read as
// files.
bool isLinkAt(const stdfs::path& p) {
  const DWORD attrs = ::GetFileAttributesW(p.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileW(p.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return true;  // a reparse point it cannot tell: kept out
  ::FindClose(h);
  return IsReparseTagNameSurrogate(found.dwReserved0);
}

int openWide(const std::string& path, int flags, int mode = 0) {
  return ::_wopen(nativePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

}  // namespace

SysError errnoError(int e) { return {e, std::strerror(e)}; }

File::~File() {
  if (fd_ >= 0) ::_close(fd_);
}

File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

// Windows links need privileges a planted one would not have had: nothing
// to refuse beyond what the system refuses.
File File::create(const std::string& path, bool /*noFollow*/, SysError& err) {
  int fd = openWide(path, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

File File::append(const std::string& path, SysError& err) {
  int fd = openWide(path, _O_WRONLY | _O_CREAT | _O_APPEND, _S_IREAD | _S_IWRITE);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

File File::openRead(const std::string& path, SysError& err) {
  int fd = openWide(path, _O_RDONLY);
  if (fd < 0) err = errnoError(errno);
  return File(fd, path);
}

// Windows has no named pipes in the file system's folders: the kind is
// read first, and only a regular file is opened.
File File::openRegular(const std::string& path, FileKind& kind, FileStat& st, SysError& err) {
  if (SysError e = statAt(nativePath(path), st); e.failed()) {
    err = e;
    return File();
  }
  kind = st.kind;
  if (kind != FileKind::Regular) return File();
  return openRead(path, err);
}

// Windows opens have no way to refuse a link on the path: the elements are
// looked at first.
File File::openRegularBelow(const std::string& base, const std::string& rel, FileKind& kind,
                            FileStat& st, bool& link, SysError& err) {
  link = linkOnPath(base, rel);
  if (link) return File();
  std::string path = base;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  path += rel;
  return openRegular(path, kind, st, err);
}

size_t File::read(char* buf, size_t n, SysError& err) {
  const unsigned chunk = static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30));
  int r = ::_read(fd_, buf, chunk);
  if (r < 0) {
    err = errnoError(errno);
    return 0;
  }
  return static_cast<size_t>(r);
}

SysError File::writeAll(const char* p, size_t n) {
  while (n > 0) {
    const unsigned chunk = static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30));
    int w = ::_write(fd_, p, chunk);
    if (w < 0) return errnoError(errno);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return {};
}

SysError File::sync() {
  if (::_commit(fd_) != 0) return errnoError(errno);
  return {};
}

SysError File::stat(FileStat& out) const { return statAt(nativePath(path_), out); }

SysError File::close() {
  if (fd_ < 0) return {};
  int rc = ::_close(fd_);
  int e = errno;
  fd_ = -1;
  return rc != 0 ? errnoError(e) : SysError{};
}

SysError statPath(const std::string& path, FileStat& out) { return statAt(nativePath(path), out); }

// Every entry is examined: the caller's filter only spares work where a
// listing's names come without their status.
SysError listFolder(const std::string& path, std::vector<FolderEntry>& out,
                    const std::function<bool(std::string_view)>& /*keep*/) {
  std::error_code ec;
  stdfs::directory_iterator it(nativePath(path), ec);
  if (ec) return codeError(ec);
  for (; it != stdfs::directory_iterator(); it.increment(ec)) {
    FolderEntry e;
    if (statAt(it->path(), e.stat).failed()) continue;  // vanished meanwhile
    e.name = utf8Of(it->path().filename());
    // Junctions are reparse points as symbolic links are, but the library
    // does not call them links.
    e.isLink = isLinkAt(it->path());
    out.push_back(std::move(e));
  }
  return ec ? codeError(ec) : SysError{};
}

bool linkOnPath(const std::string& base, const std::string& rel) {
  stdfs::path path = nativePath(base);
  size_t start = 0;
  while (start <= rel.size()) {
    size_t slash = rel.find('/', start);
    if (slash == std::string::npos) slash = rel.size();
    path /= nativePath(rel.substr(start, slash - start));
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    if (isLinkAt(path)) return true;
    start = slash + 1;
  }
  return false;
}

// Windows has no inode numbers to hand; the canonical path, with links and
// junctions resolved, names a folder as well.
std::string folderIdentity(const std::string& path) {
  std::error_code ec;
  const auto canon = stdfs::canonical(nativePath(path), ec);
  return ec ? std::string() : utf8Of(canon);
}

SysError makeDir(const std::string& path) {
  std::error_code ec;
  const auto p = nativePath(path);
  stdfs::create_directory(p, ec);
  if (!ec || stdfs::is_directory(p)) return {};
  return codeError(ec);
}

SysError setFileTime(const std::string& path, int64_t nsSince1970) {
  using namespace std::chrono;
  const auto sys = sys_time<nanoseconds>(nanoseconds(nsSince1970));
  const auto t = file_clock::from_sys(time_point_cast<file_clock::duration>(sys));
  std::error_code ec;
  stdfs::last_write_time(nativePath(path), t, ec);
  return ec ? codeError(ec) : SysError{};
}

}  // namespace plm::platform

#endif  // _WIN32
