// Command line of the card generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "device.h"

namespace plm::gencard {

struct Options {
  std::string out;        // folder, or .zip file
  bool zip = false;       // write a .zip (also when `out` ends in .zip)
  int nights = 30;        // calendar days of the card
  int64_t startDay = 0;   // first day, days since 1970-01-01
  uint64_t seed = 1;
  const DeviceProfile* device = nullptr;
  std::string serial;     // empty: derived from the seed
  bool oximeter = false;  // an oximeter was attached
  int detail = -1;        // only the last N days get DATALOG files; -1 = all
  std::string manifest;   // JSON summary file; empty = none
  int threads = 0;        // 0 = one per processor
  int64_t stretch = 0;    // > 0: the last breathing file gets this many records
  bool help = false;      // -h / -help: print the usage and stop
};

// Parses the arguments after the program name. Options are written Go
// style: "-name value" or "-name=value"; switches also stand alone
// ("-zip", "-oximeter") or take on/off, true/false, 1/0. An error is a usage
// error and explains the problem.
Result<Options> parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace plm::gencard
