// ReadEDF through a source view: whole and header-only reads, the size
// limit, and the registration of reads in progress.
#include <gtest/gtest.h>

#include "core/progress.h"
#include "edf/edf.h"
#include "edf_writer.h"
#include "mem_fs.h"

namespace plm {
namespace {

using testing::MemFS;
using testing::WFile;
using testing::WSignal;
using testing::writeEDF;

// One 2-sample signal: 4 bytes per record.
WFile oneSignal(std::string announced, int written) {
  // The announced count is passed as text, so a case can store "-1", a blank field, or a count
  // that disagrees with the number of records actually written.
  WFile w;
  w.records = std::move(announced);
  w.dataRecords = written;
  WSignal s;
  s.samples = "2";
  // Every digital sample is 100. With the writer's default ranges (digital -1000..1000 onto
  // physical -100..100) it decodes to (100 + 1000) * 0.1 - 100 = 10, which WholeReadDecodes
  // expects.
  s.data.assign(2 * static_cast<size_t>(written), 100);
  w.signals.push_back(s);
  return w;
}

TEST(ReadEDF, HeaderOnlyTakesTheCountFromTheFileSize) {
  struct Case {
    const char* what;
    std::string announced;
    int written;
    bool halfRecord;
    int64_t want;
  };
  // The cases expect the announced count when it is positive and within what the data holds (5, or
  // 3 of 8). They expect the count derived from the file size for -1, a blank field, zero, and an
  // announced 10 with only 7 present.
  const std::vector<Case> cases = {
      {"as announced", "5", 5, false, 5},
      {"still recording", "-1", 6, false, 6},
      {"blank count", "", 6, false, 6},
      {"zero announced", "0", 4, false, 4},
      {"fewer than announced", "10", 7, true, 7},
      {"more than announced", "3", 8, false, 3},
  };
  for (const auto& c : cases) {
    MemFS fs;
    std::string bytes = writeEDF(oneSignal(c.announced, c.written));
    // Two extra bytes make half of a 4-byte record; the expected 7 shows that a partial record is
    // not counted.
    if (c.halfRecord) bytes += std::string(2, '\0');
    fs.add("DATALOG/f.edf", bytes);
    auto r = ReadEDF(fs, "DATALOG/f.edf", true);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(r->NumRecords, c.want) << c.what;
    // Truncated stays false in a header-only read, even when fewer records are present than
    // announced.
    EXPECT_FALSE(r->Truncated) << c.what;
    // A header-only read leaves the sample data empty.
    EXPECT_TRUE(r->Signals[0].Data.empty()) << c.what;
  }
}

TEST(ReadEDF, WholeReadDecodes) {
  MemFS fs;
  fs.add("f.edf", writeEDF(oneSignal("-1", 3)));
  auto r = ReadEDF(fs, "f.edf");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->NumRecords, 3);
  // A whole read of a file whose count is announced as -1 is expected to report Truncated.
  EXPECT_TRUE(r->Truncated);
  EXPECT_EQ(r->Signals[0].Data, std::vector<float>(6, 10));
}

// A header longer than the first read (40 signals, 10,496 bytes) is read
// on to its end; cut short there, it says so as a shorter one does.
TEST(ReadEDF, HeaderBeyondTheFirstRead) {
  WFile w = oneSignal("3", 3);
  for (int k = 1; k < 40; k++) {
    WSignal s = w.signals[0];
    s.label = "S" + std::to_string(k);
    w.signals.push_back(s);
  }
  const std::string bytes = writeEDF(w);
  MemFS fs;
  fs.add("f.edf", bytes);
  auto r = ReadEDF(fs, "f.edf", true);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->Signals.size(), 40u);
  EXPECT_EQ(r->Signals[39].Label, "S39");
  EXPECT_EQ(r->NumRecords, 3);
  // Both cuts leave the 256-byte main header whole and stop inside the signal header, which runs
  // to byte 10,496, so each must fail as a short signal header.
  for (size_t cut : {size_t{8192}, size_t{9000}}) {
    MemFS short_;
    short_.add("f.edf", bytes.substr(0, cut));
    auto c = ReadEDF(short_, "f.edf", true);
    ASSERT_FALSE(c.ok()) << cut;
    EXPECT_EQ(c.error(), "f.edf: short signal header: unexpected EOF") << cut;
  }
}

TEST(ReadEDF, Errors) {
  std::string good = writeEDF(oneSignal("1", 1));  // 512 header bytes
  WFile many = oneSignal("1", 1);
  // The count field claims 600 signals while only one signal header is written.
  many.signalCount = "600";
  struct Case {
    const char* what;
    std::string bytes;
    bool headerOnly;
    std::string message;
  };
  // Header-only reads tell a read that got no bytes (EOF) from one that got some (unexpected EOF),
  // both in the header and in the signal header. A whole read reports the same cut files by their
  // size instead: as too small, or with a signal count the size cannot hold.
  const std::vector<Case> cases = {
      {"empty, header only", "", true, "f.edf: short header: EOF"},
      {"part of a header", good.substr(0, 100), true, "f.edf: short header: unexpected EOF"},
      {"no signal header", good.substr(0, 256), true, "f.edf: short signal header: EOF"},
      {"part of a signal header", good.substr(0, 300), true,
       "f.edf: short signal header: unexpected EOF"},
      {"signal count, header only", writeEDF(many), true, "f.edf: bad signal count 600"},
      {"empty, whole", "", false, "f.edf: file too small for EDF header"},
      {"signal header cut, whole", good.substr(0, 300), false, "f.edf: bad signal count 1"},
  };
  for (const auto& c : cases) {
    MemFS fs;
    fs.add("f.edf", c.bytes);
    auto r = ReadEDF(fs, "f.edf", c.headerOnly);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
  MemFS fs;
  auto missing = ReadEDF(fs, "gone.edf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "gone.edf: file does not exist");  // the view's own text
}

TEST(ReadEDF, ReadErrorsNameTheFileOnce) {
  // The view's errors begin with the path already (an archive entry that
  // does not inflate, say); the reader adds what it was reading.
  const std::string good = writeEDF(oneSignal("1", 1));
  struct Case {
    const char* what;
    size_t readable;
    bool headerOnly;
    std::string message;
  };
  const Case cases[] = {
      {"in the header", 100, true, "x/f.edf: short header: Zlib error: data error"},
      {"in the signal header", 300, true, "x/f.edf: short signal header: Zlib error: data error"},
      {"whole read", 300, false, "x/f.edf: Zlib error: data error"},
  };
  for (const Case& c : cases) {
    MemFS fs;
    // The file yields its first readable bytes and then the given error; 100 lies inside the
    // 256-byte header and 300 inside the signal header.
    fs.addFailing("x/f.edf", good.substr(0, c.readable), "Zlib error: data error");
    // The expected texts name the path once and add the stage (header or signal header) only for
    // header-only reads. They end with the view's error.
    auto r = ReadEDF(fs, "x/f.edf", c.headerOnly);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}

TEST(ReadEDF, SizeLimit) {
  // A valid header announcing no records, then zeros up to the size.
  std::string head = writeEDF(oneSignal("0", 0));
  MemFS fs;
  // The header is padded with zeros to the given size, so one file sits exactly at kMaxEDFBytes
  // and the other one byte over.
  fs.addSized("exact.edf", head, kMaxEDFBytes);
  fs.addSized("over.edf", head, kMaxEDFBytes + 1);
  auto exact = ReadEDF(fs, "exact.edf");
  ASSERT_TRUE(exact.ok()) << exact.error();
  // A whole read of this header is expected to give 0 records despite the zero fill after it.
  EXPECT_EQ(exact->NumRecords, 0);
  auto over = ReadEDF(fs, "over.edf");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "over.edf: file larger than 256 MB - refused");
  // A header-only read is not limited.
  auto header = ReadEDF(fs, "over.edf", true);
  ASSERT_TRUE(header.ok()) << header.error();
}

TEST(ReadEDF, RegistersTheReadWhileItRuns) {
  long long now = 0;
  // The clock counts nanoseconds, as 12,000,000,000 being shown as 12s bears out.
  setProgressClockForTest([&] { return now; });
  // A progress run named "card" stays open for the whole test and is closed by progEnd at the end.
  progStart("card");
  MemFS fs;
  fs.add("DATALOG/slow.edf", writeEDF(oneSignal("1", 1)));
  std::vector<std::string> slowDuring;
  // Each read advances the fake clock, and the snapshot is taken inside a read while the file is
  // still registered.
  fs.onRead = [&] {
    now += 12'000'000'000;  // every read takes twelve seconds
    // Only the first snapshot is kept, so the expected age is a single read's 12 seconds.
    if (slowDuring.empty()) slowDuring = progSnapshot().Slow;
  };
  auto r = ReadEDF(fs, "DATALOG/slow.edf");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(slowDuring, std::vector<std::string>{"DATALOG/slow.edf (12s)"});
  EXPECT_TRUE(progSnapshot().Slow.empty());  // completed on return

  // Also on a failing path.
  fs.add("bad.edf", "short");
  slowDuring.clear();
  EXPECT_FALSE(ReadEDF(fs, "bad.edf").ok());
  EXPECT_EQ(slowDuring, std::vector<std::string>{"bad.edf (12s)"});
  EXPECT_TRUE(progSnapshot().Slow.empty());
  progEnd();
  // Restores the real clock so that later tests do not run on the fake one.
  setProgressClockForTest(nullptr);
}

}  // namespace
}  // namespace plm
