// The table of named numbers must answer as std::map<std::string, double>
// does, whatever order its rows come in.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/value_table.h"

namespace plm {
namespace {

// Walks the table beside the map, so the table must iterate in ascending name order with equal
// values; checking the size first keeps the walk from running past the table's end.
void expectSame(const ValueTable& t, const std::map<std::string, double>& m) {
  ASSERT_EQ(t.size(), m.size());
  auto it = t.begin();
  for (const auto& [k, v] : m) {
    EXPECT_EQ(it->first, k);
    EXPECT_EQ(it->second, v) << k;
    ++it;
  }
}

// Names in order, in reverse, repeated, and with "_" and lower case (which
// sort after the capitals), through every way in.
TEST(ValueTable, AnswersAsAMap) {
  // A fixed seed replays the same 200 rounds of 30 steps on every run, so a failure reproduces.
  std::mt19937 rng(7);
  const std::vector<std::string> names = {"AHI",      "Mode",     "_firstOn", "_lastOff",
                                          "a",        "",         "Leak.50",  "Leak.95",
                                          "S.AS.Max", "S.AS.Min", "z",        "MaskOn"};
  for (int round = 0; round < 200; round++) {
    ValueTable t;
    std::map<std::string, double> m;
    for (int step = 0; step < 30; step++) {
      const std::string& n = names[rng() % names.size()];
      // Values are multiples of 1/8 from 0 to 124.875 (999 / 8), all exact in a double, so the
      // comparisons below can be exact.
      const double v = static_cast<double>(rng() % 1000) / 8;
      switch (rng() % 3) {
        case 0: {
          auto [it, added] = t.emplace(n, v);
          auto [mit, madded] = m.emplace(n, v);
          EXPECT_EQ(added, madded);
          EXPECT_EQ(it->second, mit->second);
          break;
        }
        case 1:
          t[n] = v;
          m[n] = v;
          break;
        default:
          // Reading a missing name inserts a zero in both containers, which keeps them in step.
          EXPECT_EQ(t[n], m[n]);
      }
    }
    expectSame(t, m);
    for (const std::string& n : names) {
      EXPECT_EQ(t.contains(n), m.contains(n)) << n;
      EXPECT_EQ(t.count(n), m.count(n)) << n;
      if (m.contains(n)) {
        EXPECT_EQ(t.at(n), m.at(n)) << n;
      }
      EXPECT_EQ(t.find(n) == t.end(), m.find(n) == m.end()) << n;
    }
  }
}

TEST(ValueTable, ListKeepsTheFirstOfEqualNames) {
  // The repeated "b" keeps its first value, 1, in both, because the map's list construction does
  // not overwrite.
  ValueTable t{{"b", 1}, {"a", 2}, {"b", 3}};
  expectSame(t, std::map<std::string, double>{{"b", 1}, {"a", 2}, {"b", 3}});
  EXPECT_THROW(t.at("c"), std::out_of_range);
}

TEST(ValueTable, WritesAnObjectInNameOrder) {
  ValueTable t{{"Mode", 1}, {"AHI", 0.5}};
  // Rows added as Mode then AHI come out sorted, and 1 is written with no fraction.
  EXPECT_EQ(toJSONText(t), R"({"AHI":0.5,"Mode":1})");
  EXPECT_EQ(toJSONText(ValueTable{}), "{}");
}

}  // namespace
}  // namespace plm
