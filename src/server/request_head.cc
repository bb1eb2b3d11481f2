/*
 * Scans a connection's growing buffer for the blank line that ends an HTTP request head, resuming
 * on each call where the last one stopped and giving up once the byte or line limit is passed.
 * Once the head is complete it reads Content-Length, Transfer-Encoding and Expect from it. The
 * result state is sticky: after Complete or TooLarge, further calls return it unchanged.
 */
#include "server/request_head.h"

#include <cstring>

namespace plm {

namespace {

// ASCII-only case folding; other bytes must match exactly.
bool sameFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A plain decimal length; -1 for anything else (signs, spaces inside,
// more digits than any body the server accepts could need).
long long decimal(std::string_view v) {
  // At most 18 digits keeps n below 10^18, so it cannot overflow long long.
  if (v.empty() || v.size() > 18) return -1;
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

HeadScanner::State HeadScanner::scan(std::string_view buf) {
  if (state_ != State::NeedMore) return state_;
  // Bytes beyond maxBytes are never scanned, however long the buffer.
  const size_t limit = buf.size() < limits_.maxBytes ? buf.size() : limits_.maxBytes;
  while (pos_ < limit) {
    const void* nl = std::memchr(buf.data() + pos_, '\n', limit - pos_);
    if (nl == nullptr) {
      pos_ = limit;
      break;
    }
    const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buf.data());
    // lineStart_ survives between calls, so a line split across two arrivals is seen whole.
    const std::string_view line = buf.substr(lineStart_, at - lineStart_);
    pos_ = at + 1;
    lineStart_ = pos_;
    // Only a "\r\n" line after the request line ends the head; a bare "\n" does not.
    if (lines_ > 0 && line == "\r") {
      end_ = pos_;
      readFields(buf.substr(0, end_));
      return state_ = State::Complete;
    }
    // The +1 allows for the request line.
    if (++lines_ > limits_.maxHeaders + 1) return state_ = State::TooLarge;
  }
  // Every byte up to the limit has been looked at without finding the end.
  if (buf.size() >= limits_.maxBytes) return state_ = State::TooLarge;
  return state_;
}

void HeadScanner::readFields(std::string_view head) {
  int lengths = 0;
  // The request line is skipped; a complete head always contains a newline.
  size_t start = head.find('\n') + 1;  // past the request line
  while (start < head.size()) {
    size_t nl = head.find('\n', start);
    if (nl == std::string_view::npos) break;
    std::string_view line = head.substr(start, nl - start);
    start = nl + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (sameFold(name, "Content-Length")) {
      lengths++;
      length_ = decimal(value);
    } else if (sameFold(name, "Transfer-Encoding")) {
      // Any Transfer-Encoding value counts as chunked.
      chunked_ = true;
    } else if (sameFold(name, "Expect")) {
      expect_ = true;
    }
  }
  // Two Content-Length fields give -1 even when they agree.
  if (lengths > 1) length_ = -1;
}

}  // namespace plm
