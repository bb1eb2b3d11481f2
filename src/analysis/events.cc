/*
 * Reads each event file, places its annotations in wall-clock time from the file's start, and
 * keeps those within a minute of some session. CSR Start/End pairs become CSR periods whose spans
 * add up in minutes, texts that classify names become counted events, and other texts are gathered
 * when asked for; all events are then sorted by time. A file that cannot be read is skipped, and
 * only the last such error is kept.
 */
#include <algorithm>
#include <cmath>

#include "analysis/classify.h"
#include "analysis/night_parts.h"
#include "edf/edf.h"

namespace plm {

int64_t unixSeconds(WallTime t) {
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

namespace {

bool withinSessions(WallTime t, const std::vector<Session>& sessions) {
  using std::chrono::seconds;
  for (const Session& s : sessions) {
    // The margin is inclusive on both sides: a session from 22:00 to 06:00 takes annotations from
    // 21:59:00 through 06:01:00.
    if (t >= s.Start - seconds(60) && t <= s.End + seconds(60)) return true;
  }
  return false;
}

double secondsBetween(WallTime a, WallTime b) {
  return static_cast<double>((b - a).count()) / 1e9;
}

}  // namespace

NightEvents collectEvents(const SourceFS& fs, const std::vector<std::string>& files,
                          const std::vector<Session>& sessions, bool wantOther) {
  NightEvents out;
  for (const std::string& path : files) {
    auto f = ReadEDF(fs, path);
    if (!f.ok()) {
      out.err = f.error();
      continue;
    }
    const WallTime start = f->Start;
    // A Cheyne-Stokes start waits for its end within the same file only.
    WallTime csrStart{};
    bool csrOpen = false;
    for (const EDFAnnotation& a : f->Annotations) {
      const WallTime t = addSeconds(start, a.Onset);
      if (!withinSessions(t, sessions)) continue;
      if (a.Text == "CSR Start") {
        // A second Start before any End replaces the first, so only the latest open start is
        // paired.
        csrStart = t;
        csrOpen = true;
      } else if (a.Text == "CSR End") {
        if (!csrOpen) continue;
        const double span = secondsBetween(csrStart, t);
        out.events.push_back(Event{unixSeconds(csrStart), span, std::string(kCodeCSR)});
        out.csrMin += span / 60;
        csrOpen = false;
      } else if (a.Text == "Recording starts") {
        continue;
      } else if (std::string_view code = classify(a.Text); !code.empty()) {
        // A duration that is missing, negative or no finite number (a
        // damaged list) counts as none.
        const double dur = std::isfinite(a.Duration) && a.Duration > 0 ? a.Duration : 0;
        out.events.push_back(Event{unixSeconds(t), dur, std::string(code)});
        out.counts[std::string(code)]++;
      } else if (wantOther) {
        out.other.insert(a.Text);
      }
    }
  }
  // The sort is stable, so events in the same second keep their file and annotation order.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const Event& x, const Event& y) { return x.T < y.T; });
  return out;
}

}  // namespace plm
