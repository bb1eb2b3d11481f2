// The per-device cache: its file (name, round trip, damaged and outdated
// files, writes that never leave a half-written file), the day signature,
// and how OpenStore loads, uses and saves it.
#include "card/cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "card/cache_read.h"
#include "card/day_summary.h"
#include "card/open.h"
#include "card_fixture.h"
#include "core/appdirs.h"
#include "core/json.h"
#include "core/log.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using cardtest::sessionEDF;

// Installs a cache folder (or none) and the summaries hook for one test,
// and captures the log lines through the standard-error copy of the log.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tmp_ / "data/cache";
    setCacheFolderHook([this](const std::string&) { return folder_; });
    static std::atomic<int> seq{0};
    mirrorPath_ = tmp_ / ("log-" + std::to_string(seq++) + ".txt");
    mirror_ = std::fopen(mirrorPath_.c_str(), "w+");
    ASSERT_NE(mirror_, nullptr);
    setLogMirror(mirror_);
  }
  void TearDown() override {
    setCacheFolderHook(nullptr);
    setLogMirror(nullptr);
    std::fclose(mirror_);
  }

  // Log messages since the last call, without their time prefix.
  std::vector<std::string> logged() {
    std::fflush(mirror_);
    std::ifstream in(mirrorPath_, std::ios::binary);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
      all.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    std::vector<std::string> out(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  // The logged lines that begin with "cache".
  std::vector<std::string> cacheLines() {
    std::vector<std::string> out;
    for (std::string& l : logged()) {
      if (l.rfind("cache", 0) == 0) out.push_back(l);
    }
    return out;
  }

  std::string cacheFile(const std::string& serial) const {
    return folder_ + "/" + cacheFileName(serial);
  }

  test::TempDir tmp_;
  std::string folder_;
  std::string mirrorPath_;
  std::FILE* mirror_ = nullptr;
  size_t seen_ = 0;
};

// "cache saved (0 KB) in 1.234ms" -> "cache saved (0 KB)"
std::string withoutTime(const std::string& line) {
  size_t in = line.find(") in ");
  return in == std::string::npos ? line : line.substr(0, in + 1);
}

std::shared_ptr<DaySummary> sampleSummary(const std::string& date) {
  auto s = std::make_shared<DaySummary>();
  s->Date = date;
  s->Sessions = 2;
  s->Hours = 7.25;
  s->Counts = {{"OA", 3}, {"H", 1}};
  s->AHI = 0.55;
  s->Indices = {{"AI", 0.41}, {"LeakOver%", 1.5}};
  s->Stats = {{"leak", Stat{7.2, 24, 30.5, 0, 8.1, 1200}}};
  s->CSRMin = 2.5;
  s->Source = "detail";
  s->STR = {{"Duration", 435}, {"AHI", 0.6}};
  s->Mode = "AutoSet";
  s->FirstOn = 1709330400;
  s->LastOff = 1709356800;
  s->StatSrc = std::map<std::string, std::string>{{"leak", "device"}};
  s->CurveStats = {{"leak", Stat{6.9, 22, 31, 0, 8.1, 1200}}};
  s->Checks = {Check{kCheckUsage, 0.567, 1.533, 0}, Check{kCheckNoEvents, 0, 0, 0.6}};
  return s;
}

TEST(CacheFileName, OnlyPlainCharactersSurvive) {
  const struct {
    const char* serial;
    const char* name;
  } cases[] = {
      {"22201559950", "cache-22201559950.bin"},
      {"SN 22/161", "cache-SN_22_161.bin"},
      {"ab-CD_9", "cache-ab-CD_9.bin"},
      {"\xc3\x84" "1", "cache-_1.bin"},             // one letter of two bytes: one "_"
      {"\xf0\x9f\x98\x80x", "cache-_x.bin"},        // four bytes: one "_"
      {"\xff\xfe", "cache-__.bin"},                 // no UTF-8: one "_" per byte
      {"../../x", "cache-______x.bin"},
      {"..\\C:\\x", "cache-___C__x.bin"},
      {".", "cache-_.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(cacheFileName(c.serial), c.name) << c.serial;
}

TEST_F(CacheTest, NoCacheWithoutSerialOrFolder) {
  EXPECT_EQ(loadCache(""), nullptr);
  setCacheFolderHook([](const std::string&) { return std::string(); });
  EXPECT_EQ(loadCache("123"), nullptr);
  setCacheFolderHook(nullptr);
  EXPECT_EQ(loadCache("123"), nullptr);
}

// A serial made to climb out of the folder still names a file inside it.
TEST_F(CacheTest, SerialCannotLeaveTheFolder) {
  auto c = loadCache("../../../escaped");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(fs::path(c->path()).parent_path(), fs::path(folder_));
  c->putHeader("DATALOG/a.edf", 10, 1, 2, 3);
  c->save();
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(tmp_.path())) {
    if (e.is_regular_file() && e.path().string() != mirrorPath_) {
      files.push_back(fs::relative(e.path(), tmp_.path()).string());
    }
  }
  EXPECT_EQ(files, std::vector<std::string>{"data/cache/cache-_________escaped.bin"});
}

TEST_F(CacheTest, RoundTrip) {
  auto c = loadCache("SN 22/161");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->path(), folder_ + "/cache-SN_22_161.bin");
  EXPECT_EQ(c->headerCount(), 0u);
  c->putHeader("DATALOG/20240301/20240301_220000_PLD.edf", 4096, 1709330400123456789,
               1709330400000, 3600.5);
  const auto sum = sampleSummary("2024-03-01");
  c->putDay("2024-03-01", "sig-a", sum);
  // A day of nothing but short sessions keeps its mark.
  const auto brief = sampleSummary("2024-03-02");
  brief->Hours = 0.001;
  brief->ShortOnly = true;
  c->putDay("2024-03-02", "sig-s", brief);
  c->save();
  EXPECT_EQ(cacheLines().size(), 2u);

  // The binary form, its version first after the mark.
  const std::string bytes = test::readFile(cacheFile("SN 22/161"));
  EXPECT_EQ(bytes.rfind(std::string("PLMCACHE\x07\0\0\0", 12) + "0.4.5-4", 0), 0u);
  EXPECT_NE(bytes.find("DATALOG/20240301/20240301_220000_PLD.edf"), std::string::npos);

  auto again = loadCache("SN 22/161");
  ASSERT_NE(again, nullptr);
  auto h = again->header("DATALOG/20240301/20240301_220000_PLD.edf", 4096, 1709330400123456789);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->Start, 1709330400000);
  EXPECT_EQ(h->Dur, 3600.5);
  auto d = again->day("2024-03-01", "sig-a");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(toJSONText(*d), toJSONText(*sum));
  EXPECT_FALSE(d->ShortOnly);
  EXPECT_EQ(again->day("2024-03-01", "sig-b"), nullptr);
  EXPECT_EQ(again->day("2024-03-02", "sig-a"), nullptr);
  EXPECT_EQ(again->headerHits(), 1);
  auto b = again->day("2024-03-02", "sig-s");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->ShortOnly);
  EXPECT_EQ(toJSONText(*b), toJSONText(*brief));
  EXPECT_EQ(again->dayHits(), 2);
}

TEST_F(CacheTest, HeaderNeedsSameSizeAndTime) {
  storeCache c;
  c.putHeader("a", 100, 5, 1000, 60);
  c.putHeader("empty", 0, 5, 1000, 60);
  EXPECT_TRUE(c.header("a", 100, 5).has_value());
  EXPECT_FALSE(c.header("a", 101, 5).has_value());
  EXPECT_FALSE(c.header("a", 100, 6).has_value());
  EXPECT_FALSE(c.header("b", 100, 5).has_value());
  EXPECT_FALSE(c.header("empty", 0, 5).has_value());  // an empty file never finds its entry
  c.putHeader("a", 100, 6, 2000, 30);                  // replaced
  ASSERT_TRUE(c.header("a", 100, 6).has_value());
  EXPECT_EQ(c.header("a", 100, 6)->Start, 2000);
  EXPECT_FALSE(c.header("a", 100, 5).has_value());
  EXPECT_EQ(c.headerHits(), 3);
}

// What the file can never hold is never kept: a summary that met a read
// error, and numbers that are not finite (the page could not be sent them,
// and they would keep the whole file from being written).
TEST_F(CacheTest, KeepsOnlyWhatCanBeStored) {
  auto c = loadCache("1");
  auto withErr = sampleSummary("2024-03-01");
  withErr->detailErr = "DATALOG/x.edf: short header: EOF";
  c->putDay("2024-03-01", "s", withErr);
  auto nan = sampleSummary("2024-03-02");
  nan->Hours = std::numeric_limits<double>::quiet_NaN();
  c->putDay("2024-03-02", "s", nan);
  c->putHeader("inf", 10, 1, 0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(c->dayCount(), 0u);
  EXPECT_EQ(c->headerCount(), 0u);
  c->putDay("2024-03-03", "s", sampleSummary("2024-03-03"));
  c->save();
  auto again = loadCache("1");
  EXPECT_NE(again->day("2024-03-03", "s"), nullptr);
}

// The 8 bytes of a real number as the file holds them.
std::string bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  std::string out;
  for (int i = 0; i < 8; i++) out += static_cast<char>((u >> (8 * i)) & 0xff);
  return out;
}

// A file the cache wrote, with `from` replaced by `to` and the digest made
// true again: the reader has to refuse it for what it holds.
std::string resealed(std::string bytes, std::string_view from, std::string_view to) {
  bytes.resize(bytes.size() - 8);
  const size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << "pattern not in the file";
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return sealCacheBytes(std::move(bytes));
}

// A damaged, cut, foreign or outdated file is ignored as a whole, and the
// next save replaces it by a good one.
TEST_F(CacheTest, BadFileIsIgnoredAndReplaced) {
  std::string good;
  {
    auto c = loadCache("7");
    c->putHeader("p", 10, 1, 2, 3600.5);
    auto sum = sampleSummary("2024-03-01");
    sum->Hours = 7.125;
    c->putDay("2024-03-01", "s1", sum);
    c->save();
    good = test::readFile(cacheFile("7"));
  }
  using namespace std::string_literals;
  // The end of the one summary (its short-only flag, 0) and the table of
  // headers after it (one entry, its path "p").
  const std::string flagAndHeaders = "\0\1\0\0\0\1\0\0\0p"s;
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x10;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an older version's text",
       R"({"days":{"2024-03-01":{"sig":"s1","sum":{"date":"2024-03-01","sessions":1}}},)"
       R"("headers":{"p":{"z":10,"m":1,"s":2,"d":3600.5}},"ver":"0.4.5-3"})"},
      {"empty", ""},
      {"the mark alone", "PLMCACHE"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut before its digest", good.substr(0, good.size() - 8)},
      {"one bit changed", flipped},
      {"bytes after the digest", good + "x"},
      {"another version", resealed(good, "0.4.5-4", "0.4.5-3")},
      {"bytes left over before the digest", resealed(good, flagAndHeaders, flagAndHeaders + "x")},
      {"a summary's number that is not finite",
       resealed(good, bitsOf(7.125), bitsOf(std::numeric_limits<double>::quiet_NaN()))},
      {"a header's duration that is infinite",
       resealed(good, bitsOf(3600.5), bitsOf(std::numeric_limits<double>::infinity()))},
      {"a flag other than 0 or 1", resealed(good, flagAndHeaders, "\2" + flagAndHeaders.substr(1))},
      {"a count beyond the bytes",
       resealed(good, flagAndHeaders, "\0\xff\xff\xff\x7f\1\0\0\0p"s)},
      {"a table that ends early", resealed(good, flagAndHeaders, "\0\2\0\0\0\1\0\0\0p"s)},
      {"a length beyond the bytes",
       resealed(good, flagAndHeaders, "\0\1\0\0\0\xff\xff\xff\x0fp"s)},
  };
  {
    auto c = loadCache("7");
    EXPECT_TRUE(c->header("p", 10, 1).has_value());
    ASSERT_NE(c->day("2024-03-01", "s1"), nullptr);
    EXPECT_EQ(c->day("2024-03-01", "s1")->Hours, 7.125);
  }
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    test::writeFile(cacheFile("7"), k.bytes);
    auto c = loadCache("7");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->headerCount(), 0u);
    EXPECT_EQ(c->dayCount(), 0u);
    EXPECT_FALSE(c->header("p", 10, 1).has_value());
    // Nothing put: the file is left as it is.
    c->save();
    EXPECT_EQ(test::readFile(cacheFile("7")), k.bytes);
    // Something put: rewritten whole, in the current version.
    c = loadCache("7");
    c->putHeader("q", 20, 2, 3, 4);
    c->save();
    auto again = loadCache("7");
    EXPECT_TRUE(again->header("q", 20, 2).has_value());
    EXPECT_EQ(again->headerCount(), 1u);
  }
}

// "statSrc" absent (a day without an STR.edf record) and "statSrc" present
// but empty (a record without statistics) are different summaries, and the
// file keeps the difference.
TEST_F(CacheTest, StatSrcAbsentAndEmptyStayApart) {
  auto c = loadCache("6");
  auto absent = sampleSummary("2024-03-01");
  absent->StatSrc.reset();
  auto empty = sampleSummary("2024-03-02");
  empty->StatSrc.emplace();
  c->putDay("2024-03-01", "s", absent);
  c->putDay("2024-03-02", "s", empty);
  c->save();
  auto again = loadCache("6");
  auto a = again->day("2024-03-01", "s");
  auto e = again->day("2024-03-02", "s");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(a->StatSrc.has_value());
  ASSERT_TRUE(e->StatSrc.has_value());
  EXPECT_TRUE(e->StatSrc->empty());
  EXPECT_EQ(toJSONText(*a).find("statSrc"), std::string::npos);
  EXPECT_NE(toJSONText(*e).find(R"("statSrc":{})"), std::string::npos);
}

// The text cache of earlier versions ("cache-<serial>.json") is never read:
// its entries are not found, and the first save removes it.
TEST_F(CacheTest, OldTextCacheIsLeftUnreadAndRemoved) {
  const std::string old = folder_ + "/cache-8.json";
  test::writeFile(old,
                  R"({"days":{"2024-03-01":{"sig":"s1","sum":{"date":"2024-03-01","sessions":2}}},)"
                  R"("headers":{"p":{"z":10,"m":1,"s":2,"d":3}},"ver":"0.4.5-3"})");
  auto c = loadCache("8");
  EXPECT_EQ(c->dayCount(), 0u);
  EXPECT_FALSE(c->header("p", 10, 1).has_value());
  c->save();  // nothing put, nothing written: the old file stays
  EXPECT_TRUE(fs::exists(old));
  c->putHeader("p", 10, 1, 2, 3);
  c->save();
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(loadCache("8")->header("p", 10, 1).has_value());
}

// The file is written under its name with ".tmp" appended and renamed: a
// leftover ".tmp" of an interrupted run changes nothing, and a write that
// fails leaves the old file whole.
TEST_F(CacheTest, NeverHalfWritten) {
  auto c = loadCache("9");
  c->putHeader("p", 10, 1, 2, 3);
  c->save();
  const std::string file = cacheFile("9");
  const std::string before = test::readFile(file);
  test::writeFile(file + ".tmp", before.substr(0, 20));  // a run killed mid-write

  c = loadCache("9");
  EXPECT_TRUE(c->header("p", 10, 1).has_value());
  c->putHeader("q", 20, 2, 3, 4);
  c->save();
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_EQ(loadCache("9")->headerCount(), 2u);
  cacheLines();

  // The ".tmp" name taken by a folder: the write fails, is logged, and
  // the file keeps its last complete content.
  const std::string complete = test::readFile(file);
  fs::create_directories(file + ".tmp/x");
  c = loadCache("9");
  c->putHeader("r", 30, 3, 4, 5);
  c->save();
  EXPECT_EQ(test::readFile(file), complete);
  auto lines = cacheLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "cache: 0 of 3 headers and 0 of 0 days reused");
  EXPECT_EQ(lines[1].rfind("cache save: open " + file + ".tmp: ", 0), 0u) << lines[1];
  fs::remove_all(file + ".tmp");

  // The cache folder that cannot be made (a file stands in its place).
  folder_ = tmp_ / "blocked/cache";
  test::writeFile(tmp_ / "blocked", "a file");
  c = loadCache("9");
  c->putHeader("p", 10, 1, 2, 3);
  c->save();
  lines = cacheLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("cache save: ", 0), 0u) << lines[1];
}

// The signature text of a day, piece by piece.
TEST(DaySig, Text) {
  Store s;
  const std::string a = "DATALOG/20240301/20240301_220000_PLD.edf";
  const std::string b = "DATALOG/20240301/20240301_220000_BRP.edf";
  const std::string c = "DATALOG/20240302/20240302_010000_PLD.edf";
  const std::string e = "DATALOG/20240301/20240301_220000_EVE.edf";
  s.files = {{a, {100, 1709330400000000001}}, {b, {2000, 5}}, {e, {7, 6}}};  // c has none
  dayFiles f;
  f.date = "2024-03-01";
  Session s1;
  s1.Start = cardtest::wall(2024, 3, 1, 22);
  s1.End = cardtest::wall(2024, 3, 1, 23, 30) + std::chrono::milliseconds(900);
  s1.Files = {{"PLD", {a}}, {"BRP", {b}}};
  Session s2;
  s2.Start = cardtest::wall(2024, 3, 2, 1);
  s2.End = cardtest::wall(2024, 3, 2, 2);
  s2.Files = {{"PLD", {c}}};
  f.sessions = {s1, s2};
  f.eve = {e};
  s.strDays = std::map<std::string, StrValues>{
      {"2024-03-01",
       {{"Duration", 210}, {"AHI", 0.6}, {"_firstOn", 1709330400}, {"big", 1e6},
        {"wide", 123456}, {"wider", 1234567.5}, {"tiny", 0.0001}, {"tinier", 0.00001},
        {"neg", -2.5}, {"zero", 0}, {"huge", 1e21}}}};
  EXPECT_EQ(daySigText(s, "2024-03-01", &f),
            "0.4.5-4|2024-03-01|"
            "1709330400-1709335800;"
            "DATALOG/20240301/20240301_220000_BRP.edf:2000@5;"
            "DATALOG/20240301/20240301_220000_PLD.edf:100@1709330400000000001;"
            "1709341200-1709344800;"
            "DATALOG/20240302/20240302_010000_PLD.edf:0@0;"
            "DATALOG/20240301/20240301_220000_EVE.edf:7@6;"
            "AHI=0.6;Duration=210;_firstOn=1.7093304e+09;big=1e+06;huge=1e+21;neg=-2.5;"
            "tinier=1e-05;tiny=0.0001;wide=123456;wider=1.2345675e+06;zero=0;");
  EXPECT_EQ(daySig(s, "2024-03-01", &f).size(), 40u);

  // A day without sessions and without STR.edf values.
  EXPECT_EQ(daySigText(s, "2024-03-05", nullptr), "0.4.5-4|2024-03-05|");
  EXPECT_NE(daySig(s, "2024-03-01", nullptr), daySig(s, "2024-03-01", &f));
  Store empty;
  EXPECT_EQ(daySig(empty, "2024-03-01", nullptr), "3221f4335b4b8a8100a2740652b102a48ea3081a");
}

// ---- the cache inside OpenStore --------------------------------------------

// A card of three nights, each a PLD and a BRP file and an event file in
// the night's own folder.
cardtest::Tree threeNights(const std::string& serialLine) {
  cardtest::Tree t;
  if (!serialLine.empty()) t.push_back({"Identification.tgt", "#PNA AirSense_10\n" + serialLine});
  for (const char* d : {"01", "02", "03"}) {
    const std::string folder = std::string("DATALOG/202403") + d + "/202403" + d + "_220000_";
    const std::string date = std::string(d) + ".03.24";
    t.push_back({folder + "PLD.edf", sessionEDF(date, "22.00.00", 60)});
    t.push_back({folder + "BRP.edf", sessionEDF(date, "22.00.00", 60)});
    t.push_back({folder + "EVE.edf", "events"});
  }
  return t;
}

// Stands in for the summaries: every day from the cache when its signature
// matches, else "computed" and put.
struct FakeSummaries {
  std::vector<std::string> computed;
  void operator()(Store& store) {
    for (const auto& [date, files] : store.days) {
      const std::string sig = daySig(store, date, &files);
      std::shared_ptr<const DaySummary> sum = store.cache->day(date, sig);
      if (!sum) {
        computed.push_back(date);
        auto made = std::make_shared<DaySummary>();
        made->Date = date;
        made->Sessions = static_cast<int>(files.sessions.size());
        store.cache->putDay(date, sig, made);
        sum = made;
      }
      store.summ[date] = sum;
    }
  }
};

TEST_F(CacheTest, OpenStoreReusesAndInvalidatesExactly) {
  const std::string card = tmp_ / "card";
  cardtest::writeTree(card, threeNights("#SRN SN 22/161\n"));
  FakeSummaries fake;
  auto open = [&] {
    fake.computed.clear();
    auto s = OpenStore(cardtest::folderView(card), card, std::ref(fake));
    EXPECT_TRUE(s.ok()) << s.error();
    return s.ok() ? *s : nullptr;
  };

  auto s = open();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->cache, nullptr);
  EXPECT_EQ(s->summ.size(), 3u);
  EXPECT_EQ(fake.computed.size(), 3u);
  const std::string file = cacheFile("SN 22/161");
  const std::string saved = test::readFile(file);
  auto lines = cacheLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "cache: 0 of 6 headers and 0 of 3 days reused");
  EXPECT_EQ(withoutTime(lines[1]), gofmt("cache saved (%d KB)", saved.size() / 1024));
  const auto savedTime = fs::last_write_time(file);

  // Unchanged: every header and every day reused, nothing written.
  s = open();
  EXPECT_TRUE(fake.computed.empty());
  EXPECT_EQ(s->cache->headerHits(), 6);
  EXPECT_EQ(cacheLines(), std::vector<std::string>{"cache: 6 of 6 headers and 3 of 3 days reused"});
  EXPECT_EQ(test::readFile(file), saved);
  EXPECT_EQ(fs::last_write_time(file), savedTime);

  const std::string d2 = card + "/DATALOG/20240302/20240302_220000_";
  const std::string d3 = card + "/DATALOG/20240303/20240303_220000_";
  const std::string d1 = card + "/DATALOG/20240301/20240301_";
  const struct {
    const char* what;
    std::function<void()> edit;
    const char* recomputed;
    long long headerHits;
  } cases[] = {
      {"same size, other mtime",
       [&] { fs::last_write_time(d2 + "PLD.edf", fs::last_write_time(d2 + "PLD.edf") + std::chrono::seconds(3)); },
       "2024-03-02", 5},
      {"other size",
       [&] { std::ofstream(d3 + "BRP.edf", std::ios::app) << "tail"; }, "2024-03-03", 5},
      {"new event file", [&] { test::writeFile(d1 + "230000_CSL.edf", "x"); }, "2024-03-01", 6},
      {"new session file",
       [&] { test::writeFile(d2 + "SA2.edf", sessionEDF("02.03.24", "22.00.00", 60)); },
       "2024-03-02", 6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    k.edit();
    s = open();
    EXPECT_EQ(fake.computed, std::vector<std::string>{k.recomputed});
    EXPECT_EQ(s->cache->headerHits(), k.headerHits);
    EXPECT_EQ(s->cache->dayHits(), 2);
    cacheLines();
    // The entries were replaced: the next open finds everything.
    s = open();
    EXPECT_TRUE(fake.computed.empty());
    EXPECT_EQ(s->cache->headerHits(), static_cast<long long>(s->cache->headerCount()));
    cacheLines();
  }
}

TEST_F(CacheTest, OpenStoreWithoutCache) {
  const std::string card = tmp_ / "card";
  bool called = false;
  auto summarise = [&](Store& s) {
    called = true;
    EXPECT_EQ(s.cache, nullptr);
  };

  // No serial number: no cache, no file.
  cardtest::writeTree(card, threeNights(""));
  auto s = OpenStore(cardtest::folderView(card), card, summarise);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_TRUE(called);
  EXPECT_EQ((*s)->cache, nullptr);
  EXPECT_FALSE(fs::exists(folder_));

  // A serial, but no cache folder installed.
  cardtest::writeTree(card, {{"Identification.tgt", "#SRN 123\n"}});
  setCacheFolderHook(nullptr);
  s = OpenStore(cardtest::folderView(card), card, summarise);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ((*s)->cache, nullptr);
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_TRUE(cacheLines().empty());
}

// A failed open, and a fault unwinding through it, still save what was
// gathered up to then.
TEST_F(CacheTest, OpenStoreSavesOnEveryWayOut) {
  const std::string card = tmp_ / "card";
  // Zero records: the header is read (and kept), the session lasts 0 s
  // and is dropped, and the card has no usable data.
  cardtest::writeTree(card, {{"Identification.tgt", "#SRN 55\n"},
                             {"DATALOG/20240301/20240301_220000_PLD.edf",
                              sessionEDF("01.03.24", "22.00.00", 0)}});
  auto s = OpenStore(cardtest::folderView(card), card, cardtest::noSummaries);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "no usable data in " + card);
  EXPECT_EQ(loadCache("55")->headerCount(), 1u);
  auto lines = cacheLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "cache: 0 of 1 headers and 0 of 0 days reused");

  cardtest::writeTree(card, threeNights("#SRN 56\n"));
  auto faulty = [](Store&) { throw std::out_of_range("index 9 of 3"); };
  EXPECT_THROW((void)OpenStore(cardtest::folderView(card), card, faulty), std::out_of_range);
  EXPECT_EQ(loadCache("56")->headerCount(), 6u);
}

// A real card opened twice: the second open reads no header and computes
// no day.
TEST_F(CacheTest, RealCardReopened) {
  const std::string card = cardtest::cardsDir() + "/airsense10-autoset";
  FakeSummaries fake;
  auto first = OpenStore(cardtest::folderView(card), card, std::ref(fake));
  ASSERT_TRUE(first.ok()) << first.error();
  const size_t days = (*first)->days.size();
  ASSERT_GT(days, 0u);
  EXPECT_EQ(fake.computed.size(), days);
  const auto headers = (*first)->cache->headerCount();
  EXPECT_GT(headers, 10u);
  EXPECT_TRUE(fs::exists(cacheFile("22201559950")));
  cacheLines();

  fake.computed.clear();
  auto second = OpenStore(cardtest::folderView(card), card, std::ref(fake));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(fake.computed.empty());
  EXPECT_EQ((*second)->cache->headerHits(), static_cast<long long>(headers));
  EXPECT_EQ((*second)->cache->dayHits(), static_cast<long long>(days));
  EXPECT_EQ((*second)->days.size(), days);
  for (const auto& [date, files] : (*first)->days) {
    const auto& again = (*second)->days.at(date);
    ASSERT_EQ(again.sessions.size(), files.sessions.size());
    for (size_t i = 0; i < files.sessions.size(); i++) {
      EXPECT_EQ(again.sessions[i].Start, files.sessions[i].Start);
      EXPECT_EQ(again.sessions[i].End, files.sessions[i].End);
    }
  }
  EXPECT_EQ(cacheLines(), std::vector<std::string>{gofmt(
                              "cache: %d of %d headers and %d of %d days reused", headers,
                              headers, days, days)});
}

}  // namespace
}  // namespace plm
