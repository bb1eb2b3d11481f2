// Cards written by the card generator, opened and summarised as a user's
// card would be, against the generator's manifest: which days exist, their
// sessions, usage, mask times, events and Cheyne-Stokes minutes, and the
// device's figures on the days without detail files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analysis/summaries.h"
#include "card/open.h"
#include "card/cache.h"
#include "card/round.h"
#include "core/appdirs.h"
#include "core/sourcefs.h"
#include "gencard.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using json = nlohmann::json;

struct GenCase {
  const char* model;
  bool oximeter;
};

class GeneratedCard : public ::testing::TestWithParam<GenCase> {};

// Generates 14 nights at a fixed seed, with detail files for the last 8, and opens the card as a
// user's card would be opened. It then walks the manifest day by day: unused days must have no
// summary, days without detail must come from the device record, and detail days must match the
// manifest's sessions, events and Cheyne-Stokes minutes.
TEST_P(GeneratedCard, SummariesAgreeWithTheManifest) {
  const GenCase& gc = GetParam();
  test::TempDir tmp;
  std::vector<std::string> args{"-out", tmp / "card", "-model", gc.model, "-nights", "14",
                                "-detail", "8", "-start", "2024-02-20", "-seed", "7"};
  if (gc.oximeter) args.push_back("-oximeter");
  auto opts = gencard::parseOptions(args);
  ASSERT_TRUE(opts.ok()) << opts.error();
  auto gen = gencard::generateCard(*opts);
  ASSERT_TRUE(gen.ok()) << gen.error();
  const json manifest = json::parse(gen->manifest);

  auto fs = openFolderFS(tmp / "card");
  ASSERT_TRUE(fs.ok()) << fs.error();
  auto opened = OpenStore(*fs, tmp / "card", buildSummaries);
  ASSERT_TRUE(opened.ok()) << opened.error();
  Store& store = **opened;
  // A generated card must open without a single warning.
  EXPECT_TRUE(store.warnings().empty());

  int used = 0, detailDays = 0;
  for (const json& day : manifest["days"]) {
    const std::string date = day["date"];
    // A day the manifest marks as unused must not appear among the summaries at all.
    if (!day["used"].get<bool>()) {
      EXPECT_FALSE(store.summ.contains(date)) << date;
      continue;
    }
    used++;
    ASSERT_TRUE(store.summ.contains(date)) << date;
    const DaySummary& s = *store.summ.at(date);
    EXPECT_EQ(s.detailErr, "") << date;
    EXPECT_FALSE(s.Mode.empty()) << date;
    // durationMin is in minutes, so dividing by 60 gives hours; for example, 421 gives 7.0167,
    // which is compared after rounding to 3 places, as 7.017.
    const double deviceHours = day["durationMin"].get<double>() / 60;
    if (!day["detail"].get<bool>()) {
      EXPECT_EQ(s.Source, "str") << date;
      EXPECT_EQ(s.Sessions, 0) << date;
      EXPECT_DOUBLE_EQ(s.Hours, roundTo(3, deviceHours)) << date;
      EXPECT_FALSE(s.Stats.empty()) << date;
      continue;
    }
    detailDays++;
    EXPECT_EQ(s.Source, "detail") << date;
    const json& sessions = day["sessions"];
    EXPECT_EQ(s.Sessions, static_cast<int>(sessions.size())) << date;
    // Usage and mask times from the sessions as the manifest lists them
    // (the generator's nights hold no overlapping sessions).
    int64_t secs = 0, first = INT64_MAX, last = 0;
    // Every session adds to usage, but only sessions of 60 s or more may move the first and last
    // mask times.
    for (const json& ss : sessions) {
      const int64_t a = ss["startUnix"], b = ss["endUnix"];
      secs += b - a;
      if (b - a >= 60) first = std::min(first, a), last = std::max(last, b);
    }
    EXPECT_DOUBLE_EQ(s.Hours, roundTo(3, secs / 3600.0)) << date;
    EXPECT_EQ(s.FirstOn, first) << date;
    EXPECT_EQ(s.LastOff, last) << date;
    // Usage from the sessions may differ from the device's own minutes by up to 0.25 h (15
    // minutes).
    EXPECT_NEAR(s.Hours, deviceHours, 0.25) << date;
    EXPECT_TRUE(s.Checks.empty()) << date;

    std::map<std::string, int> counts;
    int apneas = 0;
    for (const auto& [code, n] : day["events"].items()) {
      counts[code] = n.get<int>();
      // RERA counts are kept out of the apnea total, so the AHI is apneas per hour of use rounded
      // to 2 places; for example, 10 apneas over 6.4 h give 1.56.
      if (code != "RERA") apneas += n.get<int>();
    }
    EXPECT_EQ(s.Counts, counts) << date;
    EXPECT_DOUBLE_EQ(s.AHI, s.Hours > 0 ? roundTo(2, apneas / s.Hours) : 0) << date;
    EXPECT_DOUBLE_EQ(s.CSRMin, day["csrMin"].get<double>()) << date;

    // These six curve statistics must exist, with samples, on every detail day of every model.
    for (const char* key : {"press", "maskpress", "leak", "rr", "vt", "mv"}) {
      ASSERT_TRUE(s.Stats.contains(key)) << date << " " << key;
      EXPECT_GT(s.Stats.at(key).N, 0) << date << " " << key;
    }
    // SpO2 statistics with samples, and the share below 90%, appear exactly when the card was
    // generated with an oximeter.
    EXPECT_EQ(s.Stats.contains("spo2") && s.Stats.at("spo2").N > 0, gc.oximeter) << date;
    EXPECT_EQ(s.Indices.contains("SpO2<90%"), gc.oximeter) << date;
    EXPECT_TRUE(s.Indices.contains("LeakOver%")) << date;
  }
  EXPECT_GT(detailDays, 4);  // of the last 8 days, those with use
  // store.days holds only the days with detail files, while Summaries also covers the device-only
  // days, so it matches the count of used days.
  EXPECT_EQ(store.days.size(), static_cast<size_t>(detailDays));
  EXPECT_EQ(Summaries(store).size(), static_cast<size_t>(used));
}

// Opens the card at `dir` with the device cache in `cacheDir`.
std::shared_ptr<Store> openCached(const std::string& dir, const std::string& cacheDir) {
  // The hook points the cache folder at cacheDir only while the store opens; it is reset to
  // nullptr before returning.
  setCacheFolderHook([cacheDir](const std::string&) { return cacheDir; });
  auto fs = openFolderFS(dir);
  EXPECT_TRUE(fs.ok()) << fs.error();
  auto st = OpenStore(*fs, dir, buildSummaries);
  setCacheFolderHook(nullptr);
  EXPECT_TRUE(st.ok()) << st.error();
  // A failure is recorded with EXPECT and turned into nullptr, so callers check the result with
  // ASSERT_TRUE.
  return st.ok() ? *st : nullptr;
}

// One JSON line per summary, in Summaries order, so two stores compare equal exactly when their
// texts match.
std::string overview(const Store& s) {
  std::string out;
  for (const auto& sum : Summaries(s)) out += toJSONText(*sum) + "\n";
  return out;
}

// Opens the same card twice against one cache folder: the first open has no day hits, the second
// has a hit for every summarised day and gives identical summaries.
TEST(GeneratedCardCache, UnchangedDaysComeFromTheCacheAndFaultyOnesAreComputedAgain) {
  test::TempDir tmp;
  auto opts = gencard::parseOptions({"-out", tmp / "card", "-model", "airsense11", "-nights",
                                     "10", "-detail", "4", "-start", "2024-05-01", "-seed", "3"});
  ASSERT_TRUE(opts.ok()) << opts.error();
  auto gen = gencard::generateCard(*opts);
  ASSERT_TRUE(gen.ok()) << gen.error();

  auto first = openCached(tmp / "card", tmp / "cache");
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->cache);
  EXPECT_EQ(first->cache->dayHits(), 0);
  const size_t days = first->summ.size();
  ASSERT_GT(days, 4u);

  auto second = openCached(tmp / "card", tmp / "cache");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->cache->dayHits(), static_cast<long long>(days));
  EXPECT_EQ(overview(*second), overview(*first));

  // An event file that can no longer be read: its day is summarised from
  // the rest, and that summary is not kept, so the next open tries again.
  std::string broken;
  for (const auto& [date, files] : second->days) {
    if (!files.eve.empty()) broken = files.eve.front();
  }
  ASSERT_FALSE(broken.empty());
  // The event file is overwritten with text that is not EDF; both later opens must miss the cache
  // for exactly that one day, which shows its summary was not stored.
  test::writeFile(tmp / ("card/" + broken), "truncated");
  for (int round = 0; round < 2; round++) {
    auto again = openCached(tmp / "card", tmp / "cache");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cache->dayHits(), static_cast<long long>(days) - 1) << round;
  }
}

// Each instance is named by its model string.
INSTANTIATE_TEST_SUITE_P(Models, GeneratedCard,
                         ::testing::Values(GenCase{"airsense10", true},
                                           GenCase{"aircurve10", false},
                                           GenCase{"airsense11", true}),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace
}  // namespace plm
