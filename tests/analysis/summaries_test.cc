// Summaries of a whole source and one night's detail: which days are
// summarised, how many at once, and what a fault on malformed data costs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "analysis/summaries.h"
#include "core/progress.h"
#include "night_fixture.h"

namespace plm {
namespace {

using namespace anatest;

// One 60-second record of 30 samples, all 9 at a scale of 1, under the signal label Press.2s.
std::string pld(WallTime start) {
  return signalFile(start, 60, {{"Press.2s", "cmH2O", std::vector<int16_t>(30, 9), 30}});
}

// A day with one hour-long session and a PLD file, on date 2024-03-<d>.
void sessionDay(NightStore& n, int d, const std::string& pldPath = "") {
  char date[16];
  std::snprintf(date, sizeof date, "2024-03-%02d", d);
  const WallTime start = wall(2024, 3, d, 22);
  // By default the file is named after the date, so faultOn can pick out a single day.
  const std::string path = pldPath.empty() ? std::string(date) + "_PLD.edf" : pldPath;
  n.fs->add(path, pld(start));
  n.day(date, {session(std::string(date), start, start + hours(1), {{"PLD", {path}}})});
}

// Dates in the order Summaries lists them.
std::vector<std::string> dates(const Store& s) {
  std::vector<std::string> out;
  for (const auto& sum : Summaries(s)) out.push_back(sum->Date);
  return out;
}

// Session days are always summarised. A day with only a device record is listed only when that
// record shows use, so Duration 0 with MaskEvents 0, or AHI alone, gives no entry.
TEST(BuildSummaries, SessionDaysAndDeviceDaysThatShowUse) {
  NightStore n;
  for (int d : {1, 2, 3}) sessionDay(n, d);
  n.str("2024-03-02", {{"Duration", 60}});  // a session day's record adds nothing
  n.str("2024-03-04", {{"Duration", 0}, {"MaskEvents", 0}});
  n.str("2024-03-05", {{"Duration", 0}, {"MaskEvents", 0}});
  n.str("2024-03-06", {{"AHI", 1}});  // no use at all
  buildSummaries(*n.store);
  EXPECT_EQ(dates(*n.store),
            (std::vector<std::string>{"2024-03-01", "2024-03-02", "2024-03-03"}));

  NightStore m;
  for (int d : {1, 2, 3}) sessionDay(m, d);
  m.str("2024-03-04", {{"Duration", 0}, {"MaskEvents", 1}});
  m.str("2024-03-05", {{"Duration", 0}, {"MaskEvents", 0}});
  // Progress is captured between progStart and progEnd: the stage is "days", and the total of 4 is
  // three session days plus the one device day that shows use.
  progStart("test");
  buildSummaries(*m.store);
  const LoadProgress p = progSnapshot();
  progEnd();
  EXPECT_EQ(p.Stage, "days");
  EXPECT_EQ(p.Total, 4);
  EXPECT_EQ(p.Done, 4);
  auto all = Summaries(*m.store);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3]->Date, "2024-03-04");
  // A device-only day is sourced from "str", while session days come from "detail".
  EXPECT_EQ(all[3]->Source, "str");
  EXPECT_EQ(all[0]->Source, "detail");
  EXPECT_TRUE(m.store->warnings().empty());
}

// onOpen counts the opens running at once, and its 15 ms sleep keeps them overlapping. The peak
// therefore shows how many days are worked on together: no more than 8, and at least 2.
TEST(BuildSummaries, NeverMoreThanEightDaysAtOnce) {
  NightStore n;
  for (int d = 1; d <= 20; d++) sessionDay(n, d);
  std::atomic<int> running{0}, most{0};
  n.fs->onOpen = [&](std::string_view) {
    int now = ++running;
    // Raises most to now only if now is larger; compare_exchange_weak reloads m when another
    // thread has changed most, and the loop retries.
    for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    --running;
  };
  buildSummaries(*n.store);
  EXPECT_EQ(Summaries(*n.store).size(), 20u);
  EXPECT_LE(most.load(), 8);
  EXPECT_GE(most.load(), 2);
}

// The fault thrown for day 2's file drops that day with one warning and keeps days 1 and 3. Detail
// for the dropped day reports no data, as it does for an unknown date.
TEST(BuildSummaries, AFaultCostsItsDayAlone) {
  NightStore n;
  for (int d : {1, 2, 3}) sessionDay(n, d);
  n.fs->faultOn.insert("2024-03-02_PLD.edf");
  buildSummaries(*n.store);
  EXPECT_EQ(dates(*n.store), (std::vector<std::string>{"2024-03-01", "2024-03-03"}));
  EXPECT_EQ(n.store->warnings(),
            (std::vector<std::string>{
                "day 2024-03-02: internal error on malformed data: index 70000 out of range"}));
  auto d = Detail(*n.store, "2024-03-02");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(), "no data for 2024-03-02");
  EXPECT_TRUE(Detail(*n.store, "2024-03-01").ok());
}

// With its only day faulting, the list is empty and one warning remains; a store with no days also
// yields an empty list.
TEST(BuildSummaries, EveryDayFaultingLeavesAnEmptyList) {
  NightStore n;
  sessionDay(n, 1);
  n.fs->faultOn.insert("2024-03-01_PLD.edf");
  buildSummaries(*n.store);
  EXPECT_TRUE(Summaries(*n.store).empty());
  EXPECT_EQ(n.store->warnings().size(), 1u);

  NightStore empty;
  buildSummaries(*empty.store);
  EXPECT_TRUE(Summaries(*empty.store).empty());
}

// This fault reports a decoding error rather than "no data", and it adds no warning.
TEST(Detail, FaultWhileReadingTheNightsCurves) {
  // The BRP file is read for a night's detail only, so the day has its
  // summary and only the detail fails.
  NightStore n;
  const WallTime start = wall(2024, 3, 1, 22);
  n.fs->add("p.edf", pld(start));
  n.day("2024-03-01",
        {session("s", start, start + hours(1), {{"PLD", {"p.edf"}}, {"BRP", {"b.edf"}}})});
  n.fs->faultOn.insert("b.edf");
  buildSummaries(*n.store);
  ASSERT_EQ(Summaries(*n.store).size(), 1u);
  auto d = Detail(*n.store, "2024-03-01");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(), "day 2024-03-01 could not be decoded (malformed file)");
  EXPECT_TRUE(n.store->warnings().empty());  // logged, not a load warning
}

TEST(Detail, NightsWithAndWithoutSessions) {
  NightStore n;
  sessionDay(n, 1);
  n.str("2024-03-05", {{"Duration", 400}, {"AHI", 3}});
  buildSummaries(*n.store);

  auto none = Detail(*n.store, "2024-03-09");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no data for 2024-03-09");
  // An empty date takes the same path as an unknown one, with nothing after "no data for ".
  EXPECT_EQ(Detail(*n.store, "").error(), "no data for ");

  auto dev = Detail(*n.store, "2024-03-05");
  ASSERT_TRUE(dev.ok()) << dev.error();
  EXPECT_EQ(dev->Summary, n.store->summ.at("2024-03-05"));  // the stored one
  // The device-only night has no sessions, events or channels, so only the JSON tail after its
  // summary is checked.
  EXPECT_EQ(toJSONText(*dev).substr(toJSONText(*dev).find("\"sessions\":[]")),
            R"("sessions":[],"events":[],"channels":[],"otherAnnotations":[]})");

  auto night = Detail(*n.store, "2024-03-01");
  ASSERT_TRUE(night.ok()) << night.error();
  ASSERT_EQ(night->Channels.size(), 1u);
  // The one channel comes from the PLD file's Press.2s signal.
  EXPECT_EQ(night->Channels[0].Key, "press");
  EXPECT_EQ(toJSONText(*night->Summary), toJSONText(*n.store->summ.at("2024-03-01")));
}

}  // namespace
}  // namespace plm
