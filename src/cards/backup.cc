#include "cards/backup.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "cards/backup_state.h"
#include "core/appdirs.h"
#include "core/atomic_file.h"
#include "core/format.h"
#include "core/log.h"
#include "profiles/profiles.h"

namespace plm {

namespace {

namespace fs = std::filesystem;

// 1 while a backup task exists: set by compare-and-swap in startBackup,
// cleared when the task ends, however it ends.
std::atomic<int> gRunning{0};

bool forbiddenInName(unsigned char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7f;
  }
}

void runBackup(const std::string& root, const std::string& serial) {
  struct ClearFlag {
    ~ClearFlag() { gRunning.store(0); }
  } clearFlag;
  std::string folder;
  Status result = okStatus();
  BackupState end;
  const auto began = std::chrono::steady_clock::now();
  try {
    folder = backupDirFor(serial);
    backupBegin(folder, serial);
    result = syncTree(root, folder);
    end = backupEnd(result);
    // The profile's fallback source when no last source is known; written
    // after every run, failed ones included.
    (void)writeFileAtomic(
        (fs::path(folder).parent_path().parent_path() / "lastbackup.txt").string(), folder);
  } catch (const std::exception& e) {
    // Out of memory or a failed thread primitive: the task still ends
    // cleanly, with the fault as its error.
    result = Err(std::string("backup: ") + e.what());
    end = backupEnd(result);
  }
  auto took = roundDuration(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1));
  logf("backup %s -> %s: %d/%d files copied, %d bytes, %v, err=%v", root, folder, end.Copied,
       end.Total, end.Bytes, took, result.ok() ? std::string("<nil>") : result.error());
}

}  // namespace

std::string serialFolderName(const std::string& serial) {
  if (serial.empty()) return "unknown";
  std::string name = serial;
  for (auto& c : name) {
    if (forbiddenInName(static_cast<unsigned char>(c))) c = '_';
  }
  // Windows drops trailing dots and spaces from a name, and "." and ".."
  // name the folder itself and its parent: none of these may stay.
  for (size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); i--) {
    name[i - 1] = '_';
  }
  return name;
}

std::string backupDirFor(const std::string& serial) {
  std::string owner = profileForSerial(serial);
  if (owner.empty()) owner = activeProfile().ID;
  return (fs::path(dataFolder()) / "profiles" / owner / "cards" / serialFolderName(serial))
      .string();
}

void startBackup(const std::string& root, const std::string& serial) {
  int idle = 0;
  if (!gRunning.compare_exchange_strong(idle, 1)) return;
  try {
    std::thread(runBackup, root, serial).detach();
  } catch (const std::exception& e) {
    gRunning.store(0);
    logf("backup %s: %v", root, std::string(e.what()));
  }
}

bool backupRunning() { return gRunning.load() != 0; }

}  // namespace plm
