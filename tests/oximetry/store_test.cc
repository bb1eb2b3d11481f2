/*
 * Tests the on-disk store of oximetry recordings in a scratch folder. It covers storing with
 * duplicate detection, shifting, listing, loading and deleting by Id. It also checks the byte
 * encoding's round trip and how damaged files are reported. A last test covers placeRecording,
 * which picks the session a recording belongs to.
 */
#include "oximetry/store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/atomic_file.h"
#include "oximetry/csv_reader.h"
#include "oximetry/place.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

class OxiStore : public testing::Test {
 protected:
  // The process id keeps test processes that run in parallel apart, and removing the folder first
  // clears anything left by an earlier run.
  void SetUp() override {
    dir = (fs::path(testing::TempDir()) / ("oxi-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Two rows, the second with no reading. extra appends rows, so a caller can make content that
  // differs from the plain sample.
  OxiRecording sample(const std::string& extra = "") {
    auto r = readOximetryCSV("night.csv", "Date,Time,SpO2(%),PR(bpm)\n2026-01-02,23:00:00,95,60\n"
                                          "2026-01-02,23:00:01,--,65535\n" + extra);
    EXPECT_TRUE(r.ok());
    return r.value();
  }
  std::string dir;
};

// Storing the same content again reports Duplicate and keeps the stored Shift of -15. A shift of
// 121 is refused, a second delete fails, and an Id shaped like a path is refused. No ".tmp" file
// may remain in the folder.
TEST_F(OxiStore, KeepsOnceShiftsAndDeletes) {
  auto a = storeRecording(dir, sample());
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_FALSE(a->Duplicate);
  ASSERT_TRUE(shiftRecording(dir, a->Id, -15).ok());
  auto again = storeRecording(dir, sample());
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->Duplicate);
  auto b = storeRecording(dir, sample("2026-01-02,23:00:02,94,61\n"));
  ASSERT_TRUE(b.ok());
  auto all = listRecordings(dir);
  ASSERT_EQ(all.size(), 2u);
  auto back = loadRecording(dir, a->Id);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->Shift, -15);  // the second import changed nothing
  EXPECT_EQ(back->Name, "night.csv");
  EXPECT_EQ(back->SpO2, sample().SpO2);
  EXPECT_EQ(back->Pulse, sample().Pulse);
  EXPECT_FALSE(shiftRecording(dir, a->Id, 121).ok());
  ASSERT_TRUE(deleteRecording(dir, a->Id).ok());
  EXPECT_EQ(listRecordings(dir).size(), 1u);
  EXPECT_FALSE(deleteRecording(dir, a->Id).ok());
  EXPECT_FALSE(loadRecording(dir, "../../etc/passwd").ok());
  for (auto& e : fs::directory_iterator(dir)) EXPECT_FALSE(e.path().string().ends_with(".tmp"));
}

// A file one byte short is left out of the listing and named in problems. A bare header, cut-off
// JSON and empty input all fail to decode.
TEST_F(OxiStore, DamagedFilesAreLeftOutAndNamed) {
  OxiRecording r = sample();
  std::string bytes = encodeRecording(r);
  ASSERT_TRUE(decodeRecording(bytes).ok());
  fs::create_directories(dir);
  std::string cut = bytes.substr(0, bytes.size() - 1);
  ASSERT_TRUE(writeFileAtomic(dir + "/0123456789abcdef.oxi", cut).ok());
  std::vector<std::string> problems;
  EXPECT_TRUE(listRecordings(dir, &problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("0123456789abcdef.oxi"), std::string::npos);
  for (std::string_view bad : {std::string_view("PLMOXI1\n{}\n"), std::string_view("PLMOXI1\n{"),
                               std::string_view("")})
    EXPECT_FALSE(decodeRecording(bad).ok());
}

// Recording 0–4 h overlaps a by 1 h and b by 2 h, so b wins. For 0–3 h both overlap by 1 h, and
// the tie goes to a. Without sessions, 11:00 and the previous day's 22:00 give the same answer.
TEST(OxiPlace, MostOverlapElseNightRule) {
  const int64_t day = 86400 * 20000;  // midnight of some date
  std::vector<OxiSessionSpan> s = {{"a", day - 3600, day + 3600}, {"b", day + 7200, day + 5 * 3600}};
  EXPECT_EQ(placeRecording(day, day + 4 * 3600, s), "b");  // 1 h vs 2 h
  EXPECT_EQ(placeRecording(day, day + 3 * 3600, s), "a");  // a tie: the earlier night
  EXPECT_EQ(placeRecording(day - 600, day + 600, s), "a");
  std::string noon = placeRecording(day + 11 * 3600, day + 11 * 3600 + 60, {});
  std::string evening = placeRecording(day - 2 * 3600, day - 3600, {});
  EXPECT_EQ(noon, evening);  // before noon belongs to the day before
}

}  // namespace
}  // namespace plm
