// Files and folders through the system's own calls, where the standard
// library offers too little: a write that has reached the disk, an open that
// neither blocks on a named pipe nor follows a planted link, a folder's
// identity, times to the nanosecond. One implementation per system
// (files_linux.cc, files_windows.cc).
//
// Paths are UTF-8 on every system. Failures come back as SysError values
// with the system's own words, so that the callers above word their
// messages as they always have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plm::platform {

// Why a call failed: the system's number for it and its words as the system
// gives them ("No such file or directory"). A default SysError is no failure.
struct SysError {
  int code = 0;
  std::string text;

  bool failed() const { return code != 0; }
};

// The error for the C library's error number `e` (errno).
SysError errnoError(int e);

enum class FileKind { Regular, Folder, Other };

// What the system knows of one entry.
struct FileStat {
  FileKind kind = FileKind::Other;
  int64_t size = 0;       // bytes; 0 for a folder
  int64_t modTimeNs = 0;  // modification time, nanoseconds since 1970 (UTC)
};

// One entry of a folder listing. `stat` follows a link; `isLink` says the
// entry itself is one (on Windows also a junction). A link whose target is
// missing is listed with the link's own status.
struct FolderEntry {
  std::string name;
  FileStat stat;
  bool isLink = false;
};

// An open file, closed when the object goes. Move-only.
class File {
 public:
  File() = default;
  ~File();
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Creates or truncates `path` for writing (permissions 0644 before the
  // umask). With `noFollow` a symbolic link at `path` is refused instead of
  // followed (where the system has links that a user can plant).
  static File create(const std::string& path, bool noFollow, SysError& err);
  // Opens `path` for appending, creating it when missing.
  static File append(const std::string& path, SysError& err);
  // Opens `path` for reading.
  static File openRead(const std::string& path, SysError& err);
  // Opens `path` for reading only when it is a regular file: the open
  // does not wait on a named pipe, and for anything other than a regular
  // file the result is not open, `err` stays empty and `kind` says what
  // stands there. `st` gets the file's status as it was opened, which
  // spares the reader a further call for its size.
  static File openRegular(const std::string& path, FileKind& kind, FileStat& st, SysError& err);
  // openRegular of `rel`, a '/'-separated path below the folder `base`,
  // refused when an element of `rel` is a link (as linkOnPath says):
  // `link` is then true and the result not open. Where the system can,
  // the links are refused by the open itself, in one call and with no
  // moment between a check and the open; elsewhere the elements are
  // looked at first.
  static File openRegularBelow(const std::string& base, const std::string& rel, FileKind& kind,
                               FileStat& st, bool& link, SysError& err);

  bool isOpen() const { return fd_ >= 0; }

  // Reads up to n bytes: the count, 0 at the end. Interrupted calls are
  // repeated.
  size_t read(char* buf, size_t n, SysError& err);
  // Writes all n bytes, however many calls that takes.
  SysError writeAll(const char* p, size_t n);
  // Waits until what was written has reached the disk.
  SysError sync();
  SysError stat(FileStat& out) const;
  // Closes now; the error of the close itself (some file systems report a
  // failed write only here).
  SysError close();

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // `f` when it is an open regular file, made blocking again; else not open.
  static File regularOnly(File f, FileKind& kind, FileStat& st, SysError& err);

  int fd_ = -1;       // the C library's descriptor on every system
  std::string path_;  // for the systems that read a file's times by name
};

// The status of the entry at `path`, links followed.
SysError statPath(const std::string& path, FileStat& out);

// The entries of the folder `path` in no particular order, without "." and
// "..". Entries that vanish while the folder is read are left out. With
// `keep`, a regular file whose name it refuses may be left out too, without
// its status being read (where the folder itself says the entry is a
// regular file); the caller still filters what comes back.
SysError listFolder(const std::string& path, std::vector<FolderEntry>& out,
                    const std::function<bool(std::string_view)>& keep = nullptr);

// True when an element of `rel`, a '/'-separated path below the folder
// `base`, is a symbolic link (on Windows also a junction or another reparse
// point that stands for a name elsewhere); `base` itself is not looked at.
// An element that cannot be examined ends the check with false: the call
// that follows reports it.
bool linkOnPath(const std::string& base, const std::string& rel);

// A text that is the same for every path leading to the same folder (links
// resolved), or "" when the folder cannot be read.
std::string folderIdentity(const std::string& path);

// Creates the folder `path` (permissions 0755 before the umask); its parent
// must exist. A folder already there, made by anybody, is success; a file
// in its place fails as "not a directory".
SysError makeDir(const std::string& path);

// Sets the access and modification times of `path`.
SysError setFileTime(const std::string& path, int64_t nsSince1970);

}  // namespace plm::platform
