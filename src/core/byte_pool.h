// Byte buffers lent from one whole-file read to the next.
//
// A night's signal files are read whole, one after another, each into a
// buffer of a megabyte or more. A fresh buffer of that size comes straight
// from the system, zero-filled page by page as it is first touched, and goes
// back to it when freed; a buffer lent again keeps its pages. The pool keeps
// only a few buffers, each of a bounded size, so that it never holds more
// than a few megabytes however many threads serve requests.
#pragma once

#include <cstddef>
#include <string>

namespace plm {

class PooledBytes {
 public:
  // Buffers up to this capacity go back to the pool; larger ones are freed.
  static constexpr size_t kMaxKept = size_t{4} << 20;
  // At most this many idle buffers are kept.
  static constexpr size_t kMaxIdle = 2;

  // An idle buffer of the pool (emptied), or a new one when none is idle.
  PooledBytes();
  // Hands the buffer back to the pool, or frees it.
  ~PooledBytes();
  PooledBytes(const PooledBytes&) = delete;
  PooledBytes& operator=(const PooledBytes&) = delete;

  std::string& operator*() { return buf_; }
  std::string* operator->() { return &buf_; }

  // Idle buffers in the pool now (for tests).
  static size_t idleCount();

 private:
  std::string buf_;
};

}  // namespace plm
