// OpenStore on small cards: which sources open, which fail and with what.
#include <gtest/gtest.h>

#include <filesystem>

#include "card/open.h"
#include "card_fixture.h"

namespace plm {
namespace {

using cardtest::sessionEDF;
using testing::WFile;
using testing::WSignal;

// Each record covers 86400 seconds, one day from 01.03.24 12.00.00, so the record count is the
// number of STR days; StrOnly expects 3 from 3.
std::string strWithDays(int records) {
  WFile f;
  f.date = "01.03.24";
  f.time = "12.00.00";
  f.records = std::to_string(records);
  f.duration = "86400";
  WSignal s;
  s.label = "Duration";
  s.samples = "1";
  // One sample per record matches samples "1"; a data vector of a different length would not fit
  // the header.
  s.data = std::vector<int16_t>(static_cast<size_t>(records), 10);
  f.signals = {s};
  f.dataRecords = records;
  return testing::writeEDF(f);
}

Result<std::shared_ptr<Store>> openTree(const cardtest::Tree& files, test::TempDir& dir) {
  cardtest::writeTree(dir.path(), files);
  // All error texts below quote the label "/media/card", not the temporary path.
  return OpenStore(cardtest::folderView(dir.path()), "/media/card", cardtest::noSummaries);
}

// Without DATALOG the card still opens: STR.edf alone gives strDays while days stays empty.
TEST(OpenStore, StrOnly) {
  test::TempDir dir;
  auto s = openTree({{"SD/STR.edf", strWithDays(3)},
                     {"SD/Identification.tgt", "#PNA AirSense_10\n#SRN 123\n#PCD 9\n"}},
                    dir);
  ASSERT_TRUE(s.ok()) << s.error();
  const Store& st = **s;
  EXPECT_EQ(st.Root, "SD");
  EXPECT_EQ(st.Label, "/media/card");
  EXPECT_EQ(st.Device.Model, "AirSense 10");
  EXPECT_EQ(st.Device.Serial, "123");
  EXPECT_TRUE(st.days.empty());
  ASSERT_TRUE(st.strDays.has_value());
  EXPECT_EQ(st.strDays->size(), 3u);
  EXPECT_TRUE(st.Warnings.empty());
}

TEST(OpenStore, Failures) {
  struct Case {
    const char* what;
    cardtest::Tree files;
    const char* error;
  };
  // The first case fails in the root search; the others find a root but nothing usable in it.
  // Empty day folders, a zero-record STR.edf, and an unreadable STR.edf next to an unreadable
  // session all end in the second message.
  const Case cases[] = {
      {"no card", {{"photos/a.jpg", "x"}},
       "no ResMed data found (DATALOG folder or STR.edf missing)"},
      {"empty DATALOG, no STR.edf", {{"DATALOG/20240301/readme.txt", "x"}},
       "no usable data in /media/card"},
      {"STR.edf without a record", {{"STR.edf", strWithDays(0)}},
       "no usable data in /media/card"},
      {"unreadable STR.edf and no sessions",
       {{"STR.edf", ""}, {"DATALOG/20240301/20240301_220000_PLD.edf", ""}},
       "no usable data in /media/card"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    auto s = openTree(c.files, dir);
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error(), c.error) << c.what;
  }
}

// One readable session keeps the open alive. The short STR.edf then costs only a warning, prefixed
// "STR.edf: " and naming its path relative to the view, and strDays stays unset rather than empty.
TEST(OpenStore, UnreadableStrIsAWarning) {
  test::TempDir dir;
  auto s = openTree({{"card/str.edf", "too short"},
                     {"card/DATALOG/20240301/20240301_220000_PLD.edf",
                      sessionEDF("01.03.24", "22.00.00", 60)}},
                    dir);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ((*s)->Warnings,
            std::vector<std::string>{"STR.edf: card/str.edf: file too small for EDF header"});
  EXPECT_FALSE((*s)->strDays.has_value());
  EXPECT_EQ((*s)->days.size(), 1u);
}

// Links inside a card lead out of it: a night folder linked to another
// card's night, a session file, STR.edf or the identification linked to
// files elsewhere are not read, and one warning counts them.
TEST(OpenStore, LinksInsideTheCardAreNotRead) {
  // The real card holds one session; "other" supplies the targets of four links: a night folder, a
  // session file inside a real night folder, STR.edf and Identification.tgt.
  test::TempDir dir;
  cardtest::writeTree(dir / "card", {{"DATALOG/20240301/20240301_220000_BRP.edf",
                                      sessionEDF("01.03.24", "22.00.00", 60)}});
  cardtest::writeTree(dir / "other", {{"DATALOG/20240305/20240305_220000_BRP.edf",
                                       sessionEDF("05.03.24", "22.00.00", 60)},
                                      {"loose/20240302_220000_BRP.edf",
                                       sessionEDF("02.03.24", "22.00.00", 60)},
                                      {"STR.edf", strWithDays(3)},
                                      {"Identification.tgt", "#PNA Foreign\n#SRN 99\n"}});
  namespace fs = std::filesystem;
  fs::create_directory_symlink(dir / "other/DATALOG/20240305", dir / "card/DATALOG/20240305");
  fs::create_symlink(dir / "other/loose/20240302_220000_BRP.edf",
                     dir / "card/DATALOG/20240301/20240302_220000_BRP.edf");
  fs::create_symlink(dir / "other/STR.edf", dir / "card/STR.edf");
  fs::create_symlink(dir / "other/Identification.tgt", dir / "card/Identification.tgt");

  auto s = OpenStore(cardtest::folderView(dir / "card"), "/media/card", cardtest::noSummaries);
  ASSERT_TRUE(s.ok()) << s.error();
  const Store& st = **s;
  std::vector<std::string> days;
  for (const auto& [date, d] : st.days) days.push_back(date);
  EXPECT_EQ(days, std::vector<std::string>{"2024-03-01"});
  EXPECT_FALSE(st.strDays.has_value());
  EXPECT_EQ(st.Device.Serial, "");
  // Only the real BRP file is indexed; the linked session file beside it is not counted.
  EXPECT_EQ(st.files.size(), 1u);
  EXPECT_EQ(st.Warnings, std::vector<std::string>{
                             "links inside the card not followed: 4 (the first: "
                             "DATALOG/20240301/20240302_220000_BRP.edf)"});
}

}  // namespace
}  // namespace plm
