// Finding where a request's head ends in the bytes a connection has sent so
// far, before the server library sees any of it. The library reads header
// lines without any limit (millions of short lines take gigabytes), so the
// head is measured here first: a head longer than the limits is refused
// without being parsed.
//
// The scanner resumes where it stopped, so a head that arrives a byte at a
// time is still read once. It recognises the end as the library does: the
// first line after the request line that is exactly "\r\n".
#pragma once

#include <cstddef>
#include <string_view>

namespace plm {

struct HeadLimits {
  size_t maxBytes = 64 * 1024;  // request line, header lines and the blank line
  size_t maxHeaders = 100;      // header lines, the request line not counted
};

class HeadScanner {
 public:
  enum class State { NeedMore, Complete, TooLarge };

  explicit HeadScanner(HeadLimits limits = {}) : limits_(limits) {}

  // Looks at `buf`, the connection's bytes from the start of the request;
  // each call passes the same bytes again with more appended. Once
  // Complete or TooLarge the answer no longer changes.
  State scan(std::string_view buf);

  // After Complete: the head's length, blank line included.
  size_t headBytes() const { return end_; }
  // After Complete: the body length the head declares; -1 when it declares
  // none or one that is not a single plain number.
  long long contentLength() const { return length_; }
  // After Complete: a Transfer-Encoding header is present (the body's
  // length is unknown).
  bool chunked() const { return chunked_; }
  // After Complete: the client waits for "100 Continue" before the body.
  bool expectsContinue() const { return expect_; }

 private:
  void readFields(std::string_view head);

  HeadLimits limits_;
  State state_ = State::NeedMore;
  size_t pos_ = 0;        // bytes already looked at
  size_t lineStart_ = 0;  // where the current line begins
  size_t lines_ = 0;      // complete lines so far, the request line included
  size_t end_ = 0;
  long long length_ = -1;
  bool chunked_ = false;
  bool expect_ = false;
};

}  // namespace plm
