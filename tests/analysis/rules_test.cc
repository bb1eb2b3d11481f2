// The fixed rules of the analysis: event codes, units, statistics, rounding,
// the text form of curves and the JSON form of summaries and details.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "analysis/channels.h"
#include "analysis/classify.h"
#include "analysis/detail.h"
#include "analysis/stats.h"
#include "card/cache.h"
#include "card/cache_read.h"
#include "card/day_summary.h"
#include "card/round.h"

namespace plm {
namespace {

// A quiet NaN stands for a missing sample; stats leave it out, while a Tally still counts it for
// predicates, as the NaN count check below shows.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// classify matches whole phrases after trimming outer whitespace and ignoring case, so "
// obstructive APNEA\t" gives "OA". A doubled inner space, the spelling "Apnoea", unknown text and
// empty text all give the empty code.
TEST(Classify, Table) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"Obstructive Apnea", "OA"}, {"  obstructive APNEA\t", "OA"}, {"Central Apnea", "CA"},
      {"Hypopnea", "H"},           {"Apnea", "UA"},                 {"Arousal", "RERA"},
      {"Apnoea", ""},              {"Obstructive  Apnea", ""},      {"CSR Start", ""},
      {"Recording starts", ""},    {"", ""},
  };
  // Streaming the text names the failing row in the test output.
  for (const Case& c : cases) EXPECT_EQ(classify(c.text), c.code) << c.text;
}

// The conversion depends on the key as well as the unit: "L/s" becomes "L/min" with factor 60 for
// leak and flow, but stays "L/s" with factor 1 for mv. vt in litres becomes mL with factor 1000.
// Unit text is trimmed and matched without regard to case, and a unit already in its target form
// keeps factor 1.
TEST(NormUnit, Table) {
  struct Case {
    const char* key;
    const char* unit;
    const char* want;
    double factor;
  } cases[] = {
      {"leak", "L/s", "L/min", 60},   {"flow", "l/S", "L/min", 60},
      {"leak", " L/s ", "L/min", 60}, {"leak", "L/min", "L/min", 1},
      {"vt", "L", "mL", 1000},        {"vt", "l", "mL", 1000},
      {"vt", "mL", "mL", 1},          {"mv", "L/s", "L/s", 1},
      {"press", "cmH2O", "cmH2O", 1}, {"spo2", "\xC3\x82%", "%", 1},
      {"leak", "L\xC3\x82/s", "L/min", 60},
      {"pulse", "\xC3\x82\xC2\xB0", "\xC2\xB0", 1},  // "Â°" becomes "°"
  };
  for (const Case& c : cases) {
    // The factors are whole numbers, so they are compared exactly rather than within a tolerance.
    UnitNorm n = normUnit(c.key, c.unit);
    EXPECT_EQ(n.unit, c.want) << c.key << " " << c.unit;
    EXPECT_EQ(n.factor, c.factor) << c.key << " " << c.unit;
  }
}

// The table has 17 channels in a fixed order that the key string pins. Entry 4 (epap) lists three
// signal names, and entry 15 (spo2) is read from files of kind SA2. matchKind maps the file kind
// "SAD" onto "SA2" and keeps "PLD" as it is.
TEST(ChannelTable, OrderAndKinds) {
  auto t = channelTable();
  ASSERT_EQ(t.size(), 17u);
  std::string keys;
  // Each key is followed by a comma, the last one too, so the expected string ends in one.
  for (const auto& c : t) keys += std::string(c.key) + ",";
  EXPECT_EQ(keys, "flow,press_hi,press,maskpress,epap,leak,rr,vt,mv,snore,flg,ie,ti,te,tgmv,spo2,pulse,");
  EXPECT_EQ(t[4].signals.size(), 3u);
  EXPECT_EQ(t[4].signals[1], "EPRPress.2s");
  EXPECT_EQ(t[15].kind, "SA2");
  EXPECT_EQ(matchKind("SAD"), "SA2");
  EXPECT_EQ(matchKind("PLD"), "PLD");
}

// Figures are compared as doubles within a few units in the last place and the count exactly; the
// parameters follow the Stat field order Med, P95, Max, Min, Mean, N.
void expectStat(const Stat& s, double med, double p95, double max, double min, double mean,
                int64_t n) {
  EXPECT_DOUBLE_EQ(s.Med, med);
  EXPECT_DOUBLE_EQ(s.P95, p95);
  EXPECT_DOUBLE_EQ(s.Max, max);
  EXPECT_DOUBLE_EQ(s.Min, min);
  EXPECT_DOUBLE_EQ(s.Mean, mean);
  EXPECT_EQ(s.N, n);
}

// Quantiles interpolate linearly at position q × (n − 1) of the sorted values. For 4,1,3,2 sorted
// to 1,2,3,4, the median sits at 1.5, between 2 and 3, giving 2.5; p95 sits at 2.85, giving 3 +
// 0.85 × (4 − 3) = 3.85. A single value is every figure at once.
TEST(Stats, InterpolatesBetweenClosestRanks) {
  const std::vector<float> four{4, 1, 3, 2};
  expectStat(stats(four), 2.5, 3.85, 4, 1, 2.5, 4);
  const std::vector<float> one{5};
  expectStat(stats(one), 5, 5, 5, 5, 5, 1);
  // 21 values 0..20: p95 falls exactly on rank 19.
  std::vector<float> ramp;
  // Built in descending order, so stats cannot rely on sorted input; 0.95 × 20 = 19 lands exactly
  // on a value.
  for (int i = 20; i >= 0; i--) ramp.push_back(static_cast<float>(i));
  expectStat(stats(ramp), 10, 19, 20, 0, 10, 21);
}

// stats is checked against a reference that sorts a copy and interpolates, over three kinds of
// data and sizes from 2 to 60000.
TEST(Stats, SelectionAgreesWithSortedRanks) {
  // Quantised samples with many repeats, as a device's curves are; values
  // of both signs and of many magnitudes, so that the selection has to look
  // at every part of a float's bits; and a long run of one value.
  struct Case {
    size_t n;
    int kind;
  };
  for (Case c : {Case{2, 0}, Case{3, 0}, Case{20, 0}, Case{101, 0}, Case{1000, 0},
                 Case{4097, 0}, Case{50000, 0}, Case{3, 1}, Case{777, 1}, Case{60000, 1},
                 Case{30000, 2}}) {
    const size_t n = c.n;
    std::vector<float> v;
    // A fixed seed and a 32-bit linear congruential step, which wraps modulo 2^32, give every run
    // the same samples.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
      x = x * 1103515245u + 12345u;
      if (c.kind == 0) {
        // Kind 0 has 97 levels, 0, 0.02, … 1.92, so a large n repeats each level many times.
        v.push_back(static_cast<float>((x >> 16) % 97) * 0.02f);
      } else if (c.kind == 1) {
        // Kind 1 scales a 16-bit integer by a power of two from 2^-12 to 2^3 and takes its sign
        // from the lowest bit, so values spread over many exponents and both signs.
        const float mag = std::ldexp(static_cast<float>((x >> 8) & 0xffff), ((x >> 4) & 15) - 12);
        v.push_back((x & 1) != 0 ? -mag : mag);
      } else {
        // In kind 2, every tenth sample is an integer from −3 to 3 and all the others are 8.5, so
        // one value fills nine tenths of the data.
        v.push_back(i % 10 == 0 ? static_cast<float>((x >> 16) % 7) - 3.0f : 8.5f);
      }
    }
    // A negative zero, which sorts equal to zero, is mixed into the signed data.
    if (c.kind == 1) v[n / 2] = -0.0f;
    std::vector<float> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // Reference quantile: lo and hi are the floor and ceiling of p, and the result is rounded to
    // two decimals as stats rounds. For n = 20 and q = 0.95, p = 18.05, so it blends sorted[18]
    // and sorted[19] with weight 0.05.
    auto rank = [&](double q) {
      const double p = q * static_cast<double>(n - 1);
      const size_t lo = static_cast<size_t>(std::floor(p)), hi = static_cast<size_t>(std::ceil(p));
      // sorted[hi] is widened to double first, so the difference and the blend are computed in
      // double rather than float.
      return roundTo(2, sorted[lo] + (static_cast<double>(sorted[hi]) - sorted[lo]) * (p - lo));
    };
    const Stat s = stats(v);
    EXPECT_DOUBLE_EQ(s.Med, rank(0.5)) << n << " " << c.kind;
    EXPECT_DOUBLE_EQ(s.P95, rank(0.95)) << n << " " << c.kind;
    EXPECT_DOUBLE_EQ(s.Min, roundTo(2, sorted.front())) << n << " " << c.kind;
    EXPECT_DOUBLE_EQ(s.Max, roundTo(2, sorted.back())) << n << " " << c.kind;
    // The mean as the samples add up one by one.
    double sum = 0;
    for (float f : v) sum += f;
    EXPECT_DOUBLE_EQ(s.Mean, roundTo(2, sum / static_cast<double>(n))) << n << " " << c.kind;
    EXPECT_EQ(s.N, static_cast<int64_t>(n));
  }
}

// A Tally fed in pieces must give the same figures as stats over the whole vector at once, and its
// counts must match counting the vector directly.
TEST(Tally, GivesTheFiguresOfItsSamples) {
  // Quantised values with runs, missing values and infinities; values of
  // many magnitudes, more distinct ones than the fast table holds.
  std::vector<std::vector<float>> cases;
  uint32_t x = 777;
  auto next = [&] { return x = x * 1103515245u + 12345u; };
  std::vector<float> quantised;
  for (int i = 0; i < 30000; i++) {
    // Every seventh sample is missing; the rest take 301 levels from 0 to 6 in steps of 0.02.
    quantised.push_back(i % 7 == 0 ? kNaN : static_cast<float>((next() >> 16) % 301) * 0.02f);
  }
  // One infinity among them, which stats leaves out like the missing values.
  quantised[5] = kInf;
  cases.push_back(quantised);
  std::vector<float> wide;
  for (int i = 0; i < 20000; i++) {
    // Integers up to 65535 shifted left by 0 to 7 bits give many distinct values rather than a few
    // repeated levels.
    wide.push_back(std::ldexp(static_cast<float>((next() >> 8) & 0xffff), (next() >> 4) % 8));
  }
  cases.push_back(wide);
  // With nothing finite at all, both must give the all-zero figures.
  cases.push_back({kNaN, kNaN});
  for (const std::vector<float>& v : cases) {
    // In three parts, the last value by value.
    Tally t;
    const std::span<const float> all(v);
    // Split points at one and two thirds: 30000 samples give 10000 and 20000, while the two-value
    // case gives 0 and 1, so its first span is empty.
    const size_t a = v.size() / 3, b = 2 * v.size() / 3;
    t.add(all.subspan(0, a));
    t.add(all.subspan(a, b - a));
    // The last third goes in one value at a time with a count of 1, so one Tally takes both forms
    // of add.
    for (size_t i = b; i < v.size(); i++) t.add(v[i], 1);
    const Stat want = stats(v), got = t.stats();
    EXPECT_DOUBLE_EQ(got.Med, want.Med);
    EXPECT_DOUBLE_EQ(got.P95, want.P95);
    EXPECT_DOUBLE_EQ(got.Min, want.Min);
    EXPECT_DOUBLE_EQ(got.Max, want.Max);
    EXPECT_DOUBLE_EQ(got.Mean, want.Mean);
    EXPECT_EQ(got.N, want.N);
    const auto over = [](float f) { return f > 3; };
    // count covers every sample added, NaN included, even though stats leaves NaN out of its
    // figures.
    EXPECT_EQ(t.count(over), static_cast<uint64_t>(std::count_if(v.begin(), v.end(), over)));
    EXPECT_EQ(t.count([](float f) { return std::isnan(f); }),
              static_cast<uint64_t>(std::count_if(v.begin(), v.end(), [](float f) { return std::isnan(f); })));
  }
}

// Counted as a night's files are: each an ascending run of distinct values
// with their counts; one run descending (a signal with a negative gain),
// some runs overlapping, one empty. Up to well past the number of runs that
// are merged rather than sorted.
TEST(Tally, RunsOfCountedValuesGiveTheFiguresOfTheirSamples) {
  uint32_t x = 4242;
  auto next = [&] { return x = x * 1103515245u + 12345u; };
  // Run counts run from 1 to 200, and all runs draw on one shared generator.
  for (int runs : {1, 2, 3, 5, 64, 65, 200}) {
    Tally t;
    std::vector<float> samples;
    for (int r = 0; r < runs; r++) {
      // A run starts at lo (0 to 49) and holds len values (0 to 39); a length of 0 gives the empty
      // run.
      const int lo = static_cast<int>((next() >> 16) % 50), len = static_cast<int>((next() >> 16) % 40);
      std::vector<std::pair<float, uint64_t>> run;
      for (int k = 0; k < len; k++) {
        // Run values climb in steps of 0.5 with counts from 1 to 9, so runs overlap wherever their
        // starts lie close together.
        run.emplace_back(static_cast<float>(lo + k) * 0.5f, 1 + (next() >> 16) % 9);
      }
      // The second run is added in descending order.
      if (r == 1) std::reverse(run.begin(), run.end());
      for (const auto& [v, n] : run) {
        t.add(v, n);
        // The reference gets each value n times, so stats over it sees exactly what the Tally was
        // told.
        samples.insert(samples.end(), n, v);
      }
    }
    const Stat want = stats(samples), got = t.stats();
    EXPECT_DOUBLE_EQ(got.Med, want.Med) << runs;
    EXPECT_DOUBLE_EQ(got.P95, want.P95) << runs;
    EXPECT_DOUBLE_EQ(got.Min, want.Min) << runs;
    EXPECT_DOUBLE_EQ(got.Max, want.Max) << runs;
    EXPECT_DOUBLE_EQ(got.Mean, want.Mean) << runs;
    EXPECT_EQ(got.N, want.N) << runs;
  }
}

// countDigital replaces its output with each distinct value and its count in ascending order,
// which the ordered map reproduces. The cases cover empty input, both ends of the int16 range, and
// repeats.
TEST(CountDigital, CountsEveryValueOfTheWholeRange) {
  for (const std::vector<int16_t>& v : std::vector<std::vector<int16_t>>{
           {}, {5}, {-32768, 32767, -32768}, {3, 3, 3, 3, 3}, {0, -1, 0, 2, -1, 0, 7}}) {
    std::map<int16_t, uint32_t> want;
    for (int16_t d : v) want[d]++;
    // Prefilled so that a result appended to it would not match.
    std::vector<std::pair<int16_t, uint32_t>> got{{1, 1}};  // replaced
    countDigital(v, got);
    EXPECT_EQ(got, (std::vector<std::pair<int16_t, uint32_t>>(want.begin(), want.end())));
  }
  // The table is left clean for the next call.
  std::vector<std::pair<int16_t, uint32_t>> got;
  countDigital(std::vector<int16_t>{0, 7}, got);
  EXPECT_EQ(got, (std::vector<std::pair<int16_t, uint32_t>>{{0, 1}, {7, 1}}));
}

// NaN and both infinities are dropped before any figure is taken, so the mixed list leaves 1, 2,
// 3, 4 and the figures of the four-value case. With nothing finite, or nothing at all, every
// figure and N are 0.
TEST(Stats, LeavesOutWhatIsNoFiniteNumber) {
  const std::vector<float> mixed{kNaN, 1, kInf, 2, -kInf, 3, 4, kNaN};
  expectStat(stats(mixed), 2.5, 3.85, 4, 1, 2.5, 4);
  const std::vector<float> none{kNaN, kInf};
  expectStat(stats(none), 0, 0, 0, 0, 0, 0);
  expectStat(stats({}), 0, 0, 0, 0, 0, 0);
}

TEST(Stats, RoundsToTwoDecimalsHalfAwayFromZero) {
  // 0.125 and -0.125 are exact binary fractions, so the halves are real.
  const std::vector<float> v{0.125f, -0.125f};
  // Max 0.125 rounds to 0.13 and min −0.125 to −0.13; the mean of 0 is exact.
  Stat s = stats(v);
  EXPECT_DOUBLE_EQ(s.Max, 0.13);
  EXPECT_DOUBLE_EQ(s.Min, -0.13);
  EXPECT_DOUBLE_EQ(s.Mean, 0);
}

// The first argument is the number of decimals: 0.25 to one decimal is 0.3, 2.5 to none is 3, and
// the negatives mirror them.
TEST(Round, HalvesAwayFromZero) {
  EXPECT_DOUBLE_EQ(roundTo(1, 0.25), 0.3);
  EXPECT_DOUBLE_EQ(roundTo(1, -0.25), -0.3);
  EXPECT_DOUBLE_EQ(roundTo(0, 2.5), 3);
  EXPECT_DOUBLE_EQ(roundTo(0, -2.5), -3);
}

// Each float becomes its four little-endian bytes, and the whole buffer becomes one base64 text.
// Two floats make 8 bytes, so 12 characters with one '=' of padding, and no floats give empty
// text.
TEST(EncodeF32, LittleEndianBase64WithOneNaN) {
  const float nanWithPayload = std::bit_cast<float>(0xFFC12345u);
  const std::vector<float> v{1.0f, kNaN, -2.5f};
  // 00 00 80 3F, 00 00 C0 7F, 00 00 20 C0
  EXPECT_EQ(encodeF32(v), "AACAPwAAwH8AACDA");
  const std::vector<float> odd{nanWithPayload, kInf};
  EXPECT_EQ(encodeF32(odd), "AADAfwAAgH8=");
  EXPECT_EQ(encodeF32({}), "");
}

TEST(EncodeF32, LongCurvesDecodeToTheirBytes) {
  // Longer than one encoding slice, so the slices must join seamlessly.
  std::vector<float> v(50001);
  for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<float>(i) * 0.25f - 7;
  const std::string text = encodeF32(v);
  // Base64 length for 50001 × 4 = 200004 bytes: (200004 + 2) / 3 × 4 = 66668 × 4 = 266672
  // characters.
  ASSERT_EQ(text.size(), (v.size() * 4 + 2) / 3 * 4);
  std::string bytes(text.size() / 4 * 3, '\0');
  // EVP_DecodeBlock returns three bytes for every four characters, padded groups included; with no
  // padding this equals bytes.size().
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  ASSERT_EQ(n, static_cast<int>(bytes.size()));
  // 200004 bytes, a multiple of 3: no padding anywhere.
  EXPECT_EQ(std::memcmp(bytes.data(), v.data(), v.size() * 4), 0);
}

// toJSONText reports success through ok; a failed conversion fails the calling test, but its text
// is still returned.
std::string json(const auto& v) {
  bool ok = false;
  std::string text = toJSONText(v, &ok);
  EXPECT_TRUE(ok);
  return text;
}

// An empty summary still writes date, sessions, hours, counts, ahi, idx, stats, csrMin and source.
// The keys str, mode, firstOn, lastOff, statSrc, curveStats and checks appear only once they are
// set.
TEST(SummaryJSON, AlwaysWrittenAndOmittedKeys) {
  DaySummary s;
  s.Date = "2024-03-01";
  s.Source = "detail";
  EXPECT_EQ(json(s),
            R"({"date":"2024-03-01","sessions":0,"hours":0,"counts":{},"ahi":0,"idx":{},)"
            R"("stats":{},"csrMin":0,"source":"detail"})");
  s.Sessions = 2;
  s.Hours = 7.25;
  s.Counts["OA"] = 3;
  // A negative AHI is written as it stands.
  s.AHI = -1;
  s.Indices["LeakOver%"] = 1.5;
  s.Stats["leak"] = Stat{1, 2, 3, 0, 1.5, 10};
  s.CSRMin = 2.5;
  s.STR["AHI"] = 0.4;
  s.Mode = "AutoSet";
  s.FirstOn = 1709330400;
  s.LastOff = 1709359200;
  s.StatSrc = std::map<std::string, std::string>{{"leak", "device"}};
  s.CurveStats["leak"] = Stat{0.5, 1, 2, 0, 0.7, 10};
  // Within a check, fields that are zero are left out: the usage check writes sessions and device,
  // and the noEvents check writes only deviceAhi.
  s.Checks.push_back(Check{kCheckUsage, 7.25, 8.5, 0});
  s.Checks.push_back(Check{kCheckNoEvents, 0, 0, 0.4});
  // detailErr never appears in the JSON, and the cache round trip below does not keep it.
  s.detailErr = "never written";
  EXPECT_EQ(json(s),
            R"({"date":"2024-03-01","sessions":2,"hours":7.25,"counts":{"OA":3},"ahi":-1,)"
            R"("idx":{"LeakOver%":1.5},"stats":{"leak":{"med":1,"p95":2,"max":3,"min":0,)"
            R"("mean":1.5,"n":10}},"csrMin":2.5,"source":"detail","str":{"AHI":0.4},)"
            R"("mode":"AutoSet","firstOn":1709330400,"lastOff":1709359200,)"
            R"("statSrc":{"leak":"device"},"curveStats":{"leak":{"med":0.5,"p95":1,"max":2,)"
            R"("min":0,"mean":0.7,"n":10}},"checks":[{"k":"usage","sessions":7.25,"device":8.5},)"
            R"({"k":"noEvents","deviceAhi":0.4}]})");

  // What the cache keeps reads back, through the cache file's own writer
  // and reader, to the same summary, private field aside.
  std::map<std::string, hdrEntry> noHeaders, headers;
  std::map<std::string, dayEntry> days;
  // The cache file is built in memory with no header entries and one day keyed by its date.
  const std::string file = writeCacheBytes(
      noHeaders, {{"2024-03-01", dayEntry{"sig", std::make_shared<const DaySummary>(s)}}},
      kCacheVersion);
  // readCacheBytes fills headers and days and reports whether the bytes form a cache file of that
  // version.
  ASSERT_TRUE(readCacheBytes(file, kCacheVersion, headers, days));
  ASSERT_TRUE(days.contains("2024-03-01") && days.at("2024-03-01").Sum);
  const DaySummary& back = *days.at("2024-03-01").Sum;
  // The two are compared through JSON, which leaves detailErr out; detailErr itself comes back
  // empty.
  EXPECT_EQ(json(back), json(s));
  EXPECT_EQ(back.detailErr, "");
  // A summary that holds a number the page could not be sent is not kept,
  // and a file holding one (made by hand) is no cache file.
  DaySummary inf = s;
  inf.CSRMin = std::numeric_limits<double>::infinity();
  // cacheCanKeep refuses a summary that holds a non-finite number.
  EXPECT_FALSE(cacheCanKeep(inf));
  EXPECT_TRUE(cacheCanKeep(s));
  // The writer still writes such a summary, but the reader then rejects the whole file.
  const std::string bad = writeCacheBytes(
      noHeaders, {{"2024-03-01", dayEntry{"sig", std::make_shared<const DaySummary>(inf)}}},
      kCacheVersion);
  EXPECT_FALSE(readCacheBytes(bad, kCacheVersion, headers, days));
}

// A default detail writes a null summary and four empty arrays.
TEST(DetailJSON, Shapes) {
  DayDetail d;
  EXPECT_EQ(json(d),
            R"({"summary":null,"sessions":[],"events":[],"channels":[],"otherAnnotations":[]})");
  // short is written only when true, so the first session has no short key.
  d.Sessions.push_back(SessInfo{"20240301_221500", 100, 200, 0.028, false});
  d.Sessions.push_back(SessInfo{"20240302_010000", 300, 320, 0.006, true});
  d.Events.push_back(Event{150, 12.5, "OA"});
  Channel c{"leak", "Leak", "L/min", 0.5, {}};
  Segment seg;
  seg.T0 = 100;
  seg.Data = std::make_shared<std::vector<float>>(std::vector<float>{1.0f, kNaN, -2.5f});
  c.Segments.push_back(seg);
  d.Channels.push_back(c);
  d.Other.push_back("Leak");
  // encodeCurves turns each segment's samples into the base64 text written as data; the three
  // floats match the first EncodeF32 case.
  encodeCurves(d);
  EXPECT_EQ(json(d),
            R"({"summary":null,"sessions":[{"id":"20240301_221500","start":100,"end":200,)"
            R"("hours":0.028},{"id":"20240302_010000","start":300,"end":320,"hours":0.006,)"
            R"("short":true}],"events":[{"t":150,"d":12.5,"k":"OA"}],"channels":[{"key":"leak",)"
            R"("label":"Leak","unit":"L/min","rate":0.5,"segments":[{"t0":100,)"
            R"("data":"AACAPwAAwH8AACDA"}]}],"otherAnnotations":["Leak"]})");
}

}  // namespace
}  // namespace plm
