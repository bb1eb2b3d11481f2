// The three real sample cards, opened as folders and as .zip files made
// here. The expected values were read by hand from the files' bytes: the
// identification files, the EDF headers of STR.edf (start date, record
// count, the MaskOn/MaskOff/Mode samples of the detail night) and of every
// DATALOG file (start, records x 60 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "card/open.h"
#include "card_fixture.h"

namespace plm {
namespace {

using cardtest::wall;
using Files = std::map<std::string, std::vector<std::string>>;

// One expected DATALOG session: its ID, its start and end to the second, and its file paths by
// kind, relative to the card's root.
struct WantSession {
  std::string id;
  WallTime start, end;
  Files files;
};

// What one sample card must yield when opened.
struct WantCard {
  std::string name;
  std::string model, serial, code;
  // A subset of the identification keys; the card's Device.Raw may hold more.
  std::map<std::string, std::string> someRaw;
  // The count of days in STR.edf and its first and last dates, as "yyyy-mm-dd".
  size_t strDays;
  std::string firstStrDate, lastStrDate;
  // The one therapy day whose STR values and DATALOG sessions are checked; each card's DATALOG
  // yields only this day.
  std::string night;
  double mode;
  // The night's first mask-on and last mask-off, whole minutes, compared as Unix seconds against
  // the STR values.
  WallTime firstOn, lastOff;
  std::vector<WantSession> sessions;
  std::vector<std::string> eve;
  size_t namedFiles;  // DATALOG files that fit the name rule
};

// The card-relative path of a DATALOG file, e.g. p("20250202", "20250202_223724_BRP") gives
// "DATALOG/20250202/20250202_223724_BRP.edf".
std::string p(const std::string& folder, const std::string& name) {
  return "DATALOG/" + folder + "/" + name + ".edf";
}

std::vector<WantCard> wantCards() {
  // The DATALOG folder names of the three cards, in the same order as the list below.
  const std::string a = "20250202", b = "20250211", c = "20241017";
  return {
      {"aircurve10-vauto",
       "AirCurve 10 VAuto", "23222849021", "37143",
       {{"PNA", "AirCurve_10_VAuto"}, {"SID", "SX567-0401"}, {"FGT", "24_M36_V9"}},
       115, "2024-11-05", "2025-02-27",
       "2025-02-02", 6,
       wall(2025, 2, 2, 22, 37), wall(2025, 2, 3, 9, 2),
       {
           {"20250202_223724", wall(2025, 2, 2, 22, 37, 25), wall(2025, 2, 3, 0, 12, 26),
            {{"BRP", {p(a, "20250202_223724_BRP")}},
             {"PLD", {p(a, "20250202_223725_PLD")}},
             {"SAD", {p(a, "20250202_223725_SAD")}}}},
           {"20250203_001456", wall(2025, 2, 3, 0, 14, 56), wall(2025, 2, 3, 2, 52, 58),
            {{"BRP", {p(a, "20250203_001456_BRP")}},
             {"PLD", {p(a, "20250203_001457_PLD")}},
             {"SAD", {p(a, "20250203_001457_SAD")}}}},
           {"20250203_040111", wall(2025, 2, 3, 4, 1, 11), wall(2025, 2, 3, 5, 4, 13),
            {{"BRP", {p(a, "20250203_040111_BRP")}},
             {"PLD", {p(a, "20250203_040112_PLD")}},
             {"SAD", {p(a, "20250203_040112_SAD")}}}},
           {"20250203_050623", wall(2025, 2, 3, 5, 6, 23), wall(2025, 2, 3, 6, 23, 24),
            {{"BRP", {p(a, "20250203_050623_BRP")}},
             {"PLD", {p(a, "20250203_050623_PLD")}},
             {"SAD", {p(a, "20250203_050623_SAD")}}}},
           {"20250203_062508", wall(2025, 2, 3, 6, 25, 8), wall(2025, 2, 3, 9, 2, 10),
            {{"BRP", {p(a, "20250203_062508_BRP")}},
             {"PLD", {p(a, "20250203_062509_PLD")}},
             {"SAD", {p(a, "20250203_062509_SAD")}}}},
       },
       {p(a, "20250202_223717_EVE")},
       16},
      {"airsense10-autoset",
       "AirSense 10 AutoSet", "22201559950", "37090",
       {{"PNA", "AirSense_10_AutoSet"}, {"PCB", "(90)R370-7518(91)T1(21)08078648"}},
       9, "2025-02-11", "2025-02-19",
       "2025-02-11", 8,
       wall(2025, 2, 11, 23, 14), wall(2025, 2, 12, 8, 27),
       {
           {"20250211_231426", wall(2025, 2, 11, 23, 14, 26), wall(2025, 2, 12, 3, 9, 28),
            {{"BRP", {p(b, "20250211_231426_BRP")}},
             {"PLD", {p(b, "20250211_231427_PLD")}},
             {"SAD", {p(b, "20250211_231427_SAD")}}}},
           {"20250212_031244", wall(2025, 2, 12, 3, 12, 45), wall(2025, 2, 12, 5, 36, 45),
            {{"BRP", {p(b, "20250212_031244_BRP")}},
             {"PLD", {p(b, "20250212_031244_PLD")}},
             {"SAD", {p(b, "20250212_031244_SAD")}}}},
           {"20250212_053846", wall(2025, 2, 12, 5, 38, 47), wall(2025, 2, 12, 6, 43, 48),
            {{"BRP", {p(b, "20250212_053846_BRP")}},
             {"PLD", {p(b, "20250212_053847_PLD")}},
             {"SAD", {p(b, "20250212_053847_SAD")}}}},
           {"20250212_064537", wall(2025, 2, 12, 6, 45, 37), wall(2025, 2, 12, 8, 26, 38),
            {{"BRP", {p(b, "20250212_064537_BRP")}},
             {"PLD", {p(b, "20250212_064537_PLD")}},
             {"SAD", {p(b, "20250212_064537_SAD")}}}},
       },
       {p(b, "20250211_231421_EVE")},
       13},
      {"airsense11-autoset",
       "AirSense 11 AutoSet", "23241877024", "39517",
       {{"ProductName", "AirSense 11 AutoSet"}, {"SerialNumber", "23241877024"},
        {"ProductCode", "39517"}},
       78, "2024-08-19", "2024-11-04",
       "2024-10-17", 1,
       wall(2024, 10, 17, 22, 18), wall(2024, 10, 18, 7, 20),
       {
           {"20241017_221849", wall(2024, 10, 17, 22, 18, 49), wall(2024, 10, 18, 2, 11, 49),
            {{"BRP", {p(c, "20241017_221849_BRP")}},
             {"PLD", {p(c, "20241017_221849_PLD")}},
             {"SA2", {p(c, "20241017_221849_SA2")}}}},
           {"20241018_021408", wall(2024, 10, 18, 2, 14, 8), wall(2024, 10, 18, 2, 38, 8),
            {{"BRP", {p(c, "20241018_021408_BRP")}},
             {"PLD", {p(c, "20241018_021408_PLD")}},
             {"SA2", {p(c, "20241018_021408_SA2")}}}},
           {"20241018_023944", wall(2024, 10, 18, 2, 39, 44), wall(2024, 10, 18, 5, 50, 45),
            {{"BRP", {p(c, "20241018_023945_BRP")}},
             {"PLD", {p(c, "20241018_023944_PLD")}},
             {"SA2", {p(c, "20241018_023945_SA2")}}}},
           {"20241018_055256", wall(2024, 10, 18, 5, 52, 56), wall(2024, 10, 18, 7, 19, 56),
            {{"BRP", {p(c, "20241018_055256_BRP")}},
             {"PLD", {p(c, "20241018_055256_PLD")}},
             {"SA2", {p(c, "20241018_055256_SA2")}}}},
       },
       {p(c, "20241017_221843_CSL"), p(c, "20241017_221843_EVE"), p(c, "20241018_021402_CSL"),
        p(c, "20241018_021402_EVE"), p(c, "20241018_023940_CSL"), p(c, "20241018_023940_EVE"),
        p(c, "20241018_055249_CSL"), p(c, "20241018_055249_EVE")},
       20},
  };
}

// Seconds since the epoch of WallTime, as a double, so it can be compared with the double values
// in StrValues.
double unix(WallTime t) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

// `prefix` is the root of the card inside the source ("." or a folder).
void checkCard(const WantCard& w, const Store& s, const std::string& root) {
  // The trace names the card and the store's label, so a failure inside the loops of the tests
  // shows which card and which source it came from.
  SCOPED_TRACE(w.name + " in " + s.Label);
  EXPECT_EQ(s.Root, root);
  EXPECT_EQ(s.Device.Model, w.model);
  EXPECT_EQ(s.Device.Serial, w.serial);
  EXPECT_EQ(s.Device.Code, w.code);
  for (const auto& [k, v] : w.someRaw) {
    ASSERT_EQ(s.Device.Raw.count(k), 1u) << k;
    EXPECT_EQ(s.Device.Raw.at(k), v) << k;
  }
  // gtest streams the message only when the check fails, so front() is reached only when Warnings
  // is not empty.
  EXPECT_TRUE(s.Warnings.empty()) << s.Warnings.front();

  ASSERT_TRUE(s.strDays.has_value());
  EXPECT_EQ(s.strDays->size(), w.strDays);
  // begin and rbegin give the smallest and largest date keys, which are the first and last days as
  // the dates sort.
  EXPECT_EQ(s.strDays->begin()->first, w.firstStrDate);
  EXPECT_EQ(s.strDays->rbegin()->first, w.lastStrDate);
  const StrValues* night = s.strDay(w.night);
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->at("Mode"), w.mode);
  EXPECT_EQ(night->at("_firstOn"), unix(w.firstOn));
  EXPECT_EQ(night->at("_lastOff"), unix(w.lastOff));

  // Expected paths are card-relative. A card under the folder "SD" gets "SD/" put in front, e.g.
  // "SD/DATALOG/20250202/...".
  const std::string pre = root == "." ? "" : root + "/";
  ASSERT_EQ(s.days.size(), 1u);
  ASSERT_EQ(s.days.count(w.night), 1u);
  const dayFiles& d = s.days.at(w.night);
  ASSERT_EQ(d.sessions.size(), w.sessions.size());
  for (size_t i = 0; i < d.sessions.size(); i++) {
    const Session& got = d.sessions[i];
    const WantSession& want = w.sessions[i];
    EXPECT_EQ(got.ID, want.id);
    EXPECT_EQ(got.Start, want.start) << want.id;
    EXPECT_EQ(got.End, want.end) << want.id;
    Files files;
    for (const auto& [kind, list] : want.files) {
      for (const auto& f : list) files[kind].push_back(pre + f);
    }
    // The whole map is compared, so an extra kind or an extra file in a session fails as well.
    EXPECT_EQ(got.Files, files) << want.id;
  }
  std::vector<std::string> eve;
  for (const auto& e : w.eve) eve.push_back(pre + e);
  EXPECT_EQ(d.eve, eve);
  // This counts every DATALOG file that fits the name rule, including event files and files that
  // join no session.
  EXPECT_EQ(s.files.size(), w.namedFiles);
}

TEST(RealCards, OpenAsFolders) {
  const std::string cards = cardtest::cardsDir();
  for (const WantCard& w : wantCards()) {
    const std::string dir = cards + "/" + w.name;
    auto view = cardtest::folderView(dir);
    ASSERT_NE(view, nullptr) << dir;
    // The folder view is rooted at the card itself, so the store's root is expected to be ".".
    auto s = OpenStore(view, dir, cardtest::noSummaries);
    ASSERT_TRUE(s.ok()) << w.name << ": " << s.error();
    checkCard(w, **s, ".");
  }
}

TEST(RealCards, OpenAsZips) {
  const std::string cards = cardtest::cardsDir();
  for (const WantCard& w : wantCards()) {
    // A fresh temporary folder per card holds both archives, and it is removed before the next
    // card.
    test::TempDir tmp;
    // Once with the card at the top of the archive, once inside a folder SD.
    for (const std::string prefix : {"", "SD/"}) {
      // Each prefix gets its own archive name, so the second zipFolder call does not replace the
      // first archive.
      const std::string zip = tmp / (prefix.empty() ? "top.zip" : "sd.zip");
      cardtest::zipFolder(cards + "/" + w.name, zip, prefix);
      auto view = cardtest::zipView(zip);
      ASSERT_NE(view, nullptr);
      auto s = OpenStore(view, zip, cardtest::noSummaries);
      ASSERT_TRUE(s.ok()) << w.name << ": " << s.error();
      // With the "SD/" prefix the store is expected to find the card one folder down and to report
      // that folder as its root.
      checkCard(w, **s, prefix.empty() ? "." : "SD");
    }
  }
}

// A copy of a real card, damaged file by file: each damage costs only its
// own file, and the load goes on.
TEST(RealCards, DamagedCopy) {
  namespace stdfs = std::filesystem;
  test::TempDir tmp;
  const std::string card = tmp / "card";
  stdfs::copy(cardtest::cardsDir() + "/airsense10-autoset", card,
              stdfs::copy_options::recursive);
  // The copies may keep the sample files' read-only permissions; owner write is added so damage()
  // can rewrite them.
  for (const auto& e : stdfs::recursive_directory_iterator(card)) {
    stdfs::permissions(e.path(), stdfs::perms::owner_write, stdfs::perm_options::add);
  }
  stdfs::permissions(card, stdfs::perms::owner_write, stdfs::perm_options::add);
  const std::string d = "DATALOG/20250211/";
  // Reads one file of the copy, lets `edit` change its bytes and writes them back. The offsets
  // used below are EDF header fields: 168 is the 8-byte start date, 236 is the 8-byte record count
  // and 252 is the 4-byte signal count. A 300-byte cut keeps the 256-byte fixed header but cuts
  // the signal headers.
  auto damage = [&](const std::string& rel, auto edit) {
    std::string bytes = test::readFile(card + "/" + rel);
    edit(bytes);
    test::writeFile(card + "/" + rel, bytes);
  };
  // Zero length.
  damage(d + "20250212_064537_SAD.edf", [](std::string& b) { b.clear(); });
  // Truncated inside the signal headers.
  damage(d + "20250212_031244_PLD.edf", [](std::string& b) { b.resize(300); });
  // A wrong record count: 999 announced, 235 present.
  damage(d + "20250211_231426_BRP.edf", [](std::string& b) { b.replace(236, 8, "999     "); });
  // Garbage in the signal count.
  damage(d + "20250212_053847_SAD.edf", [](std::string& b) { b.replace(252, 4, "\x01\x02zz"); });
  // A STR.edf whose start date is garbage.
  damage("STR.edf", [](std::string& b) { b.replace(168, 8, "99/99/99"); });

  auto s = OpenStore(cardtest::folderView(card), card, cardtest::noSummaries);
  ASSERT_TRUE(s.ok()) << s.error();
  // A copy, so the sort below leaves the store's list alone.
  std::vector<std::string> warnings = (*s)->Warnings;
  ASSERT_FALSE(warnings.empty());
  // The STR.edf warning comes first. The DATALOG warnings are sorted before comparing, so their
  // order is not part of the check.
  EXPECT_EQ(warnings[0], "STR.edf: STR.edf: bad start date \"99/99/99\"");
  // The BRP file that announces 999 records gives no warning. Its session still ends where the 235
  // present records put it.
  std::sort(warnings.begin() + 1, warnings.end());
  EXPECT_EQ(std::vector<std::string>(warnings.begin() + 1, warnings.end()),
            (std::vector<std::string>{
                d + "20250212_031244_PLD.edf: short signal header: unexpected EOF",
                d + "20250212_053847_SAD.edf: bad signal count 0",
                d + "20250212_064537_SAD.edf: short header: EOF",
            }));
  // An unreadable STR.edf leaves strDays empty rather than failing the open.
  EXPECT_FALSE((*s)->strDays.has_value());
  const auto& sessions = (*s)->days.at("2025-02-11").sessions;
  ASSERT_EQ(sessions.size(), 4u);
  // Each session keeps the times its readable files give.
  EXPECT_EQ(sessions[0].End, wall(2025, 2, 12, 3, 9, 28));
  // These ends equal the intact card's ends in wantCards, although three of the files are damaged.
  EXPECT_EQ(sessions[1].End, wall(2025, 2, 12, 5, 36, 45));
  EXPECT_EQ(sessions[2].End, wall(2025, 2, 12, 6, 43, 48));
  EXPECT_EQ(sessions[3].End, wall(2025, 2, 12, 8, 26, 38));
  // The zero-length SAD file stays listed in its session, though it gave only a warning.
  EXPECT_EQ(sessions[3].Files.at("SAD").size(), 1u);
}

// An archive with an entry whose compressed data is broken: that file is a
// warning, the rest of the card loads.
TEST(RealCards, ZipWithABrokenEntry) {
  test::TempDir tmp;
  const std::string zip = tmp / "card.zip";
  // The card is packed at the top of the archive, so paths in the warning carry no prefix.
  cardtest::zipFolder(cardtest::cardsDir() + "/airsense11-autoset", zip);
  const std::string broken = "DATALOG/20241017/20241018_021408_PLD.edf";
  cardtest::breakZipEntry(zip, broken);
  auto s = OpenStore(cardtest::zipView(zip), zip, cardtest::noSummaries);
  ASSERT_TRUE(s.ok()) << s.error();
  // Only the broken entry produces a warning; every other file of the archive is read normally.
  ASSERT_EQ((*s)->Warnings.size(), 1u);
  // The reader's message wraps the archive's own ("...: Zlib error: data error").
  EXPECT_EQ((*s)->Warnings[0].rfind(broken + ": short header: ", 0), 0u) << (*s)->Warnings[0];
  // rfind(..., 0) == 0 above tests for a prefix. This line checks that libzip's own message is
  // carried inside the warning.
  EXPECT_NE((*s)->Warnings[0].find("Zlib error"), std::string::npos) << (*s)->Warnings[0];
  const auto& sessions = (*s)->days.at("2024-10-17").sessions;
  ASSERT_EQ(sessions.size(), 4u);
  // The session whose PLD entry is broken keeps its ID and the same end as on the intact card.
  EXPECT_EQ(sessions[1].ID, "20241018_021408");
  EXPECT_EQ(sessions[1].End, wall(2024, 10, 18, 2, 38, 8));
  // STR.edf is unaffected, so all 78 days are read as from the intact card.
  EXPECT_EQ((*s)->strDays->size(), 78u);
}

}  // namespace
}  // namespace plm
