// Recognising a card folder and reading its identity.
#include <gtest/gtest.h>

#include <filesystem>

#include "cards/watcher.h"
#include "core/appdirs.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

TEST(IsCardRoot, AcceptsSTRFileOrDATALOGFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative paths written (empty content)
    std::vector<std::string> dirs;
    bool want;
  };
  const Case cases[] = {
      {"STR.edf file", {"STR.edf"}, {}, true},
      {"STR.edf of another kind", {}, {"STR.edf"}, true},
      {"DATALOG folder only", {}, {"DATALOG"}, true},
      {"DATALOG as a plain file", {"DATALOG"}, {}, false},
      {"empty folder", {}, {}, false},
      {"other files", {"Identification.tgt", "SETTINGS/x.json"}, {}, false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& f : c.files) test::writeFile(dir / f, "");
    for (const auto& d : c.dirs) fs::create_directories(dir / d);
    EXPECT_EQ(isCardRoot(dir.path()), c.want) << c.name;
  }
  test::TempDir dir;
  EXPECT_FALSE(isCardRoot(dir / "missing"));
}

TEST(ReadIdentQuick, ReadsModelAndSerial) {
  struct Case {
    const char* name;
    std::string text;
    std::string model, serial;
  };
  const Case cases[] = {
      {"plain", "#PNA AirSense_10_AutoSet\n#SRN 22201559950\n#PCD 37028\n",
       "AirSense 10 AutoSet", "22201559950"},
      {"underscores", "#PNA A_B_C\n", "A B C", ""},
      {"spaces around the value, CRLF", "#SRN   X  \r\n#PNA  S9 \r\n", "S9", "X"},
      {"white space around the line", "  \t#SRN 7 \t\n", "", "7"},
      {"later line overrides", "#SRN 1\n#PNA a\n#SRN 2\n#PNA b", "b", "2"},
      {"no space: skipped", "#SRN\t9\n#PNA\n", "", ""},
      {"other keys ignored", "#SID SX\n#FGT x\n", "", ""},
      {"overlong line ends the reading",
       "#PNA M\n#XYZ " + std::string(70000, 'x') + "\n#SRN 5\n", "M", ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::writeFile(dir / "Identification.tgt", c.text);
    std::string model = "old", serial = "old";
    readIdentQuick(dir.path(), &model, &serial);
    EXPECT_EQ(model, c.model) << c.name;
    EXPECT_EQ(serial, c.serial) << c.name;
  }
  test::TempDir dir;
  std::string model = "old", serial = "old";
  readIdentQuick(dir.path(), &model, &serial);
  EXPECT_EQ(model, "");
  EXPECT_EQ(serial, "");
}

// The platform's removable roots are whatever this machine has mounted, so
// the tests look only at the entry of the scan folder, which comes last.
class ScanCards : public ::testing::Test {
 protected:
  void TearDown() override { setScanFolder(""); }
  static int countRoot(const std::vector<CardInfo>& list, const std::string& root) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [&](const CardInfo& c) { return c.Root == root; }));
  }
  test::TempDir dir_;
};

TEST_F(ScanCards, FindsTheScanFolderAsGiven) {
  test::writeFile(dir_ / "card/DATALOG/20250101/x.edf", "");
  test::writeFile(dir_ / "card/Identification.tgt", "#PNA AirCurve_10_VAuto\n#SRN 23222849021\n");
  const std::string given = dir_.path() + "//card/";
  setScanFolder(given);
  auto list = scanCards();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Root, given);
  EXPECT_EQ(list.back().Model, "AirCurve 10 VAuto");
  EXPECT_EQ(list.back().Serial, "23222849021");

  // Identity is read anew on every scan.
  test::writeFile(dir_ / "card/Identification.tgt", "#SRN 42\n");
  list = scanCards();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Model, "");
  EXPECT_EQ(list.back().Serial, "42");
}

TEST_F(ScanCards, SkipsAScanFolderThatIsNoCard) {
  test::writeFile(dir_ / "plain/DATALOG", "a file, not a folder");
  for (std::string folder : {dir_ / "plain", dir_ / "missing"}) {
    setScanFolder(folder);
    EXPECT_EQ(countRoot(scanCards(), folder), 0) << folder;
  }
}

}  // namespace
}  // namespace plm
