// The folder view: paths are resolved below the folder the view was opened
// on. Links inside it (symbolic links, and on Windows junctions) are not
// part of the card: a device never writes one, and what they lead to lies
// outside the chosen folder (another card's night, /etc/passwd). Listings
// leave them out and remember them for the opener's warning, and a path
// through one is refused. The folder itself may be reached through a link.
// The system's own calls are the platform layer's.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "core/format.h"
#include "core/sourcefs.h"
#include "platform/files.h"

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
  // Whether the view may be asked for `path` at all.
  Status usable(std::string_view path) const {
    if (*closed_) return Err(gofmt("%s: source is closed", path));
    if (!validSourcePath(path)) return Err(gofmt("%s: invalid path", path));
    return okStatus();
  }

  Result<std::string> resolve(std::string_view path) const {
    if (Status s = usable(path); !s.ok()) return s.err();
    if (path == ".") return dir_;
    if (platform::linkOnPath(dir_, std::string(path))) {
      return Err(gofmt("%s: a link inside the card, not followed", path));
    }
    std::string full = dir_;
    if (full.empty() || full.back() != '/') full += '/';
    full += path;
    return full;
  }

  std::string dir_;
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

FileInfo infoOf(std::string name, const platform::FileStat& st) {
  FileInfo fi;
  fi.Name = std::move(name);
  fi.IsDir = st.kind == platform::FileKind::Folder;
  fi.Size = fi.IsDir ? 0 : st.size;
  fi.ModTime = st.modTimeNs;
  return fi;
}

class FolderFile : public FolderFileBase {
 public:
  FolderFile(platform::File file, const platform::FileStat& opened, std::string path,
             std::shared_ptr<std::atomic<bool>> closed)
      : FolderFileBase(std::move(path), std::move(closed)),
        file_(std::move(file)),
        opened_(opened) {}

  // The status as the file was opened: every reader asks right after the
  // open, and a card's opening reads thousands of files.
  Result<FileInfo> stat() override {
    if (*closed_) return closedErr();
    return infoOf(baseName(path_), opened_);
  }

  Result<size_t> read(char* buf, size_t n) override {
    if (*closed_) return closedErr();
    platform::SysError e;
    const size_t got = file_.read(buf, n, e);
    if (e.failed()) return Err(gofmt("%s: %s", path_, e.text));
    return got;
  }

 private:
  platform::File file_;
  platform::FileStat opened_;
};

class FolderFS : public FolderBase {
 public:
  using FolderBase::FolderBase;

  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    if (Status s = usable(path); !s.ok()) return s.err();
    platform::FileKind kind = platform::FileKind::Regular;
    platform::FileStat st;
    platform::SysError e;
    bool link = false;
    platform::File f =
        path == "." ? platform::File::openRegular(dir_, kind, st, e)
                    : platform::File::openRegularBelow(dir_, std::string(path), kind, st, link, e);
    if (link) return Err(gofmt("%s: a link inside the card, not followed", path));
    if (e.failed()) return Err(gofmt("%s: %s", path, e.text));
    if (!f.isOpen()) {
      return Err(gofmt("%s: %s", path,
                       kind == platform::FileKind::Folder ? "is a folder" : "not a regular file"));
    }
    return std::unique_ptr<SourceFile>(
        new FolderFile(std::move(f), st, std::string(path), closed_));
  }

  Result<FileInfo> stat(std::string_view path) const override {
    auto full = resolve(path);
    if (!full.ok()) return full.err();
    platform::FileStat st;
    if (auto e = platform::statPath(*full, st); e.failed())
      return Err(gofmt("%s: %s", path, e.text));
    return infoOf(baseName(path), st);
  }

  Result<std::vector<FileInfo>> list(std::string_view dir) const override {
    return list(dir, nullptr);
  }

  // Files the filter refuses are left out before their status is read,
  // where the folder's entries say what they are.
  Result<std::vector<FileInfo>> list(std::string_view dir, const NameFilter& keep) const override {
    auto full = resolve(dir);
    if (!full.ok()) return full.err();
    std::vector<platform::FolderEntry> entries;
    if (auto e = platform::listFolder(*full, entries, keep); e.failed()) {
      return Err(gofmt("%s: %s", dir, e.text));
    }
    std::vector<FileInfo> out;
    out.reserve(entries.size());
    for (auto& en : entries) {
      if (en.isLink) {
        std::lock_guard<std::mutex> g(linksMu_);
        links_.insert(joinSourcePath(dir, en.name));
        continue;
      }
      const bool isDir = en.stat.kind == platform::FileKind::Folder;
      if (keep && !isDir && !keep(en.name)) continue;
      out.push_back(infoOf(std::move(en.name), en.stat));
    }
    return sortedByName(std::move(out));
  }

  std::vector<std::string> linksLeftOut() const override {
    std::lock_guard<std::mutex> g(linksMu_);
    return {links_.begin(), links_.end()};
  }

 protected:
  std::string folderIdentity(std::string_view path) const override {
    auto full = resolve(path);
    return full.ok() ? platform::folderIdentity(*full) : std::string();
  }

 private:
  mutable std::mutex linksMu_;
  mutable std::set<std::string> links_;  // view paths of the links listings left out
};

Result<bool> isFolder(const std::string& dir) {
  platform::FileStat st;
  if (auto e = platform::statPath(dir, st); e.failed()) return Err(gofmt("%s: %s", dir, e.text));
  return st.kind == platform::FileKind::Folder;
}

}  // namespace

Result<std::shared_ptr<SourceFS>> openFolderFS(const std::string& dir) {
  auto folder = isFolder(dir);
  if (!folder.ok()) return folder.err();
  if (!*folder) return Err(gofmt("%s: not a folder", dir));
  return std::shared_ptr<SourceFS>(std::make_shared<FolderFS>(dir));
}

}  // namespace plm
