// The day summaries of a loaded source, and one night's detail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/detail.h"
#include "card/day_summary.h"
#include "card/store.h"
#include "core/result.h"

namespace plm {

// Fills store.summ with the summary of every therapy day: every date with
// sessions, and every date whose STR.edf record shows use ("Duration" or
// "MaskEvents" above 0). A day whose signature (daySig) finds a summary in
// the store's cache takes it from there; every other day is computed, and
// kept in the cache unless it met a read error. At most 8 days are
// computed at once. A fault while
// one day is computed costs that day alone: it gets no summary, and the
// warning "day <date>: internal error on malformed data: <what>" is logged
// and added to the store. Publishes the load stage "days" with one step per
// day. Runs while the store is being opened, before anyone else sees it.
void buildSummaries(Store& store);

// The most days computed at once.
inline constexpr int kDayWorkers = 8;

// All summaries ascending by date; an empty list when there is none.
std::vector<std::shared_ptr<const DaySummary>> Summaries(const Store& store);

// The most a night's signal files may hold together for its detail to be
// read: a night of 24 hours takes about 10 MB, and the curves decoded from
// it twice as much, held whole while the night is sent.
inline constexpr uint64_t kMaxNightBytes = uint64_t{32} << 20;

// The detail of one night, computed anew from its files: sessions, events,
// curves (without their text form; see encodeCurves) and other annotation
// texts. A day without sessions gives its stored summary and empty lists.
// Errors: "no data for <date>" for a date without summary; "day <date>:
// <file>: too large to show - ..." when the night's files exceed
// kMaxNightBytes (nothing is read then; logged as well); "day <date> could
// not be decoded (malformed file)" when the computation faulted (logged as
// "day <date>: internal error on malformed data: <what>").
Result<DayDetail> Detail(const Store& store, const std::string& date);

}  // namespace plm
