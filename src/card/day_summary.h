// DaySummary: the figures of one therapy day, as the overview lists them,
// the cache keeps them and the CSV export writes them. The analysis
// (analysis/compute.h) makes them; everything below it only stores and
// hands them on, which is why the type lives at this level.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card/stat.h"
#include "core/json.h"
#include "core/value_table.h"

namespace plm {

// A finding of the plausibility check: the night's own figures and the
// device's daily values of the same night disagree, so that the page can
// say so beside the figures it shows. Written as {"k": kind, ...} with the
// values of its kind only.
struct Check {
  // "usage": the sessions add up to Sessions hours ("sessions") while the
  // device counted Device hours of use ("device").
  // "noEvents": the night has no event file although the device counted
  // events; DeviceAHI ("deviceAhi") is the device's own index.
  std::string Kind;  // "k"
  double Sessions = 0;
  double Device = 0;
  double DeviceAHI = 0;

  bool operator==(const Check&) const = default;
  void toJSON(JsonWriter& w) const;
};

inline constexpr const char* kCheckUsage = "usage";
inline constexpr const char* kCheckNoEvents = "noEvents";
// The minimum of use: a session shorter than this many seconds is a mask-on
// moment, not sleep with the device. It stays in the night's list of
// sessions and in its hours, but a day made only of such sessions is no
// night with use (ShortOnly): no view counts it, averages it or opens it
// as the latest night. The state answer hands the number to the page, so
// that every view and text applies this one rule.
inline constexpr double kMinUseSecs = 300;

// Every field but detailErr is kept by the cache: a new field gets its line
// in the cache's field list (cacheFields in card/cache_read.cc) as well as
// in toJSON, and the cache version (card/cache.h) a new step.
struct DaySummary {
  std::string Date;    // "date", therapy day "YYYY-MM-DD"
  int Sessions = 0;    // "sessions"; 0 when only STR.edf knows the day
  double Hours = 0;    // "hours", usage, 3 decimals
  // "counts": events per code ("OA", "CA", "H", "UA", "RERA"); codes that
  // did not occur are absent. Always written, {} when empty.
  std::map<std::string, int> Counts;
  // "ahi", events per hour, 2 decimals; -1 when the day comes from STR.edf
  // alone and that has no AHI.
  double AHI = 0;
  // "idx": "OAI", "CAI", "HI", "UAI", "AI", "RERAI", "LeakOver%",
  // "SpO2<90%". Always written.
  std::map<std::string, double> Indices;
  std::map<std::string, Stat> Stats;  // "stats" by channel key, always written
  double CSRMin = 0;                  // "csrMin", 1 decimal
  std::string Source;                 // "source": "detail" or "str"
  // "str": the day's STR.edf values without the program's "_" keys;
  // left out when empty.
  ValueTable STR;
  std::string Mode;  // "mode", therapy mode name; left out when empty
  // "firstOn"/"lastOff": first mask-on and last mask-off, wall-clock Unix
  // seconds; left out when 0.
  int64_t FirstOn = 0;
  int64_t LastOff = 0;
  // "statSrc": "curve" or "device" for every key of Stats. Present ({} when
  // empty) whenever the day has an STR.edf record; absent, and left out,
  // without one.
  std::optional<std::map<std::string, std::string>> StatSrc;
  // "curveStats": the curve figures of the keys whose Stats came from the
  // device; left out when empty.
  std::map<std::string, Stat> CurveStats;
  std::vector<Check> Checks;  // "checks", plausibility findings; left out when empty
  // "shortOnly": the day has usage, but every session of it (or, for a day
  // known only from STR.edf, the device's usage) is shorter than
  // kMinUseSecs. Written only when true.
  bool ShortOnly = false;

  // Not written: the last error met while reading one of the day's files,
  // "" if none. A summary with such an error is never cached.
  std::string detailErr;

  void toJSON(JsonWriter& w) const;
};

}  // namespace plm
