// Where uploads land: one sub-folder of "imports" in the data folder per
// upload, named by the local time of the request. Only the folder's name is
// ours; the names of the files inside come from the client, so every one of
// them passes targetInside before anything is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/files.h"
#include "server/multipart.h"

namespace plm {

// "20240301-221530.123": the local time with milliseconds.
std::string importStamp(std::chrono::system_clock::time_point t);

// Creates dataDir/imports/<stamp> (parents included) and returns its path.
// A folder of that name already taken (two uploads in one millisecond)
// gets the suffix "-2", "-3", ... instead.
Result<std::string> makeImportFolder(const std::string& dataDir,
                                     std::chrono::system_clock::time_point t);

// Removes an import folder with everything in it when the scope ends,
// unless keep() was called.
class ImportFolderGuard {
 public:
  explicit ImportFolderGuard(std::string dir) : dir_(std::move(dir)) {}
  ~ImportFolderGuard();
  ImportFolderGuard(const ImportFolderGuard&) = delete;
  ImportFolderGuard& operator=(const ImportFolderGuard&) = delete;
  void keep() { dir_.clear(); }

 private:
  std::string dir_;
};

// The relative path a part names: the rest of a field name that begins
// with "path:", else the last element of its file name; "" when neither.
std::string partPath(const PartHeader& h);

// `folder` joined with `rel` and cleaned, when that lies strictly inside
// `folder`; "" otherwise. "/" and "\" both separate elements of `rel`, so
// neither can climb out with ".."; an absolute `rel` is taken as relative.
// Names holding a NUL byte (or, on Windows, a ":") give "".
std::string targetInside(const std::string& folder, std::string_view rel);

// A file being received: created (or truncated) with permissions 0644,
// written in pieces through a buffer, and closed. Errors carry the path.
class UploadFile {
 public:
  // With `parents`, missing folders above the file are created first.
  static Result<UploadFile> create(const std::string& path, bool parents = false);
  UploadFile(UploadFile&& o) noexcept;
  UploadFile& operator=(UploadFile&&) = delete;
  ~UploadFile();

  Status write(std::string_view bytes);
  // Flushes and closes; the first error of the file's life if any.
  Status close();

 private:
  UploadFile(std::string path, platform::File file);
  Status flush();

  std::string path_;
  platform::File file_;
  std::string buf_;
};

}  // namespace plm
