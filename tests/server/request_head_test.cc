// Where a request head ends, and which heads are refused before the server
// library parses them.
#include <gtest/gtest.h>

#include <string>

#include "server/request_head.h"

namespace plm {
namespace {

using State = HeadScanner::State;

// Builds a GET head from `headerLines` copies of an 11-byte filler line, then `extra`, then the
// empty line; headWith(4) is 25 + 4 × 11 + 2 = 71 bytes, and headWith(5) is 82.
std::string headWith(int headerLines, const std::string& extra = "") {
  std::string h = "GET /api/state HTTP/1.1\r\n";
  for (int i = 0; i < headerLines; i++) h += "X-Fill: a\r\n";
  return h + extra + "\r\n";
}

TEST(HeadScanner, Table) {
  // Limits of 256 bytes and 4 header lines, so headWith(5) breaks the line limit while staying far
  // under the byte limit.
  const HeadLimits small{256, 4};
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    size_t headBytes = 0;     // when complete
    long long length = -1;    // when complete
    bool chunked = false;
  };
  const std::string simple = "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
  // headBytes counts through the empty line, so a request line with no headers gives 16 + 2 = 18.
  // A repeated or signed Content-Length gives -1, as does a chunked body. The first 80 bytes of
  // headWith(5) are the 25-byte request line and the five filler lines without the ending, so the
  // fifth line is refused before the head ends.
  const Case cases[] = {
      {"a head with its body", simple, State::Complete, simple.size() - 5, 5},
      {"not yet ended", "GET / HTTP/1.1\r\nHost: h\r\n", State::NeedMore},
      {"request line only", "GET / HTTP/1.1\r\n", State::NeedMore},
      {"no header line at all", "GET / HTTP/1.1\r\n\r\n", State::Complete, 18},
      // The library ends a head only at an empty line ending in CR LF.
      {"bare line feeds", "GET / HTTP/1.1\nHost: h\n\n", State::NeedMore},
      {"as many header lines as allowed", headWith(4), State::Complete, headWith(4).size()},
      {"one header line too many", headWith(5), State::TooLarge},
      {"too many lines, unfinished", headWith(5).substr(0, 80), State::TooLarge},
      {"one line longer than the head may be", "GET / HTTP/1.1\r\nX: " + std::string(300, 'a'),
       State::TooLarge},
      {"the limit reached without an end", std::string(256, 'a'), State::TooLarge},
      {"name in any letter case", "PUT / HTTP/1.1\r\ncontent-LENGTH:  12 \r\n\r\n", State::Complete,
       40, 12},
      {"two lengths", "PUT / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n",
       State::Complete, 56, -1},
      {"a signed length", "PUT / HTTP/1.1\r\nContent-Length: +1\r\n\r\n", State::Complete, 38, -1},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::Complete, 47, -1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadScanner whole(small);
    EXPECT_EQ(whole.scan(c.bytes), c.state);
    // The same bytes arriving one at a time give the same answer.
    HeadScanner drip(small);
    State s = State::NeedMore;
    // Each longer prefix is scanned from its start, and the loop stops at the first state other
    // than NeedMore, so a limit must be reported as soon as a prefix crosses it.
    for (size_t n = 1; n <= c.bytes.size() && s == State::NeedMore; n++)
      s = drip.scan(std::string_view(c.bytes).substr(0, n));
    EXPECT_EQ(s, c.state);
    if (c.state != State::Complete) continue;
    // Both scanners must also agree on the parsed fields, not just on the state.
    for (const HeadScanner* h : {&whole, &drip}) {
      EXPECT_EQ(h->headBytes(), c.headBytes);
      EXPECT_EQ(h->contentLength(), c.length);
      EXPECT_EQ(h->chunked(), c.chunked);
    }
  }
}

TEST(HeadScanner, DefaultLimitsAllowBrowserHeadsAndRefuseFloods) {
  // With the default limits, 40 headers plus an 8,000-byte cookie are accepted, while 100,000
  // filler lines, about 1.1 MB, are refused.
  HeadScanner ordinary;
  EXPECT_EQ(ordinary.scan(headWith(40, "Cookie: " + std::string(8000, 'c') + "\r\n")),
            State::Complete);
  HeadScanner flood;
  EXPECT_EQ(flood.scan(headWith(100000)), State::TooLarge);
}

}  // namespace
}  // namespace plm
