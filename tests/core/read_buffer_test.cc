// Whole-file reads into a buffer that served an earlier read, and the pool
// that lends such buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/byte_pool.h"
#include "core/sourcefs.h"

namespace plm {
namespace {

// A file that hands out its bytes `step` at a time, announces `announced`
// as its size, and fails after `failAfter` bytes when that is set.
class FakeFile : public SourceFile {
 public:
  FakeFile(std::string bytes, int64_t announced, size_t step, size_t failAfter = std::string::npos)
      : bytes_(std::move(bytes)), announced_(announced), step_(step), failAfter_(failAfter) {}

  Result<FileInfo> stat() override {
    FileInfo i;
    i.Name = "f";
    i.Size = announced_;
    return i;
  }
  Result<size_t> read(char* buf, size_t n) override {
    if (pos_ >= failAfter_) return Err("f: read failed");
    const size_t k = std::min({n, step_, bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, k, buf);
    pos_ += k;
    return k;
  }

 private:
  std::string bytes_;
  int64_t announced_;
  size_t step_;
  size_t failAfter_;
  size_t pos_ = 0;
};

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// Every read lands in the same buffer, which first holds more bytes than
// any of the files: what comes back is the file, never a leftover.
TEST(ReadAtMostInto, ReusedBufferHoldsExactlyTheFile) {
  struct Case {
    const char* what;
    size_t size;
    int64_t announced;
    size_t step;
    size_t limit;
    size_t want;
  };
  const Case cases[] = {
      {"size announced right", 5000, 5000, 4096, 1 << 20, 5000},
      {"size unknown", 200000, 0, 3000, 1 << 20, 200000},
      {"announced too small", 150000, 10, 70000, 1 << 20, 150000},
      {"announced too large", 1000, 1 << 30, 512, 1 << 20, 1000},
      {"empty file", 0, 0, 100, 1 << 20, 0},
      {"cut at the limit", 9000, 9000, 1000, 4097, 4097},
      {"one past the limit", 4097, 0, 1, 4097, 4097},
  };
  std::string buf = std::string(300000, 'Z');
  for (const Case& c : cases) {
    const std::string bytes = pattern(c.size);
    FakeFile f(bytes, c.announced, c.step);
    ASSERT_TRUE(readAtMostInto(f, c.limit, buf).ok()) << c.what;
    EXPECT_EQ(buf, bytes.substr(0, c.want)) << c.what;
    // The plain form gives the same.
    FakeFile g(bytes, c.announced, c.step);
    auto whole = readAtMost(g, c.limit);
    ASSERT_TRUE(whole.ok()) << c.what;
    EXPECT_EQ(*whole, buf) << c.what;
  }
}

TEST(ReadAtMostInto, FailedReadLeavesNothing) {
  std::string buf = "old content";
  FakeFile f(pattern(100000), 100000, 1000, 50000);
  Status s = readAtMostInto(f, 1 << 20, buf);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "f: read failed");
  EXPECT_TRUE(buf.empty());
}

// The pool lends back what it was given, emptied, keeps no more than its
// few buffers, and frees the ones that grew too large.
TEST(PooledBytes, LendsKeptBuffersAndBoundsWhatItKeeps) {
  // Drain whatever earlier tests left.
  {
    std::vector<PooledBytes> drain(PooledBytes::kMaxIdle);
    for (auto& b : drain) std::string().swap(*b);
  }
  {
    std::vector<PooledBytes> held(PooledBytes::kMaxIdle + 2);
    for (auto& b : held) b->assign(100000, 'x');
  }
  EXPECT_EQ(PooledBytes::idleCount(), PooledBytes::kMaxIdle);
  {
    PooledBytes b;
    EXPECT_TRUE(b->empty());
    EXPECT_GE(b->capacity(), 100000u);  // the pages of an earlier read
    EXPECT_EQ(PooledBytes::idleCount(), PooledBytes::kMaxIdle - 1);
  }
  {
    std::vector<PooledBytes> all(PooledBytes::kMaxIdle);
    for (auto& b : all) b->resize(PooledBytes::kMaxKept + 1);
  }
  EXPECT_EQ(PooledBytes::idleCount(), 0u);
}

}  // namespace
}  // namespace plm
