// Finding the card root inside a source, as a folder and as a .zip, and the
// case-blind child lookup.
#include <gtest/gtest.h>

#include <filesystem>

#include "card/root.h"
#include "card_fixture.h"

namespace plm {
namespace {

using cardtest::Tree;

struct RootCase {
  const char* what;
  Tree files;
  // A null root marks a case where FindRoot must fail with kNoData.
  const char* root;  // nullptr: not found
};

// The same text OpenStore returns for "no card" in open_test.
const char kNoData[] = "no ResMed data found (DATALOG folder or STR.edf missing)";

std::vector<RootCase> rootCases() {
  // A root is a folder holding a DATALOG folder or an STR.edf file, with names matched regardless
  // of case. DATALOG counts down to four levels and STR.edf down to five. The search goes depth
  // first in name order and returns the first hit, so A/STR.edf beats B/DATALOG and a/z beats b.
  return {
      {"card at the top", {{"DATALOG/20240301/x.edf", "x"}, {"STR.edf", "s"}}, "."},
      {"STR.edf alone", {{"STR.edf", "s"}}, "."},
      {"card in a folder SD", {{"SD/DATALOG/a/b.edf", "x"}, {"SD/STR.edf", "s"}}, "SD"},
      {"DATALOG four levels down", {{"a/b/c/DATALOG/f.edf", "x"}}, "a/b/c"},
      {"DATALOG five levels down is too deep", {{"a/b/c/d/DATALOG/f.edf", "x"}}, nullptr},
      {"STR.edf five levels down",
       {{"a/b/c/d/DATALOG/f.edf", "x"}, {"a/b/c/d/STR.edf", "s"}},
       "a/b/c/d"},
      {"STR.edf six levels down is too deep", {{"a/b/c/d/e/STR.edf", "s"}}, nullptr},
      {"lower-case names", {{"x/datalog/f.edf", "x"}}, "x"},
      {"str.EDF", {{"y/str.EDF", "s"}}, "y"},
      {"first in name order", {{"B/DATALOG/f.edf", "x"}, {"A/STR.edf", "s"}}, "A"},
      {"depth first", {{"a/z/DATALOG/f.edf", "x"}, {"b/DATALOG/f.edf", "x"}}, "a/z"},
      {"a file named DATALOG is no card", {{"DATALOG", "x"}}, nullptr},
      {"a folder named STR.edf is no card", {{"STR.edf/x", "x"}}, nullptr},
      {"nothing", {{"readme.txt", "x"}}, nullptr},
  };
}

void checkRoot(const RootCase& c, const SourceFS& view) {
  auto r = FindRoot(view);
  if (c.root == nullptr) {
    // For a failure the exact message must be kNoData.
    ASSERT_FALSE(r.ok()) << c.what << " found " << *r;
    EXPECT_EQ(r.error(), kNoData) << c.what;
  } else {
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(*r, c.root) << c.what;
  }
}

// A folder such as /proc holds links to other people's folders: the search
// neither enters a linked folder nor takes it for the card's DATALOG.
TEST(FindRoot, LinkedFoldersAreNotSearched) {
  test::TempDir dir;
  cardtest::writeTree(dir.path() + "/elsewhere", {{"DATALOG/20240301/x.edf", "x"}, {"STR.edf", "s"}});
  const std::string top = dir.path() + "/top";
  cardtest::writeTree(top, {{"b/x/readme.txt", "x"}});
  // Both links point at a real card or DATALOG, yet the search must report nothing.
  std::filesystem::create_directory_symlink(dir.path() + "/elsewhere", top + "/a-card");
  std::filesystem::create_directory_symlink(dir.path() + "/elsewhere/DATALOG", top + "/b/DATALOG");
  auto view = cardtest::folderView(top);
  ASSERT_NE(view, nullptr);
  auto r = FindRoot(*view);
  ASSERT_FALSE(r.ok()) << "found " << *r;
  EXPECT_EQ(r.error(), kNoData);
  // A card of the folder itself is found past the links.
  cardtest::writeTree(top, {{"c/DATALOG/f.edf", "x"}});
  // "c" is found although "a-card" and "b" sort before it: the links are passed over and the
  // search goes on.
  r = FindRoot(*view);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "c");
}

TEST(FindRoot, Folder) {
  for (const RootCase& c : rootCases()) {
    test::TempDir dir;
    cardtest::writeTree(dir.path(), c.files);
    auto view = cardtest::folderView(dir.path());
    ASSERT_NE(view, nullptr);
    checkRoot(c, *view);
  }
}

TEST(FindRoot, Zip) {
  // The same cases through a zip archive must give the same root paths as the folder view.
  for (const RootCase& c : rootCases()) {
    test::TempDir dir;
    cardtest::writeTree(dir / "tree", c.files);
    cardtest::zipFolder(dir / "tree", dir / "card.zip");
    auto view = cardtest::zipView(dir / "card.zip");
    ASSERT_NE(view, nullptr);
    checkRoot(c, *view);
  }
}

TEST(CiJoin, FindsTheListedSpelling) {
  test::TempDir dir;
  cardtest::writeTree(dir.path(), {{"card/datalog/f.edf", "x"},
                                   {"card/Str.Edf", "s"},
                                   {"card/plain.txt", "p"}});
  auto view = cardtest::folderView(dir.path());
  ASSERT_NE(view, nullptr);
  // ciJoin returns the spelling stored in the source. It returns "" when the child is absent, the
  // parent is a file or the parent is missing. A parent of "." adds no prefix.
  EXPECT_EQ(ciJoin(*view, "card", "DATALOG"), "card/datalog");
  EXPECT_EQ(ciJoin(*view, "card", "STR.edf"), "card/Str.Edf");
  EXPECT_EQ(ciJoin(*view, ".", "CARD"), "card");
  EXPECT_EQ(ciJoin(*view, "card", "Identification.tgt"), "");
  EXPECT_EQ(ciJoin(*view, "card/plain.txt", "x"), "");  // not a folder
  EXPECT_EQ(ciJoin(*view, "missing", "DATALOG"), "");
}

}  // namespace
}  // namespace plm
