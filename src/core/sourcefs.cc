/*
 * Reads from a source, a folder or a .zip archive seen through SourceFS, whose paths are relative
 * and separated by '/'. validSourcePath and joinSourcePath check and build those paths. readUpTo,
 * readFull and readAtMost loop over SourceFile::read, which may return fewer bytes than asked,
 * until the count is reached, the file ends or an error occurs. SourceFS adds filtered listing,
 * whole-file reads and a depth-first walk that avoids folder loops by identity; openSourceFS picks
 * the folder or zip implementation from the path.
 */
#include "core/sourcefs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/format.h"
#include "platform/files.h"

namespace plm {

bool validSourcePath(std::string_view path) {
  // "." alone names the root; otherwise every element must be non-empty and not "." or "..", so
  // "a//b", "/a", "a/" and "../a" are refused.
  if (path == ".") return true;
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view elem = path.substr(start, slash == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : slash - start);
    if (elem.empty() || elem == "." || elem == "..") return false;
    if (elem.find('\\') != std::string_view::npos) return false;
    if (elem.find('\0') != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string joinSourcePath(std::string_view dir, std::string_view name) {
  // An empty or "." dir is the root, so joining with it yields the bare name.
  if (dir.empty() || dir == ".") return std::string(name);
  std::string p(dir);
  p += '/';
  p += name;
  return p;
}

ReadCount readUpTo(SourceFile& f, char* buf, size_t n) {
  ReadCount c;
  while (c.got < n) {
    auto r = f.read(buf + c.got, n - c.got);
    // On an error, got still counts the bytes that arrived before it; a zero count is end of file.
    if (!r.ok()) {
      c.status = r.err();
      break;
    }
    if (*r == 0) break;
    c.got += *r;
  }
  return c;
}

Status readFull(SourceFile& f, char* buf, size_t n) {
  const ReadCount c = readUpTo(f, buf, n);
  if (!c.status.ok()) return c.status;
  // No bytes at all give "EOF", some but too few give "unexpected EOF".
  if (c.got < n) return Err(c.got == 0 ? "EOF" : "unexpected EOF");
  return okStatus();
}

Status readAtMostInto(SourceFile& f, size_t limit, std::string& out) {
  out.clear();
  size_t hint = 0;
  // A failing stat or a zero size just leaves no hint; the read still runs to end of file or
  // limit.
  if (auto st = f.stat(); st.ok() && st->Size > 0) {
    hint = static_cast<size_t>(st->Size);
  }
  // One byte beyond the announced size lets the loop see the end of file
  // without growing the buffer. An archive may announce any size, so no
  // more than kMaxReserve is set aside before the bytes have arrived.
  constexpr size_t kMaxReserve = size_t{64} << 20;
  // A stat size of 1000 with a 1 MiB limit asks for 1001 bytes; when exactly 1000 arrive, the
  // extra read returns 0 and the loop ends without growing.
  size_t want = std::min({hint + 1, limit, kMaxReserve});
  Status status = okStatus();
  bool ended = false;
  // The buffer grows without being zero-filled first: the file's bytes are
  // read straight into the new room, and only what arrived is kept.
  while (!ended && status.ok() && out.size() < limit) {
    if (want <= out.size()) {
      // Growth is 64 KiB while the buffer is smaller than that, then the current size, so it
      // doubles; limit caps it.
      const size_t grow = out.size() < (1u << 16) ? (1u << 16) : out.size();
      want = out.size() + grow > limit ? limit : out.size() + grow;
    }
    const size_t have = out.size();
    // resize_and_overwrite keeps the first `have` bytes and sets the size to the returned count,
    // so a short read shrinks it back.
    out.resize_and_overwrite(want, [&](char* p, size_t n) {
      size_t got = have;
      while (got < n) {
        auto r = f.read(p + got, n - got);
        if (!r.ok()) {
          status = r.err();
          break;
        }
        if (*r == 0) {
          ended = true;
          break;
        }
        got += *r;
      }
      return got;
    });
  }
  // On an error the partial bytes are dropped, so callers get the whole read or nothing.
  if (!status.ok()) out.clear();
  return status;
}

Result<std::string> readAtMost(SourceFile& f, size_t limit) {
  std::string out;
  if (Status s = readAtMostInto(f, limit, out); !s.ok()) return s.err();
  return out;
}

Result<std::vector<FileInfo>> SourceFS::list(std::string_view dir, const NameFilter& keep) const {
  auto all = list(dir);
  // The filter applies to files only; folders are kept whatever their name.
  if (all.ok()) std::erase_if(*all, [&](const FileInfo& f) { return !f.IsDir && !keep(f.Name); });
  return all;
}

Result<std::string> SourceFS::readFile(std::string_view path) const {
  auto f = open(path);
  if (!f.ok()) return f.err();
  // Half the largest size_t as the limit leaves the read bounded by the file alone.
  return readAtMost(**f, static_cast<size_t>(-1) / 2);
}

namespace {

// Depth-first walk below one folder. `ancestors` holds the identities of the
// folders on the current path. Returns false when the walk must stop.
bool walkDir(const SourceFS& fs, const std::string& path, const FileInfo& info,
             const SourceFS::WalkFn& fn, std::set<std::string>& ancestors,
             const std::function<std::string(std::string_view)>& identity,
             SourceFS::Walk* action) {
  auto entries = fs.list(path);
  if (!entries.ok()) {
    *action = fn(path, info, &entries.err());
    return *action != SourceFS::Walk::Stop;
  }
  for (const FileInfo& e : *entries) {
    std::string child = joinSourcePath(path, e.Name);
    SourceFS::Walk a = fn(child, e, nullptr);
    if (a == SourceFS::Walk::Stop) {
      *action = a;
      return false;
    }
    if (a == SourceFS::Walk::SkipDir) {
      if (e.IsDir) continue;
      // SkipDir from a folder skips just that folder; from a file it ends the current folder's
      // listing, and the walk goes on in the parent.
      break;  // a file asked to skip the rest of its folder
    }
    if (!e.IsDir) continue;
    std::string id = identity(child);
    // An empty identity turns off loop detection for that folder; a folder whose identity is
    // already on the current path is not entered again.
    if (!id.empty() && !ancestors.insert(id).second) continue;  // a loop
    bool go = walkDir(fs, child, e, fn, ancestors, identity, action);
    // The identity is removed on the way back, so the same folder reached again through a sibling
    // path is still walked.
    if (!id.empty()) ancestors.erase(id);
    if (!go) return false;
  }
  *action = SourceFS::Walk::Continue;
  return true;
}

}  // namespace

Status SourceFS::walk(std::string_view root, const WalkFn& fn) const {
  auto info = stat(root);
  if (!info.ok()) {
    // fn sees a failed root with an empty FileInfo before the error is returned.
    fn(std::string(root), FileInfo{}, &info.err());
    return info.err();
  }
  std::string path(root);
  Walk a = fn(path, *info, nullptr);
  // A root that is a file, or any answer other than Continue for the root, ends the walk here;
  // errors inside the tree go to fn, not into the returned status.
  if (a != Walk::Continue || !info->IsDir) return okStatus();
  std::set<std::string> ancestors;
  auto identity = [this](std::string_view p) { return folderIdentity(p); };
  std::string id = identity(path);
  if (!id.empty()) ancestors.insert(id);
  walkDir(*this, path, *info, fn, ancestors, identity, &a);
  return okStatus();
}

Result<std::shared_ptr<SourceFS>> openSourceFS(const std::string& path) {
  platform::FileStat st;
  if (auto e = platform::statPath(path, st); e.failed()) return Err(gofmt("%s: %s", path, e.text));
  if (st.kind == platform::FileKind::Folder) return openFolderFS(path);
  // Only the last '/'-separated element is tested, and its extension in any letter case, so
  // "Card.ZIP" opens as an archive.
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) {
    if (asciiLower(base.substr(dot)) == ".zip") return openZipFS(path);
  }
  return Err(gofmt("%s: neither a folder nor a .zip archive", path));
}

}  // namespace plm
