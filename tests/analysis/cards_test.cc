// The real sample cards, each with one night of detail files. The expected
// figures were worked out independently from the files (a separate reader
// of the EDF bytes, the sessions from the headers, events within a minute
// of a session) and are hard-coded here; the device's own STR.edf figures
// of the same night are checked beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analysis/summaries.h"
#include "card/open.h"
#include "core/sourcefs.h"
#include "night_fixture.h"
#include "support/tempdir.h"

namespace plm {
namespace {

struct Figures {
  double med = 0, p95 = 0, max = 0, min = 0, mean = 0;  // the device gives med, p95, max only
  int64_t n = 0;
};

struct CardNight {
  const char* dir;
  const char* date;
  size_t days;  // summaries of the whole card
  int sessions;
  double hours;
  int64_t firstOn, lastOff;
  std::map<std::string, int> counts;
  double ahi;
  std::map<std::string, double> idx;  // without LeakOver%
  double leakOver;
  Figures leakCurve, pressCurve, maskCurve;
  Figures leakDevice, pressDevice;  // med, p95, max from STR.edf
  double strDuration, strAHI;
};

const CardNight kNights[] = {
    {"aircurve10-vauto", "2025-02-02", 100, 5, 9.169, 1738535845, 1738573330,
     {{"CA", 10}, {"H", 2}}, 1.31,
     {{"OAI", 0}, {"CAI", 1.09}, {"HI", 0.22}, {"UAI", 0}, {"AI", 1.09}, {"RERAI", 0}}, 0,
     {0, 0, 18, 0, 0.01, 16500}, {19, 19, 19, 8.58, 18.99, 16500},
     {17.1, 17.26, 17.66, 2.14, 17.06, 16500},
     {0, 0, 1.2}, {18.96, 18.96, 18.96}, 552, 1.3},
    {"airsense10-autoset", "2025-02-11", 8, 4, 9.084, 1739315666, 1739348798, {}, 0,
     {{"OAI", 0}, {"CAI", 0}, {"HI", 0}, {"UAI", 0}, {"AI", 0}, {"RERAI", 0}}, 0,
     {0, 0, 8.4, 0, 0, 16350}, {14.8, 19.86, 20.54, 8.56, 15.6, 16350},
     {12.84, 14.54, 15.58, 3.92, 13.05, 16350},
     {0, 0, 0}, {15.12, 18.36, 20.04}, 548, 0},
    {"airsense11-autoset", "2024-10-17", 76, 4, 8.917, 1729203529, 1729235996,
     {{"OA", 1}, {"CA", 1}, {"H", 1}}, 0.34,
     {{"OAI", 0.11}, {"CAI", 0.11}, {"HI", 0.11}, {"UAI", 0}, {"AI", 0.22}, {"RERAI", 0}}, 0.01,
     {0, 2.4, 86.4, 0, 0.69, 16050}, {6.54, 8.36, 10.1, 4.58, 6.8, 16050},
     {6.52, 8.34, 10.06, 0.68, 6.78, 16050},
     {0, 2.4, 3.6}, {6.4, 8.2, 9.8}, 537, 0.3},
};

void expectFigures(const Stat& s, const Figures& f, const std::string& what) {
  EXPECT_DOUBLE_EQ(s.Med, f.med) << what;
  EXPECT_DOUBLE_EQ(s.P95, f.p95) << what;
  EXPECT_DOUBLE_EQ(s.Max, f.max) << what;
  EXPECT_DOUBLE_EQ(s.Min, f.min) << what;
  EXPECT_DOUBLE_EQ(s.Mean, f.mean) << what;
  EXPECT_EQ(s.N, f.n) << what;
}

std::shared_ptr<Store> openCard(const std::string& dir) {
  auto fs = openFolderFS(dir);
  EXPECT_TRUE(fs.ok()) << fs.error();
  if (!fs.ok()) return nullptr;
  auto store = OpenStore(*fs, dir, buildSummaries);
  EXPECT_TRUE(store.ok()) << store.error();
  if (!store.ok()) return nullptr;
  return *store;
}

class RealCard : public ::testing::TestWithParam<CardNight> {};

TEST_P(RealCard, NightAsWorkedOutFromTheFiles) {
  const CardNight& c = GetParam();
  auto store = openCard(anatest::cardsDir() + "/" + c.dir);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->warnings().empty());
  EXPECT_EQ(Summaries(*store).size(), c.days);
  ASSERT_TRUE(store->summ.contains(c.date));
  const DaySummary& s = *store->summ.at(c.date);

  EXPECT_EQ(s.Source, "detail");
  EXPECT_EQ(s.detailErr, "");
  EXPECT_EQ(s.Sessions, c.sessions);
  EXPECT_DOUBLE_EQ(s.Hours, c.hours);
  EXPECT_EQ(s.FirstOn, c.firstOn);
  EXPECT_EQ(s.LastOff, c.lastOff);
  EXPECT_EQ(s.Counts, c.counts);
  EXPECT_DOUBLE_EQ(s.AHI, c.ahi);
  EXPECT_DOUBLE_EQ(s.CSRMin, 0);
  auto idx = s.Indices;
  EXPECT_DOUBLE_EQ(idx["LeakOver%"], c.leakOver);
  idx.erase("LeakOver%");
  EXPECT_EQ(idx, c.idx);  // no oximeter: no saturation share
  EXPECT_TRUE(s.Checks.empty());

  // The curves' own figures, kept beside the device's.
  expectFigures(s.CurveStats.at("leak"), c.leakCurve, "leak curve");
  expectFigures(s.CurveStats.at("press"), c.pressCurve, "press curve");
  expectFigures(s.CurveStats.at("maskpress"), c.maskCurve, "maskpress curve");
  // Where STR.edf has percentiles they are the ones shown, with the
  // curve's minimum, mean and count.
  Figures leak = c.leakDevice, press = c.pressDevice;
  leak.min = c.leakCurve.min, leak.mean = c.leakCurve.mean, leak.n = c.leakCurve.n;
  press.min = c.pressCurve.min, press.mean = c.pressCurve.mean, press.n = c.pressCurve.n;
  expectFigures(s.Stats.at("leak"), leak, "leak");
  expectFigures(s.Stats.at("press"), press, "press");
  EXPECT_EQ(s.StatSrc->at("leak"), "device");
  EXPECT_EQ(s.StatSrc->at("snore"), "curve");
  EXPECT_EQ(s.Stats.at("spo2").N, 0);  // the oximetry files hold zeros only

  // The device's own figures of the night, as the summary carries them.
  EXPECT_DOUBLE_EQ(s.STR.at("Duration"), c.strDuration);
  EXPECT_DOUBLE_EQ(s.STR.at("AHI"), c.strAHI);
  EXPECT_NEAR(s.Hours, c.strDuration / 60, 0.07);
  EXPECT_NEAR(s.AHI, c.strAHI, 0.05);

  // The night's detail: one BRP and one PLD file per session.
  auto d = Detail(*store, c.date);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->Sessions.size(), static_cast<size_t>(c.sessions));
  int events = 0;
  for (const auto& [code, n] : c.counts) events += n;
  EXPECT_EQ(d->Events.size(), static_cast<size_t>(events));
  ASSERT_GE(d->Channels.size(), 3u);
  EXPECT_EQ(d->Channels[0].Key, "flow");
  EXPECT_DOUBLE_EQ(d->Channels[0].Rate, 25);
  EXPECT_EQ(d->Channels[0].Segments.size(), static_cast<size_t>(c.sessions));
  EXPECT_EQ(d->Channels[2].Key, "press");
  EXPECT_EQ(d->Channels[2].Segments.size(), static_cast<size_t>(c.sessions));
  EXPECT_EQ(toJSONText(*d->Summary), toJSONText(s));
  EXPECT_TRUE(d->Other.empty());
}

// Copies a card into `to`, its DATALOG sub-folders and file names moved one
// year earlier ("20250211" becomes "20240211"), as a device whose clock was
// set a year back and corrected names them; the files' bytes, headers
// included, stay as they are.
void copyNamedAYearEarlier(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  auto earlier = [](std::string name) {
    if (name.size() >= 8 &&
        std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
      name.replace(0, 4, std::to_string(std::stoi(name.substr(0, 4)) - 1));
    }
    return name;
  };
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path rel = fs::relative(e.path(), from);
    fs::path out = to;
    const bool inDatalog = *rel.begin() == "DATALOG";
    for (const auto& part : rel) out /= inDatalog ? earlier(part.string()) : part.string();
    if (e.is_directory()) {
      fs::create_directories(out);
    } else {
      fs::create_directories(out.parent_path());
      fs::copy_file(e.path(), out);
    }
  }
}

// The night's figures do not depend on what its files are called: named a
// year before their headers, it lands on the headers' date with its real
// length, beside its STR.edf record, and each renamed group is named in a
// warning with both times.
TEST(RealCardRenamed, NightLandsOnTheHeadersDate) {
  const CardNight& c = kNights[1];
  ASSERT_STREQ(c.dir, "airsense10-autoset");
  test::TempDir tmp;
  copyNamedAYearEarlier(anatest::cardsDir() + "/" + c.dir, tmp / "card");
  ASSERT_TRUE(std::filesystem::exists(tmp / "card/DATALOG/20240211/20240212_031244_PLD.edf"));
  auto real = openCard(anatest::cardsDir() + "/" + c.dir);
  auto renamed = openCard(tmp / "card");
  ASSERT_TRUE(real && renamed);

  std::vector<std::string> want, got;
  for (const auto& s : Summaries(*real)) want.push_back(toJSONText(*s));
  for (const auto& s : Summaries(*renamed)) got.push_back(toJSONText(*s));
  EXPECT_EQ(got, want);
  ASSERT_TRUE(renamed->summ.contains(c.date));
  const DaySummary& s = *renamed->summ.at(c.date);
  EXPECT_DOUBLE_EQ(s.Hours, c.hours);
  EXPECT_EQ(s.Sessions, c.sessions);
  EXPECT_DOUBLE_EQ(s.STR.at("Duration"), c.strDuration);

  auto w = renamed->warnings();
  std::sort(w.begin(), w.end());
  const char* tail = "; the headers' time is used";
  EXPECT_EQ(w, (std::vector<std::string>{
                   "session 20240211_231426: the file names say 2024-02-11 23:14:26, the EDF "
                   "headers 2025-02-11 23:14:26" + std::string(tail),
                   "session 20240211_231427: the file names say 2024-02-11 23:14:27, the EDF "
                   "headers 2025-02-11 23:14:28" + std::string(tail),
                   "session 20240212_031244: the file names say 2024-02-12 03:12:44, the EDF "
                   "headers 2025-02-12 03:12:45" + std::string(tail),
                   "session 20240212_053846: the file names say 2024-02-12 05:38:46, the EDF "
                   "headers 2025-02-12 05:38:47" + std::string(tail),
                   "session 20240212_053847: the file names say 2024-02-12 05:38:47, the EDF "
                   "headers 2025-02-12 05:38:48" + std::string(tail),
                   "session 20240212_064537: the file names say 2024-02-12 06:45:37, the EDF "
                   "headers 2025-02-12 06:45:37" + std::string(tail),
               }));

  // The night's detail: the sessions carry the names' IDs and the headers'
  // times.
  auto d = Detail(*renamed, c.date);
  ASSERT_TRUE(d.ok()) << d.error();
  ASSERT_EQ(d->Sessions.size(), static_cast<size_t>(c.sessions));
  EXPECT_EQ(d->Sessions[0].ID, "20240211_231426");
  EXPECT_EQ(d->Sessions[0].Start, c.firstOn);
}

INSTANTIATE_TEST_SUITE_P(Cards, RealCard, ::testing::ValuesIn(kNights),
                         [](const auto& info) {
                           std::string name = info.param.dir;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// The AirSense 11 card with its night cut down, as a card pulled too early
// leaves it: of the night's four sessions only the second (02:14) is
// there, and no event file at all. The device's own daily values still
// hold the whole night: 537 minutes of use and an AHI of 0.3.
TEST(RealCardChecks, NightThatTheDevicesDailyValuesContradict) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const fs::path src = fs::path(anatest::cardsDir()) / "airsense11-autoset";
  const fs::path dst = dir.path();
  for (const char* f : {"STR.edf", "Identification.json"}) fs::copy_file(src / f, dst / f);
  fs::create_directories(dst / "DATALOG/20241017");
  for (const auto& e : fs::directory_iterator(src / "DATALOG/20241017")) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("20241018_0214") && !name.ends_with("_EVE.edf"))
      fs::copy_file(e.path(), dst / "DATALOG/20241017" / name);
  }
  auto store = openCard(dir.path());
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->summ.contains("2024-10-17"));
  const DaySummary& s = *store->summ.at("2024-10-17");
  EXPECT_EQ(s.Sessions, 1);
  EXPECT_DOUBLE_EQ(s.Hours, 0.4);
  EXPECT_EQ(toJSONText(s.Checks),
            R"([{"k":"usage","sessions":0.4,"device":8.95},{"k":"noEvents","deviceAhi":0.3}])");
  // The night's own figures stay its own.
  EXPECT_TRUE(s.Counts.empty());
  EXPECT_DOUBLE_EQ(s.AHI, 0);
  EXPECT_EQ(s.Mode, "AutoSet");
  // The days this card spent at a fixed pressure carry the mode number
  // that the older devices give the bilevel mode S.
  ASSERT_TRUE(store->summ.contains("2024-11-02"));
  EXPECT_EQ(store->summ.at("2024-11-02")->Mode, "CPAP");
  EXPECT_DOUBLE_EQ(store->summ.at("2024-11-02")->STR.at("Mode"), 3);
}

}  // namespace
}  // namespace plm
