// The card plan: what the generated nights look like before any file is
// written. Readers group files into sessions by time, so the plan must keep
// sessions apart and events inside them; and a card must show the situations
// the readers have to handle (unused days, nights across midnight, sessions
// after midnight, setting and mode changes).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "plan.h"
#include "walltime.h"

namespace plm::gencard {
namespace {

class PlanTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PlanTest, SessionsAndEventsAreConsistent) {
  PlanRequest req;
  req.device = findProfile(GetParam());
  ASSERT_NE(req.device, nullptr);
  req.firstDay = daysFromCivil(2023, 10, 1);
  req.nights = 150;
  req.detailNights = 10;
  req.seed = 42;
  const CardPlan plan = makePlan(req);
  ASSERT_EQ(plan.days.size(), 150u);
  EXPECT_TRUE(plan.days.front().used);
  EXPECT_TRUE(plan.days.back().used);

  int unused = 0, crossMidnight = 0, afterMidnight = 0, settingChanges = 0, detail = 0;
  std::set<double> modes;
  const SessionPlan* prev = nullptr;
  for (size_t i = 0; i < plan.days.size(); ++i) {
    const DayPlan& d = plan.days[i];
    SCOPED_TRACE(dateText(d.day));
    EXPECT_EQ(d.day, req.firstDay + static_cast<int64_t>(i));
    EXPECT_EQ(d.detail, i >= 140);
    detail += d.detail;
    modes.insert(d.settings.at("Mode"));
    if (i > 0 && d.settings != plan.days[i - 1].settings) ++settingChanges;
    if (!d.used) {
      ++unused;
      EXPECT_TRUE(d.sessions.empty());
      continue;
    }
    ASSERT_FALSE(d.sessions.empty());
    EXPECT_LE(d.sessions.size(), static_cast<size_t>(req.device->maskSlots));
    for (const SessionPlan& s : d.sessions) {
      const WallTime end = s.start + s.minutes * 60;
      EXPECT_EQ(therapyDay(s.fileStart()), d.day);
      EXPECT_GE(s.minutes, 1);
      // A reader merges a group that starts within 5 s of the previous
      // session or before its end: generated sessions must never do that.
      if (prev) {
        EXPECT_GT(s.fileStart(), prev->fileStart() + 5);
        EXPECT_GE(s.fileStart(), prev->fileEnd());
      }
      prev = &s;
      const int on = s.maskOnMinute(d.day), off = s.maskOffMinute(d.day);
      EXPECT_GT(on, 0);
      EXPECT_LE(off, 1440);
      EXPECT_GE(off - on, s.minutes);
      crossMidnight += civilFromTime(s.start).day != civilFromTime(end).day;
      afterMidnight += s.start / 86400 != d.day;
      WallTime lastEnd = 0;
      for (const PlannedEvent& e : s.events) {
        EXPECT_GE(e.time, s.start + 60);
        EXPECT_LE(e.time + e.duration, end);
        EXPECT_GE(e.time, lastEnd);  // no overlap
        lastEnd = e.time + e.duration;
      }
      for (const CsrPeriod& c : s.csr) {
        EXPECT_GE(c.start, s.start);
        EXPECT_LE(c.start + c.duration, end);
      }
    }
  }
  EXPECT_EQ(detail, 10);
  EXPECT_GT(unused, 0);
  EXPECT_GT(crossMidnight, 0);
  EXPECT_GT(afterMidnight, 0);
  EXPECT_GT(settingChanges, 0);
  EXPECT_EQ(modes.size(), 2u);  // the usual mode and a block of fixed pressure
}

INSTANTIATE_TEST_SUITE_P(Models, PlanTest, ::testing::Values("airsense10", "aircurve10", "airsense11"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Plan, SameSeedSamePlanOtherSeedOtherPlan) {
  PlanRequest req;
  req.device = findProfile("airsense10");
  req.firstDay = daysFromCivil(2024, 1, 1);
  req.nights = 20;
  req.seed = 5;
  auto starts = [](const CardPlan& p) {
    std::vector<WallTime> v;
    for (const DayPlan& d : p.days)
      for (const SessionPlan& s : d.sessions) v.push_back(s.start);
    return v;
  };
  const auto a = starts(makePlan(req));
  EXPECT_EQ(a, starts(makePlan(req)));
  req.seed = 6;
  EXPECT_NE(a, starts(makePlan(req)));
}

}  // namespace
}  // namespace plm::gencard
