// DayDetail: one night as the night view draws it: its sessions, its
// respiratory events and Cheyne-Stokes periods, its curves and the
// annotations that are no event.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "card/day_summary.h"
#include "core/json.h"

namespace plm {

// One session. Times are wall-clock Unix seconds.
struct SessInfo {
  std::string ID;     // "id"
  int64_t Start = 0;  // "start"
  int64_t End = 0;    // "end"
  double Hours = 0;   // "hours", 3 decimals
  bool Short = false; // "short", shorter than 60 s; left out when false

  void toJSON(JsonWriter& w) const;
};

// One respiratory event or Cheyne-Stokes period.
struct Event {
  int64_t T = 0;     // "t", start, wall-clock Unix seconds
  double Dur = 0;    // "d", seconds; 0 when the annotation gave none
  std::string Type;  // "k": "OA", "CA", "H", "UA", "RERA" or "CSR"

  void toJSON(JsonWriter& w) const;
};

// The samples of one channel from one EDF file; sample i lies at
// T0 + i / Rate of its channel.
struct Segment {
  double T0 = 0;  // "t0", the file's start, wall-clock Unix seconds
  // The samples in the channel's unit. Shared with the EDF signal they were
  // read from when no unit factor applies; never written to.
  std::shared_ptr<const std::vector<float>> Data;
  // "data": the samples as encodeF32 text, filled by encodeCurves; while
  // it is empty, toJSON leaves a hole (JsonWriter::hole) for the text, so
  // that it can be sent as it is encoded.
  std::string B64;

  std::span<const float> samples() const;
  void toJSON(JsonWriter& w) const;
};

// One signal of the night.
struct Channel {
  std::string Key;    // "key", from the channel table
  std::string Label;  // "label"
  std::string Unit;   // "unit", after normUnit
  double Rate = 0;    // "rate", samples per second
  std::vector<Segment> Segments;  // "segments", one per EDF file, in reading order

  void toJSON(JsonWriter& w) const;
};

struct DayDetail {
  std::shared_ptr<const DaySummary> Summary;  // "summary"
  std::vector<SessInfo> Sessions;   // "sessions", stored order
  std::vector<Event> Events;        // "events", ascending by time
  std::vector<Channel> Channels;    // "channels", channel table order
  std::vector<std::string> Other;   // "otherAnnotations", distinct, sorted

  void toJSON(JsonWriter& w) const;
};

// The text form of a curve: every sample as its IEEE 754 single-precision
// bit pattern, little-endian, all concatenated and encoded in standard
// Base64 with padding. NaN is always written as the quiet NaN 0x7FC00000;
// infinities and other values keep their bits. No sample gives "".
std::string encodeF32(std::span<const float> samples);

// Sets the B64 text of every segment of the detail.
void encodeCurves(DayDetail& detail);

}  // namespace plm
