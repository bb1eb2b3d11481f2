// Therapy sessions and therapy days. A session is one stretch of therapy
// with its EDF files by kind; a therapy day holds the sessions that began on
// it and the event files of their DATALOG folders.
//
// All times are the device's wall-clock times taken as UTC.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace plm {

using WallTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// Session times stay within ±2^62 ns of 1970 (late 1823 to early 2116), so
// that the difference of any two fits a 64-bit count of nanoseconds.
inline constexpr long long kWallLimitNs = 1LL << 62;

// t + secs, saturated at the limits above, so that the nonsense durations of
// a damaged header cannot overflow.
WallTime addSeconds(WallTime t, double secs);

struct Session {
  // The name stem YYYYMMDD_HHMMSS of the session's earliest file group, the
  // one the others were merged into.
  std::string ID;
  // Earliest start and latest end (start + records x record duration) of
  // the files' EDF headers: the samples and events are aligned to them. A
  // group none of whose headers could be read keeps its stem's time in both.
  WallTime Start{};
  WallTime End{};
  // Upper-case kind ("BRP", "PLD", "SA2", "SAD") -> paths inside the view.
  std::map<std::string, std::vector<std::string>> Files;
  // The DATALOG sub-folder in which the first file of the session's first
  // group was found.
  std::string Dir;

  // End - Start in seconds, to the nanosecond.
  double Secs() const;
};

// No device records one session for longer than a day. A longer one comes
// from a header with a wrong date or record count, and believing it would
// turn one night into months of use.
inline constexpr std::chrono::hours kLongestSession{24};

// The files of one therapy day.
struct dayFiles {
  std::string date;               // "YYYY-MM-DD"
  std::vector<Session> sessions;  // ascending by Start
  std::vector<std::string> eve;   // the day's event files ("CSL", "EVE")
};

// The therapy day of a time: before 12:00 it is the previous calendar date,
// so a night belongs wholly to the date on which it began.
std::string dayOf(WallTime t);

// Sorts the groups by Start (equal starts by ID) and merges each group into
// the last kept session when it starts at most 5 seconds after that
// session's start or before its end: its paths are appended kind by kind and
// the later end wins; its ID and Dir are dropped.
std::vector<Session> mergeSessions(std::vector<Session> groups);

// A time interval, for unionSecs.
struct iv {
  WallTime a, b;
};

// Seconds covered by the union of the sessions' intervals; overlapping and
// touching intervals count once.
double unionSecs(const std::vector<Session>& sessions);

}  // namespace plm
