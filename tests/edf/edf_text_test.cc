// The number parser, header field helpers, case folding and TAL parsing.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>

#include "edf/edf.h"
#include "edf/fold.h"
#include "edf/number.h"

namespace plm {
namespace {

// The expected value for inputs that overflow or spell infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseNumber, Table) {
  struct Case {
    const char* in;
    bool ok;
    double want;  // NaN: expect NaN
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Overflow gives infinity and underflow zero rather than failure: 0.00000001e999 is 1e991 and
  // 100000e-400 is 1e-395, both past the double range. Blanks, doubled signs, a decimal comma, hex
  // and trailing letters fail.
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
    // The sentinel is left unchecked on failure; the value is compared only when both the result
    // and the case say success.
    double v = 12345;
    bool ok = parseNumber(c.in, &v);
    EXPECT_EQ(ok, c.ok) << '"' << c.in << '"';
    if (!ok || !c.ok) continue;
    // NaN never equals itself, so a NaN case is checked with isnan.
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
    // Stops at the first locale the machine accepts; if it accepts none, the test still runs under
    // the current locale.
    if (std::setlocale(LC_NUMERIC, n) != nullptr) break;
  }
  double v = 0;
  EXPECT_TRUE(parseNumber("1.5", &v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(parseNumber("1,5", &v));
  // Puts the numeric locale back so that later tests run under "C".
  std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseInteger, Table) {
  struct Case {
    const char* in;
    bool ok;
    long long want;
  };
  // Unlike parseNumber, values one past the 64-bit range fail instead of saturating. Leading zeros
  // are accepted, but a point, an exponent or a blank is not.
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

TEST(ParseNumber, PlainDecimalsRoundAsFromChars) {
  // Short plain decimals take a path of their own; every one must give the
  // very double that a full conversion gives, signed zeros included.
  std::mt19937 rng(7);
  // The fixed seed makes the 200,000 strings the same on every run.
  for (int i = 0; i < 200000; i++) {
    std::string s;
    // About one string in three gets a sign.
    if (rng() % 3 == 0) s += rng() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng() % 18);
    // The point goes before digit number point: -1 gives none, 0 a leading point as in ".5", and
    // digits a trailing point added after the loop.
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: none
    for (int k = 0; k < digits; k++) {
      if (k == point) s += '.';
      // A digit is zero about 32% of the time (1/4 plus 3/4 of 1/10). This makes leading and
      // trailing zeros and all-zero strings, and so signed zeros, common.
      s += static_cast<char>('0' + (rng() % 4 == 0 ? 0 : rng() % 10));
    }
    if (point == digits) s += '.';
    double got = 0;
    ASSERT_TRUE(parseNumber(s, &got)) << s;
    std::string_view body = s;
    bool neg = !body.empty() && body[0] == '-';
    // from_chars takes no leading '+', so the sign is stripped here and restored by negation; that
    // also turns "-0" into -0.0.
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    double want = 0;
    std::from_chars(body.data(), body.data() + body.size(), want);
    if (neg) want = -want;
    // Comparing bits makes -0.0 and 0.0 differ and requires exact rounding, not just closeness
    // within the few ULPs that EXPECT_DOUBLE_EQ allows.
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << s;
  }
}

// trimSpace as a plain statement: strip whole space characters (ASCII
// white space and the Unicode spaces in UTF-8) from both ends.
std::string_view referenceTrim(std::string_view s) {
  // The table is built once, on the first call.
  static const std::vector<std::string_view> spaces = [] {
    std::vector<std::string_view> v = {" ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85",
                                       "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8",
                                       "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                                       "\xE3\x80\x80"};
    static const char* enQuad[] = {"\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
                                   "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                                   "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                   "\xE2\x80\x89", "\xE2\x80\x8A"};
    for (const char* q : enQuad) v.push_back(q);
    return v;
  }();
  // Each pass tries every listed sequence at the front and repeats while any was removed, so a run
  // of mixed spaces all goes. Only whole sequences match, so a lone lead or continuation byte
  // stays.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view sp : spaces) {
      if (s.starts_with(sp)) s.remove_prefix(sp.size()), again = true;
    }
  }
  // The same again at the back.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view sp : spaces) {
      if (s.ends_with(sp)) s.remove_suffix(sp.size()), again = true;
    }
  }
  return s;
}

TEST(TrimSpace, AgreesWithTheReferenceOnMixedText) {
  // Pieces that meet at the ends: ASCII and Unicode spaces, runs of blanks
  // as header fields have them, letters, and bytes of cut or stray UTF-8
  // sequences that must not be taken for spaces.
  const std::vector<std::string> pieces = {
      "a", "Flow", "\xC3\xA9", " ", "        ", "\t", "\r\n", "\v", "\xC2\xA0", "\xC2\x85",
      "\xE3\x80\x80", "\xE2\x80\xAF", "\xE2\x80\x8A", "\xE2\x80\x8B", "\xC2", "\x80",
      "\xE2\x80", "\xA0", std::string(1, '\0'), "\x1F"};
  std::mt19937 rng(3);
  for (int i = 0; i < 100000; i++) {
    std::string s;
    // Zero to eight pieces, so the empty string is tried too.
    const int n = static_cast<int>(rng() % 9);
    for (int k = 0; k < n; k++) s += pieces[rng() % pieces.size()];
    std::string_view got = trimSpace(s), want = referenceTrim(s);
    ASSERT_EQ(got, want) << testing::PrintToString(s);
    // Offsets are compared as well: trimSpace must return a view into s at the same place, not
    // merely equal text.
    ASSERT_EQ(got.data() - s.data(), want.data() - s.data()) << testing::PrintToString(s);
  }
}

TEST(Field, TrimsNulsThenSpace) {
  using namespace std::string_view_literals;
  EXPECT_EQ(field("Flow\0\0\0"sv), "Flow");
  // The NULs come off first, which lets the spaces before them go too.
  EXPECT_EQ(field("  Flow  \0\0"sv), "Flow");
  EXPECT_EQ(field("\tA B\r\n"sv), "A B");
  EXPECT_EQ(field("\0Flow"sv), "\0Flow"sv);  // only trailing NULs go
  EXPECT_EQ(field("\xC2\xA0x\xE3\x80\x80"sv), "x");  // Unicode spaces
  EXPECT_EQ(field("x\xC2"sv), "x\xC2"sv);  // a cut sequence is not a space
  EXPECT_EQ(field("\xE2\x80" "Flow"sv), "\xE2\x80" "Flow"sv);  // nor with a letter after it
  EXPECT_EQ(field("        "sv), "");
}

TEST(Fnum, EmptyIsZeroAndGarbageFails) {
  // A field of blanks or of all NULs reads as zero rather than as an error.
  EXPECT_EQ(*fnum("        "), 0);
  EXPECT_EQ(*fnum(std::string_view("\0\0\0\0", 4)), 0);
  EXPECT_EQ(*fnum(" -2.00  "), -2);
  EXPECT_EQ(*fnum("+1e3"), 1000);
  EXPECT_FALSE(fnum("1.2.3").ok());
  // A blank inside the number is not trimmed and makes it fail.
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
    // Both argument orders are checked, so the comparison must be symmetric.
    EXPECT_EQ(equalFold(c.a, c.b), c.eq) << c.a << " / " << c.b;
    EXPECT_EQ(equalFold(c.b, c.a), c.eq) << c.b << " / " << c.a;
  }
}

TEST(ParseTAL, Table) {
  using namespace std::string_literals;
  // A duration of -1 means none was given.
  struct Want {
    double onset, duration;
    std::string text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Want> want;
  };
  // Onset and duration are split by 0x15, and each text ends at 0x14. Every nonblank text becomes
  // its own entry, trimmed of spaces and sharing its list's onset and duration. An onset that is
  // no number or is NaN drops the list, a bad duration becomes -1, and NULs separate the lists.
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
    // An empty input, or a list holding only the time-keeping onset, gives no entries.
    auto got = parseTAL(c.bytes);
    // Sizes are asserted first so that the loop below never indexes past the expectations.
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
