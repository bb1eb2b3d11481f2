// The start-up removal of the ".tmp" files that a kill during a save leaves
// in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/leftovers.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

std::set<std::string> entriesBelow(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out.insert(e.path().lexically_relative(dir).generic_string());
  }
  return out;
}

TEST(LeftoversTest, InterruptedSavesAreRemovedAndNothingElse) {
  test::TempDir dir;
  const std::string data = dir / "data";
  const std::string outside = dir / "outside.tmp";
  test::writeFile(outside, "not ours");
  const std::string leftovers[] = {
      "profiles.json.tmp",
      "profiles.json.broken-20250301-221005.tmp",
      "cache/cache-S1.json.tmp",
      "profiles/0123456789ab/notes.json.tmp",
      "profiles/0123456789ab/last.txt.tmp",
      "profiles/0123456789ab/lastbackup.txt.tmp",
      "profiles/ba9876543210/notes.json.broken-20250301-221005.tmp",
  };
  const std::string kept[] = {
      "profiles.json",
      "app.log",
      "cache/cache-S1.json",
      "profiles/0123456789ab/notes.json",
      "profiles/0123456789ab/tmp",
      // A backup keeps the card's own names, whatever they are.
      "profiles/0123456789ab/cards/S1/DATALOG/20250101/x.tmp",
  };
  for (const auto& rel : leftovers) test::writeFile(data + "/" + rel, "{\"half");
  for (const auto& rel : kept) test::writeFile(data + "/" + rel, "{}");
  // Neither a folder nor a link of that name is a file a save left.
  fs::create_directories(data + "/profiles/0123456789ab/folder.tmp");
  fs::create_symlink(outside, data + "/link.tmp");

  std::set<std::string> expected = entriesBelow(data);
  for (const auto& rel : leftovers) expected.erase(rel);

  removeLeftoverTempFiles(data);
  EXPECT_EQ(entriesBelow(data), expected);
  EXPECT_EQ(test::readFile(outside), "not ours");
}

TEST(LeftoversTest, MissingDataFolderIsNoError) {
  test::TempDir dir;
  removeLeftoverTempFiles(dir / "never-made");
  EXPECT_FALSE(fs::exists(dir / "never-made"));
}

}  // namespace
}  // namespace plm
