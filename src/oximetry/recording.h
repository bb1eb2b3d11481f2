// An oximeter recording as the program keeps it: readings on a regular grid
// of whole seconds from a wall-clock start (the oximeter's clock, taken as
// UTC like the device's), with the original file's name, size and hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm {

// Values no oximeter reports as a reading; they mark a dropout.
inline constexpr uint8_t kNoSpO2 = 0;
inline constexpr uint16_t kNoPulse = 0;

// Longest span of one recording. A night of a ring worn through a day and
// a night is about 30 hours; anything far beyond that comes from a row with a
// wrong date, and believing it would spread one file over weeks.
inline constexpr int64_t kLongestRecordingSecs = 48 * 3600;

struct OxiRecording {
  std::string Name;     // the original file's name
  uint64_t Size = 0;    // the original file's size in bytes
  std::string Hash;     // SHA-256 of the original file, lower-case hex
  std::string Format;   // "ring", "desktop" or "generic"
  int64_t Start = 0;    // wall-clock seconds since 1970 of the first cell
  int Interval = 1;     // seconds between cells
  int Shift = 0;        // minutes the user moved the clock (-120..120)
  int Skipped = 0;      // rows that could not be read
  std::vector<uint8_t> SpO2;    // per cell, kNoSpO2 for a dropout
  std::vector<uint16_t> Pulse;  // per cell, kNoPulse for a dropout

  // The store's name for it: the first 16 hex digits of the hash.
  std::string id() const { return Hash.substr(0, 16); }
  // Start and end (exclusive) with the shift applied.
  int64_t begin() const { return Start + int64_t(Shift) * 60; }
  int64_t end() const { return begin() + int64_t(SpO2.size()) * Interval; }
};

// The range a user may move a recording's clock by, in minutes.
inline constexpr int kShiftLimit = 120;

}  // namespace plm
