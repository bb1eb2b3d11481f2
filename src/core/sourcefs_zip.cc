// The archive view. The entry table is read once when the archive is opened
// and turned into a tree of folders (synthesised from the entry paths, since
// many archives have no folder entries). Entries are decompressed only when
// read.
//
// A libzip handle must not be used by two threads at once, so every call on
// it holds the archive's mutex. The handle is shared by the view and its open
// files: close() stops all further use at once, and the handle itself is
// discarded when the last open file has gone.
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "core/format.h"
#include "core/sourcefs.h"
#include "core/sourcefs_zipcd.h"

namespace plm {

namespace {

// A read of one file holds the archive for at most this many bytes, so that
// readers of other files take turns.
constexpr size_t kReadSlice = 4u << 20;

struct Archive {
  std::mutex mu;
  zip_t* za = nullptr;  // guarded by mu
  std::atomic<bool> closed{false};  // written under mu
  int openFiles = 0;    // guarded by mu

  // Requires mu.
  void discardIfUnused() {
    if (closed && openFiles == 0 && za != nullptr) {
      zip_discard(za);
      za = nullptr;
    }
  }
  ~Archive() {
    if (za != nullptr) zip_discard(za);
  }
};

struct Node {
  bool isDir = false;
  int64_t size = 0;
  int64_t modTime = 0;
  zip_uint64_t index = 0;             // files only
  std::vector<std::string> children;  // folders only; sorted once built
};

// Turns an entry name into a path of the view. Backslashes count as
// separators (archives made on Windows use them); empty and "." elements are
// dropped. Names that are absolute, carry a drive letter or climb with ".."
// are refused: they must never reach anything. `dir` tells whether the name
// ended in a separator.
bool cleanEntryName(std::string name, std::string* out, bool* dir) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  *dir = name.back() == '/';
  std::string path;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string elem = name.substr(start, slash - start);
    start = slash + 1;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") return false;
    if (!path.empty()) path += '/';
    path += elem;
  }
  if (path.empty()) return false;
  *out = std::move(path);
  return true;
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

class ZipFile : public SourceFile {
 public:
  ZipFile(std::shared_ptr<Archive> ar, zip_file_t* zf, std::string path, FileInfo info)
      : ar_(std::move(ar)), zf_(zf), path_(std::move(path)), info_(std::move(info)) {}

  ~ZipFile() override {
    std::lock_guard<std::mutex> lock(ar_->mu);
    if (ar_->za != nullptr) zip_fclose(zf_);
    ar_->openFiles--;
    ar_->discardIfUnused();
  }

  Result<FileInfo> stat() override {
    std::lock_guard<std::mutex> lock(ar_->mu);
    if (ar_->closed) return closedErr();
    return info_;
  }

  Result<size_t> read(char* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(ar_->mu);
    if (ar_->closed) return closedErr();
    zip_int64_t r = zip_fread(zf_, buf, std::min(n, kReadSlice));
    if (r < 0) return Err(gofmt("%s: %s", path_, zip_file_strerror(zf_)));
    return static_cast<size_t>(r);
  }

 private:
  Err closedErr() const { return Err(gofmt("%s: source is closed", path_)); }

  std::shared_ptr<Archive> ar_;
  zip_file_t* zf_;
  std::string path_;
  FileInfo info_;
};

class ZipFS : public SourceFS {
 public:
  ZipFS(std::string path, std::shared_ptr<Archive> ar, std::map<std::string, Node> nodes)
      : path_(std::move(path)), ar_(std::move(ar)), nodes_(std::move(nodes)) {}

  // Without close() the archive stays open for files still being read; it
  // is discarded with the last of them.
  ~ZipFS() override = default;

  SourceKind kind() const override { return SourceKind::Zip; }
  const std::string& label() const override { return path_; }

  Result<std::unique_ptr<SourceFile>> open(std::string_view path) const override {
    auto node = find(path);
    if (!node.ok()) return node.err();
    const Node& n = **node;
    if (n.isDir) return Err(gofmt("%s: is a folder", path));
    std::lock_guard<std::mutex> lock(ar_->mu);
    if (ar_->closed) return Err(gofmt("%s: source is closed", path));
    zip_file_t* zf = zip_fopen_index(ar_->za, n.index, 0);
    if (zf == nullptr) return Err(gofmt("%s: %s", path, zip_strerror(ar_->za)));
    ar_->openFiles++;
    return std::unique_ptr<SourceFile>(
        new ZipFile(ar_, zf, std::string(path), infoOf(std::string(path), n)));
  }

  Result<FileInfo> stat(std::string_view path) const override {
    auto node = find(path);
    if (!node.ok()) return node.err();
    return infoOf(std::string(path), **node);
  }

  Result<std::vector<FileInfo>> list(std::string_view dir) const override {
    auto node = find(dir);
    if (!node.ok()) return node.err();
    if (!(*node)->isDir) return Err(gofmt("%s: not a folder", dir));
    std::vector<FileInfo> out;
    out.reserve((*node)->children.size());
    for (const std::string& name : (*node)->children) {
      std::string child = joinSourcePath(dir, name);
      out.push_back(infoOf(child, nodes_.at(child)));
    }
    return out;
  }

  void close() override {
    std::lock_guard<std::mutex> lock(ar_->mu);
    ar_->closed = true;
    ar_->discardIfUnused();
  }

 private:
  static FileInfo infoOf(const std::string& path, const Node& n) {
    FileInfo fi;
    fi.Name = path == "." ? "." : baseName(path);
    fi.IsDir = n.isDir;
    fi.Size = n.isDir ? 0 : n.size;
    fi.ModTime = n.modTime;
    return fi;
  }

  Result<const Node*> find(std::string_view path) const {
    if (ar_->closed) return Err(gofmt("%s: source is closed", path));
    if (!validSourcePath(path)) return Err(gofmt("%s: invalid path", path));
    auto it = nodes_.find(std::string(path));
    if (it == nodes_.end()) return Err(gofmt("%s: file does not exist", path));
    return &it->second;
  }

  std::string path_;
  std::shared_ptr<Archive> ar_;
  const std::map<std::string, Node> nodes_;  // by path; "." is the top
};

// Makes sure every folder on the way to `path` exists. A file standing where
// a folder is needed gives way to the folder.
void addFolders(std::map<std::string, Node>& nodes, const std::string& path) {
  std::string p = path;
  while (p != ".") {
    Node& n = nodes[p];
    if (n.isDir) return;  // this one and its parents exist already
    n = Node{};
    n.isDir = true;
    p = parentOf(p);
  }
}

}  // namespace

Result<std::shared_ptr<SourceFS>> openZipFS(const std::string& zipPath) {
  int code = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
  if (za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string msg = gofmt("%s: %s", zipPath, zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return Err(msg);
  }
  auto ar = std::make_shared<Archive>();
  ar->za = za;

  std::vector<zipcd::Entry> times = zipcd::readCentralDir(zipPath);
  std::map<std::string, int64_t> timeByName;  // fallback when the orders differ
  for (const auto& e : times) timeByName.emplace(e.rawName, e.modTimeNs);

  std::map<std::string, Node> nodes;
  nodes["."].isDir = true;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; i++) {
    auto idx = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, idx, 0, &st) != 0 || st.name == nullptr) continue;
    std::string path;
    bool dir = false;
    if (!cleanEntryName(st.name, &path, &dir)) continue;

    int64_t mtime = 0;
    const char* raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    if (raw != nullptr) {
      if (static_cast<size_t>(i) < times.size() && times[idx].rawName == raw) {
        mtime = times[idx].modTimeNs;
      } else if (auto it = timeByName.find(raw); it != timeByName.end()) {
        mtime = it->second;
      }
    }

    addFolders(nodes, parentOf(path));
    if (dir) {
      addFolders(nodes, path);
      nodes[path].modTime = mtime;
      continue;
    }
    auto [it, fresh] = nodes.try_emplace(path);
    if (!fresh) continue;  // a folder of that name, or a duplicate: first wins
    Node& n = it->second;
    n.index = idx;
    n.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
    n.modTime = mtime;
  }
  // Link every node to its parent. The map's order is by full path, which
  // is not the order of names within a folder ("a-b" sorts before "a/c"),
  // so each folder's children are sorted by name afterwards.
  for (auto& [path, n] : nodes) {
    if (path == ".") continue;
    nodes[parentOf(path)].children.push_back(baseName(path));
  }
  for (auto& [path, n] : nodes) std::sort(n.children.begin(), n.children.end());

  return std::shared_ptr<SourceFS>(
      std::make_shared<ZipFS>(zipPath, std::move(ar), std::move(nodes)));
}

}  // namespace plm
