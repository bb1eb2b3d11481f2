/*
 * Test helpers for the card and backup tests. LogCapture mirrors log output into a file in its own
 * temporary folder and reads the file back, without the time prefix, on every query, so has and
 * find always see all messages so far. The other helpers list a tree's files, build a card mixing
 * device data with other entries, name the files a backup of it selects, and poll until no backup
 * runs.
 */
#include "cards_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cards/backup.h"
#include "core/log.h"

namespace plm::cardstest {

namespace fs = std::filesystem;

LogCapture::LogCapture() : path_(dir_ / "log.txt") {
  // "w+" creates or empties the file; if it cannot be opened, no mirror is set and lines() returns
  // nothing.
  f_ = std::fopen(path_.c_str(), "w+");
  if (f_) setLogMirror(f_);
}

LogCapture::~LogCapture() {
  // The mirror is removed before the file is closed, so the log never writes to a closed FILE.
  setLogMirror(nullptr);
  if (f_) std::fclose(f_);
}

std::vector<std::string> LogCapture::lines() {
  // Flushing first puts the newest messages into the file before it is read.
  if (f_) std::fflush(f_);
  std::ifstream in(path_, std::ios::binary);
  std::vector<std::string> out;
  // "2025/03/14 22:07:31 " is 20 bytes.
  for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 20 ? line.substr(20) : line);
  return out;
}

bool LogCapture::has(const std::string& msg) {
  for (const auto& l : lines()) {
    if (l == msg) return true;
  }
  return false;
}

int LogCapture::find(const std::string& prefix) {
  auto all = lines();
  for (size_t i = 0; i < all.size(); i++) {
    if (all[i].starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

std::set<std::string> filesBelow(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  // The error_code overloads make a missing folder yield an empty set rather than throw; the walk
  // stops at its first error.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), dir).generic_string());
  }
  return out;
}

void writeMixedCard(const std::string& dir) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Identification.tgt", "#PNA AirSense_10\n#SRN 123\n"},
      {"identification.json", "{\"x\":1}"},
      {"Str.edf", std::string(3000, 's')},
      {"STRX/inner.txt", "prefix STR selects folders too"},
      {"datalog/20250101/20250101_220000_BRP.edf", std::string(5000, 'b')},
      {"datalog/20250101/20250101_220000_EVE.edf", "events"},
      {"SETTINGS/CurrentSettings.json", "{}"},
      // Not device data: other top-level files and folders.
      {"JOURNAL.JNL", "journal"},
      {"notes.txt", "n"},
      {"OTHER/DATALOG/x.edf", "nested names do not count"},
      {"DATALOGX/y.edf", "DATALOG is matched exactly"},
      {"settings.bak", "SETTINGS is matched exactly"},
  };
  for (const auto& [rel, content] : files) test::writeFile(dir + "/" + rel, content);
}

std::vector<std::string> selectedFiles() {
  // Byte order: upper case before lower case.
  return {
      "Identification.tgt",
      "SETTINGS/CurrentSettings.json",
      "STRX/inner.txt",
      "Str.edf",
      "datalog/20250101/20250101_220000_BRP.edf",
      "datalog/20250101/20250101_220000_EVE.edf",
      "identification.json",
  };
}

void waitBackupIdle() {
  // The deadline bounds the wait; polling every 10 ms keeps it short once the backup ends.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (backupRunning()) {
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "backup still running after 20 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace plm::cardstest
