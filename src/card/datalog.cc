#include "card/datalog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "card/cache.h"
#include "card/date.h"
#include "card/recover.h"
#include "card/store.h"
#include "core/log.h"
#include "core/progress.h"
#include "edf/edf.h"

namespace plm {

namespace {

using namespace std::chrono;

// At most this many header reads run at once.
constexpr size_t kReaders = 8;
// At most this many folders are listed at once.
constexpr size_t kListers = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

WallTime clampWall(long long ns) {
  return WallTime(nanoseconds(std::clamp(ns, -kWallLimitNs, kWallLimitNs)));
}

WallTime wallFromSeconds(sys_seconds t) {
  const long long limit = kWallLimitNs / 1000000000;
  long long s = std::clamp<long long>(t.time_since_epoch().count(), -limit, limit);
  return clampWall(s * 1000000000);
}

WallTime wallFromMillis(int64_t ms) {
  const long long limit = kWallLimitNs / 1000000;
  return clampWall(std::clamp<long long>(ms, -limit, limit) * 1000000);
}

// The time of a stem YYYYMMDD_HHMMSS; false when the digits are no valid
// date and time, or one too far from today's calendar to keep as a session
// time.
bool stemTime(std::string_view stem, WallTime* out) {
  const int y = digits(stem.substr(0, 4)), mo = digits(stem.substr(4, 2)),
            d = digits(stem.substr(6, 2)), h = digits(stem.substr(9, 2)),
            mi = digits(stem.substr(11, 2)), s = digits(stem.substr(13, 2));
  year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return false;
  const sys_seconds t = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s);
  if (t.time_since_epoch().count() > kWallLimitNs / 1000000000 ||
      t.time_since_epoch().count() < -kWallLimitNs / 1000000000) {
    return false;
  }
  *out = wallFromSeconds(t);
  return true;
}

bool isSignalKind(std::string_view k) {
  return k == "BRP" || k == "PLD" || k == "SA2" || k == "SAD";
}
bool isEventKind(std::string_view k) { return k == "CSL" || k == "EVE"; }


// A name and a header this far apart are no rounding of the same moment:
// one of the two clocks is wrong, and the user should hear which one won.
constexpr minutes kNameSkew{5};

std::string secondsText(WallTime t) { return timeText(floor<seconds>(t)); }

// Sets the group's times from its files' headers (or their cached facts):
// the earliest start and the latest end. The stem's time, which the group
// comes in with, stays only when no header can be read. Times are set file
// by file, so that a fault in a later file leaves the group what it had.
// The group belongs to this task alone while the readers run.
void readGroup(Store& store, Session& g) {
  const WallTime named = g.Start;
  bool dated = false;
  std::vector<std::string> paths;
  for (const auto& [kind, list] : g.Files) paths.insert(paths.end(), list.begin(), list.end());
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    const auto [size, mtime] = store.fileFacts(p);
    WallTime start, end;
    std::optional<hdrEntry> hit;
    if (store.cache) hit = store.cache->header(p, size, mtime);
    if (hit) {
      start = wallFromMillis(hit->Start);
      end = addSeconds(start, hit->Dur);
      progTick();
    } else {
      auto h = ReadEDF(*store.FS, p, true);
      progTick();
      if (!h.ok()) {
        store.addWarning(h.error());
        continue;
      }
      const double dur = static_cast<double>(h->NumRecords) * h->RecDuration;
      start = wallFromSeconds(h->Start);
      end = addSeconds(start, dur);
      if (store.cache) {
        store.cache->putHeader(p, size, mtime,
                               duration_cast<milliseconds>(start.time_since_epoch()).count(),
                               dur);
      }
    }
    if (!dated || start < g.Start) g.Start = start;
    if (!dated || end > g.End) g.End = end;
    dated = true;
  }
  if (dated && abs(g.Start - named) > kNameSkew) {
    store.addWarning("session " + g.ID + ": the file names say " + secondsText(named) +
                     ", the EDF headers " + secondsText(g.Start) +
                     "; the headers' time is used");
  }
}

// Drops every session longer than kLongestSession, each with a warning.
void leaveOutLong(Store& store, std::vector<Session>& sessions) {
  std::erase_if(sessions, [&](const Session& s) {
    if (s.End - s.Start <= kLongestSession) return false;
    store.addWarning("session " + s.ID + ": " + secondsText(s.Start) + " to " +
                     secondsText(s.End) + " is longer than " +
                     std::to_string(kLongestSession.count()) + " hours; left out");
    return true;
  });
}

// Runs job(k) for every k below n on at most `threads` threads. The
// calling thread is one of them, so the jobs also complete when no further
// thread can be started. A job that throws stops the handing out of further
// jobs, and its exception is rethrown here once every thread has stopped:
// a fault on malformed data reaches the caller's boundary, as it would on
// one thread, instead of ending the program from a helper thread.
template <typename Job>
void runJobs(size_t n, size_t threads, const Job& job) {
  std::atomic<size_t> next{0};
  std::mutex mu;
  std::exception_ptr fault;
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < n;) {
      try {
        job(k);
      } catch (...) {
        std::lock_guard<std::mutex> g(mu);
        if (!fault) fault = std::current_exception();
        next = n;
      }
    }
  };
  std::vector<std::thread> helpers;
  const size_t want = std::min(threads, n);
  for (size_t k = 1; k < want; k++) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (fault) std::rethrow_exception(fault);
}

// Reads the headers of all groups, at most kReaders at a time.
void readHeaders(Store& store, std::vector<Session>& groups) {
  runJobs(groups.size(), kReaders, [&](size_t k) {
    Session& g = groups[k];
    recoverTo(store, "session " + g.ID, [&] { readGroup(store, g); });
  });
}

// Lists every sub-folder of DATALOG, a few at once: on a card of years the
// thousands of entries, each with its size and time, are most of what a
// warm open waits for. Entry k's listing is at k; other entries get an
// empty one.
std::vector<Result<std::vector<FileInfo>>> listFolders(const SourceFS& view,
                                                       const std::string& path,
                                                       const std::vector<FileInfo>& entries) {
  std::vector<Result<std::vector<FileInfo>>> out(entries.size(), std::vector<FileInfo>{});
  runJobs(entries.size(), kListers, [&](size_t k) {
    // Only the data files are looked at: a day's folder holds as many
    // checksum files beside them.
    if (entries[k].IsDir) {
      out[k] = view.list(joinSourcePath(path, entries[k].Name),
                         [](std::string_view name) { return matchDatalogName(name).has_value(); });
    }
    progTick();
  });
  return out;
}

}  // namespace

std::optional<DatalogName> matchDatalogName(std::string_view name) {
  // 8 digits, "_", 6 digits, "_", 3 letters or digits, ".edf"
  if (name.size() != 23) return std::nullopt;
  for (size_t i = 0; i < 8; i++) {
    if (!isDigit(name[i])) return std::nullopt;
  }
  if (name[8] != '_' || name[15] != '_') return std::nullopt;
  for (size_t i = 9; i < 15; i++) {
    if (!isDigit(name[i])) return std::nullopt;
  }
  for (size_t i = 16; i < 19; i++) {
    if (!isAlnum(name[i])) return std::nullopt;
  }
  if (name.substr(19) != ".edf") return std::nullopt;
  DatalogName out;
  out.stem = std::string(name.substr(0, 15));
  for (size_t i = 16; i < 19; i++) out.kind += upper(name[i]);
  return out;
}

void scanDatalog(Store& store, const std::string& path,
                 const std::function<void()>& beforeHeaders) {
  const SourceFS& view = *store.FS;
  auto entries = view.list(path);
  if (!entries.ok()) {
    store.addWarning(entries.error());
    return;
  }
  progStage("folders", static_cast<long long>(entries->size()));

  std::vector<Session> groups;
  std::unordered_map<std::string, size_t> byStem;
  std::map<std::string, std::vector<std::string>> events;  // folder -> event files
  size_t signalFiles = 0, eventFiles = 0;
  const auto listings = listFolders(view, path, *entries);
  size_t listed = 0;
  for (const auto& files : listings) listed += files.ok() ? files->size() : 0;
  store.files.reserve(store.files.size() + listed);
  byStem.reserve(listed / 2);
  for (size_t k = 0; k < entries->size(); k++) {
    const FileInfo& e = (*entries)[k];
    if (!e.IsDir) continue;
    const std::string dir = joinSourcePath(path, e.Name);
    const auto& files = listings[k];
    if (!files.ok()) continue;  // an unlistable folder counts as empty
    for (const FileInfo& fi : *files) {
      if (fi.IsDir) continue;
      auto name = matchDatalogName(fi.Name);
      if (!name) continue;
      std::string p = joinSourcePath(dir, fi.Name);
      store.files.insert_or_assign(p, FileFacts{fi.Size, fi.ModTime});
      if (isSignalKind(name->kind)) {
        auto it = byStem.find(name->stem);
        if (it == byStem.end()) {
          WallTime t;
          if (!stemTime(name->stem, &t)) continue;
          Session g;
          g.ID = name->stem;
          g.Start = g.End = t;
          g.Dir = dir;
          it = byStem.emplace(name->stem, groups.size()).first;
          groups.push_back(std::move(g));
        }
        groups[it->second].Files[name->kind].push_back(std::move(p));
        signalFiles++;
      } else if (isEventKind(name->kind)) {
        events[dir].push_back(std::move(p));
        eventFiles++;
      }
    }
  }
  logf("DATALOG: %d folders, %d session groups, %d signal files, %d event files",
       entries->size(), groups.size(), signalFiles, eventFiles);

  if (beforeHeaders) beforeHeaders();
  progStage("headers", static_cast<long long>(signalFiles));
  readHeaders(store, groups);

  // Checked before merging too: a group of a day and more would otherwise
  // swallow every session that starts within its span.
  leaveOutLong(store, groups);
  std::vector<Session> sessions = mergeSessions(std::move(groups));
  leaveOutLong(store, sessions);
  for (Session& s : sessions) {
    if (s.Secs() < 1) continue;  // e.g. every file of the group failed
    std::string date = dayOf(s.Start);
    dayFiles& d = store.days[date];
    if (d.date.empty()) d.date = std::move(date);
    d.sessions.push_back(std::move(s));
  }
  for (auto& [date, d] : store.days) {
    std::stable_sort(d.sessions.begin(), d.sessions.end(),
                     [](const Session& a, const Session& b) { return a.Start < b.Start; });
    std::set<std::string> seen;
    for (const Session& s : d.sessions) {
      if (!seen.insert(s.Dir).second) continue;
      auto it = events.find(s.Dir);
      if (it != events.end()) d.eve.insert(d.eve.end(), it->second.begin(), it->second.end());
    }
  }
}

}  // namespace plm
