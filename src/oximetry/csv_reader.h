// Reads the CSV exports of finger and ring oximeters into an OxiRecording.
// Three layouts are known, each recognised by its header line alone (never
// by the file's name):
//   ring app     Time,Oxygen Level,Pulse Rate,Motion[,O2 Reminder,PR Reminder]
//                "22:35:18 Nov 06 2026" or "21:34:53 16/07/2026", "--" = none
//   desktop app  Time,SpO2(%),Pulse Rate(bpm),Motion,...
//                "10:35:18PM Nov 6, 2026", 255 / 65535 = none
//   generic      Date,Time,SpO2(%),PR(bpm)   with ISO dates
// The file arrives in pieces (an upload or a disk read) and is never held
// whole: only the rows' values are kept, and the hash is taken on the way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "oximetry/recording.h"

namespace plm {

// Rows kept at most; a recording of the longest span at one reading a second
// fits several times over, so more means the file is not one night.
inline constexpr size_t kMaxOxiRows = 600000;

class OxiCsvReader {
 public:
  explicit OxiCsvReader(std::string name);
  ~OxiCsvReader();
  OxiCsvReader(const OxiCsvReader&) = delete;
  OxiCsvReader& operator=(const OxiCsvReader&) = delete;

  // Takes the next piece of the file. Once the file has been refused (an
  // unknown header, too many rows) the rest is only counted and hashed, so
  // that a caller reading a stream can go on to its end.
  void feed(std::string_view bytes);
  // The recording of every readable row, or why there is none.
  Result<OxiRecording> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole file at once (tests and the fuzzer).
Result<OxiRecording> readOximetryCSV(std::string name, std::string_view bytes);

}  // namespace plm
