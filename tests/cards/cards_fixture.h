// Helpers of the card detection and backup tests: log capture, tree
// listing and the small card trees the tests build themselves.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace plm::cardstest {

// Captures the log through its standard-error copy while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Every message so far, without the time prefix.
  std::vector<std::string> lines();
  // True when some message equals `msg`.
  bool has(const std::string& msg);
  // The index of the first message that begins with `prefix`, or -1.
  int find(const std::string& prefix);

 private:
  test::TempDir dir_;
  std::string path_;
  std::FILE* f_ = nullptr;
};

// Paths of the regular files below `dir`, relative, with "/" separators.
std::set<std::string> filesBelow(const std::string& dir);

// A card with device data and things that are not: the files a backup
// selects are listed in selectedFiles(), in the order of the walk.
void writeMixedCard(const std::string& dir);
std::vector<std::string> selectedFiles();

// Waits until no backup runs (fails the test after 20 s).
void waitBackupIdle();

}  // namespace plm::cardstest
