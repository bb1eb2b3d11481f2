// SourceFS is the read-only view of a data source through which every card
// file is read: a folder on disk, or a .zip archive whose entries are
// decompressed only when they are read.
//
// Paths inside a view are relative and slash-separated, "." naming the top:
// "DATALOG/20240301/20240301_221500_BRP.edf". A path with an empty, "." or
// ".." element, a leading "/" or a backslash is refused, so no path can leave
// the view. Listings are sorted by name (byte order).
//
// All operations are safe to call from several threads at once. After
// close() every operation, reads of files opened earlier included, fails with
// an error; nothing crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace plm {

struct FileInfo {
  std::string Name;      // base name; "." for the top of the view
  bool IsDir = false;
  int64_t Size = 0;      // bytes (uncompressed for archive entries); 0 for folders
  int64_t ModTime = 0;   // nanoseconds since 1970-01-01 UTC (archive times are
                         // the stored wall-clock values taken as UTC)
};

// One open file of a view. Not for concurrent use by several threads; open
// one per thread instead.
class SourceFile {
 public:
  virtual ~SourceFile() = default;
  // The file's status; a view may give it as it was when the file was
  // opened.
  virtual Result<FileInfo> stat() = 0;
  // Reads up to n bytes into buf; 0 means end of file.
  virtual Result<size_t> read(char* buf, size_t n) = 0;
};

// Reads up to n bytes, fewer only where the file ends: how many came, and
// the error that stopped the reading, if one did.
struct ReadCount {
  size_t got = 0;
  Status status = okStatus();
};
ReadCount readUpTo(SourceFile& f, char* buf, size_t n);

// Reads exactly n bytes. Fails with "EOF" when the file ended before any byte
// and with "unexpected EOF" when it ended part-way.
Status readFull(SourceFile& f, char* buf, size_t n);

// Reads the rest of the file, but never more than `limit` bytes; the caller
// learns that the file is longer from a result of exactly `limit` bytes when
// it passes its own maximum plus one.
Result<std::string> readAtMost(SourceFile& f, size_t limit);
// The same into `out`, whose content it replaces and whose room it reuses
// (see PooledBytes); on an error `out` is left empty.
Status readAtMostInto(SourceFile& f, size_t limit, std::string& out);

enum class SourceKind { Folder, Zip };

class SourceFS {
 public:
  virtual ~SourceFS() = default;

  virtual SourceKind kind() const = 0;
  // The folder or archive path the view was opened from.
  virtual const std::string& label() const = 0;

  virtual Result<std::unique_ptr<SourceFile>> open(std::string_view path) const = 0;
  virtual Result<FileInfo> stat(std::string_view path) const = 0;
  // The entries of a folder, sorted by name.
  virtual Result<std::vector<FileInfo>> list(std::string_view dir) const = 0;
  // The same without the files whose names `keep` refuses (folders are
  // always listed). A view may then spare itself examining those files: a
  // card's day folders hold a checksum file beside every data file.
  using NameFilter = std::function<bool(std::string_view name)>;
  virtual Result<std::vector<FileInfo>> list(std::string_view dir, const NameFilter& keep) const;

  // The whole content of a file.
  Result<std::string> readFile(std::string_view path) const;

  // What a walk callback wants next.
  enum class Walk { Continue, SkipDir, Stop };
  // Called with the entry's path (`root` itself, then "root/a/b", or "a/b"
  // below "."), its information and no error. A folder that cannot be listed
  // is reported a second time, with the error, and is not entered. SkipDir
  // on a folder passes over its contents; SkipDir on a file passes over the
  // rest of its folder.
  using WalkFn = std::function<Walk(const std::string& path, const FileInfo& info,
                                    const Err* err)>;
  // Visits `root` and everything below it depth first, each folder's entries
  // in name order. Returns an error only when `root` itself cannot be
  // examined.
  Status walk(std::string_view root, const WalkFn& fn) const;

  // The paths of the links (symbolic links, Windows junctions) that
  // listings have left out so far, sorted: a folder view neither lists,
  // opens nor enters them, since what they lead to is no part of the card.
  virtual std::vector<std::string> linksLeftOut() const { return {}; }

  // Releases the folder or archive. Later operations fail with an error.
  // Files still open keep an archive alive until they are destroyed, but
  // their reads fail as well.
  virtual void close() = 0;

 protected:
  // An identity of the folder at `path` that is equal for two paths reaching
  // the same folder (a folder mounted inside itself), so that a walk never loops.
  // Empty when the view cannot have such loops.
  virtual std::string folderIdentity(std::string_view path) const { return {}; }
};

// Views of a folder and of an archive. The archive's folders are also
// synthesised from its entry paths, since many archives have no folder
// entries; entries whose names would climb out of the archive are left out.
// An archive holding an entry name longer than 4,096 bytes or more than 64
// folders deep is refused with an error naming the entry.
Result<std::shared_ptr<SourceFS>> openFolderFS(const std::string& dir);
Result<std::shared_ptr<SourceFS>> openZipFS(const std::string& zipPath);

// A folder gives a folder view, a file whose name ends in ".zip" (any letter
// case) an archive view; anything else is an error.
Result<std::shared_ptr<SourceFS>> openSourceFS(const std::string& path);

// Checks a path inside a view: "." or slash-separated names without empty,
// "." or ".." elements and without backslashes.
bool validSourcePath(std::string_view path);

// Joins a folder path of a view and a name: join(".", "a") is "a".
std::string joinSourcePath(std::string_view dir, std::string_view name);

}  // namespace plm
