// The analysis of a generated card, read from the page cache, beside the
// bare cost of reading the same files, in one process:
//   summaries   buildSummaries of every day (8 days at once)
//   bare-sum    ReadEDF of exactly the files the summaries read (PLD, SAD
//               or SA2, EVE, CSL of every day), on 8 threads, nothing computed
//   detail      what /api/day does for the longest night: Detail, the curves'
//               Base64 text and the JSON answer
//   bare-night  ReadEDF of that night's files, BRP included, on one thread
// With the real sample cards present ($PELLUMOR_CARDS or ../shared/cards)
// the detail of each card's night is measured too.
//
//   bench_analysis [nights] [detail nights] [runs]   (default 1100 400 5)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "analysis/summaries.h"
#include "card/open.h"
#include "core/log.h"
#include "core/sourcefs.h"
#include "edf/edf.h"
#include "gencard.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace plm;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The processor time of the last median() (the machine may be shared, so
// wall time alone can mislead).
double lastCpu = 0;

// The median of `runs` wall-clock timings of fn, in milliseconds; the
// median processor time goes to lastCpu.
double median(int runs, const std::function<void()>& fn) {
  std::vector<double> t, c;
  for (int i = 0; i < runs; i++) {
    const double c0 = cpuMs();
    const auto t0 = Clock::now();
    fn();
    t.push_back(ms(Clock::now() - t0));
    c.push_back(cpuMs() - c0);
  }
  std::sort(t.begin(), t.end());
  std::sort(c.begin(), c.end());
  lastCpu = c[c.size() / 2];
  return t[t.size() / 2];
}

void readAll(const SourceFS& fs, const std::vector<std::string>& paths, int threads) {
  std::atomic<size_t> next{0};
  std::atomic<long long> bytes{0};
  auto work = [&] {
    for (size_t i = next++; i < paths.size(); i = next++) {
      auto f = ReadEDF(fs, paths[i]);
      if (!f.ok()) std::fprintf(stderr, "%s\n", f.error().c_str()), std::exit(1);
      bytes += static_cast<long long>(f->Signals.size());
    }
  };
  std::vector<std::jthread> pool;
  for (int i = 0; i < threads; i++) pool.emplace_back(work);
}

// The files a summary reads: every session's PLD, SAD, SA2, and the day's
// event files.
std::vector<std::string> summaryFiles(const Store& s) {
  std::vector<std::string> out;
  for (const auto& [date, day] : s.days) {
    for (const Session& ss : day.sessions) {
      for (const char* kind : {"PLD", "SAD", "SA2"}) {
        if (auto it = ss.Files.find(kind); it != ss.Files.end())
          out.insert(out.end(), it->second.begin(), it->second.end());
      }
    }
    out.insert(out.end(), day.eve.begin(), day.eve.end());
  }
  return out;
}

std::vector<std::string> nightFiles(const Store& s, const std::string& date) {
  std::vector<std::string> out;
  const dayFiles& day = s.days.at(date);
  for (const Session& ss : day.sessions)
    for (const auto& [kind, paths] : ss.Files) out.insert(out.end(), paths.begin(), paths.end());
  out.insert(out.end(), day.eve.begin(), day.eve.end());
  return out;
}

std::shared_ptr<Store> open(const std::string& dir) {
  auto fs = openFolderFS(dir);
  if (!fs.ok()) return nullptr;
  auto st = OpenStore(*fs, dir, buildSummaries);
  if (!st.ok()) {
    std::fprintf(stderr, "%s\n", st.error().c_str());
    return nullptr;
  }
  return *st;
}

size_t answerBytes(const Store& s, const std::string& date) {
  auto d = Detail(s, date);
  if (!d.ok()) std::fprintf(stderr, "%s\n", d.error().c_str()), std::exit(1);
  encodeCurves(*d);
  bool ok = false;
  const std::string text = toJSONText(*d, &ok);
  if (!ok) std::fprintf(stderr, "detail not encodable\n"), std::exit(1);
  return text.size();
}

void benchNight(const Store& s, const std::string& date, const char* what, int runs) {
  double hours = s.summ.at(date)->Hours;
  size_t bytes = answerBytes(s, date);
  const double detail = median(runs, [&] { answerBytes(s, date); });
  const double detailCpu = lastCpu;
  // The three steps of the answer on their own (processor time).
  Result<DayDetail> d = Detail(s, date);
  median(runs, [&] { d = Detail(s, date); });
  const double compute = lastCpu;
  median(runs, [&] { encodeCurves(*d); });
  const double encode = lastCpu;
  median(runs, [&] { (void)toJSONText(*d); });
  const double json = lastCpu;
  const auto files = nightFiles(s, date);
  const double bare = median(runs, [&] { readAll(*s.FS, files, 1); });
  const double bareCpu = lastCpu;
  std::printf("%-28s %s %.2f h, %zu files, answer %.1f MB\n", what, date.c_str(), hours,
              files.size(), bytes / 1e6);
  std::printf("  detail      %8.1f ms wall %8.1f ms cpu (Detail %.1f, Base64 %.1f, JSON %.1f)\n",
              detail, detailCpu, compute, encode, json);
  std::printf("  bare-night  %8.1f ms wall %8.1f ms cpu   ratio (cpu) %.2f\n", bare, bareCpu,
              detailCpu / bareCpu);
}

}  // namespace

int main(int argc, char** argv) {
  const int nights = argc > 1 ? std::atoi(argv[1]) : 1100;
  const int detailNights = argc > 2 ? std::atoi(argv[2]) : 400;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  setLogMirror(std::fopen("/dev/null", "w"));

  const stdfs::path dir = stdfs::temp_directory_path() / ("bench_analysis_" + std::to_string(getpid()));
  auto opts = gencard::parseOptions({"-out", dir.string(), "-model", "airsense10", "-nights",
                                     std::to_string(nights), "-detail",
                                     std::to_string(detailNights), "-oximeter", "-start",
                                     "2021-01-01", "-seed", "3"});
  if (!opts.ok()) return std::fprintf(stderr, "%s\n", opts.error().c_str()), 1;
  auto gen = gencard::generateCard(*opts);
  if (!gen.ok()) return std::fprintf(stderr, "%s\n", gen.error().c_str()), 1;

  {
    auto store = open(dir.string());
    if (!store) return 1;
    Store& s = *store;
    const auto files = summaryFiles(s);
    std::printf("card: %d nights, %zu with detail files, %zu summaries, %zu files read\n", nights,
                s.days.size(), s.summ.size(), files.size());
    const double sum = median(runs, [&] {
      s.summ.clear();
      buildSummaries(s);
    });
    const double sumCpu = lastCpu;
    const double bare = median(runs, [&] { readAll(*s.FS, files, kDayWorkers); });
    const double bareCpu = lastCpu;
    std::printf("  summaries   %8.1f ms wall %8.1f ms cpu (%.3f ms cpu a day)\n", sum, sumCpu,
                sumCpu / static_cast<double>(s.summ.size()));
    std::printf("  bare-sum    %8.1f ms wall %8.1f ms cpu   ratio (cpu) %.2f\n", bare, bareCpu,
                sumCpu / bareCpu);

    // The night closest to 8 hours.
    std::string night;
    double best = 1e9;
    for (const auto& [date, day] : s.days) {
      double diff = std::abs(s.summ.at(date)->Hours - 8);
      if (diff < best) best = diff, night = date;
    }
    benchNight(s, night, "generated night", runs);
  }
  stdfs::remove_all(dir);

  std::string cards;
  if (const char* env = std::getenv("PELLUMOR_CARDS"); env && *env) cards = env;
  else cards = std::string(PLM_SOURCE_DIR) + "/../shared/cards";
  if (stdfs::is_directory(cards)) {
    for (const auto& e : stdfs::directory_iterator(cards)) {
      if (!e.is_directory()) continue;
      auto store = open(e.path().string());
      if (!store || store->days.empty()) continue;
      benchNight(*store, store->days.begin()->first, e.path().filename().c_str(), runs);
    }
  }
  return 0;
}
