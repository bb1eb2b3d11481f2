/*
 * Writes the generated card's files either straight into a folder or into a zip archive. Both
 * sinks keep atomic counts of the files and bytes stored. The folder sink writes each file in
 * place. The zip sink first writes each file into a staging folder and records its path and time
 * under a lock. finish() then packs the staged files in path order and removes the staging folder.
 * Callers must call finish() once, after every put(), because the zip sink writes nothing to the
 * archive before then.
 */
#include "sink.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace plm::gencard {

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders and truncates an existing file, so a repeated path keeps only
// the last bytes.
Status writeFile(const fs::path& path, std::string_view bytes, WallTime mtime) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return Err(path.parent_path().string() + ": " + ec.message());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Err(path.string() + ": cannot create file");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing here flushes the stream, so a failed write shows up in the check below instead of
    // being lost in the destructor.
    out.close();
    if (!out) return Err(path.string() + ": write failed");
  }
  // The wall-clock reading is taken as seconds of the system clock with no zone applied, so the
  // file shows the device's own time.
  const auto sys = std::chrono::sys_seconds{std::chrono::seconds{mtime}};
  fs::last_write_time(path, std::chrono::file_clock::from_sys(sys), ec);
  if (ec) return Err(path.string() + ": " + ec.message());
  return okStatus();
}

class FolderSink : public CardSink {
 public:
  // Every put goes to a different file, so the sink needs no lock; only the counters are shared,
  // and they are atomic.
  explicit FolderSink(fs::path dir) : dir_(std::move(dir)) {}

  Status put(const std::string& path, std::string_view bytes, WallTime mtime) override {
    Status st = writeFile(dir_ / path, bytes, mtime);
    if (st) {
      // Only files that were written completely are counted.
      ++files_;
      bytes_ += static_cast<int64_t>(bytes.size());
    }
    return st;
  }
  Status finish() override { return okStatus(); }
  int64_t files() const override { return files_; }
  int64_t bytes() const override { return bytes_; }

 private:
  fs::path dir_;
  std::atomic<int64_t> files_{0}, bytes_{0};
};

class ZipSink : public CardSink {
 public:
  ZipSink(fs::path zipPath, fs::path staging) : zip_(std::move(zipPath)), staging_(std::move(staging)) {}
  // Removes the staging folder even if finish() never ran or failed partway.
  ~ZipSink() override {
    std::error_code ec;
    fs::remove_all(staging_, ec);
  }

  Status put(const std::string& path, std::string_view bytes, WallTime mtime) override {
    // The file is written outside the lock, so night workers can write to disk in parallel; only
    // the entry list is shared.
    Status st = writeFile(staging_ / path, bytes, mtime);
    if (!st) return st;
    std::lock_guard<std::mutex> lock(mu_);
    entries_.push_back({path, mtime});
    ++files_;
    bytes_ += static_cast<int64_t>(bytes.size());
    return okStatus();
  }

  Status finish() override {
    // Sorting by path makes the archive's entry order independent of the order in which workers
    // delivered the files.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    int err = 0;
    zip_t* za = zip_open(zip_.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
      zip_error_t ze;
      zip_error_init_with_code(&ze, err);
      Err e(zip_.string() + ": " + zip_error_strerror(&ze));
      zip_error_fini(&ze);
      return e;
    }
    for (const Entry& e : entries_) {
      const std::string staged = (staging_ / e.path).string();
      // libzip reads the staged file only when zip_close writes the archive, so staging must stay
      // in place until then.
      zip_source_t* src = zip_source_file(za, staged.c_str(), 0, -1);
      if (!src) return fail(za, e.path);
      const zip_int64_t idx = zip_file_add(za, e.path.c_str(), src, ZIP_FL_ENC_UTF_8);
      if (idx < 0) {
        // A source that zip_file_add rejects still belongs to the caller, so it is freed here.
        zip_source_free(src);
        return fail(za, e.path);
      }
      // Card clocks have no zone, and neither have DOS times: store the
      // device's wall-clock reading as it is.
      const Civil c = civilFromTime(e.mtime);
      // DOS times keep seconds in 2-second steps, so odd seconds round down; for example, 23:15:07
      // packs as (23<<11)|(15<<5)|3 = 47587.
      const auto dosTime = static_cast<zip_uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
      const auto dosDate = static_cast<zip_uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
      if (zip_file_set_dostime(za, static_cast<zip_uint64_t>(idx), dosTime, dosDate, 0) < 0 ||
          zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1) < 0)
        return fail(za, e.path);
    }
    if (zip_close(za) < 0) {
      Err e(zip_.string() + ": " + zip_strerror(za));
      // A failed close still leaves the handle open, and discarding it frees it without writing
      // anything.
      zip_discard(za);
      return e;
    }
    std::error_code ec;
    // Reached only after the archive has been written successfully.
    fs::remove_all(staging_, ec);
    return okStatus();
  }

  int64_t files() const override { return files_; }
  int64_t bytes() const override { return bytes_; }

 private:
  struct Entry {
    std::string path;
    WallTime mtime;
  };

  Status fail(zip_t* za, const std::string& entry) {
    // The message is built before zip_discard, because zip_strerror reads the error stored in the
    // handle that zip_discard frees.
    Err e(zip_.string() + ": " + entry + ": " + zip_strerror(za));
    zip_discard(za);
    return e;
  }

  fs::path zip_, staging_;
  std::mutex mu_;
  std::vector<Entry> entries_;
  std::atomic<int64_t> files_{0}, bytes_{0};
};

}  // namespace

Result<std::unique_ptr<CardSink>> openFolderSink(const std::string& dir) {
  std::error_code ec;
  const fs::path p(dir);
  // An existing folder is accepted only if it is empty, so the card never mixes with files from
  // earlier runs.
  if (fs::exists(p, ec)) {
    if (!fs::is_directory(p, ec)) return Err(dir + ": exists and is not a folder");
    if (!fs::is_empty(p, ec)) return Err(dir + ": folder is not empty");
  } else {
    fs::create_directories(p, ec);
    if (ec) return Err(dir + ": " + ec.message());
  }
  return std::unique_ptr<CardSink>(new FolderSink(p));
}

Result<std::unique_ptr<CardSink>> openZipSink(const std::string& zipPath) {
  const fs::path p(zipPath);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return Err(zipPath + ": is a folder");
  const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::is_directory(parent, ec)) return Err(zipPath + ": folder " + parent.string() + " does not exist");
  // The process id in the name keeps two runs that write to the same folder from sharing a staging
  // folder; leftovers from a run with the same name are cleared first.
  fs::path staging = parent / (p.filename().string() + ".staging-" + std::to_string(getpid()));
  fs::remove_all(staging, ec);
  fs::create_directories(staging, ec);
  if (ec) return Err(staging.string() + ": " + ec.message());
  return std::unique_ptr<CardSink>(new ZipSink(p, std::move(staging)));
}

}  // namespace plm::gencard
