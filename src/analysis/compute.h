// The night computation: from one therapy day's files to its summary, and
// for one night also to its sessions, events and curves.
#pragma once

#include <string>

#include "analysis/detail.h"
#include "card/day_summary.h"
#include "card/store.h"

namespace plm {

// Computes the summary of the therapy day `date` from what the loaded store
// holds: the day's sessions and event files, its STR.edf record and the
// source's files, which are read in full.
//
// A day with sessions is summarised from its files (usage as the union of
// the sessions, events within a minute of a session, signal statistics,
// with the device's own percentiles taking precedence where STR.edf has
// them); a day without sessions from its STR.edf values alone. Never fails:
// a file that cannot be read is left out and its error kept in detailErr.
//
// With `detail` (a night's detail) the BRP files are read too, and the
// night's sessions, events, curves and other annotation texts are filled
// in; on a day without sessions `detail` is left untouched. Without it no
// BRP file is read.
//
// Only reads the store; runs for several days at once.
DaySummary computeDay(const Store& store, const std::string& date, DayDetail* detail = nullptr);

}  // namespace plm
