/*
 * Tests readJsonEvents, which walks JSON text and calls one handler method per token (values,
 * keys, object and array starts and ends). A handler's false return stops the reading.
 * JsonRecorder writes each event as one line of its log. test::referenceEvents produces the same
 * kind of log from the generic parser, so the two logs can be compared as strings.
 */
#include "core/json_events.h"

#include "core/json_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plm {
namespace {

using test::JsonRecorder;
using Recorder = JsonRecorder;

// Every input: accepted by both or refused by both, and when accepted the
// same events.
TEST(JsonEventsTest, AgreesWithTheGenericParser) {
  // The inputs probe the edges where readers tend to disagree: the byte order mark, integers just
  // inside and just past the 64-bit ranges, and float overflow and underflow. They also include
  // lone surrogates, overlong and out-of-range UTF-8, trailing text and embedded NULs.
  const std::vector<std::string> inputs = {
      // valid
      "{}", "[]", "0", "-0", "1", "-1", "true", "false", "null", "\"\"", " \t\r\n[ ] \n",
      "\xEF\xBB\xBF{}",
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
      R"([[[[{"x":[{}]}]]]])",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1.5", "-0.0", "1e3", "1E+3", "2.5e-3", "1e-400", "4.9e-324",
      "1.7976931348623157e308", "123456789012345678901234567890",
      R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20ac\ud83d\ude00")", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
      R"({"k":"v","k":"w"})", "[1,2,3]",
      // invalid
      "", " ", "{", "}", "[", "]", "[1,]", "{\"a\":1,}", "{\"a\"}", "{\"a\":}", "{1:2}", "[1 2]",
      "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x10", "NaN", "Infinity", "1e400", "-1e400",
      "tru", "nul", "falsey", "\"abc", "\"a\nb\"", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"",
      "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"", "\"\xFF\"", "{} {}", "[] x", "[1]]", "{\"a\":1}}", "\xEF\xBB{}",
      std::string("[1,\0 2]", 7), std::string("\"a\0b\"", 5),
  };
  // Acceptance must always match. The logs are compared only when both accept, since the events
  // already sent before a refusal may differ between the two.
  for (const std::string& in : inputs) {
    Recorder mine;
    const bool ok = readJsonEvents(in, mine);
    std::string refLog;
    const bool refOk = test::referenceEvents(in, &refLog);
    EXPECT_EQ(ok, refOk) << "input: " << in;
    if (ok && refOk) {
      EXPECT_EQ(mine.log, refLog) << "input: " << in;
    }
  }
}

TEST(JsonEventsTest, EventsInOrder) {
  Recorder r;
  ASSERT_TRUE(readJsonEvents(R"({"a":[1,-2,2.5,"x"],"b":{}})", r));
  // Non-negative integers arrive as uint and negative ones as int. Each key comes before its
  // value, and an empty object still gives both its start and its end.
  EXPECT_EQ(r.log, "{\nkey a\n[\nuint 1\nint -2\nfloat 2.5\nstr x\n]\nkey b\n{\n}\n}\n");
}

// Nothing but whitespace may follow the value, a NUL byte included (the
// generic parser stops reading at one).
TEST(JsonEventsTest, NothingAfterTheValue) {
  // Each input holds a complete value followed by a NUL, so refusing it shows that the reader
  // checks to the end of the string rather than stopping at the NUL.
  for (const std::string& in : {std::string("{}\0", 3), std::string("\"a\"\0x", 5),
                               std::string("1\0", 2)}) {
    Recorder r;
    EXPECT_FALSE(readJsonEvents(in, r)) << in;
  }
}

// A handler that says no ends the reading at once.
TEST(JsonEventsTest, HandlerStopsTheReading) {
  // key returns false on "stop" before logging it, so the log ends with the previous value and
  // readJsonEvents reports failure.
  struct Stop : Recorder {
    bool key(std::string& k) { return k != "stop" && add("key " + k); }
  } r;
  EXPECT_FALSE(readJsonEvents(R"({"a":1,"stop":2,"c":3})", r));
  EXPECT_EQ(r.log, "{\nkey a\nuint 1\n");
}

// Depth costs no stack: a nesting far deeper than any recursion could take.
TEST(JsonEventsTest, DeepNesting) {
  const size_t depth = 1000000;
  std::string in(depth, '[');
  in += std::string(depth, ']');
  struct Count {
    size_t n = 0;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(int64_t) { return true; }
    bool number_unsigned(uint64_t) { return true; }
    bool number_float(double) { return true; }
    bool string(std::string&) { return true; }
    bool key(std::string&) { return true; }
    bool start_object() { return true; }
    bool end_object() { return true; }
    // start_array counts the opening brackets while always returning true. With one ']' removed
    // the same input is unterminated and must be refused, even at this depth.
    bool start_array() { return ++n > 0; }
    bool end_array() { return true; }
  } c;
  EXPECT_TRUE(readJsonEvents(in, c));
  EXPECT_EQ(c.n, depth);
  in.pop_back();
  EXPECT_FALSE(readJsonEvents(in, c));
}

}  // namespace
}  // namespace plm
