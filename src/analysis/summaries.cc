#include "analysis/summaries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "analysis/compute.h"
#include "analysis/night_parts.h"
#include "card/cache.h"
#include "card/recover.h"
#include "core/format.h"
#include "core/log.h"
#include "core/progress.h"

namespace plm {

namespace {

// The dates to summarise: every day with sessions, and every STR.edf day
// that shows use. Other STR.edf days are days the device merely existed.
std::vector<std::string> summaryDates(const Store& store) {
  std::vector<std::string> dates;
  for (const auto& [date, files] : store.days) dates.push_back(date);
  if (store.strDays) {
    for (const auto& [date, values] : *store.strDays) {
      if (store.days.contains(date)) continue;
      const auto& rec = values;  // a lambda cannot capture a structured binding before C++20's fix
      auto above0 = [&](const char* key) {
        auto it = rec.find(key);
        return it != rec.end() && it->second > 0;
      };
      if (above0("Duration") || above0("MaskEvents")) dates.push_back(date);
    }
  }
  std::sort(dates.begin(), dates.end());
  return dates;
}

}  // namespace

void buildSummaries(Store& store) {
  const std::vector<std::string> dates = summaryDates(store);
  progStage("days", static_cast<long long>(dates.size()));
  const auto t0 = std::chrono::steady_clock::now();

  // A fixed set of workers takes the dates in turn, which bounds the days
  // computed at once without a thread per day.
  std::mutex summMu;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < dates.size(); i = next++) {
      const std::string& date = dates[i];
      recoverTo(store, "day " + date, [&] {
        std::shared_ptr<const DaySummary> sum;
        std::string sig;
        if (store.cache) {
          auto files = store.days.find(date);
          sig = daySig(store, date, files == store.days.end() ? nullptr : &files->second);
          sum = store.cache->day(date, sig);
        }
        if (!sum) {
          sum = std::make_shared<const DaySummary>(computeDay(store, date));
          // A day that met a read error is computed again next time.
          if (store.cache && sum->detailErr.empty()) store.cache->putDay(date, sig, sum);
        }
        progTick();
        std::lock_guard<std::mutex> g(summMu);
        store.summ[date] = std::move(sum);
      });
    }
  };
  const size_t n = std::min<size_t>(kDayWorkers, dates.size());
  std::vector<std::jthread> workers;
  workers.reserve(n);
  for (size_t i = 0; i < n; i++) workers.emplace_back(worker);
  workers.clear();  // joins

  logf("daily summaries: %d days in %v", dates.size(),
       roundDuration(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1)));
}

std::vector<std::shared_ptr<const DaySummary>> Summaries(const Store& store) {
  std::vector<std::shared_ptr<const DaySummary>> out;
  {
    std::lock_guard<std::mutex> g(store.mu);
    out.reserve(store.summ.size());
    for (const auto& [date, sum] : store.summ) out.push_back(sum);
  }
  // summ is ordered by date already; the sort keeps the promise should it
  // ever hold something else.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a->Date < b->Date; });
  return out;
}

Result<DayDetail> Detail(const Store& store, const std::string& date) {
  std::string what;
  try {
    auto stored = store.summ.find(date);
    if (stored == store.summ.end()) return Err(gofmt("no data for %s", date));
    if (auto day = store.days.find(date); day != store.days.end()) {
      Status fits = checkNightSize(*store.FS, day->second.sessions, kMaxNightBytes);
      if (!fits.ok()) {
        Err e(gofmt("day %s: %v", date, fits.err()));
        logf("%v", e);
        return e;
      }
    }
    DayDetail detail;
    computeDay(store, date, &detail);
    // A night whose files could not all be read this time (the archive
    // closed under a request that still held the previous data set, a
    // card pulled) keeps the summary computed at the open: a figure
    // recomputed from the files that happened to be readable would show
    // the night with fewer hours and events than it had.
    if (!detail.Summary || !detail.Summary->detailErr.empty()) detail.Summary = stored->second;
    return detail;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown fault";
  }
  logf("day %s: internal error on malformed data: %v", date, what);
  return Err(gofmt("day %s could not be decoded (malformed file)", date), kErrMalformed);
}

}  // namespace plm
