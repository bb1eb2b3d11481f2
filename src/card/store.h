// Store: one opened data source, the whole loaded data set of one device.
//
// OpenStore (open.h) fills a Store step by step: card root and identity
// (root.h, ident.h), the daily summary file (str.h), the session index of
// DATALOG (datalog.h) and the day summaries. Once OpenStore has returned,
// the Store is only read: HTTP handlers and the card watcher share it
// without locks, except for Warnings and the listing of summ, which take mu.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "card/device.h"
#include "card/session.h"
#include "core/sourcefs.h"
#include "core/value_table.h"

namespace plm {

struct DaySummary;  // a therapy day's figures, computed by the analysis
class storeCache;   // the per-device cache (cache.h)

// One day's values of STR.edf: signal label -> value, plus the program's own
// keys "_firstOn" and "_lastOff" (wall-clock Unix seconds, 0 for none).
using StrValues = ValueTable;

// What a folder listing says of a file.
struct FileFacts {
  int64_t size = 0;   // bytes
  int64_t mtime = 0;  // modification time, ns since 1970 UTC

  bool operator==(const FileFacts&) const = default;
};

struct Store {
  // Held while concurrent tasks append to Warnings and while summ is listed.
  mutable std::mutex mu;
  // The source's view, read through for the Store's whole life; the view
  // and its closing belong to whoever opened it.
  std::shared_ptr<SourceFS> FS;
  std::string Root;   // card root inside the view, "." for the top
  std::string Label;  // the source path as opened
  DeviceInfo Device;
  // Therapy days that have DATALOG sessions, by date "YYYY-MM-DD".
  std::map<std::string, dayFiles> days;
  // The summary of every day. Summaries are shared, never changed.
  std::map<std::string, std::shared_ptr<const DaySummary>> summ;
  // STR.edf values per date and units per label; absent (not merely empty)
  // when STR.edf was not read.
  std::optional<std::map<std::string, StrValues>> strDays;
  std::optional<std::map<std::string, std::string>> strUnits;
  // Problems met while loading, in the order met.
  std::vector<std::string> Warnings;
  // Size and modification time of every DATALOG file whose name fits the
  // DATALOG name rule, by path. Looked up for every file of every day:
  // hashed, not ordered, and both facts in one entry.
  std::unordered_map<std::string, FileFacts> files;
  // The per-device cache; none when the device has no serial number.
  std::shared_ptr<storeCache> cache;

  // Appends a warning under mu; safe from concurrent tasks.
  void addWarning(std::string text);
  // A copy of Warnings taken under mu.
  std::vector<std::string> warnings() const;
  // The facts of a DATALOG file, zero for a path the listing did not have.
  FileFacts fileFacts(const std::string& path) const;
  // The STR.edf values of a date, or nullptr (also when STR.edf was not read).
  const StrValues* strDay(const std::string& date) const;
};

}  // namespace plm
