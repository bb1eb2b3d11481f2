// Every EDF file of the real sample cards parses, whole and header only, and
// a few header facts read by hand from the bytes come out right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/sourcefs.h"
#include "edf/edf.h"

namespace plm {
namespace {

using namespace std::chrono;

std::string cardsDir() {
  // An empty PELLUMOR_CARDS counts as unset, so the default folder beside the source tree is used.
  if (const char* env = std::getenv("PELLUMOR_CARDS"); env != nullptr && *env != '\0') {
    return env;
  }
  return std::string(PELLUMOR_SOURCE_DIR) + "/../shared/cards";
}

std::shared_ptr<SourceFS> cards() {
  auto fs = openFolderFS(cardsDir());
  if (!fs.ok()) {
    // The failure is not fatal here and the result is null, so each test stops on its own
    // ASSERT_NE.
    ADD_FAILURE() << "sample cards missing (set PELLUMOR_CARDS): " << fs.error();
    return nullptr;
  }
  return *fs;
}

// Only all-lower or all-upper extensions match, and a name of just four bytes, ".edf" itself, is
// left out.
bool endsWithEdf(const std::string& name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".edf" ||
                              name.substr(name.size() - 4) == ".EDF");
}

TEST(RealCards, EveryEDFFileParses) {
  auto fs = cards();
  ASSERT_NE(fs, nullptr);
  std::vector<std::string> paths;
  Status walked = fs->walk(".", [&](const std::string& path, const FileInfo& info, const Err* err) {
    // Every entry must be reached without error; a failing entry marks the test but the walk goes
    // on.
    EXPECT_EQ(err, nullptr) << path;
    if (!info.IsDir && endsWithEdf(info.Name)) paths.push_back(path);
    return SourceFS::Walk::Continue;
  });
  ASSERT_TRUE(walked.ok()) << walked.error();
  // A floor on the count keeps the test from passing on an empty or misplaced card folder.
  ASSERT_GE(paths.size(), 40u);
  size_t annotations = 0;
  for (const std::string& p : paths) {
    auto whole = ReadEDF(*fs, p);
    ASSERT_TRUE(whole.ok()) << whole.error();
    // A header-only parse must find the same record count as the full read.
    auto header = ReadEDF(*fs, p, true);
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(header->NumRecords, whole->NumRecords) << p;
    for (const EDFSignal& s : whole->Signals) {
      if (isAnnotation(s)) continue;
      // Annotation signals are skipped because their content goes to Annotations, not Data.
      EXPECT_EQ(s.Data.size(), static_cast<size_t>(s.Samples * whole->NumRecords)) << p;
      // NaN is allowed for out-of-range samples; only infinity fails.
      for (float v : s.Data) ASSERT_FALSE(std::isinf(v)) << p << " " << s.Label;
    }
    annotations += whole->Annotations.size();
  }
  EXPECT_GT(annotations, 0u);
}

TEST(RealCards, HeaderFactsOfOneNight) {
  auto fs = cards();
  ASSERT_NE(fs, nullptr);
  const std::string dir = "airsense10-autoset/DATALOG/20250211/";
  // Read by hand: "11.02.2523.14.26", 235 records of 60.00 s, 3 signals
  // "Flow.40ms" (L/s, -2.00..3.00 over -1000..1500, 1500 samples),
  // "Press.40ms" and "Crc16"; 1024 + 235 * 6002 = 1411494 bytes.
  auto brp = ReadEDF(*fs, dir + "20250211_231426_BRP.edf");
  ASSERT_TRUE(brp.ok()) << brp.error();
  EXPECT_EQ(brp->Start, sys_days(2025y / 2 / 11) + 23h + 14min + 26s);
  // The header is 256 bytes plus 256 per signal, 1024 for three; each 60 s record holds 1500 +
  // 1500 + 1 two-byte samples, 6002 bytes, which gives the stated file size.
  EXPECT_EQ(brp->NumRecords, 235);
  EXPECT_FALSE(brp->Truncated);
  EXPECT_EQ(brp->RecDuration, 60);
  ASSERT_EQ(brp->Signals.size(), 3u);
  EXPECT_EQ(brp->Signals[0].Label, "Flow.40ms");
  EXPECT_EQ(brp->Signals[1].Label, "Press.40ms");
  EXPECT_EQ(brp->Signals[2].Label, "Crc16");
  // Lookup ignores case: "flow.40MS" finds "Flow.40ms".
  const EDFSignal* flow = brp->Lookup({"flow.40MS"});
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->Dimension, "L/s");
  EXPECT_EQ(flow->PhysMin, -2);
  EXPECT_EQ(flow->PhysMax, 3);
  EXPECT_EQ(flow->DigMin, -1000);
  EXPECT_EQ(flow->DigMax, 1500);
  EXPECT_EQ(flow->Samples, 1500);
  // 1500 samples in each of 235 records: 352,500 values.
  EXPECT_EQ(flow->Data.size(), 1500u * 235u);

  // The event file of the same night: EDF+D, record duration 0, one record
  // whose annotation list says "+0 0x15 0 0x14 Recording starts".
  auto eve = ReadEDF(*fs, dir + "20250211_231421_EVE.edf");
  ASSERT_TRUE(eve.ok()) << eve.error();
  EXPECT_EQ(eve->Reserved, "EDF+D");
  EXPECT_EQ(eve->RecDuration, 0);
  EXPECT_EQ(eve->NumRecords, 1);
  ASSERT_EQ(eve->Annotations.size(), 1u);
  EXPECT_EQ(eve->Annotations[0].Text, "Recording starts");
  EXPECT_EQ(eve->Annotations[0].Onset, 0);
  // The event list gives an explicit duration of 0, unlike an entry with no duration, which parses
  // as -1.
  EXPECT_EQ(eve->Annotations[0].Duration, 0);
}

}  // namespace
}  // namespace plm
