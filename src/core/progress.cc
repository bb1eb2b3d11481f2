/*
 * Keeps one process-wide load record behind a mutex, with a map of file reads still open, so the
 * loading code can report stages and steps while other threads take snapshots. progStart resets
 * the record and the open reads; progStage and progTick change it only while a load is active, and
 * progEnd marks it inactive. Each progFile call registers a read, and its ProgFileDone destructor
 * removes it and logs slow reads. progSnapshot adds the elapsed seconds and reads open over 10
 * seconds; progWatch logs snapshots on a StopSignal timeout until signalled.
 */
#include "core/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/format.h"
#include "core/log.h"

namespace plm {

namespace {

using std::chrono::nanoseconds;

struct Progress {
  std::mutex mu;
  LoadProgress rec;
  long long startedNs = 0;
  std::map<std::string, long long> open;  // path -> start of its read
  std::function<long long()> clock;
  long long watchPeriodMs = 10000;
};

Progress& prog() {
  // Never destroyed, so it stays usable from code running during static destruction.
  static Progress* p = new Progress;
  return *p;
}

long long nowNs(Progress& p) {
  // A clock set through the test seam takes over; otherwise steady_clock, which never goes
  // backwards.
  if (p.clock) return p.clock();
  return std::chrono::duration_cast<nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void LoadProgress::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("active", Active);
  w.fieldOmitEmpty("path", Path);
  w.fieldOmitEmpty("stage", Stage);
  w.field("done", Done);
  w.field("total", Total);
  w.field("seconds", Seconds);
  w.fieldOmitEmpty("slow", Slow);
  w.endObject();
}

void progStart(const std::string& path) {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  p.rec = LoadProgress{};
  p.rec.Active = true;
  p.rec.Path = path;
  p.rec.Stage = "start";
  p.startedNs = nowNs(p);
  p.open.clear();
}

void progStage(const std::string& name, long long total) {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  // Calls outside a load are ignored, as in progTick.
  if (!p.rec.Active) return;
  p.rec.Stage = name;
  // Done restarts at 0 for each stage, so done/total describe the current stage only.
  p.rec.Done = 0;
  p.rec.Total = total;
}

void progTick() {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  if (p.rec.Active) p.rec.Done++;
}

void progEnd() {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  // Path and Stage are left as they were, so later snapshots still show the last load, with
  // Seconds 0 and no slow files.
  p.rec.Active = false;
  p.open.clear();
}

ProgFileDone progFile(const std::string& path) {
  Progress& p = prog();
  ProgFileDone d;
  std::lock_guard<std::mutex> g(p.mu);
  d.path_ = path;
  d.startNs_ = nowNs(p);
  d.armed_ = true;
  // A second read of the same path overwrites the start time; the destructor compares start times,
  // so the older read's completion leaves the newer entry alone.
  p.open[path] = d.startNs_;
  return d;
}

ProgFileDone::ProgFileDone(ProgFileDone&& o) noexcept
    : path_(std::move(o.path_)), startNs_(o.startNs_), armed_(o.armed_) {
  // The moved-from object is disarmed, so each read is completed only once.
  o.armed_ = false;
}

ProgFileDone::~ProgFileDone() {
  if (!armed_) return;
  Progress& p = prog();
  long long took;
  {
    std::lock_guard<std::mutex> g(p.mu);
    // A later read of the same path replaced our entry: leave it.
    auto it = p.open.find(path_);
    if (it != p.open.end() && it->second == startNs_) p.open.erase(it);
    // The log call below runs after this lock is released.
    took = nowNs(p) - startNs_;
  }
  // Five seconds in nanoseconds; the message rounds the time to the millisecond.
  if (took > 5'000'000'000LL) {
    logf("slow read: %s took %v", path_,
         roundDuration(nanoseconds(took), std::chrono::milliseconds(1)));
  }
}

LoadProgress progSnapshot() {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  LoadProgress s = p.rec;
  s.Seconds = 0;
  s.Slow.clear();
  if (s.Active) {
    long long now = nowNs(p);
    // Tenths of a second: 12,345,678,901 ns divided by 1e8 rounds to 123, then divided by 10 gives
    // 12.3.
    s.Seconds = std::round((now - p.startedNs) / 1e8) / 10.0;
    for (const auto& [path, start] : p.open) {
      long long d = now - start;
      // Reads open over 10 seconds are listed as "path (duration)", rounded to whole seconds.
      if (d > 10'000'000'000LL) {
        s.Slow.push_back(path + " (" +
                         fmtDuration(roundDuration(nanoseconds(d), std::chrono::seconds(1))) +
                         ")");
      }
    }
    std::sort(s.Slow.begin(), s.Slow.end());
  }
  return s;
}

struct StopSignal::State {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
};

std::shared_ptr<StopSignal::State> StopSignal::makeState() {
  return std::make_shared<State>();
}

void StopSignal::signal() {
  {
    std::lock_guard<std::mutex> g(s_->mu);
    // done is set under the lock before notifying, so a waiter that checks the predicate cannot
    // miss it.
    s_->done = true;
  }
  s_->cv.notify_all();
}

bool StopSignal::signalled() const {
  std::lock_guard<std::mutex> g(s_->mu);
  return s_->done;
}

bool StopSignal::waitFor(long long ms) {
  std::unique_lock<std::mutex> g(s_->mu);
  // The predicate covers spurious wakeups and returns true at once if already signalled.
  return s_->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return s_->done; });
}

// stop is taken by value, but copies share one State through s_, so signalling the caller's copy
// ends this loop.
void progWatch(StopSignal stop) {
  long long period;
  {
    Progress& p = prog();
    std::lock_guard<std::mutex> g(p.mu);
    // The period is read once, so a later change takes effect only in the next watch.
    period = p.watchPeriodMs;
  }
  while (!stop.waitFor(period)) {
    LoadProgress s = progSnapshot();
    // Between loads nothing is logged, but the loop keeps waiting.
    if (!s.Active) continue;
    logf("loading %s: stage %s %d/%d after %.0f s; slow files: %v", s.Path, s.Stage,
         s.Done, s.Total, s.Seconds, s.Slow);
  }
}

void setProgressClockForTest(std::function<long long()> nowNs) {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  p.clock = std::move(nowNs);
}

void setProgWatchPeriodForTest(long long ms) {
  Progress& p = prog();
  std::lock_guard<std::mutex> g(p.mu);
  p.watchPeriodMs = ms;
}

}  // namespace plm
