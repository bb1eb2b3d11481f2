// The night computation on small cards laid out by the test: usage as the
// union of sessions, events within the session windows, the plausibility
// check, statistics with the device's own figures, and the detail's curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/compute.h"
#include "night_fixture.h"

namespace plm {
namespace {

using namespace anatest;

int64_t unix(WallTime t) { return floor<seconds>(t).time_since_epoch().count(); }

constexpr int16_t kNaNDigital = -32768;  // with Sig::minIsNaN

// A PLD file with a pressure signal of the given samples (cmH2O, one per
// 2 s, 30 per record).
std::string pldFile(WallTime start, std::vector<int16_t> press) {
  return signalFile(start, 60, {{"Press.2s", "cmH2O", std::move(press), 30}});
}

TEST(ComputeDay, UsageIsTheUnionOfSessionsAndShortOnesDoNotMoveMaskTimes) {
  NightStore n;
  n.day("2024-03-01", {
                          session("a", wall(2024, 3, 1, 22), wall(2024, 3, 2, 2)),
                          session("b", wall(2024, 3, 2, 1), wall(2024, 3, 2, 3)),
                          session("c", wall(2024, 3, 2, 5), wall(2024, 3, 2, 5, 0, 30)),
                      });
  DaySummary s = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(s.Source, "detail");
  EXPECT_EQ(s.Sessions, 3);
  EXPECT_DOUBLE_EQ(s.Hours, 5.008);  // 5 h + 30 s, the overlap once
  EXPECT_EQ(s.FirstOn, unix(wall(2024, 3, 1, 22)));
  EXPECT_EQ(s.LastOff, unix(wall(2024, 3, 2, 3)));  // not the 30-s session's end
  // Without an STR.edf record: nothing of the device's.
  bool ok = false;
  std::string text = toJSONText(s, &ok);
  ASSERT_TRUE(ok);
  for (const char* key : {"\"str\"", "\"statSrc\"", "\"curveStats\"", "\"checks\"", "\"mode\""})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
}

TEST(ComputeDay, MaskTimesStayWithTheDeviceWhenEverySessionIsShort) {
  NightStore n;
  n.day("2024-03-01", {session("a", wall(2024, 3, 1, 22), wall(2024, 3, 1, 22, 0, 59))});
  n.str("2024-03-01", {{"_firstOn", 1709330400.0}, {"_lastOff", 1709352000.0}, {"Mode", 1}});
  DaySummary s = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(s.FirstOn, 1709330400);
  EXPECT_EQ(s.LastOff, 1709352000);
  EXPECT_EQ(s.Mode, "AutoSet");
  EXPECT_FALSE(s.STR.contains("_firstOn"));  // the program's own keys stay inside
  EXPECT_TRUE(s.STR.contains("Mode"));
}

// A day made only of sessions under the minimum of use is marked and keeps
// its hours and sessions; one session of the minimum or longer makes it a
// night with use. The mask times keep their own, finer rule: sessions of a
// minute or more move them.
TEST(ComputeDay, DaysOfShortSessionsOnlyAreMarked) {
  const WallTime t = wall(2024, 3, 1, 23);
  const int64_t devOn = 1709330400, devOff = 1709352000;
  const struct {
    const char* what;
    std::vector<Session> sessions;  // none: a day known from STR.edf alone
    double duration;                // STR.edf minutes, 0 for none
    bool shortOnly;
    int64_t firstOn, lastOff;
  } cases[] = {
      {"two seconds twice", {session("a", t, t + seconds(2)), session("b", t + hours(1), t + hours(1) + seconds(2))},
       1, true, devOn, devOff},
      {"just under the minimum", {session("a", t, t + seconds(299))}, 0, true, unix(t), unix(t) + 299},
      {"exactly the minimum", {session("a", t, t + seconds(300))}, 0, false, unix(t), unix(t) + 300},
      {"a night with a two-minute fitting before it",
       {session("a", t, t + minutes(2)), session("b", t + hours(1), t + hours(7))}, 0, false,
       unix(t), unix(t + hours(7))},
      {"zero length", {session("a", t, t)}, 0, false, devOn, devOff},
      {"device only, 4 minutes", {}, 4, true, devOn, devOff},
      {"device only, 5 minutes", {}, 5, false, devOn, devOff},
  };
  for (const auto& c : cases) {
    NightStore n;
    if (!c.sessions.empty()) n.day("2024-03-01", c.sessions);
    StrValues rec{{"_firstOn", static_cast<double>(devOn)}, {"_lastOff", static_cast<double>(devOff)}};
    if (c.duration > 0) rec["Duration"] = c.duration;
    n.str("2024-03-01", rec);
    DaySummary s = computeDay(*n.store, "2024-03-01");
    EXPECT_EQ(s.ShortOnly, c.shortOnly) << c.what;
    EXPECT_EQ(s.FirstOn, c.firstOn) << c.what;
    EXPECT_EQ(s.LastOff, c.lastOff) << c.what;
    EXPECT_EQ(toJSONText(s).find("shortOnly") != std::string::npos, c.shortOnly) << c.what;
    if (!c.sessions.empty()) {
      EXPECT_EQ(s.Sessions, static_cast<int>(c.sessions.size())) << c.what;
      EXPECT_GT(s.Hours + (c.sessions[0].Secs() == 0 ? 1 : 0), 0) << c.what;
      DayDetail d;
      computeDay(*n.store, "2024-03-01", &d);
      // Every session stays listed.
      EXPECT_EQ(d.Sessions.size(), c.sessions.size()) << c.what;
    }
  }
}

TEST(ComputeDay, ZeroLengthSessionsGiveNoIndex) {
  NightStore n;
  n.day("2024-03-01", {session("a", wall(2024, 3, 1, 22), wall(2024, 3, 1, 22))});
  DaySummary s = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(s.Hours, 0);
  EXPECT_EQ(s.AHI, 0);
  EXPECT_TRUE(s.Indices.empty());
}

TEST(ComputeDay, EventsCountOnlyWithinAMinuteOfASession) {
  NightStore n;
  const WallTime start = wall(2024, 3, 1, 22), end = wall(2024, 3, 1, 23);
  const WallTime fileStart = wall(2024, 3, 1, 21, 59);  // 60 s before the session
  n.fs->add("DATALOG/d/e1_EVE.edf",
            eventFile(fileStart, {
                                     {0, 10, "Hypopnea"},              // start - 60 s: counts
                                     {600, 12.5, "Obstructive Apnea"},
                                     {900, -1, " central apnea "},
                                     {1200, 8, "Apnea"},
                                     {1500, -1, "Arousal"},
                                     {1600, -1, "Leak"},               // other text
                                     {1650, -1, "Recording starts"},  // neither
                                     {1700, 5, "Apnoea"},              // other text
                                     {3719, 10, "Obstructive Apnea"}, // end + 59 s: counts
                                     {3721, 10, "Obstructive Apnea"}, // end + 61 s: nothing
                                     {3722, -1, "Far away"},          // not even other
                                 }));
  n.fs->add("DATALOG/d/e2_CSL.edf",
            eventFile(fileStart, {
                                     {100, -1, "CSR End"},  // no start: nothing
                                     {200, -1, "CSR Start"},
                                     {260, -1, "CSR Start"},  // replaces the first
                                     {380, -1, "CSR End"},    // 2 minutes
                                     {3000, -1, "CSR Start"}, // left open at the file's end
                                 }));
  n.fs->add("DATALOG/d/e3_CSL.edf",
            eventFile(fileStart, {{3100, -1, "CSR End"}}));  // another file's start: nothing
  n.day("2024-03-01", {session("a", start, end)},
        {"DATALOG/d/e1_EVE.edf", "DATALOG/d/e2_CSL.edf", "DATALOG/d/e3_CSL.edf"});

  DayDetail d;
  DaySummary s = computeDay(*n.store, "2024-03-01", &d);
  EXPECT_EQ(s.detailErr, "");
  const std::map<std::string, int> counts{{"OA", 2}, {"CA", 1}, {"H", 1}, {"UA", 1}, {"RERA", 1}};
  EXPECT_EQ(s.Counts, counts);
  EXPECT_DOUBLE_EQ(s.CSRMin, 2);
  EXPECT_DOUBLE_EQ(s.Hours, 1);
  EXPECT_DOUBLE_EQ(s.AHI, 5);
  const std::map<std::string, double> idx{{"OAI", 2}, {"CAI", 1}, {"HI", 1},
                                          {"UAI", 1}, {"AI", 4},  {"RERAI", 1}};
  EXPECT_EQ(s.Indices, idx);

  const int64_t t0 = unix(fileStart);
  ASSERT_EQ(d.Events.size(), 7u);
  EXPECT_EQ(d.Events[0].T, t0);
  EXPECT_EQ(d.Events[0].Type, "H");
  EXPECT_EQ(d.Events[0].Dur, 10);
  EXPECT_EQ(d.Events[1].T, t0 + 260);  // the CSR period, sorted in by its start
  EXPECT_EQ(d.Events[1].Type, "CSR");
  EXPECT_DOUBLE_EQ(d.Events[1].Dur, 120);
  EXPECT_EQ(d.Events[2].Type, "OA");
  EXPECT_DOUBLE_EQ(d.Events[2].Dur, 12.5);
  EXPECT_EQ(d.Events[3].Type, "CA");
  EXPECT_EQ(d.Events[3].Dur, 0);  // no duration given
  EXPECT_EQ(d.Events[6].T, t0 + 3719);
  for (size_t i = 1; i < d.Events.size(); i++) EXPECT_LE(d.Events[i - 1].T, d.Events[i].T);
  EXPECT_EQ(d.Other, (std::vector<std::string>{"Apnoea", "Leak"}));
}

// The night against the device's own daily values: usage more than ten
// minutes apart, and events that the device counted but no file holds.
TEST(ComputeDay, PlausibilityFindingsAgainstTheDevicesDailyValues) {
  const Check usage{kCheckUsage, 6.4, 6, 0};
  const struct Case {
    const char* what;
    StrValues str;
    std::vector<std::string> eve;
    std::vector<Check> want;
  } cases[] = {
      {"no device record at all", {}, {}, {}},
      {"9.6 minutes less on the device", {{"Duration", 374.4}}, {}, {}},
      {"10.2 minutes less on the device", {{"Duration", 373.8}}, {},
       {Check{kCheckUsage, 6.4, 6.23, 0}}},
      {"24 minutes less on the device", {{"Duration", 360}}, {}, {usage}},
      {"9.6 minutes more on the device", {{"Duration", 393.6}}, {}, {}},
      {"10.2 minutes more on the device", {{"Duration", 394.2}}, {},
       {Check{kCheckUsage, 6.4, 6.57, 0}}},
      {"a day the device kept no count for", {{"Duration", -1}, {"AHI", -0.1}}, {}, {}},
      {"events counted, no event file", {{"Duration", 384}, {"AHI", 0.6}}, {},
       {Check{kCheckNoEvents, 0, 0, 0.6}}},
      {"events counted, only a CSR file", {{"AHI", 0.6}}, {"DATALOG/d/x_CSL.edf"},
       {Check{kCheckNoEvents, 0, 0, 0.6}}},
      {"events counted and their file there", {{"AHI", 0.6}}, {"DATALOG/d/x_eve.edf"}, {}},
      {"no event counted, no event file", {{"AHI", 0}}, {}, {}},
      {"both at once", {{"Duration", 360}, {"AHI", 2.5}}, {},
       {usage, Check{kCheckNoEvents, 0, 0, 2.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NightStore n;
    for (const std::string& path : c.eve) n.fs->add(path, eventFile(wall(2024, 3, 1, 22), {}));
    // 6.40 h of sessions.
    n.day("2024-03-01", {session("a", wall(2024, 3, 1, 22), wall(2024, 3, 2, 4, 24))}, c.eve);
    if (!c.str.empty()) n.str("2024-03-01", c.str);
    DaySummary s = computeDay(*n.store, "2024-03-01");
    EXPECT_EQ(s.Checks, c.want);
    // The figures themselves stay the night's own.
    EXPECT_DOUBLE_EQ(s.Hours, 6.4);
    EXPECT_DOUBLE_EQ(s.AHI, 0);
  }
}

TEST(ComputeDay, StatisticsHighLeakAndLowSaturation) {
  NightStore n;
  const WallTime start = wall(2024, 3, 1, 22);
  // Leak in L/s at 0.1 per digit: 3 samples of 30 L/min, 6 of 6 L/min, one
  // missing. Tidal volume in L. Pressure in two files of one session.
  n.fs->add("p1.edf", signalFile(start, 20,
                                 {
                                     {"Leak.2s", "L/s", {5, 1, 1, 5, 1, kNaNDigital, 1, 5, 1, 1}, 10, 0.1, true},
                                     {"TidVol.2s", "L", {5, 5, 4, 6, 5, 5, 5, 5, 5, 5}, 10, 0.1},
                                     {"Press.2s", "cmH2O", {8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 10},
                                 }));
  n.fs->add("p2.edf", pldFile(start + minutes(1), std::vector<int16_t>(30, 12)));
  // Oximetry: zeros are no reading.
  n.fs->add("o.edf", signalFile(start, 4,
                                {
                                    {"SpO2.1s", "%", {0, 95, 88, 0}, 4},
                                    {"Pulse.1s", "bpm", {0, 0, 0, 0}, 4},
                                }));
  n.day("2024-03-01", {session("a", start, start + hours(1),
                               {{"PLD", {"p1.edf", "p2.edf"}}, {"SAD", {"o.edf"}}})});
  DaySummary s = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(s.detailErr, "");

  const Stat& leak = s.Stats.at("leak");
  EXPECT_DOUBLE_EQ(leak.Med, 6);
  EXPECT_DOUBLE_EQ(leak.P95, 30);
  EXPECT_DOUBLE_EQ(leak.Max, 30);
  EXPECT_DOUBLE_EQ(leak.Min, 6);
  EXPECT_DOUBLE_EQ(leak.Mean, 14);
  EXPECT_EQ(leak.N, 9);
  EXPECT_DOUBLE_EQ(s.Indices.at("LeakOver%"), 33.33);
  EXPECT_DOUBLE_EQ(s.Stats.at("vt").Med, 500);  // mL
  EXPECT_DOUBLE_EQ(s.Stats.at("vt").Min, 400);
  // Pressure from both files: 10 samples of 8 and 30 of 12.
  EXPECT_EQ(s.Stats.at("press").N, 40);
  EXPECT_DOUBLE_EQ(s.Stats.at("press").Mean, 11);
  const Stat& spo2 = s.Stats.at("spo2");
  EXPECT_EQ(spo2.N, 2);
  EXPECT_DOUBLE_EQ(spo2.Min, 88);
  EXPECT_DOUBLE_EQ(s.Indices.at("SpO2<90%"), 50);
  // A channel whose samples are all zero still has its (empty) statistics.
  EXPECT_EQ(s.Stats.at("pulse").N, 0);
  EXPECT_FALSE(s.Stats.contains("snore"));  // no file had it
  EXPECT_FALSE(s.StatSrc.has_value());
  EXPECT_TRUE(s.CurveStats.empty());
}

TEST(ComputeDay, DevicePercentilesTakePrecedenceOverTheCurves) {
  NightStore n;
  const WallTime start = wall(2024, 3, 1, 22);
  n.fs->add("p.edf", signalFile(start, 20,
                                {
                                    {"Leak.2s", "L/s", {5, 1, 1, 5, 1, 1, 1, 5, 1, 1}, 10, 0.1},
                                    {"RespRate.2s", "bpm", {15, 15, 15, 15, 15, 15, 15, 15, 15, 15}, 10},
                                }));
  n.fs->add("o.edf", signalFile(start, 4, {{"SpO2.1s", "%", {0, 0, 0, 0}, 4}}));
  n.day("2024-03-01",
        {session("a", start, start + hours(1), {{"PLD", {"p.edf"}}, {"SA2", {"o.edf"}}})});
  n.str("2024-03-01", {{"Leak.50", 0.12}, {"Leak.95", 0.4}, {"TgtIPAP.50", 9}, {"Duration", 60}});
  DaySummary s = computeDay(*n.store, "2024-03-01");

  const Stat& leak = s.Stats.at("leak");
  EXPECT_DOUBLE_EQ(leak.Med, 7.2);
  EXPECT_DOUBLE_EQ(leak.P95, 24);
  EXPECT_DOUBLE_EQ(leak.Max, 0);   // no Leak.Max
  EXPECT_DOUBLE_EQ(leak.Min, 6);   // min, mean and n stay the curve's
  EXPECT_DOUBLE_EQ(leak.Mean, 13.2);
  EXPECT_EQ(leak.N, 10);
  EXPECT_DOUBLE_EQ(s.CurveStats.at("leak").Med, 6);
  EXPECT_DOUBLE_EQ(s.CurveStats.at("leak").P95, 30);
  const std::map<std::string, std::string> src{{"leak", "device"}, {"rr", "curve"}, {"spo2", "curve"}};
  EXPECT_EQ(s.StatSrc, src);
  EXPECT_FALSE(s.Stats.contains("press"));  // only the device has it
  EXPECT_EQ(s.CurveStats.size(), 1u);
  // An oximeter that saw nothing: empty statistics and no saturation share.
  EXPECT_EQ(s.Stats.at("spo2").N, 0);
  EXPECT_FALSE(s.Indices.contains("SpO2<90%"));
  EXPECT_DOUBLE_EQ(s.Indices.at("LeakOver%"), 30);
}

TEST(ComputeDay, DayKnownOnlyFromTheDevice) {
  NightStore n;
  n.str("2024-03-01", {{"Duration", 421}, {"AHI", 2.4}, {"AI", 1.1}, {"HI", 1.3}, {"OAI", 0.5},
                       {"Mode", 7}, {"Leak.50", 0.1}, {"_firstOn", 1709330400.0},
                       {"RespRate.50", std::numeric_limits<double>::infinity()}});
  n.str("2024-03-02", {{"Duration", 30}});
  DayDetail untouched;
  DaySummary s = computeDay(*n.store, "2024-03-01", &untouched);
  EXPECT_EQ(s.Source, "str");
  EXPECT_EQ(s.Sessions, 0);
  EXPECT_DOUBLE_EQ(s.Hours, 7.017);
  EXPECT_DOUBLE_EQ(s.AHI, 2.4);
  EXPECT_TRUE(s.Counts.empty());
  const std::map<std::string, double> idx{{"AI", 1.1}, {"HI", 1.3}};
  EXPECT_EQ(s.Indices, idx);
  EXPECT_EQ(s.Mode, "ASV");
  EXPECT_EQ(s.FirstOn, 1709330400);
  ASSERT_TRUE(s.Stats.contains("leak"));
  EXPECT_DOUBLE_EQ(s.Stats.at("leak").Med, 6);
  EXPECT_EQ(s.StatSrc, (std::map<std::string, std::string>{{"leak", "device"}}));
  // A value the file's scale overflowed is left out, so the answers that
  // carry the summary stay valid JSON.
  EXPECT_FALSE(s.STR.contains("RespRate.50"));
  bool ok = false;
  (void)toJSONText(s, &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(untouched.Summary);
  EXPECT_TRUE(untouched.Sessions.empty());

  // The device gave no AHI and no statistics: the record still shows, as
  // an empty "statSrc".
  DaySummary bare = computeDay(*n.store, "2024-03-02");
  EXPECT_EQ(bare.AHI, -1);
  ASSERT_TRUE(bare.StatSrc.has_value());
  EXPECT_TRUE(bare.StatSrc->empty());
  EXPECT_NE(toJSONText(bare).find(R"("statSrc":{})"), std::string::npos);
  // A date without a record has none.
  EXPECT_EQ(toJSONText(computeDay(*n.store, "2024-03-03")).find("statSrc"), std::string::npos);
}

TEST(ComputeDay, UnreadableFilesAreLeftOutAndRemembered) {
  NightStore n;
  const WallTime start = wall(2024, 3, 1, 22);
  n.fs->add("p.edf", pldFile(start, std::vector<int16_t>(30, 10)));
  n.fs->add("bad.edf", "not an EDF file");
  n.day("2024-03-01", {session("a", start, start + hours(1), {{"PLD", {"p.edf", "missing.edf"}}})},
        {"bad.edf"});
  DaySummary s = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(s.Stats.at("press").N, 30);
  EXPECT_EQ(s.detailErr, "missing.edf: file does not exist");  // the last one wins
}

TEST(ComputeDay, DetailHasOneSegmentPerFileAndReadsBRPOnlyForIt) {
  NightStore n;
  const WallTime a = wall(2024, 3, 1, 22), b = wall(2024, 3, 2, 1);
  n.fs->add("a_PLD.edf", pldFile(a, std::vector<int16_t>(60, 10)));
  n.fs->add("b_PLD.edf", pldFile(b, std::vector<int16_t>(30, 11)));
  // Flow in L/s at 0.1 per digit, 25 samples a second.
  std::vector<int16_t> flow(50, 2);
  flow[3] = kNaNDigital;
  n.fs->add("a_BRP.edf", signalFile(a, 1, {{"Flow.40ms", "L/s", flow, 25, 0.1, true}}));
  n.fs->add("a_SA2.edf", signalFile(a, 1, {{"SpO2.1s", "%", {0, 97, 0, 96}, 1}}));
  // Leak in L/s, shown in L/min: summary and detail scale it alike.
  n.fs->add("c_PLD.edf", signalFile(a, 2, {{"Leak.2s", "L/s", {1, 3, 7, 2}, 1, 0.02}}));
  int brpOpens = 0;
  n.fs->onOpen = [&](std::string_view p) { brpOpens += p.ends_with("BRP.edf"); };
  n.day("2024-03-01",
        {session("s1", a, a + hours(2),
                 {{"PLD", {"a_PLD.edf", "c_PLD.edf"}}, {"BRP", {"a_BRP.edf"}}, {"SA2", {"a_SA2.edf"}}}),
         session("s2", b, b + seconds(20), {{"PLD", {"b_PLD.edf"}}})});

  DaySummary plain = computeDay(*n.store, "2024-03-01");
  EXPECT_EQ(brpOpens, 0);
  EXPECT_FALSE(plain.Stats.contains("flow"));
  EXPECT_DOUBLE_EQ(plain.Stats.at("leak").Max, 8.4);  // 7 x 0.02 L/s x 60

  DayDetail d;
  DaySummary s = computeDay(*n.store, "2024-03-01", &d);
  EXPECT_EQ(brpOpens, 1);
  ASSERT_TRUE(d.Summary);
  EXPECT_EQ(toJSONText(*d.Summary), toJSONText(s));
  EXPECT_EQ(toJSONText(s), toJSONText(plain));  // the BRP curves never enter the figures

  ASSERT_EQ(d.Sessions.size(), 2u);
  EXPECT_EQ(d.Sessions[0].ID, "s1");
  EXPECT_DOUBLE_EQ(d.Sessions[0].Hours, 2);
  EXPECT_FALSE(d.Sessions[0].Short);
  EXPECT_EQ(d.Sessions[1].Start, unix(b));
  EXPECT_EQ(d.Sessions[1].End, unix(b) + 20);
  EXPECT_TRUE(d.Sessions[1].Short);

  std::vector<std::string> keys;
  for (const Channel& c : d.Channels) keys.push_back(c.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"flow", "press", "leak", "spo2"}));  // table order
  const Channel& flowCh = d.Channels[0];
  EXPECT_EQ(flowCh.Unit, "L/min");
  EXPECT_DOUBLE_EQ(flowCh.Rate, 25);
  ASSERT_EQ(flowCh.Segments.size(), 1u);
  ASSERT_EQ(flowCh.Segments[0].samples().size(), 50u);
  EXPECT_FLOAT_EQ(flowCh.Segments[0].samples()[0], 12);
  EXPECT_TRUE(std::isnan(flowCh.Segments[0].samples()[3]));

  const Channel& press = d.Channels[1];
  EXPECT_EQ(press.Label, "Pressure / IPAP");
  EXPECT_EQ(press.Unit, "cmH2O");
  EXPECT_DOUBLE_EQ(press.Rate, 0.5);
  ASSERT_EQ(press.Segments.size(), 2u);
  EXPECT_EQ(press.Segments[0].T0, static_cast<double>(unix(a)));
  EXPECT_EQ(press.Segments[1].T0, static_cast<double>(unix(b)));
  EXPECT_EQ(press.Segments[0].samples().size(), 60u);
  EXPECT_EQ(press.Segments[1].samples().size(), 30u);

  // The curve keeps the oximeter's zeros; the statistics do not.
  EXPECT_EQ(d.Channels[3].Segments[0].samples().size(), 4u);
  EXPECT_EQ(s.Stats.at("spo2").N, 2);
}

}  // namespace
}  // namespace plm
