// The load in progress: one process-wide record of which source is being
// opened, which stage it is in, how many steps of that stage are done, and
// which EDF reads have been running for long. The state and log answers send
// snapshots to the page; a watch task logs one line every 10 seconds.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"

namespace plm {

struct LoadProgress {
  bool Active = false;
  std::string Path;              // "path", left out when empty
  std::string Stage;             // "stage", left out when empty
  long long Done = 0;            // "done"
  long long Total = 0;           // "total"
  double Seconds = 0;            // "seconds", only in snapshots of an active load
  std::vector<std::string> Slow; // "slow", left out when empty

  void toJSON(JsonWriter& w) const;
};

void progStart(const std::string& path);
void progStage(const std::string& name, long long total);
void progTick();
void progEnd();

// Notes that a read of `path` has begun. The returned object's destructor is
// the completion: it removes the entry and logs "slow read" when the read
// took more than 5 seconds.
class ProgFileDone {
 public:
  ProgFileDone() = default;
  ProgFileDone(ProgFileDone&& o) noexcept;
  ProgFileDone& operator=(ProgFileDone&&) = delete;
  ~ProgFileDone();

 private:
  friend ProgFileDone progFile(const std::string& path);
  std::string path_;
  long long startNs_ = 0;
  bool armed_ = false;
};
[[nodiscard]] ProgFileDone progFile(const std::string& path);

LoadProgress progSnapshot();

// A stop signal for progWatch: signal() makes the watch return promptly.
class StopSignal {
 public:
  void signal();
  bool signalled() const;
  // Waits up to `ms` milliseconds; true when signalled.
  bool waitFor(long long ms);

 private:
  struct State;
  std::shared_ptr<State> s_ = makeState();
  static std::shared_ptr<State> makeState();
};

// Logs "loading ..." every 10 seconds while a load is active, until `stop`.
void progWatch(StopSignal stop);

// Test seams: the clock used by the progress record (nanoseconds since an
// arbitrary epoch) and the watch period.
void setProgressClockForTest(std::function<long long()> nowNs);
void setProgWatchPeriodForTest(long long ms);

}  // namespace plm
