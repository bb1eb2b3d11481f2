// The copy work of a backup: select the card's device data, then copy what
// differs from the backup folder. A file counts as up to date by size and
// modification time alone, so a repeated backup of an unchanged card only
// reads file status.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "cards/backup.h"
#include "cards/backup_state.h"
#include "cards/sync_hook.h"
#include "core/format.h"
#include "core/log.h"
#include "platform/files.h"

namespace plm {

namespace {

namespace fs = std::filesystem;

std::function<void(const std::string&)>& turnHook() {
  static std::function<void(const std::string&)> h;
  return h;
}

std::string errText(int e) { return errorText(std::strerror(e)); }
std::string errText(const platform::SysError& e) { return errorText(e.text); }
std::string errText(const std::error_code& ec) { return errorText(ec.message()); }

// The top-level names that hold device data: DATALOG and SETTINGS exactly,
// STR* and IDENTIFICATION* as prefixes, in any letter case.
bool selectedTop(const std::string& name) {
  std::string u = name;
  for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "DATALOG" || u == "SETTINGS" || u.starts_with("STR") ||
         u.starts_with("IDENTIFICATION");
}

// Depth first, each folder's entries in lexical (byte) order. Errors are
// ignored: what cannot be listed is not backed up. Links (on Windows also
// junctions) are neither entered nor copied, but counted in `links`: what
// they lead to lies outside the card, and a device never writes one. Only
// regular files are collected: reading a pipe could block the backup.
void walk(const fs::path& dir, const fs::path& rel, bool top, std::vector<fs::path>* out,
          int64_t* links) {
  std::vector<platform::FolderEntry> entries;
  if (platform::listFolder(dir.string(), entries).failed() && entries.empty()) return;
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    if (top && !selectedTop(e.name)) continue;
    if (e.isLink) {
      ++*links;
    } else if (e.stat.kind == platform::FileKind::Folder) {
      walk(dir / e.name, rel / e.name, false, out, links);
    } else if (e.stat.kind == platform::FileKind::Regular) {
      out->push_back(rel / e.name);
    }
  }
}

// Creates `dir` and its missing parents with the bits 0755.
Status makeDirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return okStatus();
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    Status s = makeDirs(parent);
    if (!s.ok()) return s;
  }
  if (platform::SysError e = platform::makeDir(dir.string()); e.failed()) {
    return Err("mkdir " + dir.string() + ": " + errText(e));
  }
  return okStatus();
}

// Sets the access and modification times of `path` to `t`.
Status setFileTimes(const fs::path& path, fs::file_time_type t) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::file_clock::to_sys(t).time_since_epoch())
                         .count();
  if (platform::SysError e = platform::setFileTime(path.string(), ns); e.failed()) {
    return Err("chtimes " + path.string() + ": " + errText(e));
  }
  return okStatus();
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void setSyncTurnHook(std::function<void(const std::string& rel)> hook) {
  turnHook() = std::move(hook);
}

Status copyFile(const std::string& source, const std::string& target,
                std::filesystem::file_time_type mtime) {
  const fs::path to(target);
  if (to.has_parent_path()) {
    Status s = makeDirs(to.parent_path());
    if (!s.ok()) return s;
  }
  FilePtr in(std::fopen(source.c_str(), "rb"));
  if (!in) return Err("open " + source + ": " + errText(errno));

  const std::string part = target + ".part";
  FilePtr out(std::fopen(part.c_str(), "wb"));  // 0666 before the umask
  if (!out) return Err("open " + part + ": " + errText(errno));
  // Unbuffered: each chunk goes straight to the file, so a failing write is
  // seen at that write and not at some later flush.
  std::setvbuf(out.get(), nullptr, _IONBF, 0);

  // Every way out below that fails removes the ".part" file: a half-written
  // copy must not stay behind.
  auto fail = [&](Err e) -> Status {
    out.reset();
    std::remove(part.c_str());
    return e;
  };

  std::vector<char> buf(256 * 1024);
  for (;;) {
    size_t n = std::fread(buf.data(), 1, buf.size(), in.get());
    if (n > 0 && std::fwrite(buf.data(), 1, n, out.get()) != n) {
      return fail(Err("write " + part + ": " + errText(errno)));
    }
    if (n < buf.size()) {
      if (std::ferror(in.get())) return fail(Err("read " + source + ": " + errText(errno)));
      break;
    }
  }
  if (std::fclose(out.release()) != 0) {
    int e = errno;
    std::remove(part.c_str());
    return Err("close " + part + ": " + errText(e));
  }
  // The time goes onto the ".part" file before the rename: a target that
  // exists always carries the card file's time, so a copy interrupted
  // between the two steps can never pass for up to date later.
  if (Status s = setFileTimes(part, mtime); !s.ok()) {
    std::remove(part.c_str());
    return s;
  }
  std::error_code ec;
  fs::rename(part, to, ec);
  if (ec) {
    std::remove(part.c_str());
    return Err("rename " + part + " " + target + ": " + errText(ec));
  }
  return okStatus();
}

Status syncTree(const std::string& root, const std::string& folder) {
  std::vector<fs::path> files;
  int64_t links = 0;
  walk(fs::path(root), fs::path(), true, &files, &links);
  backupSetTotal(static_cast<int64_t>(files.size()));
  if (links > 0) logf("backup %s: %d links inside the card not copied", root, links);

  const auto& hook = turnHook();
  for (const auto& rel : files) {
    if (hook) hook(rel.generic_string());
    const fs::path src = fs::path(root) / rel;
    std::error_code ec;
    uintmax_t size = fs::file_size(src, ec);
    if (ec) continue;  // vanished since the walk
    fs::file_time_type mtime = fs::last_write_time(src, ec);
    if (ec) continue;
    backupCountFile();

    const fs::path dst = fs::path(folder) / rel;
    uintmax_t haveSize = fs::file_size(dst, ec);
    if (!ec && haveSize == size) {
      fs::file_time_type haveTime = fs::last_write_time(dst, ec);
      if (!ec && mtime <= haveTime) continue;
    }
    Status s = copyFile(src.string(), dst.string(), mtime);
    if (!s.ok()) return s;
    backupCountCopied(static_cast<int64_t>(size));
  }
  return okStatus();
}

}  // namespace plm
