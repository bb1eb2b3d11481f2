// Cards written by the generator (tools/gencard), opened with OpenStore as
// a folder and as a .zip: the device, the therapy days with their sessions
// (IDs, start, end, files) and event files, and the days of STR.edf must be
// what the generator's manifest says it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "card/open.h"
#include "card/store.h"
#include "core/sourcefs.h"
#include "gencard.h"
#include "options.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using json = nlohmann::json;

WallTime unixTime(long long secs) {
  return WallTime(std::chrono::seconds(secs));
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Six calendar days, DATALOG files for the last four only: STR.edf covers
// more days than DATALOG does.
json generate(const std::string& out, const std::string& model) {
  auto o = gencard::parseOptions({"-out", out, "-model", model, "-nights", "6", "-detail", "4",
                                  "-start", "2024-02-26", "-seed", "11", "-threads", "2"});
  EXPECT_TRUE(o.ok()) << o.error();
  if (!o.ok()) return json();
  auto r = gencard::generateCard(*o);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? json::parse(r->manifest) : json();
}

void expectStoreMatches(const Store& st, const json& m) {
  // The device, as the identification file names it.
  std::string model = m["productName"];
  std::replace(model.begin(), model.end(), '_', ' ');
  EXPECT_EQ(st.Root, ".");
  EXPECT_EQ(st.Device.Model, model);
  EXPECT_EQ(st.Device.Serial, m["serial"]);
  EXPECT_EQ(st.Device.Code, m["productCode"]);
  EXPECT_TRUE(st.warnings().empty()) << st.warnings().front();

  // STR.edf has one record per calendar day of the card.
  ASSERT_TRUE(st.strDays.has_value());
  EXPECT_EQ(st.strDays->size(), m["nights"].get<size_t>());
  EXPECT_EQ(st.strDays->begin()->first, m["days"].front()["date"]);
  EXPECT_EQ(st.strDays->rbegin()->first, m["days"].back()["date"]);

  // Therapy days: those with DATALOG sessions, and nothing else.
  std::set<std::string> wantDays;
  for (const json& d : m["days"]) {
    if (!d["used"].get<bool>() || !d["detail"].get<bool>() || !d.contains("sessions") ||
        d["sessions"].empty()) {
      continue;
    }
    const std::string date = d["date"];
    wantDays.insert(date);
    SCOPED_TRACE(date);
    auto it = st.days.find(date);
    ASSERT_NE(it, st.days.end());
    const dayFiles& got = it->second;
    EXPECT_EQ(got.date, date);
    EXPECT_EQ(sorted(got.eve), sorted(d["eventFiles"].get<std::vector<std::string>>()));
    ASSERT_EQ(got.sessions.size(), d["sessions"].size());
    for (size_t i = 0; i < got.sessions.size(); i++) {
      const Session& s = got.sessions[i];
      const json& want = d["sessions"][i];
      SCOPED_TRACE(want["id"].get<std::string>());
      EXPECT_EQ(s.ID, want["id"]);
      EXPECT_EQ(s.Start, unixTime(want["startUnix"]));
      EXPECT_EQ(s.End, unixTime(want["endUnix"]));
      std::vector<std::string> files;
      for (const auto& [kind, paths] : s.Files) {
        for (const std::string& p : paths) {
          // Each file under the kind its name gives.
          EXPECT_EQ(p.substr(p.size() - 7, 3), kind) << p;
          files.push_back(p);
        }
      }
      EXPECT_EQ(sorted(files), sorted(want["files"].get<std::vector<std::string>>()));
    }
  }
  std::set<std::string> gotDays;
  for (const auto& [date, files] : st.days) gotDays.insert(date);
  EXPECT_EQ(gotDays, wantDays);
  EXPECT_FALSE(wantDays.empty());
  EXPECT_LT(wantDays.size(), st.strDays->size());
}

class GeneratedCardOpens : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneratedCardOpens, AsFolderAndZip) {
  test::TempDir tmp;
  for (bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "zip" : "folder");
    const std::string out = tmp / (zip ? "card.zip" : "card");
    const json m = generate(out, GetParam());
    ASSERT_TRUE(m.is_object());
    auto view = zip ? openZipFS(out) : openFolderFS(out);
    ASSERT_TRUE(view.ok()) << view.error();
    auto st = OpenStore(*view, out, [](Store&) {});
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ((*st)->Label, out);
    expectStoreMatches(**st, m);
    (*view)->close();
  }
}

INSTANTIATE_TEST_SUITE_P(Models, GeneratedCardOpens,
                         ::testing::Values("airsense10", "aircurve10", "airsense11"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace plm
