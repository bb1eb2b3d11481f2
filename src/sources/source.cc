#include "sources/source.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "analysis/summaries.h"
#include "card/open.h"
#include "core/appdirs.h"
#include "core/atomic_file.h"
#include "core/format.h"
#include "core/log.h"
#include "core/path_clean.h"
#include "core/progress.h"
#include "core/sourcefs.h"
#include "platform/platform.h"
#include "profiles/profiles.h"
#include "profiles/text.h"

namespace plm {

namespace {

struct Current {
  std::shared_mutex mu;                // the source lock
  std::shared_ptr<const Store> store;  // the current Store
  std::shared_ptr<SourceFS> closer;    // its archive, for .zip sources
  std::mutex openMu;                   // the open lock: only ever tried
  // Test seams; set before the opens they are meant for.
  std::function<void()> beforeSummaries;
  std::function<void()> beforeClaim;
};

Current& current() {
  static Current* c = new Current;
  return *c;
}

// Undoes the load-progress bookkeeping of one open on every return.
class OpenScope {
 public:
  explicit OpenScope(const std::string& path) {
    progStart(path);
    watch_ = std::thread([s = stop_] { progWatch(s); });
  }
  ~OpenScope() {
    stop_.signal();
    watch_.join();
    progEnd();
    // An opening frees most of what it allocated (listings, the cache file,
    // a night's samples per task), and a replaced card's data goes with
    // it: back to the system now, not at the first answer.
    platform::returnFreeMemory();
  }

 private:
  StopSignal stop_;
  std::thread watch_;
};

}  // namespace

const Err& errBusy() {
  static const Err e(
      "es wird gerade eine Karte gelesen \u2013 bitte warten / a card is being read \u2013 please wait",
      kErrBusy);
  return e;
}

std::string cleanSourcePath(const std::string& path) {
  return cleanPath(path, platform::pathSeparator());
}

Result<std::shared_ptr<Store>> safeOpenStore(std::shared_ptr<SourceFS> view,
                                             const std::string& label) {
  Current& c = current();
  auto summarise = [&c](Store& store) {
    if (c.beforeSummaries) c.beforeSummaries();
    buildSummaries(store);
  };
  try {
    return OpenStore(std::move(view), label, summarise);
  } catch (const std::exception& e) {
    logf("open %s: internal error on malformed data: %v", logSafe(label), e.what());
    return Err(std::string("data could not be decoded (malformed file): ") + e.what(),
               kErrMalformed);
  } catch (...) {
    logf("open %s: internal error on malformed data: %v", logSafe(label), "unknown fault");
    return Err("data could not be decoded (malformed file): unknown fault", kErrMalformed);
  }
}

Status openSource(const std::string& rawPath) {
  Current& c = current();
  std::unique_lock<std::mutex> openLock(c.openMu, std::try_to_lock);
  if (!openLock.owns_lock()) return errBusy();

  // No file name holds a NUL; the system calls would take the path as cut
  // short there and open something else.
  if (rawPath.find('\0') != std::string::npos) {
    return Err("path contains a NUL character", kErrBadPath);
  }
  const std::string path = cleanSourcePath(rawPath);
  logf("open %s \u2026", logSafe(path));
  OpenScope scope(path);

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return Err("stat " + path + ": " + errorText(ec.message()), kErrBadPath);
  }

  std::shared_ptr<SourceFS> view;
  std::shared_ptr<SourceFS> pendingCloser;
  std::string base = fs::path(path).filename().string();
  size_t dot = base.rfind('.');
  std::string ext = dot == std::string::npos ? "" : asciiLower(base.substr(dot));
  if (fs::is_directory(st)) {
    auto v = openFolderFS(path);
    if (!v.ok()) return Err(v.error(), kErrBadPath);
    view = v.value();
  } else if (ext == ".zip") {
    auto v = openZipFS(path);
    if (!v.ok()) return Err(v.error(), kErrMalformed);
    view = v.value();
    pendingCloser = view;
  } else if (asciiLower(base) == "str.edf") {
    auto v = openFolderFS(fs::path(path).parent_path().string());
    if (!v.ok()) return Err(v.error(), kErrBadPath);
    view = v.value();
  } else {
    return Err("choose the SD-card folder, a .zip of it, or STR.edf", kErrBadPath);
  }

  auto began = std::chrono::steady_clock::now();
  auto opened = safeOpenStore(view, path);
  if (!opened.ok()) {
    if (pendingCloser) pendingCloser->close();
    return opened.err();
  }
  std::shared_ptr<Store> store = opened.value();
  size_t days;
  {
    std::lock_guard<std::mutex> g(store->mu);
    days = store->summ.size();
  }
  {
    std::unique_lock<std::shared_mutex> w(c.mu);
    // Requests still holding the previous Store get read errors from now
    // on; the views turn every read after close() into an error.
    if (c.closer) c.closer->close();
    c.store = store;
    c.closer = pendingCloser;
  }
  if (c.beforeClaim) c.beforeClaim();
  // A device that cannot be assigned (profiles.json not writable) stays
  // shown without owner; the failure is logged where it happened.
  (void)claimSerialNamed(store->Device.Serial, store->Device.Model);

  std::string dir = activeDir();
  if (dir.empty()) dir = dataFolder();
  if (!dir.empty()) {
    (void)writeFileAtomic((fs::path(dir) / "last.txt").string(), path);
  }
  logf("opened %s: %d days in %v", logSafe(path), days,
       roundDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - began),
                     std::chrono::milliseconds(1)));
  return okStatus();
}

std::shared_ptr<const Store> cur() {
  Current& c = current();
  std::shared_lock<std::shared_mutex> r(c.mu);
  return c.store;
}

void closeStore() {
  Current& c = current();
  std::unique_lock<std::shared_mutex> w(c.mu);
  if (c.closer) c.closer->close();
  c.closer.reset();
  c.store.reset();
}

void reopenLast() {
  namespace fs = std::filesystem;
  fs::path dir = activeDir();
  for (const char* name : {"last.txt", "lastbackup.txt"}) {
    auto text = readWholeFile((dir / name).string());
    if (!text.ok()) continue;
    std::string path(trimUnicodeSpace(*text));
    if (path.empty()) continue;
    Status st = openSource(path);
    if (st.ok()) return;
    logf("reopen %s: %v", logSafe(path), st.err());
  }
}

Status selectProfile(const std::string& id) {
  // The profile lock is not held here: an open calls into the profiles.
  if (Status s = setActive(id); !s.ok()) return s;
  closeStore();
  reopenLast();
  return okStatus();
}

Result<std::string> deleteProfile(const std::string& id) {
  bool wasActive = false;
  auto kept = removeProfile(id, &wasActive);
  if (kept.ok() && wasActive) {
    closeStore();
    reopenLast();
  }
  return kept;
}

void setBeforeSummariesForTest(std::function<void()> fn) {
  current().beforeSummaries = std::move(fn);
}

void setBeforeClaimForTest(std::function<void()> fn) { current().beforeClaim = std::move(fn); }

}  // namespace plm
