// Recognising a card folder and reading its identity.
#include <gtest/gtest.h>

#include <filesystem>

#include "card/card_fixture.h"
#include "cards/watcher.h"
#include "core/appdirs.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

// A STR.edf entry counts whether it is a file or a folder, while DATALOG counts only as a folder.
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
  // A path that does not exist gives false, not an error.
  EXPECT_FALSE(isCardRoot(dir / "missing"));
}

TEST(ReadIdentQuick, ReadsModelAndSerial) {
  struct Case {
    const char* name;
    std::string text;
    std::string model, serial;
  };
  // Underscores in the model become spaces and both values are trimmed, CR included. A tab after
  // the key is no separator, so those lines are skipped. A file over 64 KiB is ignored as a whole,
  // so even the #PNA line before the long one is lost, and a 50000-character model is cut to 100
  // characters.
  const Case cases[] = {
      {"plain", "#PNA AirSense_10_AutoSet\n#SRN 22201559950\n#PCD 37028\n",
       "AirSense 10 AutoSet", "22201559950"},
      {"underscores", "#PNA A_B_C\n", "A B C", ""},
      {"spaces around the value, CRLF", "#SRN   X  \r\n#PNA  S9 \r\n", "S9", "X"},
      {"white space around the line", "  \t#SRN 7 \t\n", "", "7"},
      {"later line overrides", "#SRN 1\n#PNA a\n#SRN 2\n#PNA b", "b", "2"},
      {"no space: skipped", "#SRN\t9\n#PNA\n", "", ""},
      {"other keys ignored", "#SID SX\n#FGT x\n", "", ""},
      {"a file over 64 KiB is not read",
       "#PNA M\n#XYZ " + std::string(70000, 'x') + "\n#SRN 5\n", "", ""},
      {"a long model cut to 100 characters", "#PNA " + std::string(200000 / 4, 'M') + "\n",
       std::string(100, 'M'), ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::writeFile(dir / "Identification.tgt", c.text);
    // Starting from "old" shows that both outputs are always written, cleared when nothing is
    // found.
    std::string model = "old", serial = "old";
    readIdentQuick(dir.path(), &model, &serial);
    EXPECT_EQ(model, c.model) << c.name;
    EXPECT_EQ(serial, c.serial) << c.name;
  }
  // With no identification file at all both outputs end up empty.
  test::TempDir dir;
  std::string model = "old", serial = "old";
  readIdentQuick(dir.path(), &model, &serial);
  EXPECT_EQ(model, "");
  EXPECT_EQ(serial, "");
}

// The AirSense 11 names itself only in Identification.json; the quick check
// reads it there, as the card reader does, and shows the name as written.
TEST(ReadIdentQuick, ReadsIdentificationJson) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string model, serial;
  };
  // The first case finds ProductName and SerialNumber nested inside other objects, the second
  // shows the .tgt file taking precedence, and 15 << 20 bytes in the last is 15 MiB, far past the
  // limit.
  const Case cases[] = {
      {"JSON only",
       {{"Identification.json", R"({"FlowGenerator":{"IdentificationProfiles":{"Product":)"
                                R"({"SerialNumber":"23241877024","ProductCode":"39517",)"
                                R"("ProductName":"AirSense 11 AutoSet"}}}})"}},
       "AirSense 11 AutoSet", "23241877024"},
      {"Identification.tgt wins",
       {{"Identification.json", R"({"ProductName":"J","SerialNumber":"1"})"},
        {"Identification.tgt", "#PNA T\n#SRN 2\n"}},
       "T", "2"},
      {"JSON over 64 KiB",
       {{"Identification.json",
         "{\"ProductName\":\"" + std::string(15 << 20, 'N') + "\",\"SerialNumber\":\"1\"}"}},
       "", ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& [name, text] : c.files) test::writeFile(dir / name, text);
    std::string model = "old", serial = "old";
    readIdentQuick(dir.path(), &model, &serial);
    EXPECT_EQ(model, c.model) << c.name;
    EXPECT_EQ(serial, c.serial) << c.name;
  }
}

TEST(ReadIdentQuick, RealAirSense11Card) {
  const std::string card = cardtest::cardsDir() + "/airsense11-autoset";
  // The test needs a real card folder in the test data and fails if it is absent.
  ASSERT_TRUE(fs::exists(card + "/Identification.json")) << "missing real card " << card;
  std::string model, serial;
  readIdentQuick(card, &model, &serial);
  EXPECT_EQ(model, "AirSense 11 AutoSet");
  EXPECT_EQ(serial, "23241877024");
}

// The platform's removable roots are whatever this machine has mounted, so
// the tests look only at the entry of the scan folder, which comes last.
class ScanCards : public ::testing::Test {
 protected:
  // Clearing the scan folder keeps it from showing up in later tests' scans.
  void TearDown() override { setScanFolder(""); }
  // Counts the entries whose Root equals root exactly as a string.
  static int countRoot(const std::vector<CardInfo>& list, const std::string& root) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [&](const CardInfo& c) { return c.Root == root; }));
  }
  test::TempDir dir_;
};

TEST_F(ScanCards, FindsTheScanFolderAsGiven) {
  test::writeFile(dir_ / "card/DATALOG/20250101/x.edf", "");
  test::writeFile(dir_ / "card/Identification.tgt", "#PNA AirCurve_10_VAuto\n#SRN 23222849021\n");
  // A doubled slash and a trailing slash show that Root is reported exactly as given, not
  // normalised.
  const std::string given = dir_.path() + "//card/";
  setScanFolder(given);
  auto list = scanCards();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Root, given);
  // Underscores of the model become spaces here as well.
  EXPECT_EQ(list.back().Model, "AirCurve 10 VAuto");
  EXPECT_EQ(list.back().Serial, "23222849021");

  // Identity is read anew on every scan.
  test::writeFile(dir_ / "card/Identification.tgt", "#SRN 42\n");
  list = scanCards();
  ASSERT_FALSE(list.empty());
  // The missing #PNA line empties Model instead of keeping the earlier one.
  EXPECT_EQ(list.back().Model, "");
  EXPECT_EQ(list.back().Serial, "42");
}

TEST_F(ScanCards, SkipsAScanFolderThatIsNoCard) {
  // A DATALOG file that is no folder, and a folder that does not exist, both give no entry for the
  // scan folder.
  test::writeFile(dir_ / "plain/DATALOG", "a file, not a folder");
  for (std::string folder : {dir_ / "plain", dir_ / "missing"}) {
    setScanFolder(folder);
    EXPECT_EQ(countRoot(scanCards(), folder), 0) << folder;
  }
}

}  // namespace
}  // namespace plm
