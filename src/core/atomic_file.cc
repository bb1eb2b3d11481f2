#include "core/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/format.h"
#include "platform/files.h"

namespace plm {

namespace {

std::string sysErr(const std::string& op, const std::string& path, const platform::SysError& e) {
  return op + " " + path + ": " + errorText(e.text);
}

std::string sysErr(const std::string& op, const std::string& path, int e) {
  return sysErr(op, path, platform::errnoError(e));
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
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Err(sysErr("open", path, errno));
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return Err("read " + path + ": i/o error");
  return out;
}

}  // namespace plm
