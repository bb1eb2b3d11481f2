// The number parser, header field helpers, case folding and TAL parsing.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "edf/edf.h"
#include "edf/fold.h"
#include "edf/number.h"

namespace plm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseNumber, Table) {
  struct Case {
    const char* in;
    bool ok;
    double want;  // NaN: expect NaN
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"3600", true, 3600},
      {"+3600", true, 3600},
      {"-12.5", true, -12.5},
      {"+0.04", true, 0.04},
      {"1E2", true, 100},
      {"-1.5e-3", true, -0.0015},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"inf", true, kInf},
      {"+Inf", true, kInf},
      {"-INFINITY", true, -kInf},
      {"NaN", true, nan},
      {"1e400", true, kInf},
      {"-1e400", true, -kInf},
      {"0.00000001e999", true, kInf},
      {"1e-400", true, 0},
      {"100000e-400", true, 0},
      {"", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"--1", false, 0},
      {"++1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1,5", false, 0},
      {"1e", false, 0},
      {"0x10", false, 0},
      {"12abc", false, 0},
      {"abc", false, 0},
  };
  for (const auto& c : cases) {
    double v = 12345;
    bool ok = parseNumber(c.in, &v);
    EXPECT_EQ(ok, c.ok) << '"' << c.in << '"';
    if (!ok || !c.ok) continue;
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(v)) << c.in;
    } else {
      EXPECT_DOUBLE_EQ(v, c.want) << c.in;
    }
  }
}

TEST(ParseNumber, IgnoresTheLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
  for (const char* n : names) {
    if (std::setlocale(LC_NUMERIC, n) != nullptr) break;
  }
  double v = 0;
  EXPECT_TRUE(parseNumber("1.5", &v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(parseNumber("1,5", &v));
  std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseInteger, Table) {
  struct Case {
    const char* in;
    bool ok;
    long long want;
  };
  const std::vector<Case> cases = {
      {"0", true, 0},
      {"+5", true, 5},
      {"-1", true, -1},
      {"007", true, 7},
      {"9223372036854775807", true, std::numeric_limits<long long>::max()},
      {"-9223372036854775808", true, std::numeric_limits<long long>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {" 1", false, 0},
      {"+-1", false, 0},
  };
  for (const auto& c : cases) {
    long long v = 99;
    EXPECT_EQ(parseInteger(c.in, &v), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.in;
    }
  }
}

TEST(Field, TrimsNulsThenSpace) {
  using namespace std::string_view_literals;
  EXPECT_EQ(field("Flow\0\0\0"sv), "Flow");
  EXPECT_EQ(field("  Flow  \0\0"sv), "Flow");
  EXPECT_EQ(field("\tA B\r\n"sv), "A B");
  EXPECT_EQ(field("\0Flow"sv), "\0Flow"sv);  // only trailing NULs go
  EXPECT_EQ(field("\xC2\xA0x\xE3\x80\x80"sv), "x");  // Unicode spaces
  EXPECT_EQ(field("x\xC2"sv), "x\xC2"sv);  // a cut sequence is not a space
  EXPECT_EQ(field("        "sv), "");
}

TEST(Fnum, EmptyIsZeroAndGarbageFails) {
  EXPECT_EQ(*fnum("        "), 0);
  EXPECT_EQ(*fnum(std::string_view("\0\0\0\0", 4)), 0);
  EXPECT_EQ(*fnum(" -2.00  "), -2);
  EXPECT_EQ(*fnum("+1e3"), 1000);
  EXPECT_FALSE(fnum("1.2.3").ok());
  EXPECT_FALSE(fnum("- 2").ok());
}

TEST(EqualFold, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool eq;
  };
  const std::vector<Case> cases = {
      {"Mask On", "mask on", true},
      {"MASKON", "MaskOn", true},
      {"Mask On", "MaskOn", false},
      {"Flow", "Flow.40ms", false},
      {"ÄRGER", "ärger", true},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
      {"ПУЛЬС", "пульс", true},
      {"\xE2\x84\xAA", "k", true},         // Kelvin sign
      {"\xC5\xBF", "S", true},             // long s
      {"ŁÓDŹ", "łódź", true},
      {"İ", "i", false},
      {"\xFF", "\xFF", true},
      {"\xFF", "\xFE", false},
      {"a\xFF", "A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.eq) << c.a << " / " << c.b;
    EXPECT_EQ(equalFold(c.b, c.a), c.eq) << c.b << " / " << c.a;
  }
}

TEST(ParseTAL, Table) {
  using namespace std::string_literals;
  struct Want {
    double onset, duration;
    std::string text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Want> want;
  };
  const std::vector<Case> cases = {
      {"onset, duration, two texts", "+3600\x15" "30\x14Obstructive apnea\x14 Arousal \x14\0\0"s,
       {{3600, 30, "Obstructive apnea"}, {3600, 30, "Arousal"}}},
      {"no duration", "+12.5\x14Hypopnea\x14\0"s, {{12.5, -1, "Hypopnea"}}},
      {"time keeping only", "+0\x14\x14\0\0\0\0"s, {}},
      {"onset not a number", "soon\x14" "Apnea\x14\0"s, {}},
      {"onset NaN", "NaN\x14" "Apnea\x14\0"s, {}},
      {"negative onset", "-5\x14" "Before\x14\0"s, {{-5, -1, "Before"}}},
      {"duration unparsable", "+1\x15long\x14X\x14\0"s, {{1, -1, "X"}}},
      {"second 0x15 in duration", "+1\x15" "2\x15" "3\x14X\x14\0"s, {{1, -1, "X"}}},
      {"no separator", "+1 Apnea\0"s, {}},
      {"blank text", "+1\x14   \x14\0"s, {}},
      {"several lists", "+0\x14\x14\0+1\x14" "A\x14\0+2\x15" "0\x14" "B\x14\0\0\0"s,
       {{1, -1, "A"}, {2, 0, "B"}}},
      {"no closing separator", "+7\x14Tail"s, {{7, -1, "Tail"}}},
      {"empty", ""s, {}},
  };
  for (const auto& c : cases) {
    auto got = parseTAL(c.bytes);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_DOUBLE_EQ(got[i].Onset, c.want[i].onset) << c.what;
      EXPECT_DOUBLE_EQ(got[i].Duration, c.want[i].duration) << c.what;
      EXPECT_EQ(got[i].Text, c.want[i].text) << c.what;
    }
  }
}

}  // namespace
}  // namespace plm
