// ParseEDF on byte fixtures built by the test writer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "edf/edf.h"
#include "edf_writer.h"

namespace plm {
namespace {

using testing::WFile;
using testing::WSignal;
using testing::writeEDF;
using namespace std::chrono;
using namespace std::string_literals;

// The samples-per-record field stays text so tests can write blank, signed or fractional values;
// data holds the signal's raw int16 samples over all records.
WSignal sig(std::string label, std::string samples, std::vector<int16_t> data) {
  WSignal s;
  s.label = std::move(label);
  s.samples = std::move(samples);
  s.data = std::move(data);
  return s;
}

// Two signals and an annotation signal over two records.
WFile twoSignals() {
  // Flow has 2 samples per record and Press 1, so two records take 4 and 2 values; the expected
  // Data shows the writer's default Flow limits scale each digital value by 0.1, so -1000 becomes
  // -100.
  WFile f;
  f.reserved = "EDF+C";
  f.records = "2";
  f.dataRecords = 2;
  f.signals.push_back(sig("Flow", "2", {-1000, 0, 500, 1000}));
  WSignal p = sig("Press", "1", {0, 32767});
  p.dimension = "cmH2O";
  p.physMin = "0";
  p.physMax = "40";
  p.digMin = "0";
  // Digital 0..32767 onto 0..40 cmH2O puts the top value exactly at 40.
  p.digMax = "32767";
  f.signals.push_back(p);
  // One annotation text per record: \x14 ends an onset and \x15 starts a duration, as in EDF+;
  // each record's first entry, with empty text, only stamps the record's time and is not reported.
  f.signals.push_back(testing::annotationSignal(
      {"+0\x14\x14\0+10\x15" "5\x14Hypopnea\x14\0"s, "+60\x14\x14\0+75\x14" "Apnea\x14\0"s}));
  return f;
}

TEST(ParseEDF, ReadsHeaderSignalsAndAnnotations) {
  WFile w = twoSignals();
  // Spaces padding both sides of the patient field are trimmed.
  w.patient = "  Jane Doe  ";
  auto r = ParseEDF("a.edf", writeEDF(w));
  ASSERT_TRUE(r.ok()) << r.error();
  const EDFFile& f = *r;
  EXPECT_EQ(f.Name, "a.edf");
  EXPECT_EQ(f.Patient, "Jane Doe");
  EXPECT_EQ(f.Recording, "Startdate 01-FEB-2024");
  EXPECT_EQ(f.Reserved, "EDF+C");
  EXPECT_EQ(f.Start, sys_days(2024y / 2 / 1) + 22h + 15min);
  EXPECT_EQ(f.NumRecords, 2);
  EXPECT_DOUBLE_EQ(f.RecDuration, 60);
  EXPECT_FALSE(f.Truncated);
  ASSERT_EQ(f.Signals.size(), 3u);

  const EDFSignal& flow = f.Signals[0];
  EXPECT_EQ(flow.Label, "Flow");
  EXPECT_EQ(flow.Dimension, "L/s");
  EXPECT_EQ(flow.Samples, 2);
  EXPECT_EQ(flow.Invalid, "");
  EXPECT_EQ(flow.Data, (std::vector<float>{-100, 0, 50, 100}));

  const EDFSignal& press = f.Signals[1];
  ASSERT_EQ(press.Data.size(), 2u);
  EXPECT_FLOAT_EQ(press.Data[0], 0);
  EXPECT_FLOAT_EQ(press.Data[1], 40);

  EXPECT_TRUE(isAnnotation(f.Signals[2]));
  // The annotation signal yields no samples; its texts land in Annotations.
  EXPECT_TRUE(f.Signals[2].Data.empty());
  ASSERT_EQ(f.Annotations.size(), 2u);
  EXPECT_EQ(f.Annotations[0].Text, "Hypopnea");
  EXPECT_DOUBLE_EQ(f.Annotations[0].Onset, 10);
  EXPECT_DOUBLE_EQ(f.Annotations[0].Duration, 5);
  EXPECT_EQ(f.Annotations[1].Text, "Apnea");
  EXPECT_DOUBLE_EQ(f.Annotations[1].Onset, 75);
  // "+75" has no \x15 part, so the duration is -1, not 0.
  EXPECT_DOUBLE_EQ(f.Annotations[1].Duration, -1);
}

// Each case mutates a fresh two-signal fixture and expects this exact message, file name first.
struct ErrorCase {
  const char* what;
  std::function<void(WFile&)> change;
  std::string message;
};

TEST(ParseEDF, HeaderErrors) {
  // Signal counts must lie in 1..512, and text reads as 0; durations must be finite, not negative
  // and at most 1e7; samples per record must be a whole number in 1..1000000. With no records,
  // four signal headers would need 1280 bytes, but the file holds only the 1024 written for three.
  const std::vector<ErrorCase> cases = {
      {"date not a date", [](WFile& f) { f.date = "today"; }, "f.edf: bad start date \"today\""},
      {"date two parts", [](WFile& f) { f.date = "01.02"; }, "f.edf: bad start date \"01.02\""},
      {"time not a time", [](WFile& f) { f.time = "22:15:00"; }, "f.edf: bad start time \"22:15:00\""},
      {"duration text", [](WFile& f) { f.duration = "one"; }, "f.edf: bad record duration"},
      {"duration negative", [](WFile& f) { f.duration = "-1"; }, "f.edf: bad record duration"},
      {"duration too long", [](WFile& f) { f.duration = "10000001"; }, "f.edf: bad record duration"},
      {"duration NaN", [](WFile& f) { f.duration = "NaN"; }, "f.edf: bad record duration"},
      {"signal count 0", [](WFile& f) { f.signalCount = "0"; }, "f.edf: bad signal count 0"},
      {"signal count 513", [](WFile& f) { f.signalCount = "513"; }, "f.edf: bad signal count 513"},
      {"signal count text", [](WFile& f) { f.signalCount = "two"; }, "f.edf: bad signal count 0"},
      {"header cut short", [](WFile& f) { f.signalCount = "4"; f.dataRecords = 0; },
       "f.edf: bad signal count 4"},
      {"samples 0", [](WFile& f) { f.signals[1].samples = "0"; },
       "f.edf: signal 1 (\"Press\"): samples per record \"0\" out of range"},
      {"samples too many", [](WFile& f) { f.signals[1].samples = "1000001"; },
       "f.edf: signal 1 (\"Press\"): samples per record \"1000001\" out of range"},
      {"samples blank", [](WFile& f) { f.signals[0].samples = ""; },
       "f.edf: signal 0 (\"Flow\"): samples per record \"\" out of range"},
      {"samples fraction", [](WFile& f) { f.signals[0].samples = "2.5"; },
       "f.edf: signal 0 (\"Flow\"): samples per record \"2.5\" out of range"},
  };
  for (const auto& c : cases) {
    WFile w = twoSignals();
    c.change(w);
    auto r = ParseEDF("f.edf", writeEDF(w));
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
  // 255 bytes is one short of the fixed 256-byte first part of the header.
  auto small = ParseEDF("f.edf", writeEDF(twoSignals()).substr(0, 255));
  ASSERT_FALSE(small.ok());
  EXPECT_EQ(small.error(), "f.edf: file too small for EDF header");
}

TEST(ParseEDF, AcceptedOddities) {
  struct Case {
    const char* what;
    std::function<void(WFile&)> change;
    std::function<void(const EDFFile&)> check;
  };
  // Zero and blank durations read as 0, and "1e7" is taken while "10000001" is refused; the
  // header-bytes and version fields go unchecked, and Flow's first sample still reading -100 shows
  // the data is found without the header-bytes field.
  const std::vector<Case> cases = {
      {"zero duration", [](WFile& f) { f.duration = "0"; },
       [](const EDFFile& f) { EXPECT_EQ(f.RecDuration, 0); }},
      {"blank duration", [](WFile& f) { f.duration = ""; },
       [](const EDFFile& f) { EXPECT_EQ(f.RecDuration, 0); }},
      {"largest duration", [](WFile& f) { f.duration = "1e7"; },
       [](const EDFFile& f) { EXPECT_EQ(f.RecDuration, 1e7); }},
      {"signed duration", [](WFile& f) { f.duration = "+0.5"; },
       [](const EDFFile& f) { EXPECT_EQ(f.RecDuration, 0.5); }},
      {"header bytes ignored", [](WFile& f) { f.headerBytes = "garbage"; },
       [](const EDFFile& f) { EXPECT_EQ(f.Signals[0].Data[0], -100); }},
      {"samples with sign", [](WFile& f) { f.signals[1].samples = "+1"; },
       [](const EDFFile& f) { EXPECT_EQ(f.Signals[1].Samples, 1); }},
      {"version ignored", [](WFile& f) { f.version = "\x01\x02"; },
       [](const EDFFile& f) { EXPECT_EQ(f.Signals.size(), 3u); }},
  };
  for (const auto& c : cases) {
    WFile w = twoSignals();
    c.change(w);
    auto r = ParseEDF("f.edf", writeEDF(w));
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    // The trace comes after the assertion, which names the case itself, so it labels failures
    // raised inside check.
    SCOPED_TRACE(c.what);
    c.check(*r);
  }
}

TEST(ParseEDF, StartDateAndTime) {
  struct Case {
    std::string date, time;
    sys_seconds want;
  };
  // Two-digit years 85..99 fall in the 1900s and 00..84 in the 2000s: 84 gives 2084 and 85 gives
  // 1985.
  const std::vector<Case> cases = {
      {"01.02.84", "00.00.00", sys_days(2084y / 2 / 1)},
      {"01.02.85", "00.00.00", sys_days(1985y / 2 / 1)},
      {"29.02.24", "23.59.59", sys_days(2024y / 2 / 29) + 23h + 59min + 59s},
      // Values beyond their ranges roll over into the next larger unit.
      {"30.02.23", "00.00.00", sys_days(2023y / 3 / 2)},
      {"01.13.24", "00.00.00", sys_days(2025y / 1 / 1)},
      {"00.01.24", "00.00.00", sys_days(2023y / 12 / 31)},
      {"31.12.24", "24.00.60", sys_days(2025y / 1 / 1) + 1min},
      // Text after the third number is ignored.
      {"1.2.3xyz", "1.2.3abc", sys_days(2003y / 2 / 1) + 1h + 2min + 3s},
  };
  // Day 30 of February 2023 is two days past its 28, so 2 March; 24.00.60 on 31.12.24 is midnight
  // plus a minute of the next day, 00:01 on 1 January 2025.
  for (const auto& c : cases) {
    WFile w = twoSignals();
    w.date = c.date;
    w.time = c.time;
    auto r = ParseEDF("f.edf", writeEDF(w));
    ASSERT_TRUE(r.ok()) << c.date << " " << r.error();
    EXPECT_EQ(r->Start, c.want) << c.date << " " << c.time;
  }
}

// Each record of the one Flow signal is 2 samples of 2 bytes, so halfRecord's 2 extra bytes are
// half a record.
TEST(ParseEDF, RecordCounts) {
  struct Case {
    const char* what;
    std::string announced;
    int written;
    bool halfRecord;  // half of one more record follows
    int64_t want;
    bool truncated;
  };
  // A count of -1 takes the whole records present and marks the file truncated; a larger announced
  // count stops at the whole records present, dropping the half record, also truncated; a smaller
  // one reads only what it announces and is not truncated; blank, zero and unparsable counts give
  // 0 records.
  const std::vector<Case> cases = {
      {"as announced", "3", 3, false, 3, false},
      {"still recording", "-1", 4, false, 4, true},
      {"blank count", "", 4, false, 0, false},
      {"fewer than announced", "10", 7, true, 7, true},
      {"more than announced", "2", 5, false, 2, false},
      {"announced zero", "0", 3, false, 0, false},
      {"unparsable count", "many", 3, false, 0, false},
  };
  for (const auto& c : cases) {
    WFile w;
    w.records = c.announced;
    w.dataRecords = c.written;
    w.signals.push_back(sig("Flow", "2", std::vector<int16_t>(20, 1000)));
    std::string bytes = writeEDF(w);
    if (c.halfRecord) bytes += std::string(2, '\0');
    auto r = ParseEDF("f.edf", bytes);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(r->NumRecords, c.want) << c.what;
    EXPECT_EQ(r->Truncated, c.truncated) << c.what;
    // With two samples per record, Data holds 2 * NumRecords values, for example 14 for 7 whole
    // records.
    EXPECT_EQ(r->Signals[0].Data.size(), static_cast<size_t>(2 * c.want)) << c.what;
  }
}

TEST(ParseEDF, HeaderOnlyReadsNoRecords) {
  WFile w = twoSignals();
  w.records = "-1";
  std::string bytes = writeEDF(w);
  // 256 + 256 * 3 = 1024 bytes is the whole header for three signals; a header-only parse needs no
  // record bytes and, unlike a full parse of a -1 count, reports 0 records and no truncation.
  auto r = ParseEDF("f.edf", bytes.substr(0, 256 + 256 * 3), true);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->NumRecords, 0);
  EXPECT_FALSE(r->Truncated);
  EXPECT_TRUE(r->Signals[0].Data.empty());
  EXPECT_TRUE(r->Annotations.empty());
  EXPECT_EQ(r->Signals[2].Label, "EDF Annotations");
}

TEST(ParseEDF, SignalValidityAndMissingValues) {
  struct Case {
    const char* what;
    std::function<void(WSignal&)> change;
    std::string invalid;
  };
  // A signal with bad limits still parses: Invalid names the reason and every sample becomes NaN.
  // Digital limits must fit int16 with min below max; equal physical limits and non-finite ones,
  // including 1e999 overflowing a double, give different reasons.
  const std::vector<Case> cases = {
      {"equal digital limits", [](WSignal& s) { s.digMin = s.digMax = "5"; }, "invalid digital range"},
      {"reversed digital limits", [](WSignal& s) { s.digMin = "10"; s.digMax = "-10"; }, "invalid digital range"},
      {"digital min below int16", [](WSignal& s) { s.digMin = "-32769"; }, "invalid digital range"},
      {"digital max above int16", [](WSignal& s) { s.digMax = "32768"; }, "invalid digital range"},
      {"limits missing", [](WSignal& s) { s.digMin = s.digMax = ""; }, "invalid digital range"},
      {"limits unparsable", [](WSignal& s) { s.digMin = "low"; s.digMax = "high"; }, "invalid digital range"},
      {"zero physical range", [](WSignal& s) { s.physMin = s.physMax = "7"; }, "zero physical range"},
      {"physical NaN", [](WSignal& s) { s.physMax = "nan"; }, "invalid physical range"},
      {"physical infinite", [](WSignal& s) { s.physMin = "-Inf"; }, "invalid physical range"},
      {"physical overflow", [](WSignal& s) { s.physMax = "1e999"; }, "invalid physical range"},
  };
  for (const auto& c : cases) {
    WFile w;
    WSignal s = sig("Flow", "2", {1, 2});
    c.change(s);
    w.signals.push_back(s);
    auto r = ParseEDF("f.edf", writeEDF(w));
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    const EDFSignal& got = r->Signals[0];
    EXPECT_EQ(got.Invalid, c.invalid) << c.what;
    ASSERT_EQ(got.Data.size(), 2u) << c.what;
    EXPECT_TRUE(std::isnan(got.Data[0]) && std::isnan(got.Data[1])) << c.what;
  }
}

// Signals at the edges of their conversion: out of range, beyond float32,
// fractional and reversed limits.
WFile rangeCases() {
  WFile w;
  // Digital -100..100 onto physical -1..1; one value on each side of the
  // range and the limits themselves.
  WSignal s = sig("Flow", "5", {-101, -100, 0, 100, 101});
  // The gain is 2 / 200 = 0.01 per digital step, so -100 gives -1 and 100 gives 1, while -101 and
  // 101 lie outside the digital limits.
  s.physMin = "-1";
  s.physMax = "1";
  s.digMin = "-100";
  s.digMax = "100";
  w.signals.push_back(s);
  // A physical maximum beyond float32: the top value would be infinite.
  WSignal big = sig("Big", "3", {0, 1, 32767});
  // Digital 1 gives 1e39 / 32767, about 3.05e34 and finite in float; 32767 gives 1e39, past the
  // float maximum of about 3.4e38.
  big.physMin = "0";
  big.physMax = "1e39";
  big.digMin = "0";
  big.digMax = "32767";
  w.signals.push_back(big);
  // Fractional digital limits admit the integers inside them.
  WSignal frac = sig("Frac", "3", {-2, -1, 1});
  // Limits -1.5..0.5 admit only -1 and 0; gain and offset come to 1 and 0, so -1 stays -1, while
  // -2 and 1 fall outside.
  frac.digMin = "-1.5";
  frac.digMax = "0.5";
  frac.physMin = "-1.5";
  frac.physMax = "0.5";
  w.signals.push_back(frac);

  // A reversed physical range is a valid, falling conversion.
  WSignal falling = sig("Falling", "3", {-11, -10, 10});
  // The gain is (-1 - 1) / 20 = -0.1 with offset 0, so -10 gives 1, 10 gives -1, and -11 is out of
  // range.
  falling.physMin = "1";
  falling.physMax = "-1";
  falling.digMin = "-10";
  falling.digMax = "10";
  w.signals.push_back(falling);
  // Fractional limits with no integer between them: nothing is in range.
  WSignal empty = sig("Empty", "2", {0, 1});
  // The signal stays valid, with an empty Invalid, yet every sample is NaN.
  empty.digMin = "0.2";
  empty.digMax = "0.8";
  w.signals.push_back(empty);

  return w;
}

TEST(ParseEDF, OutOfRangeAndNonFiniteSamplesBecomeNaN) {
  WFile w = rangeCases();
  auto r = ParseEDF("f.edf", writeEDF(w));
  ASSERT_TRUE(r.ok()) << r.error();
  const auto& d = r->Signals[0].Data;
  EXPECT_TRUE(std::isnan(d[0]));
  EXPECT_FLOAT_EQ(d[1], -1);
  EXPECT_FLOAT_EQ(d[2], 0);
  EXPECT_FLOAT_EQ(d[3], 1);
  EXPECT_TRUE(std::isnan(d[4]));

  const auto& b = r->Signals[1].Data;
  EXPECT_EQ(r->Signals[1].Invalid, "");
  EXPECT_EQ(b[0], 0);
  EXPECT_TRUE(std::isfinite(b[1]));
  EXPECT_TRUE(std::isnan(b[2]));  // never an infinity

  const auto& fr = r->Signals[2].Data;
  EXPECT_TRUE(std::isnan(fr[0]));
  EXPECT_FLOAT_EQ(fr[1], -1);
  EXPECT_TRUE(std::isnan(fr[2]));

  const auto& fa = r->Signals[3].Data;
  EXPECT_TRUE(std::isnan(fa[0]));
  EXPECT_FLOAT_EQ(fa[1], 1);
  EXPECT_FLOAT_EQ(fa[2], -1);

  EXPECT_EQ(r->Signals[4].Invalid, "");
  EXPECT_TRUE(std::isnan(r->Signals[4].Data[0]) && std::isnan(r->Signals[4].Data[1]));
}

// Digital mode keeps the raw int16 values and fills no Data; converting them with physicalValues
// must reproduce the physical parse bit for bit. Bad's reversed digital limits make it invalid,
// and invalid or annotation signals get no Digital values.
TEST(ParseEDF, DigitalReadConvertsToTheSameFloats) {
  WFile w = rangeCases();
  WSignal bad = sig("Bad", "2", {1, 2});
  bad.digMin = "5";
  bad.digMax = "-5";
  w.signals.push_back(bad);
  w.signals.push_back(testing::annotationSignal({"+0\x14\x14\0"s}));
  const std::string bytes = writeEDF(w);
  auto phys = ParseEDF("f.edf", bytes);
  auto dig = ParseEDF("f.edf", bytes, false, EDFSamples::Digital);
  ASSERT_TRUE(phys.ok() && dig.ok());
  ASSERT_EQ(phys->Signals.size(), dig->Signals.size());
  for (size_t i = 0; i < dig->Signals.size(); i++) {
    const EDFSignal& d = dig->Signals[i];
    EXPECT_TRUE(d.Data.empty()) << d.Label;
    if (!d.Invalid.empty() || isAnnotation(d)) {
      EXPECT_TRUE(d.Digital.empty()) << d.Label;
      continue;
    }
    EXPECT_EQ(d.Digital, w.signals[i].data) << d.Label;
    std::vector<float> back(d.Digital.size());
    physicalValues(d, d.Digital, back.data());
    const std::vector<float>& want = phys->Signals[i].Data;
    ASSERT_EQ(back.size(), want.size()) << d.Label;
    for (size_t k = 0; k < back.size(); k++) {
      // Bit patterns are compared because NaN never equals itself, so both paths must also give
      // the same NaN.
      EXPECT_EQ(std::bit_cast<uint32_t>(back[k]), std::bit_cast<uint32_t>(want[k]))
          << d.Label << " " << k;
    }
  }
}

TEST(ParseEDF, ConversionIsDoubleRoundedToFloat) {
  WFile w;
  WSignal s = sig("Press", "1", {12345});
  s.physMin = "-3.3";
  s.physMax = "40.7";
  s.digMin = "-32768";
  s.digMax = "32767";
  w.signals.push_back(s);
  auto r = ParseEDF("f.edf", writeEDF(w));
  ASSERT_TRUE(r.ok());
  // Gain and offset are taken in double and rounded to float once: 44 / 65535 per step and an
  // offset near 18.7003, giving about 26.989 for 12345.
  double gain = (40.7 - -3.3) / (32767.0 - -32768.0);
  double offset = -3.3 - gain * -32768.0;
  EXPECT_EQ(r->Signals[0].Data[0], static_cast<float>(gain * 12345 + offset));
}

TEST(Lookup, CaseFoldingPreferenceAndValidity) {
  WFile w;
  WSignal broken = sig("MaskOn", "1", {0});
  // Equal digital limits make this signal invalid, so Lookup must pass over it.
  broken.digMin = broken.digMax = "0";
  w.signals.push_back(broken);
  w.signals.push_back(sig("mask on", "1", {0}));
  w.signals.push_back(sig("MASK ON", "1", {0}));
  w.signals.push_back(sig("Ärger.2s", "1", {0}));
  // A label without the final s is still taken as an annotation signal, so it gets no samples.
  w.signals.push_back(sig("EDF Annotation", "1", {0}));
  auto r = ParseEDF("f.edf", writeEDF(w));
  ASSERT_TRUE(r.ok()) << r.error();
  const EDFFile& f = *r;
  // The invalid "MaskOn" is passed over; the first "mask on" in header order
  // wins.
  EXPECT_EQ(f.Lookup({"MaskOn", "Mask On"}), &f.Signals[1]);
  // The first name that finds a signal wins, whatever the header order.
  EXPECT_EQ(f.Lookup({"ärger.2S", "mask on"}), &f.Signals[3]);
  EXPECT_EQ(f.Lookup({"Leak"}), nullptr);
  const std::vector<std::string> names = {"nothing", "MASK on"};
  // A named vector works like a braced list; "nothing" misses, so "MASK on" decides, and the first
  // case-folded match in header order, signal 1, wins.
  EXPECT_EQ(f.Lookup(names), &f.Signals[1]);
  EXPECT_TRUE(isAnnotation(f.Signals[4]));
  EXPECT_TRUE(f.Signals[4].Data.empty());
  EXPECT_FALSE(isAnnotation(f.Signals[1]));
}

}  // namespace
}  // namespace plm
