// What happens on the generated card, decided before any file is written:
// which days the device was used, the sessions of each night with their
// events, Cheyne-Stokes periods and leak episodes, and the settings of each
// day. Everything follows from the seed, so the files, STR.edf and the
// manifest all describe the same nights.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device.h"
#include "walltime.h"

namespace plm::gencard {

enum class EventKind { OA, CA, H, UA, RERA };
constexpr int kEventKinds = 5;

// The code the analysis counts ("OA", "CA", "H", "UA", "RERA").
const char* eventCode(EventKind k);
// The annotation text the device writes ("Obstructive Apnea", ...).
const char* eventText(EventKind k);

struct PlannedEvent {
  WallTime time = 0;
  int duration = 0;  // seconds; 0 when the device writes none
  EventKind kind = EventKind::OA;
};

struct CsrPeriod {
  WallTime start = 0;
  int duration = 0;  // seconds
};

struct LeakEpisode {
  WallTime start = 0;
  int duration = 0;    // seconds
  double level = 0;    // extra leak at the plateau, L/s
};

// One session. Its signal files all hold `minutes` records of 60 s; their
// name stems and header start times differ from `start` by a second or two,
// as on the devices.
struct SessionPlan {
  WallTime start = 0;
  int minutes = 0;
  int brpHeader = 0;  // header start of BRP, seconds after start
  int pldStem = 0;    // name stem of PLD and the oximetry file, relative to start
  int pldHeader = 0;  // header start of PLD and the oximetry file, relative to start
  int eventStem = 0;  // EVE/CSL stem before the session start (per-session event files)
  std::vector<PlannedEvent> events;
  std::vector<CsrPeriod> csr;
  std::vector<LeakEpisode> leaks;
  uint64_t seed = 0;

  // The session as a reader derives it from the files: the earliest header
  // start, the latest header start plus the records, and the name stem of
  // the group that starts first (the earlier stem when two start together).
  WallTime fileStart() const;
  WallTime fileEnd() const;
  WallTime idStem() const;
  // Mask-on and mask-off as the device counts them in STR.edf (minutes
  // after noon of the therapy day).
  int maskOnMinute(int64_t day) const;
  int maskOffMinute(int64_t day) const;
};

// The therapy of one day, derived from its settings.
struct Therapy {
  int mode = 1;
  bool fixed = false;    // CPAP, or bilevel S: no automatic pressure
  bool bilevel = false;  // IPAP/EPAP device
  double minPress = 6, maxPress = 15;  // AutoSet pressure, or VAuto EPAP range
  double fixedPress = 10;              // CPAP pressure, or S IPAP
  double fixedEpap = 6;                // S EPAP
  double relief = 2;                   // EPR drop, or pressure support (bilevel)
  double startPress = 4;
  int rampMinutes = 0;
};

struct Patient {
  double respRate = 15, tidalVolume = 0.5, ahi = 3;
  double mix[kEventKinds] = {};  // share of each event kind
  double leakiness = 0.5;
  double csrChance = 0.05;       // chance that a long session has CSR
  double spo2 = 96, pulse = 64;
  double bedHour = 22.5;
  double apapMin = 6, apapMax = 16;  // AutoSet range where STR does not hold it
};

struct DayPlan {
  int64_t day = 0;  // therapy day, days since 1970-01-01
  bool used = false;
  bool detail = false;  // DATALOG files are written for this day
  std::vector<SessionPlan> sessions;
  std::map<std::string, double> settings;  // the day's STR setting values, "Mode" included
  Therapy therapy;
  uint64_t seed = 0;
};

struct PlanRequest {
  const DeviceProfile* device = nullptr;
  int64_t firstDay = 0;
  int nights = 1;
  int detailNights = -1;  // the last N days get detail files; -1 = all
  uint64_t seed = 1;
};

struct CardPlan {
  Patient patient;
  std::vector<DayPlan> days;
};

CardPlan makePlan(const PlanRequest& req);

}  // namespace plm::gencard
