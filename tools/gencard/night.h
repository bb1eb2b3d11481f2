// One therapy day of the card: its DATALOG files (when the day gets detail
// files), the values it contributes to STR.edf, and the facts the manifest
// reports about it.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "device.h"
#include "plan.h"

namespace plm::gencard {

struct CardContext {
  const DeviceProfile* device = nullptr;
  std::string serial;
  bool oximeter = false;
  Patient patient;
};

// Receives each finished file: a path relative to the card root, its bytes
// and the wall-clock time the device would have closed it.
using FileOut = std::function<Status(const std::string& path, std::string_view bytes, WallTime mtime)>;

struct SessionFacts {
  std::string id;           // name stem of the session's earliest file group
  WallTime start = 0, end = 0;  // as a reader derives them from the files
  std::vector<std::string> files;  // signal files, empty without detail
};

struct NightFacts {
  int64_t day = 0;
  bool used = false, detail = false;
  std::vector<SessionFacts> sessions;
  std::vector<PlannedEvent> events;  // all events of the day, by time
  std::array<int, kEventKinds> counts{};
  int csrPeriods = 0;
  double csrSeconds = 0;
  std::vector<std::string> eventFiles;
  int durationMin = 0;                 // STR "Duration"
  std::vector<int> maskOn, maskOff;    // STR mask pairs, minutes after noon
  std::map<std::string, double> str;   // the day's other STR values (settings included)
  int64_t bytes = 0;                   // bytes of the day's DATALOG files
};

// Synthesises the day, writes its DATALOG files through `out` when the day
// has detail, and returns its facts. Safe to run for several days at once.
Result<NightFacts> buildNight(const CardContext& ctx, const DayPlan& day, const FileOut& out);

}  // namespace plm::gencard
