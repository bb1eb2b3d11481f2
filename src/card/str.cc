#include "card/str.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "card/date.h"
#include "card/round.h"
#include "edf/edf.h"

namespace plm {

namespace {

using namespace std::chrono;

std::string withoutACircumflex(std::string_view unit) {
  std::string out;
  out.reserve(unit.size());
  for (size_t i = 0; i < unit.size(); i++) {
    if (static_cast<unsigned char>(unit[i]) == 0xC3 && i + 1 < unit.size() &&
        static_cast<unsigned char>(unit[i + 1]) == 0x82) {
      i++;
      continue;
    }
    out += unit[i];
  }
  return out;
}

double unixSeconds(sys_seconds t) { return static_cast<double>(t.time_since_epoch().count()); }

// The mask times of record i: minutes after noon, Samples pairs per day.
void maskTimes(const EDFSignal& on, const EDFSignal& off, size_t i, sys_days date,
               StrValues& day) {
  const sys_seconds noon = date + hours(12);
  bool haveFirst = false;
  sys_seconds first{}, last{};
  bool haveLast = false;
  const size_t onN = static_cast<size_t>(on.Samples);
  const size_t offN = static_cast<size_t>(off.Samples);
  const size_t pairs = std::min(onN, offN);
  for (size_t j = 0; j < pairs; j++) {
    const size_t a = i * onN + j;
    const size_t b = i * offN + j;
    if (a >= on.Data.size() || b >= off.Data.size()) break;
    const double vOn = on.Data[a];
    const double vOff = off.Data[b];
    if (std::isnan(vOn) || std::isnan(vOff) || vOff - vOn < 1) continue;
    if (vOn > 0 && vOn <= 1440) {
      sys_seconds t = noon + minutes(static_cast<long long>(vOn));
      if (!haveFirst || t < first) first = t, haveFirst = true;
    }
    if (vOff > 0 && vOff <= 1440) {
      sys_seconds t = noon + minutes(static_cast<long long>(vOff));
      if (!haveLast || t > last) last = t, haveLast = true;
    }
  }
  day["_firstOn"] = haveFirst ? unixSeconds(first) : 0;
  day["_lastOff"] = haveLast ? unixSeconds(last) : 0;
}

}  // namespace

Status readSTR(Store& store, const std::string& path) {
  auto read = ReadEDF(*store.FS, path);
  if (!read.ok()) return read.err();
  const EDFFile& f = *read;

  std::map<std::string, StrValues> byDate;
  std::map<std::string, std::string> units;

  const sys_days base = floor<days>(f.Start);
  const sys_days lastDate = sys_days(year(9999) / December / 31);
  const EDFSignal* on = f.Lookup({"MaskOn", "Mask On"});
  const EDFSignal* off = f.Lookup({"MaskOff", "Mask Off"});

  // The signals of one value a day, by label: a day's values then arrive
  // in name order and each is appended at once. Signals that share a label
  // keep their file order, so the later one's value stands, as it would in
  // a table filled in file order.
  std::vector<size_t> daily;
  for (size_t k = 0; k < f.Signals.size(); k++) {
    if (f.Signals[k].Samples == 1 && !isAnnotation(f.Signals[k])) daily.push_back(k);
  }
  std::stable_sort(daily.begin(), daily.end(), [&](size_t a, size_t b) {
    return f.Signals[a].Label < f.Signals[b].Label;
  });
  // The last record in which each signal had a value: its unit is the
  // label's unit, unless a later signal of the same label set it after.
  std::vector<int64_t> lastSet(f.Signals.size(), -1);

  for (int64_t i = 0; i < f.NumRecords; i++) {
    const sys_days date = base + days(i);
    if (date > lastDate) break;
    // Records follow each other day by day: every date lands at the end.
    StrValues& day = byDate.emplace_hint(byDate.end(), dateText(date), StrValues{})->second;
    day.reserve(daily.size() + 2);
    const size_t idx = static_cast<size_t>(i);
    for (size_t k : daily) {
      const EDFSignal& s = f.Signals[k];
      if (s.Data.size() <= idx) continue;
      const float v = s.Data[idx];
      if (std::isnan(v)) continue;
      day[s.Label] = roundTo(3, v);
      lastSet[k] = i;
    }
    if (on != nullptr && off != nullptr) maskTimes(*on, *off, idx, date, day);
  }

  std::map<std::string, std::pair<int64_t, size_t>> unitFrom;  // label -> (record, signal)
  for (size_t k = 0; k < f.Signals.size(); k++) {
    if (lastSet[k] < 0) continue;
    auto [it, added] = unitFrom.try_emplace(f.Signals[k].Label, lastSet[k], k);
    if (!added) it->second = std::max(it->second, std::make_pair(lastSet[k], k));
  }
  for (const auto& [label, from] : unitFrom) {
    units[label] = withoutACircumflex(f.Signals[from.second].Dimension);
  }

  store.strDays = std::move(byDate);
  store.strUnits = std::move(units);
  return okStatus();
}

std::map<std::string, Stat> strStats(const StrValues& values) {
  struct Row {
    const char* key;
    const char* prefix;
    double factor;
  };
  static const Row rows[] = {
      {"leak", "Leak", 60},    {"maskpress", "MaskPress", 1}, {"rr", "RespRate", 1},
      {"vt", "TidVol", 1000},  {"mv", "MinVent", 1},          {"press", "TgtIPAP", 1},
      {"epap", "TgtEPAP", 1},
  };
  auto value = [&](const std::string& label) {
    auto it = values.find(label);
    return it == values.end() ? 0.0 : it->second;
  };
  std::map<std::string, Stat> out;
  for (const Row& r : rows) {
    const std::string p = r.prefix;
    auto med = values.find(p + ".50");
    if (med == values.end()) continue;
    Stat s;
    s.Med = roundTo(2, med->second * r.factor);
    s.P95 = roundTo(2, value(p + ".95") * r.factor);
    s.Max = roundTo(2, value(p + ".Max") * r.factor);
    out[r.key] = s;
  }
  return out;
}

}  // namespace plm
