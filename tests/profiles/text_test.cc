// The text helpers of profiles and notes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "profiles/indent.h"
#include "profiles/profiles.h"
#include "profiles/text.h"

namespace plm {
namespace {

// Each case gives the input, a limit in code points, and the result. Trimming happens once, before
// the cut, so "ab  cd" cut to 3 keeps its trailing space as "ab ". Invalid bytes are dropped
// rather than replaced, and the zero-width characters survive.
TEST(CleanText, DropsTrimsAndCuts) {
  struct Case {
    std::string in;
    size_t max;
    std::string want;
  } cases[] = {
      {"  plain  ", 100, "plain"},
      {"a\xff" "b\xc3", 100, "ab"},                        // stray and cut-off bytes
      {"\xed\xa0\x80x\xc0\xafy\xf4\x90\x80\x80z", 100, "xyz"},  // surrogate, overlong, > U+10FFFF
      {"\xe2\x82" "A", 100, "A"},                          // truncated sequence before ASCII
      {"\xc2\xa0\xe3\x80\x80\t\n note \xe2\x80\xa8\xc2\x85", 100, "note"},
      {"\xe2\x80\x8bzero-width\xe2\x80\x8b", 100, "\xe2\x80\x8bzero-width\xe2\x80\x8b"},
      {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\xa4\xc3\xb6"},  // code points, not bytes
      {"ab  cd", 3, "ab "},                                // no second trim
      {" \xff ", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanText(c.in, c.max), c.want) << c.in;
}

TEST(DatePattern, WholeTextOnly) {
  // Only the digit-and-dash shape is checked, so month 13 and day 45 pass. Wrong digit counts,
  // other separators, surrounding whitespace, an empty text and a leading multi-byte character all
  // fail.
  for (const char* ok : {"2025-03-14", "1960-13-45", "0000-00-00"}) EXPECT_TRUE(isDatePattern(ok)) << ok;
  for (const char* bad : {"2025-3-14", "2025-03-14\n", " 2025-03-14", "2025/03/14", "20250-3-14",
                          "2025-03-1x", "", "\xd9\xa2" "025-03-14"})
    EXPECT_FALSE(isDatePattern(bad)) << bad;
}

TEST(NewID, TwelveLowercaseHexDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; i++) {
    std::string id = newID();
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  // A set of 50 means no ID repeated in the run.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(LocalTime, OffsetAndStamp) {
  // TZ is saved, including whether it was set at all, and restored at the end; only EXPECT is
  // used, so the restore always runs.
  std::string old = std::getenv("TZ") ? std::getenv("TZ") : "";
  bool had = std::getenv("TZ") != nullptr;
  auto at = [](long long secs) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(secs));
  };
  struct Case {
    const char* tz;
    long long secs;
    std::string rfc, stamp;
  } cases[] = {
      {"Europe/Berlin", 1740863405, "2025-03-01T22:10:05+01:00", "20250301-221005"},
      {"Europe/Berlin", 1751400000, "2025-07-01T22:00:00+02:00", "20250701-220000"},
      {"UTC", 1740863405, "2025-03-01T21:10:05Z", "20250301-211005"},
      {"America/St_Johns", 1740863405, "2025-03-01T17:40:05-03:30", "20250301-174005"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    // tzset makes the C time functions pick up the new zone before each pair of calls.
    tzset();
    // The same instant, 21:10:05 UTC, is 22:10:05 at +01:00 and 17:40:05 at -03:30; the stamp is
    // the same local time written as YYYYMMDD-HHMMSS.
    EXPECT_EQ(localRFC3339(at(c.secs)), c.rfc) << c.tz;
    EXPECT_EQ(localStamp(at(c.secs)), c.stamp) << c.tz;
  }
  if (had) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(IndentJSON, LaysOutWithoutTouchingStrings) {
  // Brackets, commas, colons and the escaped quote inside the string stay untouched, while empty
  // arrays and objects stay on one line.
  EXPECT_EQ(indentJSON(R"({"a":[],"b":{},"c":[1,{"d":"x,{:}[\"]"}],"e":null})", "  "),
            "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": "
            "\"x,{:}[\\\"]\"\n    }\n  ],\n  \"e\": null\n}");
  EXPECT_EQ(indentJSON("{}", " "), "{}");
}

}  // namespace
}  // namespace plm
