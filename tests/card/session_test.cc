// Sessions and therapy days: the DATALOG name rule, the therapy day of a
// time, merging of file groups and the union of session times.
#include <gtest/gtest.h>

#include "card/datalog.h"
#include "card/session.h"
#include "card_fixture.h"

namespace plm {
namespace {

using cardtest::wall;
using namespace std::chrono;

TEST(DatalogName, Rule) {
  struct Case {
    const char* name;
    const char* stem;  // nullptr: not indexed
    const char* kind;
  };
  // A name is 8 ASCII digits, '_', 6 ASCII digits, '_', three ASCII letters or digits, then ".edf"
  // in lower case. The stem is the date and time part, and the kind is the three characters
  // upper-cased, so "Sa2" gives "SA2".
  const Case cases[] = {
      {"20240301_221500_BRP.edf", "20240301_221500", "BRP"},
      {"20240301_221500_brp.edf", "20240301_221500", "BRP"},
      {"20240301_221500_Sa2.edf", "20240301_221500", "SA2"},
      {"20240301_221500_X9z.edf", "20240301_221500", "X9Z"},
      {"20240301_221500_BRP.EDF", nullptr, nullptr},
      {"20240301_221500_BRP.Edf", nullptr, nullptr},
      {"20240301_221500_BRP.edf.crc", nullptr, nullptr},
      {"20240301_221500_BRP.crc", nullptr, nullptr},
      {"x20240301_221500_BRP.edf", nullptr, nullptr},
      {"2024031_221500_BRP.edf", nullptr, nullptr},
      {"20240301_2215000_BRP.edf", nullptr, nullptr},
      {"20240301_22150a_BRP.edf", nullptr, nullptr},
      {"20240301-221500_BRP.edf", nullptr, nullptr},
      {"20240301_221500-BRP.edf", nullptr, nullptr},
      {"20240301_221500_BR.edf", nullptr, nullptr},
      {"20240301_221500_BRPX.edf", nullptr, nullptr},
      {"20240301_221500_B_P.edf", nullptr, nullptr},
      {"20240301_221500_B\xc3\xa4.edf", nullptr, nullptr},
      {"\xd9\xa2\xd9\xa0" "240301_221500_BRP.edf", nullptr, nullptr},  // Arabic-Indic digits
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto m = matchDatalogName(c.name);
    if (c.stem == nullptr) {
      EXPECT_FALSE(m.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << c.name;
    EXPECT_EQ(m->stem, c.stem) << c.name;
    EXPECT_EQ(m->kind, c.kind) << c.name;
  }
}

TEST(DayOf, NoonDividesTheDays) {
  struct Case {
    WallTime t;
    const char* day;
  };
  // Times before 12:00 belong to the previous date. 2024-03-01 00:00 gives 2024-02-29 in the leap
  // year, and 2025-01-01 05:00 gives 2024-12-31. The last case shows that even one nanosecond
  // before noon still counts as the previous day.
  const Case cases[] = {
      {wall(2024, 3, 2, 11, 59, 59), "2024-03-01"},
      {wall(2024, 3, 2, 12, 0, 0), "2024-03-02"},
      {wall(2024, 3, 2, 23, 59, 59), "2024-03-02"},
      {wall(2024, 3, 1, 0, 0, 0), "2024-02-29"},
      {wall(2025, 1, 1, 5, 0, 0), "2024-12-31"},
      {wall(2024, 3, 31, 2, 30, 0), "2024-03-30"},  // a DST change in Europe: no effect
      {wall(2024, 3, 2, 11, 59, 59) + nanoseconds(999999999), "2024-03-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(dayOf(c.t), c.day);
}

Session group(const std::string& id, WallTime start, WallTime end,
              std::map<std::string, std::vector<std::string>> files = {}) {
  Session s;
  s.ID = id;
  s.Start = start;
  s.End = end;
  s.Files = std::move(files);
  // Dir is "dir-" plus the ID, so the merge test can check that a merged session keeps the Dir of
  // the group whose ID survives.
  s.Dir = "dir-" + id;
  return s;
}

TEST(MergeSessions, Cases) {
  const WallTime t0 = wall(2024, 3, 1, 22, 15, 0);
  struct Want {
    std::string id;
    WallTime start, end;
    std::map<std::string, std::vector<std::string>> files;
  };
  struct Case {
    const char* what;
    std::vector<Session> groups;
    std::vector<Want> want;
  };
  // Groups are ordered by start, then by ID. A group joins the current session if it starts before
  // the current end or at most 5 s after the current start; End becomes the later end and paths
  // are appended kind by kind. In the chain case, a ends at 1h, b extends it to 2h, c starts at
  // 90min and extends it to 3h, and d starts exactly at 3h, so it opens a new session.
  const Case cases[] = {
      {"stems two seconds apart form one session with all files",
       {group("20240301_221502", t0 + 2s, t0 + 600s, {{"SAD", {"s"}}}),
        group("20240301_221500", t0, t0 + 598s, {{"BRP", {"b"}}, {"PLD", {"p"}}})},
       {{"20240301_221500", t0, t0 + 600s, {{"BRP", {"b"}}, {"PLD", {"p"}}, {"SAD", {"s"}}}}}},
      {"five seconds after the start is merged, even after the end",
       {group("a", t0, t0 + 1s), group("b", t0 + 5s, t0 + 9s)},
       {{"a", t0, t0 + 9s, {}}}},
      {"six seconds after the start and after the end is a new session",
       {group("a", t0, t0 + 6s), group("b", t0 + 6s, t0 + 9s)},
       {{"a", t0, t0 + 6s, {}}, {"b", t0 + 6s, t0 + 9s, {}}}},
      {"starting before the end is merged even an hour later",
       {group("a", t0, t0 + 2h), group("b", t0 + 1h, t0 + 90min)},
       {{"a", t0, t0 + 2h, {}}}},
      {"equal starts: the smaller ID is kept, paths appended kind by kind",
       {group("b", t0, t0 + 10s, {{"PLD", {"b.pld"}}}),
        group("a", t0, t0 + 20s, {{"PLD", {"a.pld"}}, {"BRP", {"a.brp"}}})},
       {{"a", t0, t0 + 20s, {{"BRP", {"a.brp"}}, {"PLD", {"a.pld", "b.pld"}}}}}},
      {"merges chain through the extended end",
       {group("a", t0, t0 + 1h), group("b", t0 + 30min, t0 + 2h),
        group("c", t0 + 90min, t0 + 3h), group("d", t0 + 3h, t0 + 4h)},
       {{"a", t0, t0 + 3h, {}}, {"d", t0 + 3h, t0 + 4h, {}}}},
      {"no groups", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Session> got = mergeSessions(c.groups);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].ID, c.want[i].id) << c.what;
      EXPECT_EQ(got[i].Start, c.want[i].start) << c.what;
      EXPECT_EQ(got[i].End, c.want[i].end) << c.what;
      EXPECT_EQ(got[i].Files, c.want[i].files) << c.what;
      EXPECT_EQ(got[i].Dir, "dir-" + c.want[i].id) << c.what;
    }
  }
}

TEST(UnionSecs, Cases) {
  const WallTime d = wall(2024, 3, 1);
  struct Case {
    std::vector<std::pair<WallTime, WallTime>> spans;
    double secs;
  };
  // unionSecs counts overlapping time once, in any order. 22:00-02:00 with 01:00-03:00 gives
  // 22:00-03:00, 5 h or 18000 s. Touching spans 22:00-23:00 and 23:00-00:30 give 2.5 h, 9000 s.
  const Case cases[] = {
      {{{d + 22h, d + 26h}, {d + 25h, d + 27h}}, 18000},  // 22:00-02:00, 01:00-03:00
      {{{d + 22h, d + 23h}, {d + 23h, d + 24h + 30min}}, 9000},  // touching
      {{{d + 25h, d + 26h}, {d + 22h, d + 23h}}, 7200},  // disjoint, unsorted
      {{{d + 22h, d + 30h}, {d + 23h, d + 24h}}, 28800},  // contained
      {{{d, d}}, 0},
      {{{d, d + 250ms}}, 0.25},
      {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Session> list;
    for (auto [a, b] : c.spans) list.push_back(group("x", a, b));
    EXPECT_DOUBLE_EQ(unionSecs(list), c.secs);
  }
}

TEST(Session, SecsToTheNanosecond) {
  // Secs keeps nanoseconds: 1500000001 ns gives 1.500000001 s.
  Session s = group("x", wall(2024, 3, 1, 22), wall(2024, 3, 1, 22) + 1500000001ns);
  EXPECT_DOUBLE_EQ(s.Secs(), 1.500000001);
}

TEST(Session, DamagedDurationsSaturate) {
  const WallTime t = wall(2024, 3, 1, 22);
  // 90.5 s becomes 90500 ms exactly. Values beyond the range clamp to plus or minus kWallLimitNs
  // instead of wrapping.
  EXPECT_EQ(addSeconds(t, 90.5), t + 90500ms);
  EXPECT_EQ(addSeconds(t, 1e300).time_since_epoch().count(), kWallLimitNs);
  EXPECT_EQ(addSeconds(t, -1e300).time_since_epoch().count(), -kWallLimitNs);
  Session s = group("x", t, addSeconds(t, 1e300));
  // A session ending at the clamp still has a large positive length; so does a union with a span
  // starting in 1900.
  EXPECT_GT(s.Secs(), 1e9);  // huge, but no overflow to a negative length
  EXPECT_GT(unionSecs({s, group("y", wall(1900, 1, 1), t)}), 1e9);
}

}  // namespace
}  // namespace plm
