// The two halves of a night's computation that read card files: the events
// of the day's event files, and the signals of its session files. Used by
// computeDay (compute.h); kept apart so that each can be read on its own.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/detail.h"
#include "analysis/stats.h"
#include "card/session.h"
#include "core/result.h"
#include "core/sourcefs.h"

namespace plm {

struct NightEvents {
  std::map<std::string, int> counts;  // per event code
  std::vector<Event> events;          // events and CSR periods, ascending by time
  double csrMin = 0;                  // minutes of Cheyne-Stokes respiration, unrounded
  std::set<std::string> other;        // texts that are no event (only when asked for)
  std::string err;                    // the last read error, "" if none
};

// Reads the event files in order and keeps the annotations whose time lies
// within a minute of at least one session: "CSR Start"/"CSR End" pairs of
// one file become CSR periods, "Recording starts" is passed over, texts that
// classify() names are counted as events, and the rest are other texts.
// A file that cannot be read is skipped (its error kept in `err`).
NightEvents collectEvents(const SourceFS& fs, const std::vector<std::string>& files,
                          const std::vector<Session>& sessions, bool wantOther);

struct NightSignals {
  // The samples of each statistics channel, unit-normalised, tallied;
  // oximetry channels count only samples above 0. A key exists once a file
  // had its signal, even when nothing went in.
  std::map<std::string, Tally> tallies;
  // Detail only: the curves, indexed like channelTable(); none for a
  // channel no file had.
  std::vector<std::optional<Channel>> channels;
  std::string err;  // the last read error, "" if none
};

// Reads the sessions' signal files: per session the kinds PLD, SAD, SA2 and,
// with `detail`, BRP, each kind's files in stored order, and feeds every
// channel of the table that the file's kind carries.
NightSignals collectSignals(const SourceFS& fs, const std::vector<Session>& sessions,
                            bool detail);

// Checks, from the files' sizes alone, that reading the night's signal
// files in detail (BRP included) stays within `maxBytes` of recordings:
// every recorded byte becomes two bytes of samples, and the night's curves
// are held whole while its answer is sent. The error names the file that
// would pass the limit.
Status checkNightSize(const SourceFS& fs, const std::vector<Session>& sessions, uint64_t maxBytes);

// Wall-clock Unix seconds of a time, the fraction dropped.
int64_t unixSeconds(WallTime t);

}  // namespace plm
