/*
 * Creates one folder per upload under the data folder's "imports", named by a local-time stamp
 * with milliseconds plus a numeric suffix when that name is taken, and removes it when the guard's
 * scope ends unless keep() was called. Client-supplied part names become relative paths (partPath)
 * that targetInside confines to that folder. Each received file goes through an UploadFile, which
 * gathers writes in a 256 KiB buffer and hands them to the platform file when the buffer fills and
 * on close. Every error reads "op path: text".
 */
#include "server/import_folder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/format.h"
#include "core/local_time.h"
#include "core/log.h"
#include "core/path_clean.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace plm {

namespace fs = std::filesystem;

namespace {

// Large enough that a write call carries a useful amount, small enough to
// stay out of the way of the memory budget of several uploads at once.
constexpr size_t kWriteBuffer = 256 * 1024;

// The names a second upload within the same millisecond may try.
constexpr int kMaxSuffix = 100;

// Both helpers build the same shape, e.g. "open /d/imports/x/a.edf: <text>", so each error names
// the path it concerns.
std::string sysErr(const std::string& op, const std::string& path, const platform::SysError& e) {
  return op + " " + path + ": " + errorText(e.text);
}

std::string fsErr(const std::string& op, const std::string& path, const std::error_code& ec) {
  return op + " " + path + ": " + errorText(ec.message());
}

}  // namespace

std::string importStamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // The whole second goes to the calendar fields and the rest to milliseconds, which is always
  // 0..999 and so fits the three digits of %03d: 22:15:30.1234 gives 30 and 123.
  auto whole = floor<seconds>(t);
  auto ms = duration_cast<milliseconds>(t - whole).count();
  std::tm tm = localTime(system_clock::to_time_t(whole));
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

Result<std::string> makeImportFolder(const std::string& dataDir,
                                     std::chrono::system_clock::time_point t) {
  const char sep = platform::pathSeparator();
  std::string imports = cleanPath(dataDir + sep + "imports", sep);
  std::error_code ec;
  fs::create_directories(imports, ec);
  if (ec) return Err(fsErr("mkdir", imports, ec));
  std::string stamp = importStamp(t);
  // Tries the stamp itself, then stamp-2 up to stamp-100, before giving up.
  for (int n = 1; n <= kMaxSuffix; n++) {
    std::string dir = imports + sep + stamp;
    if (n > 1) {
      dir += '-';
      dir += std::to_string(n);
    }
    // create_directory returns true only when this call made the folder, so two uploads never
    // share one; an existing folder gives false with no error and the next suffix is tried.
    if (fs::create_directory(dir, ec)) return dir;
    if (ec) return Err(fsErr("mkdir", dir, ec));
  }
  return Err("mkdir " + imports + sep + stamp + ": too many uploads at the same time");
}

ImportFolderGuard::~ImportFolderGuard() {
  if (dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);
  // Removal failures are only logged, since a destructor cannot report them.
  if (ec) logf("upload: remove %s: %v", dir_, ec.message());
}

std::string partPath(const PartHeader& h) {
  // A "path:" field name wins over any file name: "path:a/b.edf" gives "a/b.edf" unchanged.
  if (h.name.starts_with("path:")) return h.name.substr(5);
  if (!h.hasFilename) return "";
  // Some clients send the whole client-side path; only its last element
  // names the file.
  std::string_view f = h.filename;
  while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.remove_suffix(1);
  // Trailing separators are dropped first, so "C:\data\STR.edf" gives "STR.edf" and "dir/" gives
  // "dir".
  size_t cut = f.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? f : f.substr(cut + 1));
}

std::string targetInside(const std::string& folder, std::string_view rel) {
  const char sep = platform::pathSeparator();
  if (rel.find('\0') != std::string_view::npos) return "";
  if (sep == '\\' && rel.find(':') != std::string_view::npos) return "";
  std::string r(rel);
  // Both separators become the platform's, so ".." written with either is resolved by cleanPath.
  for (char& c : r)
    if (c == '/' || c == '\\') c = sep;
  std::string base = cleanPath(folder, sep);
  std::string target = cleanPath(base + sep + r, sep);
  // The prefix ends in a separator so a sibling such as "/d/i2/x" does not pass for "/d/i". With
  // folder "/d/i", rel "../x" cleans to "/d/x" and is refused.
  std::string prefix = base.back() == sep ? base : base + sep;
  // A target no longer than the prefix is the folder itself (rel "" or "."), which is refused as
  // well.
  if (target.size() <= prefix.size() || target.compare(0, prefix.size(), prefix) != 0) return "";
  return target;
}

UploadFile::UploadFile(std::string path, platform::File file)
    : path_(std::move(path)), file_(std::move(file)) {
  // Reserved once so appends below the flush threshold do not reallocate.
  buf_.reserve(kWriteBuffer);
}

UploadFile::UploadFile(UploadFile&& o) noexcept
    : path_(std::move(o.path_)), file_(std::move(o.file_)), buf_(std::move(o.buf_)) {}

UploadFile::~UploadFile() {
  // Errors of this close are dropped; callers that need them call close() first.
  if (file_.isOpen()) (void)close();
}

Result<UploadFile> UploadFile::create(const std::string& path, bool parents) {
  if (parents) {
    std::string dir = fs::path(path).parent_path().string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Err(fsErr("mkdir", dir, ec));
  }
  // Nothing but this program creates entries in an import folder, so a
  // symbolic link at the target can only be foul play.
  platform::SysError err;
  platform::File f = platform::File::create(path, /*noFollow=*/true, err);
  if (!f.isOpen()) return Err(sysErr("open", path, err));
  return UploadFile(path, std::move(f));
}

Status UploadFile::flush() {
  // The buffer is cleared only after a successful write.
  platform::SysError err = file_.writeAll(buf_.data(), buf_.size());
  if (err.failed()) return Err(sysErr("write", path_, err));
  buf_.clear();
  return okStatus();
}

Status UploadFile::write(std::string_view bytes) {
  if (!file_.isOpen()) return Err("write " + path_ + ": file already closed");
  buf_.append(bytes);
  // A single large write is flushed whole, so the buffer can briefly exceed kWriteBuffer.
  if (buf_.size() >= kWriteBuffer) return flush();
  return okStatus();
}

Status UploadFile::close() {
  // A second close is a no-op success.
  if (!file_.isOpen()) return okStatus();
  Status s = flush();
  platform::SysError err = file_.close();
  // The file is closed even when the flush failed, and a flush error takes precedence over a close
  // error.
  if (s.ok() && err.failed()) return Err(sysErr("close", path_, err));
  return s;
}

}  // namespace plm
