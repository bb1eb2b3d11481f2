/*
 * Table-driven checks of the text helpers in core/format: quoting, log-safe text, duration
 * formatting and rounding, fixed decimals and the printf-like gofmt. Each test fills a vector of
 * cases and compares the helper's output with the expected string or value. The tests share no
 * state and may run in any order. TextCase serves both the quoting and the log-safe tables.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace plm {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

struct TextCase {
  std::string in;
  std::string want;
};

TEST(QuoteTest, EscapesWhatCouldHideOrBreakALine) {
  const std::vector<TextCase> cases = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\data\STR.edf)", R"("C:\\data\\STR.edf")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {"\x01\x1f", R"("\x01\x1f")"},
      {std::string("a\0b", 3), R"("a\x00b")"},
      {"\x7f", R"("\x7f")"},
      // Bytes that are not UTF-8: a stray byte, a truncated sequence, an
      // overlong form and an encoded surrogate, each byte on its own.
      {"\xff", R"("\xff")"},
      {"x\xe2\x82", R"("x\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf8\x88\x80\x80\x80", R"("\xf8\x88\x80\x80\x80")"},
      // Separators, C1 controls, invisible format characters.
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"\u0085", R"("\u0085")"},
      {"\ufeffx", R"("\ufeffx")"},
      {"\u200b", R"("\u200b")"},
      // Printable non-ASCII text stays readable.
      {"Grüße", "\"Grüße\""},
      {"گزارش شب", "\"گزارش شب\""},
      {"µs €", "\"µs €\""},
      {"\U0001F600", "\"\U0001F600\""},
  };
  for (const auto& c : cases) {
    // The failure message gives the input's length, not its text, because many inputs hold NULs or
    // stray bytes that would not show.
    EXPECT_EQ(quote(c.in), c.want) << "input bytes: " << c.in.size();
  }
}

// Values that others choose are logged as typed while they show as
// themselves, and quoted whole as soon as anything in them would not.
TEST(LogSafeTest, PlainUnlessSomethingWouldNotShow) {
  // logSafe returns the input unchanged while every character shows. Otherwise it quotes the whole
  // value, so the backslash in "C:\a" followed by a NUL is doubled as well as the NUL escaped.
  const std::vector<TextCase> cases = {
      {"/api/day", "/api/day"},
      {R"(C:\Users\Max Mustermann\SD "alt")", R"(C:\Users\Max Mustermann\SD "alt")"},
      {"Grüße", "Grüße"},
      {"", ""},
      {"/x\n2025/01/01 forged", R"("/x\n2025/01/01 forged")"},
      {R"(C:\a)" + std::string("\0", 1), R"("C:\\a\x00")"},
      {"a\xff", R"("a\xff")"},
      {"a\u2028b", R"("a\u2028b")"},
  };
  for (const auto& c : cases) EXPECT_EQ(logSafe(c.in), c.want) << c.in;
}

TEST(FmtDurationTest, CompactForms) {
  struct Case {
    nanoseconds d;
    std::string want;
  };
  // The unit follows the size: ns below 1µs, µs below 1ms, ms below 1s, then seconds with trailing
  // zero decimals dropped. From 60s on it uses h/m/s and keeps zero parts after the first, e.g.
  // 125100ms gives 2m5.1s. The two long long extremes differ in their last digit (807 against
  // 808), so the minimum must be formatted without negating it.
  const std::vector<Case> cases = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1us, "1µs"},
      {1500ns, "1.5µs"},
      {850ms, "850ms"},
      {1500us, "1.5ms"},
      {1234567ns, "1.234567ms"},
      {1s, "1s"},
      {1234ms, "1.234s"},
      {12s, "12s"},
      {59999ms, "59.999s"},
      {60s, "1m0s"},
      {65s, "1m5s"},
      {125100ms, "2m5.1s"},
      {1h, "1h0m0s"},
      {90min, "1h30m0s"},
      {25h + 1s, "25h0m1s"},
      {-1500ms, "-1.5s"},
      {-850ms, "-850ms"},
      {-1ns, "-1ns"},
      {nanoseconds(std::numeric_limits<long long>::max()),
       "2562047h47m16.854775807s"},
      {nanoseconds(std::numeric_limits<long long>::min()),
       "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmtDuration(c.d), c.want) << c.d.count() << "ns";
  }
}

TEST(RoundDurationTest, HalfAwayFromZero) {
  struct Case {
    nanoseconds d, unit, want;
  };
  // The result is the nearest multiple of unit, with halves going away from zero. So 12345600us to
  // 1ms is 12345.6 and becomes 12346ms, and -1500us becomes -2ms. A zero or negative unit returns
  // d unchanged.
  const std::vector<Case> cases = {
      {1234567ns, 1ms, 1ms},
      {1500us, 1ms, 2ms},
      {1499999ns, 1ms, 1ms},
      {-1500us, 1ms, -2ms},
      {-1499999ns, 1ms, -1ms},
      {5001ms, 1ms, 5001ms},
      {12345600us, 1ms, 12346ms},
      {12400ms, 1s, 12s},
      {12500ms, 1s, 13s},
      {-12500ms, 1s, -13s},
      {64500ms, 1s, 65s},
      {0ns, 1s, 0ns},
      // No unit to round to: the value is kept.
      {1234ns, 0ns, 1234ns},
      {1234ns, -1ms, 1234ns},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundDuration(c.d, c.unit), c.want)
        << c.d.count() << "ns to " << c.unit.count() << "ns";
  }
}

TEST(FixedTest, RoundsHalfAwayAndNeverPrintsMinusZero) {
  struct Case {
    double v;
    int decimals;
    std::string want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Halves round away from zero: 0.125 at 2 decimals gives 0.13 and 7.25 at 1 gives 7.3. A
  // negative value that rounds to zero prints without a sign (-0.0001 gives "0.00"). NaN and both
  // infinities have fixed spellings.
  const std::vector<Case> cases = {
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {24.6, 0, "25"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {7.25, 1, "7.3"},
      {1, 3, "1.000"},
      {1234.5678, 2, "1234.57"},
      {6.4321, 3, "6.432"},
      {-0.4, 0, "0"},
      {-0.0001, 2, "0.00"},
      {-0.0, 1, "0.0"},
      {1e15, 0, "1000000000000000"},
      {std::nan(""), 2, "NaN"},
      {inf, 1, "+Inf"},
      {-inf, 1, "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.v, c.decimals), c.want) << c.v << " to " << c.decimals;
  }
}

TEST(GofmtTest, Verbs) {
  struct Case {
    std::string got, want;
  };
  const std::vector<std::string> slow = {"a.edf (12s)", "b.edf (1m5s)"};
  // %v picks its form from the argument's type. Errors print their message, durations go through
  // fmtDuration, bools print as words, doubles print short and a string vector prints bracketed
  // with spaces between. %q goes through quote, and %.Nf accepts an int and rounds like fixed
  // (2.25 gives 2.3). %% is one percent sign and a lone trailing % is kept. A missing argument
  // prints %!d(MISSING), surplus arguments are dropped and a null char* prints nothing.
  const std::vector<Case> cases = {
      {gofmt("plain"), "plain"},
      {gofmt("%s=%d", "stage", 5), "stage=5"},
      {gofmt("%s|%s", std::string("x"), std::string_view("y")), "x|y"},
      {gofmt("%d %d %d", -3, 42ULL, std::numeric_limits<long long>::min()),
       "-3 42 -9223372036854775808"},
      {gofmt("from %q", "evil\n\"host\""), R"(from "evil\n\"host\"")"},
      {gofmt("%q", ""), R"("")"},
      {gofmt("%v", Err("open x: no such file")), "open x: no such file"},
      {gofmt("took %v", 850ms), "took 850ms"},
      {gofmt("took %v", std::chrono::seconds(125)), "took 2m5s"},
      {gofmt("took %v", nanoseconds(0)), "took 0s"},
      {gofmt("%v %v", true, false), "true false"},
      {gofmt("after %.0f s", 24.6), "after 25 s"},
      {gofmt("%.1f", 2.25), "2.3"},
      {gofmt("%.2f", 3), "3.00"},
      {gofmt("%.3f", -0.0004), "0.000"},
      {gofmt("%f", 1.5), "1.500000"},
      {gofmt("%v", 1.5), "1.5"},
      {gofmt("slow files: %v", slow), "slow files: [a.edf (12s) b.edf (1m5s)]"},
      {gofmt("slow files: %v", std::vector<std::string>{}), "slow files: []"},
      {gofmt("100%%"), "100%"},
      {gofmt("%d%%", 50), "50%"},
      {gofmt("trailing %"), "trailing %"},
      {gofmt("%s and %d", "one"), "one and %!d(MISSING)"},
      {gofmt("%s", "one", "surplus", 2), "one"},
      {gofmt("%s", static_cast<const char*>(nullptr)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace plm
