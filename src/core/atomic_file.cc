#include "core/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/format.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace plm {

namespace {

std::string sysErr(const std::string& op, const std::string& path, const platform::SysError& e) {
  return op + " " + path + ": " + errorText(e.text);
}

}  // namespace

Status writeFileAtomic(const std::string& path, std::string_view content) {
  std::string tmp = path + ".tmp";
  platform::SysError err;
  platform::File f = platform::File::create(tmp, /*noFollow=*/false, err);
  if (!f.isOpen()) return Err(sysErr("open", tmp, err));
  // The new content must be on the disk before it replaces the old: a
  // failed write, sync or close leaves the old file as it was.
  const char* step = "write";
  err = f.writeAll(content.data(), content.size());
  if (!err.failed()) {
    step = "sync";
    err = f.sync();
  }
  if (!err.failed()) {
    step = "close";
    err = f.close();
  }
  if (err.failed()) {
    f.close();
    std::remove(tmp.c_str());
    return Err(sysErr(step, tmp, err));
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return Err("rename " + tmp + " " + path + ": " + ec.message());
  }
  return okStatus();
}

std::vector<std::string> removeLeftoverTemps(const std::string& folder) {
  std::vector<std::string> removed;
  std::vector<platform::FolderEntry> entries;
  if (platform::listFolder(folder, entries).failed()) return removed;
  for (const auto& e : entries) {
    if (e.isLink || e.stat.kind != platform::FileKind::Regular) continue;
    if (e.name.size() <= 4 || !e.name.ends_with(".tmp")) continue;
    std::string path = (std::filesystem::path(folder) / e.name).string();
    if (std::remove(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

Result<std::string> readWholeFile(const std::string& path) {
  platform::SysError err;
  platform::File f = platform::File::openRead(path, err);
  if (!f.isOpen()) return Err(sysErr("open", path, err));
  // The size at the open sizes the text at once, one byte over so that the
  // read finding the end needs no second block, and the block is backed in
  // one call. Read in small steps into a growing text, the cache file of a
  // card of years cost a warm open some 50 ms of copies and page faults. A
  // file that grows meanwhile is still read to its end.
  platform::FileStat st;
  size_t cap = 4096;
  if (!f.stat(st).failed() && st.size > 0) {
    cap = std::max(cap, static_cast<size_t>(st.size) + 1);
  }
  std::string out;
  size_t len = 0;
  bool end = false;
  while (!end && !err.failed()) {
    out.resize_and_overwrite(cap, [&](char* p, size_t n) {
      platform::prefaultForWrite(p + len, n - len);
      while (len < n) {
        const size_t got = f.read(p + len, n - len, err);
        if (err.failed() || got == 0) {
          end = true;
          break;
        }
        len += got;
      }
      return len;
    });
    cap = out.size() * 2;
  }
  if (err.failed()) return Err(sysErr("read", path, err));
  return out;
}

}  // namespace plm
