// The card generator as a library: writes a synthetic ResMed SD card that a
// device could have written (identification, SETTINGS, STR.edf and DATALOG
// with BRP, PLD, SAD/SA2, EVE and CSL files), deterministically from a seed,
// and describes what it wrote in a manifest so that tests can compare.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "options.h"

namespace plm::gencard {

struct GenSummary {
  std::string manifest;  // JSON text (also written to Options::manifest when set)
  int64_t files = 0;     // files in the card
  int64_t bytes = 0;     // their total size
  int daysUsed = 0;
  int sessions = 0;
};

Result<GenSummary> generateCard(const Options& o);

// The whole program: parses `args` (without the program name), generates,
// prints a summary line. Returns the exit status: 0 done, 1 failed, 2 usage
// error.
int runGencard(const std::vector<std::string>& args);

}  // namespace plm::gencard
