#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace plm {
namespace {

struct Case {
  std::string bytes;
  size_t at;      // where decoding starts
  size_t len;     // the wanted length, 0 for invalid
  char32_t cp;    // the wanted code point when valid
};

TEST(DecodeUTF8Test, ValidAndInvalidSequences) {
  const std::vector<Case> cases = {
      // One byte, including NUL.
      {std::string("\0", 1), 0, 1, 0x00},
      {"A", 0, 1, 0x41},
      {"\x7F", 0, 1, 0x7F},
      // The ends of each length's range, and the values around the surrogates.
      {"\xC2\x80", 0, 2, 0x80},
      {"\xDF\xBF", 0, 2, 0x7FF},
      {"\xE0\xA0\x80", 0, 3, 0x800},
      {"\xE2\x82\xAC", 0, 3, 0x20AC},
      {"\xED\x9F\xBF", 0, 3, 0xD7FF},
      {"\xEE\x80\x80", 0, 3, 0xE000},
      {"\xEF\xBF\xBF", 0, 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 0, 4, 0x10000},
      {"\xF0\x9F\x98\x80", 0, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
      // In the middle of a text; trailing bytes are not part of the sequence.
      {"a\xE2\x82\xAC" "b", 1, 3, 0x20AC},
      {"\xC3\xA9\xC3\xA9", 0, 2, 0xE9},
      // Overlong forms of 2, 3 and 4 bytes.
      {"\xC0\x80", 0, 0, 0},
      {"\xC1\xBF", 0, 0, 0},
      {"\xE0\x80\x80", 0, 0, 0},
      {"\xE0\x9F\xBF", 0, 0, 0},
      {"\xF0\x80\x80\x80", 0, 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0, 0},
      // Surrogates.
      {"\xED\xA0\x80", 0, 0, 0},
      {"\xED\xBF\xBF", 0, 0, 0},
      // Past U+10FFFF, and lead bytes that start no sequence at all.
      {"\xF4\x90\x80\x80", 0, 0, 0},
      {"\xF5\x80\x80\x80", 0, 0, 0},
      {"\xF7\xBF\xBF\xBF", 0, 0, 0},
      {"\xF8\x88\x80\x80\x80", 0, 0, 0},
      {"\xFF", 0, 0, 0},
      // Truncated by the end of the text or by a byte that does not continue.
      {"\xC2", 0, 0, 0},
      {"\xE2\x82", 0, 0, 0},
      {"\xF0\x9F\x98", 0, 0, 0},
      {"\xE2\x82" "A", 0, 0, 0},
      {"\xF0\x9F\x98" "A", 0, 0, 0},
      {"\xC2\xC2\x80", 0, 0, 0},
      // A stray continuation byte, alone or inside a valid sequence.
      {"\x80", 0, 0, 0},
      {"\xBF" "A", 0, 0, 0},
      {"a\xE2\x82\xAC", 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(c.at));
    char32_t cp = 0xFFFFFFFF;
    EXPECT_EQ(decodeUTF8(c.bytes, c.at, &cp), c.len);
    // An invalid sequence leaves the code point alone.
    EXPECT_EQ(cp, c.len ? c.cp : char32_t{0xFFFFFFFF});
    EXPECT_EQ(decodeUTF8(c.bytes, c.at), c.len);
    // A whole valid sequence is what the encoder writes for its code point.
    if (c.len != 0 && c.at == 0 && c.len == c.bytes.size()) {
      std::string out;
      appendUTF8(out, c.cp);
      EXPECT_EQ(out, c.bytes);
    }
  }
}

// The end of the view counts, not the bytes that happen to lie past it.
TEST(DecodeUTF8Test, StopsAtTheEndOfTheView) {
  const std::string text = "\xE2\x82\xAC";
  EXPECT_EQ(decodeUTF8(std::string_view(text).substr(0, 2), 0), 0u);
  EXPECT_EQ(decodeUTF8(std::string_view(text), 0), 3u);
}

}  // namespace
}  // namespace plm
