/*
 * Drives a whole card generation: it builds a plan from the options, opens a folder or zip sink,
 * and runs one night builder per planned day on a pool of threads. It then writes STR.edf and the
 * identity files, closes the sink and renders the manifest. Every file goes through one FileOut
 * callback, which forwards to the sink and records the path only when the put succeeded, so the
 * manifest lists exactly the files the sink accepted. Nights land in a vector indexed by day, so
 * STR.edf and the manifest do not depend on thread scheduling. runGencard adds option parsing, a
 * timed summary line and an optional stretch of the last BRP file after the card is finished.
 */
#include "gencard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "ident.h"
#include "manifest.h"
#include "night.h"
#include "plan.h"
#include "sink.h"
#include "stretch.h"
#include "str_file.h"

namespace plm::gencard {

namespace {

// Collects the card's paths beside the sink; several workers put at once.
class PathLog {
 public:
  // Called from several worker threads through the FileOut callback, hence the lock around the
  // push.
  void add(const std::string& p) {
    std::lock_guard<std::mutex> lock(mu_);
    paths_.push_back(p);
  }
  // Returns a sorted copy, so the manifest's path list does not depend on the order in which the
  // workers wrote their files.
  std::vector<std::string> sorted() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out = paths_;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> paths_;
};

// Writes to a sibling ".tmp" file and renames it to `path` only after both the write and the close
// succeeded, so a failure never leaves a partly written manifest at `path`. The close is checked
// on its own because buffered bytes may only fail to flush there.
Status writeManifest(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return Err(path + ": cannot create file");
    out << text << '\n';
    out.close();
    if (!out) return Err(path + ": write failed");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return Err(path + ": cannot rename " + tmp);
  return okStatus();
}

}  // namespace

Result<GenSummary> generateCard(const Options& o) {
  PlanRequest req;
  req.device = o.device;
  req.firstDay = o.startDay;
  req.nights = o.nights;
  req.detailNights = o.detail;
  req.seed = o.seed;
  const CardPlan plan = makePlan(req);

  CardContext ctx;
  ctx.device = o.device;
  // An empty serial option lets the seed decide the serial, so the same seed gives the same card.
  ctx.serial = o.serial.empty() ? syntheticSerial(o.seed) : o.serial;
  ctx.oximeter = o.oximeter;
  ctx.patient = plan.patient;

  auto opened = o.zip ? openZipSink(o.out) : openFolderSink(o.out);
  if (!opened) return opened.err();
  std::unique_ptr<CardSink> sink = std::move(opened.value());
  PathLog paths;
  // Every worker calls the sink's put at the same time through this callback; the path is logged
  // only when the put returned success.
  const FileOut out = [&](const std::string& path, std::string_view bytes, WallTime mtime) -> Status {
    Status st = sink->put(path, bytes, mtime);
    if (st) paths.add(path);
    return st;
  };

  // Nights are independent: each has its own random streams, so the result
  // does not depend on how many workers run or in which order they finish.
  std::vector<NightFacts> nights(plan.days.size());
  // Each worker claims the next day index with fetch_add, so every day is built exactly once,
  // whatever the thread count.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errMu;
  std::string firstError;
  // The first error wins: exchange returns false only for the first worker that sets failed. The
  // other workers stop at their next loop test without overwriting firstError.
  auto worker = [&] {
    for (;;) {
      if (failed.load()) return;
      const size_t i = next.fetch_add(1);
      if (i >= plan.days.size()) return;
      Result<NightFacts> r = buildNight(ctx, plan.days[i], out);
      if (!r) {
        std::lock_guard<std::mutex> lock(errMu);
        if (!failed.exchange(true)) firstError = r.error();
        return;
      }
      nights[i] = std::move(r.value());
    }
  };
  // A thread count of zero or below asks the hardware, which may answer 0; the clamp raises that
  // to 1. The upper bound is the number of days, so 16 cores and 3 nights give 3 threads.
  unsigned threads = o.threads > 0 ? static_cast<unsigned>(o.threads) : std::thread::hardware_concurrency();
  threads = std::clamp(threads, 1u, static_cast<unsigned>(std::max<size_t>(1, plan.days.size())));
  std::vector<std::thread> pool;
  // The calling thread is itself the last worker, so only threads − 1 extra threads are started.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  if (failed) return Err(firstError);

  // Default mtime of STR.edf is noon of the day after the last planned night, raised to the latest
  // session end if a session ends later. For example, start day 20000 with 7 nights gives day
  // 20007 at 12:00.
  WallTime lastEnd = (o.startDay + o.nights) * 86400 + 12 * 3600;
  for (const NightFacts& n : nights)
    for (const SessionFacts& s : n.sessions) lastEnd = std::max(lastEnd, s.end);

  // STR.edf is written only after all nights are built, because it summarises their facts.
  Status st = out("STR.edf", encodeStr(*o.device, ctx.serial, o.startDay, nights), lastEnd);
  if (!st) return st.err();
  std::string identification;
  for (const CardFile& f : identityFiles(*o.device, ctx.serial, o.seed, plan.days.back().settings)) {
    // Keeps the path of the identification file itself, either .tgt or .json, and skips its .crc
    // companion, which also starts with "Identification.".
    if (f.path.rfind("Identification.", 0) == 0 && f.path.find(".crc") == std::string::npos)
      identification = f.path;
    st = out(f.path, f.bytes, o.startDay * 86400 + 12 * 3600);
    if (!st) return st.err();
  }
  // The sink's file and byte counts are read only after finish has succeeded.
  st = sink->finish();
  if (!st) return st.err();

  GenSummary sum;
  sum.files = sink->files();
  sum.bytes = sink->bytes();
  // Unused nights still get a day entry in the manifest but add nothing to these totals.
  for (const NightFacts& n : nights) {
    if (!n.used) continue;
    ++sum.daysUsed;
    sum.sessions += static_cast<int>(n.sessions.size());
  }
  ManifestInput mi;
  mi.options = &o;
  mi.serial = ctx.serial;
  mi.identificationFile = identification;
  mi.nights = &nights;
  mi.paths = paths.sorted();
  mi.bytes = sum.bytes;
  sum.manifest = manifestJSON(mi);
  // The manifest text is returned in the summary in every case; a manifest path only adds a copy
  // on disk.
  if (!o.manifest.empty()) {
    st = writeManifest(o.manifest, sum.manifest);
    if (!st) return st.err();
  }
  return sum;
}

// Exit status 2 means bad arguments, printed before the usage text. Help returns 0 without
// generating anything. Status 1 means generation or the stretch failed.
int runGencard(const std::vector<std::string>& args) {
  Result<Options> parsed = parseOptions(args);
  if (!parsed) {
    std::fprintf(stderr, "gencard: %s\n%s", parsed.error().c_str(), usageText().c_str());
    return 2;
  }
  const Options& o = parsed.value();
  if (o.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  // The timer covers generateCard only, not parsing or the stretch.
  const auto t0 = std::chrono::steady_clock::now();
  Result<GenSummary> r = generateCard(o);
  if (!r) {
    std::fprintf(stderr, "gencard: %s\n", r.error().c_str());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("gencard: wrote %s: %d days (%d used, %d sessions), %lld files, %lld bytes in %.1fs\n",
              o.out.c_str(), o.nights, r->daysUsed, r->sessions, static_cast<long long>(r->files),
              static_cast<long long>(r->bytes), secs);
  // The stretch works on the finished output at o.out, after the summary line has been printed, so
  // that line describes the card before stretching.
  if (o.stretch > 0) {
    Result<StretchedNight> night = stretchLastBRP(o.out, o.stretch);
    if (!night) {
      std::fprintf(stderr, "gencard: %s\n", night.error().c_str());
      return 1;
    }
    std::printf("gencard: stretched %s (night %s) to %lld records\n", night->path.c_str(),
                night->date.c_str(), static_cast<long long>(o.stretch));
  }
  return 0;
}

}  // namespace plm::gencard
