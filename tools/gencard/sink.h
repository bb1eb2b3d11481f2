// Where the generated card goes: a folder, or a .zip archive. Files arrive
// from several night workers at once; a sink keeps its own lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "walltime.h"

namespace plm::gencard {

class CardSink {
 public:
  virtual ~CardSink() = default;
  // Stores one file under its card-relative path ("DATALOG/20240301/..."),
  // with the wall-clock time the device would have written it.
  virtual Status put(const std::string& path, std::string_view bytes, WallTime mtime) = 0;
  // Completes the output. Nothing may be put afterwards.
  virtual Status finish() = 0;
  // Number of files and bytes stored so far.
  virtual int64_t files() const = 0;
  virtual int64_t bytes() const = 0;
};

// A folder that does not exist yet or is empty.
Result<std::unique_ptr<CardSink>> openFolderSink(const std::string& dir);

// A zip archive, replaced if it exists. Entries are staged in a folder next
// to it and packed in path order by finish(), so memory stays flat however
// large the card is, and the archive does not depend on the order in which
// files arrived. Entry times are the device's wall-clock times.
Result<std::unique_ptr<CardSink>> openZipSink(const std::string& zipPath);

}  // namespace plm::gencard
