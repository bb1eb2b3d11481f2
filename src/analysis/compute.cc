#include "analysis/compute.h"

#include <cmath>

#include "analysis/classify.h"
#include "analysis/night_parts.h"
#include "analysis/stats.h"
#include "card/mode.h"
#include "card/round.h"
#include "card/str.h"
#include "core/format.h"
#include "core/log.h"

namespace plm {

namespace {

// Usage from the sessions that differs from the device's own count of
// minutes by more than this is a finding of the plausibility check. The
// device counts whole minutes and its own way around pauses, so a few
// minutes apart are ordinary; ten more mean that recordings are missing or
// belong elsewhere.
constexpr double kPlausibleMinutes = 10;
// Leak above this (L/min) counts as high leak; saturation below this (%)
// as low.
constexpr double kHighLeak = 24;
constexpr double kLowSpO2 = 90;
// Sessions shorter than this do not move the first mask-on or last
// mask-off, and are marked short in a night's list. This is the device's
// own sense of a mask-on, finer than the minimum of use (kMinUseSecs),
// which only decides whether a day counts as a night with use: a mask
// fitted for three minutes before the night still opens it.
constexpr double kShortSession = 60;

// Whole seconds of a value kept as a double in the STR.edf record.
int64_t wholeSeconds(double v) {
  if (!std::isfinite(v) || std::abs(v) >= 9.2e18) return 0;
  return static_cast<int64_t>(v);
}

// The STR.edf part of the summary. Values that are no finite number (a
// damaged scale can overflow to infinity) are left out, so that neither
// the figures taken from them nor the answers carrying them break.
void fromSTR(const StrValues& rec, const std::string& model, DaySummary& sum) {
  sum.STR.reserve(rec.size());
  for (const auto& [name, value] : rec) {
    if (name.starts_with("_") || !std::isfinite(value)) continue;
    sum.STR.emplace(name, value);
  }
  if (auto m = sum.STR.find("Mode"); m != sum.STR.end()) sum.Mode = modeName(m->second, model);
  auto at = [&](const char* key) {
    auto it = rec.find(key);
    return it == rec.end() ? 0 : wholeSeconds(it->second);
  };
  sum.FirstOn = at("_firstOn");
  sum.LastOff = at("_lastOff");
}

// A day known only from STR.edf.
void devicePath(bool hasSTR, DaySummary& sum) {
  sum.Source = "str";
  if (!hasSTR) return;
  const auto& v = sum.STR;
  auto dur = v.find("Duration");
  sum.Hours = dur == v.end() ? 0 : roundTo(3, dur->second / 60);
  auto ahi = v.find("AHI");
  sum.AHI = ahi == v.end() ? -1 : ahi->second;
  for (const char* key : {"AI", "HI"}) {
    if (auto it = v.find(key); it != v.end()) sum.Indices[key] = it->second;
  }
  sum.Stats = strStats(v);
  sum.StatSrc.emplace();
  for (const auto& [key, st] : sum.Stats) (*sum.StatSrc)[key] = "device";
  // From the device's minutes, not the rounded hours: 5 minutes round
  // to 0.083 h, which would read as just under the limit.
  sum.ShortOnly = dur != v.end() && dur->second > 0 && dur->second * 60 < kMinUseSecs;
}

void usage(const std::vector<Session>& sessions, DaySummary& sum, DayDetail* detail) {
  WallTime first{}, last{};
  bool any = false, anyUse = false;
  for (const Session& s : sessions) {
    const double secs = s.Secs();
    if (detail) {
      detail->Sessions.push_back(SessInfo{s.ID, unixSeconds(s.Start), unixSeconds(s.End),
                                          roundTo(3, secs / 3600), secs < kShortSession});
    }
    if (secs >= kMinUseSecs) anyUse = true;
    if (secs < kShortSession) continue;
    if (!any || s.Start < first) first = s.Start;
    if (!any || s.End > last) last = s.End;
    any = true;
  }
  if (any && unixSeconds(first) > 0) {
    sum.FirstOn = unixSeconds(first);
    sum.LastOff = unixSeconds(last);
  }
  sum.Hours = roundTo(3, unionSecs(sessions) / 3600);
  // Short sessions still count in Hours (usage is the union of all of
  // them); a day of nothing else is marked rather than dropped, so that
  // its sessions stay visible.
  sum.ShortOnly = !anyUse && sum.Hours > 0;
}

// Whether the day's event files include one of kind EVE, the file that
// holds the respiratory events (CSL files hold Cheyne-Stokes periods only).
bool hasEventsFile(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < 4) continue;
    if (asciiLower(std::string_view(path).substr(dot - 4, 4)) == "_eve") return true;
  }
  return false;
}

// Compares the night with the device's own daily values: its usage, and
// whether the events that the device counted can be read at all. Each
// finding goes into the summary, for the page to show beside the figures,
// and into the log.
void plausibility(const dayFiles& files, DaySummary& sum) {
  // A negative duration is the device's mark of a day it kept no count for.
  if (auto dur = sum.STR.find("Duration"); dur != sum.STR.end() && dur->second >= 0) {
    if (std::abs(sum.Hours * 60 - dur->second) > kPlausibleMinutes) {
      const double device = roundTo(3, dur->second / 60);
      sum.Checks.push_back(Check{kCheckUsage, sum.Hours, device, 0});
      logf("check: %s: usage from sessions %.2f h, from the device %.2f h", sum.Date, sum.Hours,
           device);
    }
  }
  auto ahi = sum.STR.find("AHI");
  if (ahi != sum.STR.end() && ahi->second > 0 && !hasEventsFile(files.eve)) {
    sum.Checks.push_back(Check{kCheckNoEvents, 0, 0, ahi->second});
    logf("check: %s: no event file, while the device counted an AHI of %.2f", sum.Date,
         ahi->second);
  }
}

void indices(DaySummary& sum) {
  if (sum.Hours <= 0) return;
  auto n = [&](std::string_view code) {
    auto it = sum.Counts.find(std::string(code));
    return it == sum.Counts.end() ? 0.0 : static_cast<double>(it->second);
  };
  const double oa = n(kCodeOA), ca = n(kCodeCA), h = n(kCodeH), ua = n(kCodeUA),
               rera = n(kCodeRERA), hours = sum.Hours;
  sum.AHI = roundTo(2, (oa + ca + h + ua) / hours);
  sum.Indices["OAI"] = roundTo(2, oa / hours);
  sum.Indices["CAI"] = roundTo(2, ca / hours);
  sum.Indices["HI"] = roundTo(2, h / hours);
  sum.Indices["UAI"] = roundTo(2, ua / hours);
  sum.Indices["AI"] = roundTo(2, (oa + ca + ua) / hours);
  sum.Indices["RERAI"] = roundTo(2, rera / hours);
}

// Where STR.edf has the device's own percentiles for a channel, they take
// precedence; the curve's figures stay available in CurveStats.
void deviceStats(DaySummary& sum) {
  auto& src = sum.StatSrc.emplace();
  for (const auto& [key, st] : sum.Stats) src[key] = "curve";
  const std::map<std::string, Stat> device = strStats(sum.STR);
  for (auto& [key, st] : sum.Stats) {
    auto d = device.find(key);
    if (d == device.end()) continue;
    sum.CurveStats[key] = st;
    st.Med = d->second.Med;
    st.P95 = d->second.P95;
    st.Max = d->second.Max;
    src[key] = "device";
  }
}

void highLeak(const std::map<std::string, Tally>& tallies, DaySummary& sum) {
  auto leak = tallies.find("leak");
  if (leak == tallies.end()) return;
  const uint64_t n = leak->second.count([](float v) { return !std::isnan(v); });
  const uint64_t k = leak->second.count([](float v) { return v > kHighLeak; });
  if (n > 0) sum.Indices["LeakOver%"] = roundTo(2, 100.0 * static_cast<double>(k) / static_cast<double>(n));
}

// Samples of the oximetry tally below the low-saturation line.
long long lowSpO2Samples(const std::map<std::string, Tally>& tallies) {
  auto spo2 = tallies.find("spo2");
  if (spo2 == tallies.end()) return 0;
  return static_cast<long long>(spo2->second.count([](float v) { return v < kLowSpO2; }));
}

void lowSaturation(long long k, DaySummary& sum) {
  auto st = sum.Stats.find("spo2");
  if (st == sum.Stats.end() || st->second.N <= 0) return;
  sum.Indices["SpO2<90%"] = roundTo(2, 100.0 * k / st->second.N);
}

}  // namespace

DaySummary computeDay(const Store& store, const std::string& date, DayDetail* detail) {
  DaySummary sum;
  sum.Date = date;
  const StrValues* rec = store.strDay(date);
  if (rec) fromSTR(*rec, store.Device.Model, sum);

  auto day = store.days.find(date);
  if (day == store.days.end() || day->second.sessions.empty()) {
    devicePath(rec != nullptr, sum);
    return sum;
  }
  const std::vector<Session>& sessions = day->second.sessions;

  sum.Source = "detail";
  sum.Sessions = static_cast<int>(sessions.size());
  usage(sessions, sum, detail);
  if (rec) plausibility(day->second, sum);

  NightEvents ev = collectEvents(*store.FS, day->second.eve, sessions, detail != nullptr);
  if (!ev.err.empty()) sum.detailErr = ev.err;
  sum.Counts = std::move(ev.counts);
  sum.CSRMin = roundTo(1, ev.csrMin);
  indices(sum);

  NightSignals sig = collectSignals(*store.FS, sessions, detail != nullptr);
  if (!sig.err.empty()) sum.detailErr = sig.err;
  highLeak(sig.tallies, sum);
  const long long lowSpO2 = lowSpO2Samples(sig.tallies);
  for (const auto& [key, tally] : sig.tallies) sum.Stats[key] = tally.stats();
  if (rec) deviceStats(sum);
  lowSaturation(lowSpO2, sum);

  if (detail) {
    detail->Summary = std::make_shared<const DaySummary>(sum);
    detail->Events = std::move(ev.events);
    for (auto& ch : sig.channels) {
      if (ch) detail->Channels.push_back(std::move(*ch));
    }
    detail->Other.assign(ev.other.begin(), ev.other.end());
  }
  return sum;
}

}  // namespace plm
