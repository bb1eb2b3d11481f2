/*
 * Builds a whole card plan from a seed and a device. makePlan draws one patient and decides which
 * days are used. It also schedules setting changes and, on longer cards, a block of fixed-pressure
 * days. For each day it then derives the settings map and the Therapy, and on used days the
 * sessions with their events, CSR periods and leaks. Every random stream is derived from the
 * request seed: the plan Rng makes card-level choices, each day has a seed mixed from its day
 * number, and each session has a seed drawn from its day's Rng. A used day's sessions therefore
 * depend only on its seed, the patient and the device.
 */
#include "plan.h"

#include <algorithm>
#include <cmath>

#include "rng.h"

namespace plm::gencard {

namespace {

constexpr int kMaxSessionsPerDay = 8;  // STR.edf holds 10 mask pairs on the S10 family

// A setting label and the values a change may pick from.
struct Change {
  std::string label;
  std::vector<double> choices;
};

// Settings each device starts with; the values are typical clinical ones.
std::map<std::string, double> initialSettings(const DeviceProfile& p) {
  switch (p.model) {
    case Model::AirSense10:
      return {{"Mode", 1},           {"S.RampEnable", 1},     {"S.RampTime", 10},     {"S.C.StartPress", 4},
              {"S.C.Press", 10},     {"S.AV.StartPress", 4},  {"S.AV.EPAP", 5},       {"S.AV.MaxPS", 15},
              {"S.AV.MinPS", 3},     {"S.AA.StartPress", 4},  {"S.AA.MaxEPAP", 15},   {"S.AA.MinEPAP", 5},
              {"S.AA.MaxPS", 15},    {"S.AA.MinPS", 3},       {"S.SmartStart", 1},    {"S.PtAccess", 1},
              {"S.ABFilter", 0},     {"S.LeakAlert", 0},      {"S.Mask", 2},          {"S.Tube", 1},
              {"S.ClimateControl", 1}, {"S.HumEnable", 1},    {"S.HumLevel", 4},      {"S.TempEnable", 1},
              {"S.Temp", 27},        {"S.ExternalHum", 0},    {"HeatedTube", 1},      {"Humidifier", 1}};
    case Model::AirCurve10:
      return {{"Mode", 6},           {"S.RampEnable", 1},     {"S.RampTime", 10},     {"S.C.StartPress", 4},
              {"S.C.Press", 8},      {"S.EPR.ClinEnable", 1}, {"S.EPR.EPREnable", 1}, {"S.EPR.Level", 2},
              {"S.EPR.EPRType", 1},  {"S.BL.StartPress", 4},  {"S.BL.IPAP", 12},      {"S.BL.EPAP", 7},
              {"S.EasyBreathe", 0},  {"S.VA.StartPress", 4},  {"S.VA.MaxIPAP", 20},   {"S.VA.MinEPAP", 6},
              {"S.VA.PS", 4},        {"S.RiseEnable", 1},     {"S.RiseTime", 300},    {"S.Cycle", 2},
              {"S.Trigger", 2},      {"S.TiMax", 2},          {"S.TiMin", 0.3},       {"S.SmartStart", 1},
              {"S.PtAccess", 1},     {"S.ABFilter", 0},       {"S.LeakAlert", 0},     {"S.Mask", 2},
              {"S.Tube", 1},         {"S.ClimateControl", 1}, {"S.HumEnable", 1},     {"S.HumLevel", 4},
              {"S.TempEnable", 1},   {"S.Temp", 27},          {"HeatedTube", 1},      {"Humidifier", 1}};
    case Model::AirSense11:
      return {{"Mode", 1},            {"S.C.StartPress", 4},   {"S.C.Press", 10},       {"S.A.StartPress", 5},
              {"S.A.MaxPress", 15},   {"S.A.MinPress", 6},     {"S.AFH.StartPress", 4}, {"S.AFH.MaxPress", 20},
              {"S.AFH.MinPress", 4},  {"S.AS.Comfort", 1},     {"S.RampEnable", 1},     {"S.RampTime", 20},
              {"S.EPR.ClinEnable", 1}, {"S.EPR.EPREnable", 1}, {"S.EPR.Level", 2},      {"S.EPR.EPRType", 2},
              {"S.SmartStart", 2},    {"S.PtAccess", 1},       {"S.ABFilter", 1},       {"S.Mask", 3},
              {"S.Tube", 3},          {"S.ClimateControl", 1}, {"S.HumEnable", 2},      {"S.HumLevel", 4},
              {"S.TempEnable", 3},    {"S.Temp", 27},          {"HeatedTube", 1},       {"Humidifier", 2}};
  }
  return {};
}

// Settings a clinician or the patient changes now and then.
std::vector<Change> changeableSettings(const DeviceProfile& p) {
  // These three are shared by every model; each model then adds its own pressure or comfort
  // settings.
  std::vector<Change> common{{"S.HumLevel", {2, 3, 4, 5, 6}},
                             {"S.Temp", {24, 25, 26, 27, 28, 29, 30}},
                             {"S.RampTime", {5, 10, 15, 20, 30}}};
  switch (p.model) {
    case Model::AirSense10:
      common.push_back({"S.C.Press", {8, 9, 10, 11, 12}});
      common.push_back({"S.Mask", {0, 1, 2, 3}});
      break;
    case Model::AirCurve10:
      common.push_back({"S.VA.PS", {3, 3.6, 4, 4.2, 5}});
      common.push_back({"S.VA.MinEPAP", {5, 5.6, 6, 7, 8}});
      common.push_back({"S.BL.IPAP", {11, 12, 13, 14}});
      break;
    case Model::AirSense11:
      common.push_back({"S.A.MinPress", {5, 6, 6.4, 7, 8}});
      common.push_back({"S.A.MaxPress", {12, 14, 15, 17, 20}});
      common.push_back({"S.EPR.Level", {1, 2, 3}});
      break;
  }
  return common;
}

Therapy therapyFor(const DeviceProfile& p, const Patient& pt, const std::map<std::string, double>& s) {
  // Missing keys fall back to the given default, so a settings map need not carry every key.
  auto get = [&](const char* k, double def) {
    auto it = s.find(k);
    return it == s.end() ? def : it->second;
  };
  Therapy t;
  t.mode = static_cast<int>(get("Mode", 1));
  t.bilevel = p.bilevel;
  // A ramp applies only when ramp is enabled.
  t.rampMinutes = get("S.RampEnable", 0) != 0 ? static_cast<int>(get("S.RampTime", 0)) : 0;
  switch (p.model) {
    case Model::AirSense10:
      // Automatic limits come from the patient, not from the settings. Mode 0 is fixed CPAP.
      t.minPress = pt.apapMin;
      t.maxPress = pt.apapMax;
      t.relief = 2;
      t.startPress = get("S.C.StartPress", 4);
      t.fixedPress = get("S.C.Press", 10);
      t.fixed = t.mode == 0;
      break;
    case Model::AirSense11:
      t.minPress = get("S.A.MinPress", 6);
      t.maxPress = get("S.A.MaxPress", 15);
      t.relief = get("S.EPR.EPREnable", 0) != 0 ? get("S.EPR.Level", 0) : 0;
      t.startPress = t.mode == 0 ? get("S.C.StartPress", 4) : get("S.A.StartPress", 4);
      t.fixedPress = get("S.C.Press", 10);
      t.fixed = t.mode == 0;
      break;
    case Model::AirCurve10:
      t.relief = get("S.VA.PS", 4);
      t.minPress = get("S.VA.MinEPAP", 6);
      // MaxIPAP caps IPAP, so the automatic EPAP may rise only to MaxIPAP - PS (20 - 4 = 16), and
      // never below the minimum.
      t.maxPress = std::max(t.minPress, get("S.VA.MaxIPAP", 20) - t.relief);
      t.startPress = get("S.VA.StartPress", 4);
      t.fixed = t.mode == 3;
      // Mode 3 is fixed bilevel, where relief becomes IPAP - EPAP, for example 12 - 7 = 5.
      if (t.fixed) {
        t.fixedPress = get("S.BL.IPAP", 12);
        t.fixedEpap = get("S.BL.EPAP", 7);
        t.relief = t.fixedPress - t.fixedEpap;
        t.startPress = get("S.BL.StartPress", 4);
      }
      break;
  }
  // A start pressure above the settled pressure would ramp downward, so the ramp is dropped.
  if (t.startPress > (t.fixed ? t.fixedPress : t.minPress)) t.rampMinutes = 0;
  return t;
}

Patient makePatient(const DeviceProfile& p, Rng& r) {
  Patient pt;
  pt.respRate = r.uniform(13, 17);
  pt.tidalVolume = r.uniform(0.42, 0.6);
  pt.spo2 = r.uniform(94.5, 97);
  pt.pulse = r.uniform(56, 72);
  pt.bedHour = r.uniform(22.0, 23.3);
  pt.leakiness = r.uniform(0.2, 1.0);
  // Rounded to steps of 0.2, so 6.37 becomes 6.4.
  pt.apapMin = std::round(r.uniform(5, 8) * 5) / 5;
  pt.apapMax = std::round(r.uniform(14, 20));
  if (p.model == Model::AirCurve10) {
    pt.ahi = r.uniform(2, 8);
    // Weights per event kind, in EventKind order. fillSession spreads ahi over the first four.
    const double mix[kEventKinds] = {0.1, 0.6, 0.22, 0.03, 0.05};
    std::copy(mix, mix + kEventKinds, pt.mix);
    pt.csrChance = 0.25;
  } else {
    pt.ahi = r.uniform(1.5, 6);
    const double mix[kEventKinds] = {0.32, 0.18, 0.42, 0.03, 0.05};
    std::copy(mix, mix + kEventKinds, pt.mix);
    pt.csrChance = 0.06;
  }
  return pt;
}

int eventDuration(const DeviceProfile& p, EventKind k, Rng& r) {
  switch (k) {
    case EventKind::OA:
      return static_cast<int>(std::clamp(r.normal(18, 6), 10.0, 45.0));
    case EventKind::CA:
      return static_cast<int>(std::clamp(r.normal(14, 4), 10.0, 30.0));
    case EventKind::UA:
      return static_cast<int>(r.range(10, 20));
    case EventKind::H:
      // Gives 0 on devices without hypopnea durations.
      return p.hypopneaDuration ? static_cast<int>(std::clamp(r.normal(18, 5), 10.0, 40.0)) : 0;
    case EventKind::RERA:
      return static_cast<int>(r.range(6, 15));
  }
  return 0;
}

// Events, CSR periods and leak episodes of one session.
void fillSession(const DeviceProfile& p, const Patient& pt, double nightFactor, SessionPlan& s, Rng& r) {
  const WallTime begin = s.start;
  const WallTime end = s.start + s.minutes * 60;
  const double hours = s.minutes / 60.0;

  // CSR occurs only in sessions of an hour or more. Periods last 5 to 25 minutes, stay 5 minutes
  // clear of both ends, start within three hours of the earliest allowed point, and are at least
  // 10 minutes apart.
  if (s.minutes >= 60 && r.chance(pt.csrChance)) {
    const int periods = static_cast<int>(r.range(1, 2));
    WallTime from = begin + 300;
    for (int i = 0; i < periods; ++i) {
      const int dur = static_cast<int>(r.range(5, 25)) * 60;
      const WallTime latest = end - 300 - dur;
      if (latest <= from) break;
      const WallTime st = r.range(from, std::min(latest, from + 3 * 3600));
      s.csr.push_back({st, dur});
      from = st + dur + 600;
    }
  }

  if (s.minutes >= 4) {
    double apneaShare = 0;
    for (int k = 0; k < 4; ++k) apneaShare += pt.mix[k];
    for (int k = 0; k < kEventKinds; ++k) {
      const auto kind = static_cast<EventKind>(k);
      // The apnea kinds share ahi by their weight over the first four, and RERAs add 30% of ahi on
      // top. Example: ahi 4 and weight 0.42 out of 0.95 give about 1.77 per hour, before
      // nightFactor.
      const double rate = kind == EventKind::RERA ? pt.ahi * 0.3 : pt.ahi * pt.mix[k] / apneaShare;
      const int n = r.poisson(rate * hours * nightFactor);
      for (int i = 0; i < n; ++i) {
        // Events start at least 90 s after the session start and 45 s before its end.
        const WallTime lo = begin + 90, hi = end - 45;
        if (hi <= lo) break;
        s.events.push_back({r.range(lo, hi), eventDuration(p, kind, r), kind});
      }
    }
    // Central apneas in the troughs of Cheyne-Stokes breathing.
    for (const CsrPeriod& c : s.csr) {
      // One candidate per 60 s cycle, 40 s in. Each has a 35% chance and must begin more than 20 s
      // before the period ends.
      for (WallTime t = c.start + 40; t + 20 < c.start + c.duration; t += 60) {
        if (r.chance(0.35)) s.events.push_back({t, eventDuration(p, EventKind::CA, r), EventKind::CA});
      }
    }
    std::sort(s.events.begin(), s.events.end(),
              [](const PlannedEvent& a, const PlannedEvent& b) { return a.time < b.time; });
    // Events never overlap: keep a breathing pause of 20 s after each one.
    std::vector<PlannedEvent> kept;
    for (const PlannedEvent& e : s.events) {
      // Greedy in time order: an event that starts within 20 s after the end of the last kept one
      // is dropped, so the earlier event wins.
      if (!kept.empty() && e.time < kept.back().time + kept.back().duration + 20) continue;
      kept.push_back(e);
    }
    s.events = std::move(kept);
  }

  // Expected episodes are 0.8 × leakiness per 7 hours. The count is still drawn for sessions of 10
  // minutes or less, which then get none.
  const int leaks = r.poisson(pt.leakiness * 0.8 * hours / 7.0);
  for (int i = 0; i < leaks && s.minutes > 10; ++i) {
    const int dur = static_cast<int>(r.range(1, 20)) * 60;
    // The max keeps the range valid when the session is shorter than the episode; such an episode
    // can run past the end.
    const WallTime st = r.range(begin + 60, std::max(begin + 60, end - dur - 60));
    s.leaks.push_back({st, dur, r.uniform(0.25, 0.9)});
  }
}

SessionPlan newSession(const DeviceProfile& p, WallTime start, int minutes, Rng& r) {
  SessionPlan s;
  s.start = start;
  // Every session lasts at least one minute.
  s.minutes = std::max(1, minutes);
  s.brpHeader = static_cast<int>(r.range(0, 1));
  if (p.model == Model::AirSense11) {
    // Usually one stem for all files; now and then PLD starts a second early.
    s.pldStem = r.chance(0.2) ? -1 : 0;
    s.pldHeader = s.pldStem;
    s.eventStem = static_cast<int>(r.range(4, 7));
  } else {
    s.pldStem = static_cast<int>(r.range(0, 1));
    s.pldHeader = s.pldStem + static_cast<int>(r.range(0, 1));
    s.eventStem = static_cast<int>(r.range(5, 7));
  }
  // Drawn last, from the day's Rng. It seeds fillSession and the session's signal synthesis.
  s.seed = r.next();
  return s;
}

// The sessions of one used day: an occasional afternoon nap, then the night,
// split by short breaks, sometimes preceded by a mask-fitting minute.
std::vector<SessionPlan> planSessions(const DeviceProfile& p, const Patient& pt, int64_t day, Rng& r) {
  std::vector<SessionPlan> out;
  // day·86400 is that day's midnight in WallTime seconds.
  const WallTime midnight = day * 86400;

  // 4% of days get a nap of 25 to 90 minutes that starts between 14:00 and 17:00.
  if (r.chance(0.04)) {
    const WallTime napStart = midnight + static_cast<WallTime>(r.uniform(14.0, 17.0) * 3600);
    out.push_back(newSession(p, napStart, static_cast<int>(r.range(25, 90)), r));
  }

  double bed = r.normal(pt.bedHour, 0.6);
  if (r.chance(0.06)) bed += r.uniform(1.5, 2.5);  // a late night: therapy starts after midnight
  // Hours above 24 fall after midnight; bedtime is held between 21:00 and 02:30.
  bed = std::clamp(bed, 21.0, 26.5);
  WallTime t = midnight + static_cast<WallTime>(bed * 3600) + r.range(0, 59);
  // The night starts at least an hour after a nap ends.
  if (!out.empty()) t = std::max(t, out.back().start + out.back().minutes * 60 + 3600);

  // 8% of nights begin with a 1 to 3 minute fitting session, followed by a pause of 2 to 10
  // minutes.
  if (r.chance(0.08)) {
    out.push_back(newSession(p, t, static_cast<int>(r.range(1, 3)), r));
    t += out.back().minutes * 60 + r.range(120, 600);
  }

  // No session may run past 11:00 the next morning.
  const WallTime latestEnd = midnight + 86400 + 11 * 3600;
  int sleepMin = static_cast<int>(std::clamp(r.normal(7.2, 0.8), 3.5, 9.5) * 60);
  // 1 to 6 parts, fewer if the day already holds sessions, so the day never exceeds
  // kMaxSessionsPerDay.
  const int parts =
      std::min(kMaxSessionsPerDay - static_cast<int>(out.size()), 1 + std::min(5, r.poisson(1.8)));
  std::vector<double> weights(parts);
  double sum = 0;
  for (double& w : weights) sum += (w = r.uniform(0.4, 1.6));
  for (int i = 0; i < parts && sleepMin > 0; ++i) {
    // Each part takes its weight's share of the sleep, and the last takes what remains. Weights
    // 1.0 and 0.5 with 420 minutes give 280 and 140. The 5-minute floor or the latest end can
    // change the total.
    int minutes = i + 1 == parts ? sleepMin : static_cast<int>(sleepMin * weights[i] / sum);
    minutes = std::max(minutes, 5);
    // A part is trimmed to end at latestEnd; one that would start after it ends the loop.
    if (t + minutes * 60 > latestEnd) minutes = static_cast<int>((latestEnd - t) / 60);
    if (minutes < 1) break;
    out.push_back(newSession(p, t, minutes, r));
    t += minutes * 60;
    sleepMin -= minutes;
    // A break: mostly a minute or two, sometimes a longer wake period.
    t += r.chance(0.15) ? r.range(600, 2400) : r.range(40, 240);
  }
  return out;
}

}  // namespace

const char* eventCode(EventKind k) {
  switch (k) {
    case EventKind::OA: return "OA";
    case EventKind::CA: return "CA";
    case EventKind::H: return "H";
    case EventKind::UA: return "UA";
    case EventKind::RERA: return "RERA";
  }
  return "";
}

const char* eventText(EventKind k) {
  switch (k) {
    case EventKind::OA: return "Obstructive Apnea";
    case EventKind::CA: return "Central Apnea";
    case EventKind::H: return "Hypopnea";
    case EventKind::UA: return "Apnea";
    case EventKind::RERA: return "Arousal";
  }
  return "";
}

// The earlier of the BRP and PLD header starts.
WallTime SessionPlan::fileStart() const { return start + std::min(brpHeader, pldHeader); }

// The PLD group starts first only when its stem is the earlier one: its
// header never starts before its stem, nor BRP's before start.
WallTime SessionPlan::idStem() const { return start + std::min(0, pldStem); }

WallTime SessionPlan::fileEnd() const {
  // The later header start plus the session length.
  return start + std::max(brpHeader, pldHeader) + static_cast<WallTime>(minutes) * 60;
}

int SessionPlan::maskOnMinute(int64_t day) const {
  // STR days run from noon to noon: a start at 22:30 gives minute 630.
  return static_cast<int>((start - (day * 86400 + 12 * 3600)) / 60);
}

int SessionPlan::maskOffMinute(int64_t day) const {
  const WallTime end = start + static_cast<WallTime>(minutes) * 60;
  // The end is rounded up to a whole minute, so an end 30 s into a minute counts as the next
  // minute.
  return static_cast<int>((end + 59 - (day * 86400 + 12 * 3600)) / 60);
}

CardPlan makePlan(const PlanRequest& req) {
  const DeviceProfile& p = *req.device;
  // Each model has its own patient and nights for the same seed.
  const uint64_t seed = mixSeed(req.seed, static_cast<uint64_t>(p.model) + 1, 0x706c616e);  // "plan"
  Rng r(seed);
  CardPlan plan;
  plan.patient = makePatient(p, r);

  // Usage: most days, with a few breaks of several days; the first and the
  // last day are always used so that every card has a newest night to show.
  std::vector<bool> used(req.nights, false);
  int pause = 0;
  for (int i = 0; i < req.nights; ++i) {
    if (pause > 0) {
      --pause;
      continue;
    }
    // A 0.8% chance per day starts a pause of 2 to 9 days. The day that triggers it is unused as
    // well.
    if (r.chance(0.008)) {
      pause = static_cast<int>(r.range(2, 9));
      continue;
    }
    used[i] = r.chance(0.92);
  }
  used[0] = true;
  // Needs at least one night; with one night, both lines mark the same day.
  used[req.nights - 1] = true;

  // Settings over time: a few change days, and on longer cards one block of
  // days in the device's fixed-pressure mode.
  std::map<std::string, double> settings = initialSettings(p);
  const std::vector<Change> changeable = changeableSettings(p);
  std::map<int, std::vector<std::pair<std::string, double>>> changes;
  if (req.nights >= 3) {
    // At least two change draws, plus one per 45 nights beyond 90: 200 nights give 4. Day 0 never
    // changes, and several changes may land on one day.
    const int k = std::max(2, req.nights / 45);
    for (int i = 0; i < k; ++i) {
      const int dayIndex = static_cast<int>(r.range(1, req.nights - 1));
      const Change& c = changeable[static_cast<size_t>(r.range(0, static_cast<int64_t>(changeable.size()) - 1))];
      const auto pick = static_cast<size_t>(r.range(0, static_cast<int64_t>(c.choices.size()) - 1));
      changes[dayIndex].push_back({c.label, c.choices[pick]});
    }
  }
  int fixedFrom = -1, fixedTo = -1;
  if (req.nights >= 20) {
    // The fixed block starts between day 1 and nights - 10 and lasts 3 to 7 days, so it ends
    // before the last day. With fewer than 20 nights both bounds stay -1 and no day matches.
    fixedFrom = static_cast<int>(r.range(1, req.nights - 10));
    fixedTo = fixedFrom + static_cast<int>(r.range(3, 7));
  }
  const double mainMode = settings["Mode"];
  const double fixedMode = p.model == Model::AirCurve10 ? 3 : 0;

  // -1 gives every day detail; otherwise only the last detailNights days get it.
  const int detailFrom = req.detailNights < 0 ? 0 : req.nights - req.detailNights;
  plan.days.resize(req.nights);
  for (int i = 0; i < req.nights; ++i) {
    DayPlan& d = plan.days[i];
    d.day = req.firstDay + i;
    d.used = used[i];
    d.detail = i >= detailFrom;
    d.seed = mixSeed(seed, static_cast<uint64_t>(d.day), 0x6e69676874);  // "night"
    if (auto it = changes.find(i); it != changes.end()) {
      for (const auto& [label, value] : it->second) {
        // A change that would repeat the current value takes the next choice.
        double v = value;
        if (settings[label] == v) {
          for (const Change& c : changeable) {
            if (c.label != label) continue;
            const auto at = std::find(c.choices.begin(), c.choices.end(), v) - c.choices.begin();
            // Takes the next value in the choice list, wrapping at the end. With S.EPR.Level at 3,
            // a drawn 3 becomes 1.
            v = c.choices[static_cast<size_t>(at + 1) % c.choices.size()];
          }
        }
        settings[label] = v;
      }
    }
    // Mode is set again every day, so the fixed block ends without further steps.
    settings["Mode"] = (i >= fixedFrom && i < fixedTo) ? fixedMode : mainMode;
    // Each day holds its own full copy of the settings.
    d.settings = settings;
    d.therapy = therapyFor(p, plan.patient, settings);
    // Unused days keep their settings and therapy but get no sessions.
    if (!d.used) continue;
    Rng dr(d.seed);
    d.sessions = planSessions(p, plan.patient, d.day, dr);
    // Log-normal with median 1; one sigma spans ×0.70 to ×1.42. It is drawn after planSessions, so
    // the order of draws from dr is fixed.
    const double nightFactor = std::exp(dr.normal(0, 0.35));
    for (SessionPlan& s : d.sessions) {
      Rng sr(s.seed);
      fillSession(p, plan.patient, nightFactor, s, sr);
    }
  }
  return plan;
}

}  // namespace plm::gencard
