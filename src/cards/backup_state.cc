#include "cards/backup_state.h"

#include <ctime>
#include <mutex>

#include "core/local_time.h"

namespace plm {

namespace {

struct Shared {
  std::mutex mu;  // the backup lock
  BackupState state;
};

Shared& shared() {
  static Shared* s = new Shared;  // never destroyed: the backup task may outlive main
  return *s;
}

// The end of a backup is shown to the user, so it is the local time.
std::string localNow() { return formatLocal(std::time(nullptr), "%Y-%m-%d %H:%M:%S"); }

}  // namespace

void backupBegin(const std::string& dir, const std::string& serial) {
  BackupState fresh;
  fresh.Running = true;
  fresh.Dir = dir;
  fresh.Serial = serial;
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  s.state = std::move(fresh);
}

void backupSetTotal(int64_t total) {
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  s.state.Total = total;
}

void backupCountFile() {
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  s.state.Files++;
}

void backupCountCopied(int64_t bytes) {
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  s.state.Copied++;
  s.state.Bytes += bytes;
}

BackupState backupEnd(const Status& result) {
  std::string finished = result.ok() ? localNow() : std::string();
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  s.state.Running = false;
  if (result.ok()) {
    s.state.Finished = std::move(finished);
  } else {
    s.state.Error = result.error();
  }
  return s.state;
}

BackupState backupSnapshot() {
  Shared& s = shared();
  std::lock_guard<std::mutex> g(s.mu);
  return s.state;
}

}  // namespace plm
