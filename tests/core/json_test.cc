/*
 * Checks the JSON output helpers: string escaping, shortest number text for doubles and floats,
 * and the JsonWriter that records drive through their toJSON methods. Each escaping and number
 * case is checked twice: once against the exact expected text, and once by parsing that text back
 * with nlohmann::json, so the output must both match and round-trip. The writer tests cover comma
 * placement in nested arrays and objects, integers printed with all their digits, which values
 * fieldOmitEmpty drops, and the failure state that non-finite numbers set, which toJSONText
 * reports through its optional out-parameters.
 */
#include "core/json.h"
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace plm {
namespace {

// appendJSONString appends to an existing string, so each case starts from an empty one.
std::string jsonString(std::string_view s) {
  std::string out;
  appendJSONString(out, s);
  return out;
}

TEST(JsonStringTest, Escapes) {
  struct Case {
    std::string in, want;
    // This is kept apart from the input because invalid UTF-8 comes back as U+FFFD, so for those
    // cases it differs from the input.
    std::string decoded;  // what a JSON reader gets back
  };
  const std::vector<Case> cases = {
      {"", R"("")", ""},
      {"plain", R"("plain")", "plain"},
      {"</script><b>&amp;", R"("\u003c/script\u003e\u003cb\u003e\u0026amp;")",
       "</script><b>&amp;"},
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")", "a\u2028b\u2029c"},
      // Neighbours of the separators are ordinary characters.
      {"\u2027\u202a", "\"\u2027\u202a\"", "\u2027\u202a"},
      {"q\"b\\s/", R"("q\"b\\s/")", "q\"b\\s/"},
      {"l1\nl2\r\tx", R"("l1\nl2\r\tx")", "l1\nl2\r\tx"},
      {std::string("\0\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")",
       std::string("\0\x01\x08\x0c\x1f", 5)},
      {"\x7f", "\"\x7f\"", "\x7f"},
      {"Grüße گزارش \U0001F600", "\"Grüße گزارش \U0001F600\"",
       "Grüße گزارش \U0001F600"},
      // Each byte that is not part of valid UTF-8 becomes U+FFFD.
      {"a\xffz", R"("a\ufffdz")", "a\ufffdz"},
      {"a\xe2\x82z", R"("a\ufffd\ufffdz")", "a\ufffd\ufffdz"},
      {"\xc0\xaf", R"("\ufffd\ufffd")", "\ufffd\ufffd"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", "\ufffd\ufffd\ufffd"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")",
       "\ufffd\ufffd\ufffd\ufffd"},
      {"\xe2\x80", R"("\ufffd\ufffd")", "\ufffd\ufffd"},
  };
  for (const auto& c : cases) {
    std::string got = jsonString(c.in);
    EXPECT_EQ(got, c.want);
    // With a null callback and exceptions turned off, bad output becomes a discarded value instead
    // of a throw, so the ASSERT can report the text.
    auto parsed = nlohmann::json::parse(got, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << got;
    EXPECT_EQ(parsed.get<std::string>(), c.decoded) << got;
  }
}

TEST(JsonNumberTest, ShortestDoubleForms) {
  struct Case {
    double v;
    std::string want;
  };
  // The cases show where the notation switches. Output is plain decimal up to 1e20 (21 digits) and
  // uses an exponent from 1e21. It is plain down to 0.000001 and uses an exponent from 1e-7.
  // Exponents carry no leading zeros, and only positive ones have a '+'. Negative zero prints as
  // "0".
  const std::vector<Case> cases = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789, "123456789"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {5e-324, "5e-324"},
      {1e20, "100000000000000000000"},
      // Past 2^53 only the shortest digits are meaningful.
      {1.2345678901234568e20, "123456789012345680000"},
      {-1.2345678901234568e20, "-123456789012345680000"},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    std::string got = numberText(c.v, Notation::Json);
    EXPECT_EQ(got, c.want);
    // Exact equality proves the round-trip. For the -0.0 case, "0" parses to +0.0, which == treats
    // as equal.
    EXPECT_EQ(nlohmann::json::parse(got).get<double>(), c.v) << got;
  }
}

TEST(JsonNumberTest, Float32WithoutDigitTails) {
  struct Case {
    float v;
    std::string want;
  };
  // A float gets the shortest digits at float precision, not at double precision. For example,
  // 0.1f widened to a double is 0.10000000149..., yet its text is "0.1". Digits past those fill
  // with zeros, as "12345679000" shows.
  const std::vector<Case> cases = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {16.7f, "16.7"},
      {-1.1f, "-1.1"},
      {95.5f, "95.5"},
      {-0.0f, "0"},
      {16777216.0f, "16777216"},
      {1.2345679e10f, "12345679000"},
      {1e20f, "100000000000000000000"},
      {-1e20f, "-100000000000000000000"},
      {33554436.0f, "33554436"},
      {1e-7f, "1e-7"},
      {1e21f, "1e+21"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
  };
  for (const auto& c : cases) {
    std::string got = numberText(c.v, Notation::Json);
    EXPECT_EQ(got, c.want);
    // The parsed double is narrowed back to float before comparing, because "0.1" parses to the
    // double 0.1, which differs from 0.1f widened.
    EXPECT_EQ(static_cast<float>(nlohmann::json::parse(got).get<double>()), c.v)
        << got;
  }
}

// A minimal record, used as a list element and to show that a record field is kept by
// fieldOmitEmpty even when its members are zero.
struct Inner {
  int N = 0;
  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.field("n", N);
    w.endObject();
  }
};

// Field order is the record's, not alphabetical.
struct Record {
  std::string Zeta = "z";
  double Alpha = 1.5;
  float F = 0.1f;
  bool On = true;
  std::vector<Inner> List;
  std::optional<std::vector<int>> Maybe;
  std::map<std::string, int> Table;
  std::optional<double> Opt;
  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.field("zeta", Zeta);
    w.field("alpha", Alpha);
    w.field("f", F);
    w.field("on", On);
    w.field("list", List);
    w.field("maybe", Maybe);
    w.field("table", Table);
    w.field("opt", Opt);
    w.endObject();
  }
};

TEST(JsonWriterTest, RecordsListsTablesAndAbsentValues) {
  Record r;
  // With defaults, an empty vector prints as [], an absent optional as null and an empty map as
  // {}.
  EXPECT_EQ(toJSONText(r),
            R"({"zeta":"z","alpha":1.5,"f":0.1,"on":true,"list":[],"maybe":null,)"
            R"("table":{},"opt":null})");

  r.List = {Inner{1}, Inner{2}};
  r.Maybe = std::vector<int>{};
  // std::map orders keys by byte value, so "B" (0x42) comes before "a", "aa" follows "a", and "é"
  // (bytes 0xC3 0xA9) comes last. The expected text follows that order.
  r.Table = {{"b", 1}, {"a", 2}, {"B", 3}, {"\xc3\xa9", 4}, {"aa", 5}};
  r.Opt = 2.0;
  EXPECT_EQ(toJSONText(r),
            R"({"zeta":"z","alpha":1.5,"f":0.1,"on":true,"list":[{"n":1},{"n":2}],)"
            R"("maybe":[],"table":{"B":3,"a":2,"aa":5,"b":1,"é":4},"opt":2})");
}

TEST(JsonWriterTest, NestingAndSeparators) {
  JsonWriter w;
  w.beginArray();
  w.beginArray();
  w.endArray();
  w.beginObject();
  w.key("k<");
  w.beginArray();
  w.num(1LL);
  w.raw(R"({"r":true})");
  w.null();
  w.endArray();
  w.field("s", "text");  // a literal is a text, not a truth value
  w.endObject();
  w.str("end");
  w.endArray();
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.text(), R"([[],{"k\u003c":[1,{"r":true},null],"s":"text"},"end"])");
}

// These values pass through writeJSONValue's integer path. The extremes of long long and unsigned
// long long lie far past 2^53, so any trip through double would lose digits. int8_t and uint8_t
// print as numbers, not characters.
TEST(JsonWriterTest, IntegersKeepAllDigits) {
  JsonWriter w;
  w.beginArray();
  writeJSONValue(w, std::numeric_limits<long long>::min());
  writeJSONValue(w, std::numeric_limits<unsigned long long>::max());
  writeJSONValue(w, static_cast<int8_t>(-128));
  writeJSONValue(w, static_cast<uint8_t>(200));
  writeJSONValue(w, static_cast<uint32_t>(4000000000u));
  w.endArray();
  EXPECT_EQ(w.text(),
            "[-9223372036854775808,18446744073709551615,-128,200,4000000000]");
}

// An optional holding an empty list is dropped just like an absent one, as its missing key in the
// expected text shows.
TEST(JsonWriterTest, OmitEmpty) {
  JsonWriter w;
  w.beginObject();
  w.fieldOmitEmpty("emptyText", std::string());
  w.fieldOmitEmpty("zero", 0);
  w.fieldOmitEmpty("zeroDouble", 0.0);
  w.fieldOmitEmpty("no", false);
  w.fieldOmitEmpty("emptyList", std::vector<std::string>{});
  w.fieldOmitEmpty("absentList", std::optional<std::vector<int>>{});
  w.fieldOmitEmpty("heldEmptyList", std::optional<std::vector<int>>{std::vector<int>{}});
  w.fieldOmitEmpty("emptyTable", std::map<std::string, int>{});
  w.fieldOmitEmpty("absent", std::optional<double>{});
  // Records are never empty.
  w.fieldOmitEmpty("record", Inner{});
  w.fieldOmitEmpty("space", std::string(" "));
  w.fieldOmitEmpty("small", 0.001);
  w.fieldOmitEmpty("negative", -1);
  w.fieldOmitEmpty("yes", true);
  w.fieldOmitEmpty("list", std::vector<int>{0});
  w.endObject();
  EXPECT_EQ(w.text(),
            R"({"record":{"n":0},"space":" ","small":0.001,"negative":-1,)"
            R"("yes":true,"list":[0]})");
}

TEST(JsonWriterTest, NonFiniteNumbersFailTheWriter) {
  struct Case {
    std::function<void(JsonWriter&)> write;
    std::string problem;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Every non-finite float or double sets the problem text. The writer keeps accepting calls
  // afterwards.
  const std::vector<Case> cases = {
      {[](JsonWriter& w) { w.num(std::nan("")); }, "json: unsupported value: NaN"},
      {[&](JsonWriter& w) { w.num(inf); }, "json: unsupported value: +Inf"},
      {[&](JsonWriter& w) { w.num(-inf); }, "json: unsupported value: -Inf"},
      {[](JsonWriter& w) { w.num(std::nanf("")); }, "json: unsupported value: NaN"},
      {[](JsonWriter& w) { w.num(-std::numeric_limits<float>::infinity()); },
       "json: unsupported value: -Inf"},
  };
  for (const auto& c : cases) {
    JsonWriter w;
    w.beginArray();
    w.num(1.0);
    c.write(w);
    w.num(inf);  // a later problem does not replace the first
    w.endArray();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.problem(), c.problem);
  }

  // A lone number needs no enclosing array or object. A writer without a problem reports an empty
  // problem text.
  JsonWriter fine;
  fine.num(1.0);
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(fine.problem(), "");

  // Deep inside a record, the failure still reaches the caller.
  Record r;
  r.Opt = std::nan("");
  bool ok = true;
  std::string problem;
  // The returned text is ignored; only the out-parameters are checked.
  toJSONText(r, &ok, &problem);
  EXPECT_FALSE(ok);
  EXPECT_EQ(problem, "json: unsupported value: NaN");
}

}  // namespace
}  // namespace plm
