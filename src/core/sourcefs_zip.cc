// The archive view. The entry table is read once when the archive is opened
// and turned into a tree of folders (synthesised from the entry paths, since
// many archives have no folder entries). Entries are decompressed only when
// read. The archive is refused when an entry's name is longer or deeper than
// any card needs.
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
#include <string>
#include <string_view>
#include <vector>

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

// Every entry and folder of the view is one node; a folder knows its
// children by name only, so the tree costs memory in proportion to the total
// length of the names, however deep they go.
struct Node {
  bool isDir = false;
  int64_t size = 0;
  int64_t modTime = 0;
  zip_uint64_t index = 0;  // files only
  std::map<std::string, uint32_t, std::less<>> children;  // folders only; by name
};

constexpr uint32_t kTop = 0;  // the node of "."

// No file system stores a path longer than 4,096 bytes, and no card nests
// folders anywhere near 64 levels deep: an entry beyond either is not part
// of a card, and an archive holding one is refused as a whole rather than
// shown without it.
constexpr size_t kMaxNameBytes = 4096;
constexpr size_t kMaxDepth = 64;

enum class EntryName { Ok, Skip, TooLong, TooDeep };

// Splits an entry name into the elements of its path in the view.
// Backslashes count as separators (archives made on Windows use them); empty
// and "." elements are dropped. Names that are absolute, carry a drive
// letter or climb with ".." are skipped: they must never reach anything.
// `dir` tells whether the name ended in a separator.
EntryName splitEntryName(std::string_view name, std::vector<std::string_view>* elems,
                         bool* dir) {
  elems->clear();
  if (name.size() > kMaxNameBytes) return EntryName::TooLong;
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (name.empty() || sep(name[0])) return EntryName::Skip;
  if (name.size() >= 2 && name[1] == ':') return EntryName::Skip;
  *dir = sep(name.back());
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !sep(name[end])) end++;
    std::string_view elem = name.substr(start, end - start);
    start = end + 1;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") return EntryName::Skip;
    if (elems->size() == kMaxDepth) return EntryName::TooDeep;
    elems->push_back(elem);
  }
  return elems->empty() ? EntryName::Skip : EntryName::Ok;
}

// The beginning of a refused name, enough to recognise it in a message.
std::string nameStart(std::string_view name) {
  constexpr size_t kShown = 48;
  if (name.size() <= kShown) return quote(name);
  return quote(name.substr(0, kShown)) + "…";
}

std::string baseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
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
  ZipFS(std::string path, std::shared_ptr<Archive> ar, std::vector<Node> nodes)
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
    for (const auto& [name, child] : (*node)->children) {
      out.push_back(infoOf(name, nodes_[child]));
    }
    return out;
  }

  void close() override {
    std::lock_guard<std::mutex> lock(ar_->mu);
    ar_->closed = true;
    ar_->discardIfUnused();
  }

 private:
  static FileInfo infoOf(std::string_view path, const Node& n) {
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
    uint32_t at = kTop;
    if (path != ".") {
      size_t start = 0;
      while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const auto& children = nodes_[at].children;
        auto it = children.find(path.substr(start, slash - start));
        if (it == children.end()) return Err(gofmt("%s: file does not exist", path));
        at = it->second;
        start = slash + 1;
      }
    }
    return &nodes_[at];
  }

  std::string path_;
  std::shared_ptr<Archive> ar_;
  const std::vector<Node> nodes_;  // kTop is "."
};

// The node of the child `name` of folder `parent`, made when missing. A
// file standing where a folder is needed gives way to the folder.
uint32_t folderChild(std::vector<Node>& nodes, uint32_t parent, std::string_view name) {
  auto it = nodes[parent].children.find(name);
  if (it != nodes[parent].children.end()) {
    Node& n = nodes[it->second];
    if (!n.isDir) {
      n = Node{};
      n.isDir = true;
    }
    return it->second;
  }
  const auto at = static_cast<uint32_t>(nodes.size());
  nodes.emplace_back().isDir = true;
  nodes[parent].children.emplace(std::string(name), at);
  return at;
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

  std::vector<Node> nodes(1);
  nodes[kTop].isDir = true;
  std::vector<std::string_view> elems;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; i++) {
    auto idx = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, idx, 0, &st) != 0 || st.name == nullptr) continue;
    const std::string_view name = st.name;
    bool dir = false;
    switch (splitEntryName(name, &elems, &dir)) {
      case EntryName::Ok:
        break;
      case EntryName::Skip:
        continue;
      case EntryName::TooLong:
        return Err(gofmt("%s: entry name of %d bytes is longer than the %d bytes a file system allows: %s",
                         zipPath, name.size(), kMaxNameBytes, nameStart(name)));
      case EntryName::TooDeep:
        return Err(gofmt("%s: entry name is more than %d levels deep: %s", zipPath, kMaxDepth,
                         nameStart(name)));
    }

    int64_t mtime = 0;
    const char* raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    if (raw != nullptr) {
      if (static_cast<size_t>(i) < times.size() && times[idx].rawName == raw) {
        mtime = times[idx].modTimeNs;
      } else if (auto it = timeByName.find(raw); it != timeByName.end()) {
        mtime = it->second;
      }
    }

    uint32_t parent = kTop;
    for (size_t e = 0; e + 1 < elems.size(); e++) parent = folderChild(nodes, parent, elems[e]);
    if (dir) {
      nodes[folderChild(nodes, parent, elems.back())].modTime = mtime;
      continue;
    }
    auto& siblings = nodes[parent].children;
    if (siblings.contains(elems.back())) continue;  // a folder of that name, or a duplicate: first wins
    const auto at = static_cast<uint32_t>(nodes.size());
    siblings.emplace(std::string(elems.back()), at);
    Node& n = nodes.emplace_back();
    n.index = idx;
    n.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
    n.modTime = mtime;
  }

  return std::shared_ptr<SourceFS>(
      std::make_shared<ZipFS>(zipPath, std::move(ar), std::move(nodes)));
}

}  // namespace plm
