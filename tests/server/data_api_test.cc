// The read endpoints of the current data set, over real HTTP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "analysis/summaries.h"
#include "card/card_fixture.h"
#include "card/open.h"
#include "card/source.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "core/sourcefs.h"
#include "edf/edf.h"
#include "server/api_data.h"
#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "support/http_client.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using nlohmann::json;

class DataApiTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { installDataRoutes(s); });
  }
  static int port() { return server_->port(); }
  test::HttpAnswer openViaHttp(const std::string& path) {
    return test::post(port(), "/api/open", json{{"Path", path}}.dump());
  }

  static HttpServer* server_;
};
HttpServer* DataApiTest::server_;

TEST_F(DataApiTest, NothingLoaded) {
  auto a = test::get(port(), "/api/state");
  ASSERT_EQ(a.status, 200);
  json j = json::parse(a.body);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "backup", "cards", "loaded", "loading", "os",
                                            "profile", "version"}));
  EXPECT_EQ(j["loaded"], false);
  EXPECT_TRUE(j["cards"].is_array() && j["cards"].empty());
  EXPECT_EQ(j["os"], "linux");
  EXPECT_EQ(j["profile"], (json{{"id", ""}, {"name", ""}}));
  EXPECT_EQ(j["backup"]["running"], false);
  EXPECT_FALSE(j["backup"].contains("error"));
  for (const char* path : {"/api/overview", "/api/day?date=2025-02-11", "/api/export.csv"}) {
    auto e = test::get(port(), path);
    EXPECT_EQ(e.status, 404) << path;
    EXPECT_EQ(e.body, "{\"error\":\"no data loaded\"}\n") << path;
    EXPECT_EQ(e.header("content-type"), "application/json");
    EXPECT_EQ(e.header("cache-control"), "");
  }
}

TEST_F(DataApiTest, OpenAnswersWithTheState) {
  auto a = openViaHttp(card("airsense10-autoset"));
  ASSERT_EQ(a.status, 200) << a.body;
  json j = json::parse(a.body);
  EXPECT_EQ(j["loaded"], true);
  EXPECT_EQ(j["source"], card("airsense10-autoset"));
  EXPECT_EQ(j["device"]["model"], "AirSense 10 AutoSet");
  EXPECT_EQ(j["device"]["serial"], "22201559950");
  EXPECT_EQ(j["device"]["productCode"], "37090");
  EXPECT_EQ(j["strUnits"]["Duration"], "min.");
  EXPECT_TRUE(j.contains("warnings"));
  EXPECT_EQ(test::get(port(), "/api/state").body, a.body);
}

TEST_F(DataApiTest, OpenErrors) {
  ASSERT_EQ(openViaHttp(card("airsense10-autoset")).status, 200);
  auto bad = test::post(port(), "/api/open", "{not json");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(json::parse(bad.body)["error"].get<std::string>().find("parse error"),
            std::string::npos);
  test::writeFile(dir_ / "x.txt", "x");
  auto txt = openViaHttp(dir_ / "x.txt");
  EXPECT_EQ(txt.status, 400);
  EXPECT_EQ(json::parse(txt.body)["error"], "choose the SD-card folder, a .zip of it, or STR.edf");
  EXPECT_EQ(json::parse(test::get(port(), "/api/state").body)["source"],
            card("airsense10-autoset"));
}

// Only an object with a non-empty "path" text opens anything: an empty path
// would be cleaned to "." (the program's working folder), and a NUL would
// cut the path short where the system reads it.
TEST_F(DataApiTest, OpenRefusesBodiesWithoutAPath) {
  const std::string logBefore = test::readFile(dir_ / "app.log");
  const std::string bodies[] = {"[1,2,3]",          "\"hello\"",          "null",
                                "{}",               R"({"path":""})",     R"({"path":5})",
                                R"({"file":"/"})", R"({"path":"/etc/passwd\u0000.zip"})"};
  for (const std::string& b : bodies) {
    auto a = test::post(port(), "/api/open", b);
    EXPECT_EQ(a.status, 400) << b;
    EXPECT_TRUE(json::parse(a.body).contains("error")) << b;
  }
  EXPECT_EQ(json::parse(test::get(port(), "/api/state").body)["loaded"], false);
  // Nothing was even tried.
  EXPECT_EQ(test::readFile(dir_ / "app.log"), logBefore);
}

// The path an open logs comes from the page: line breaks in it are escaped
// within one quoted line, never written out.
TEST_F(DataApiTest, OpenLogsAStrangePathOnOneLine) {
  const std::string path = dir_ / "x\n2025/01/01 00:00:00 opened card";
  const std::string before = test::readFile(dir_ / "app.log");
  EXPECT_EQ(openViaHttp(path).status, 400);
  const std::string added = test::readFile(dir_ / "app.log").substr(before.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
  EXPECT_NE(added.find("open \"" + (dir_ / "x") + "\\n2025/01/01 00:00:00 opened card\" \u2026"),
            std::string::npos)
      << added;
}

// A folder is searched for a card without following links to folders: a
// folder such as /proc links to other people's working folders, and a card
// found through the link is not the chosen folder's.
TEST_F(DataApiTest, OpenDoesNotFollowLinkedFolders) {
  const std::string top = dir_ / "chosen";
  std::filesystem::create_directories(top);
  std::filesystem::create_directory_symlink(card("airsense10-autoset"), top + "/cwd");
  auto a = openViaHttp(top);
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(json::parse(a.body)["error"], "no ResMed data found (DATALOG folder or STR.edf missing)");
  EXPECT_EQ(json::parse(test::get(port(), "/api/state").body)["loaded"], false);
}

TEST_F(DataApiTest, OpenWhileAnotherRunsIs409) {
  std::mutex mu;
  std::condition_variable cv;
  bool inside = false, release = false;
  setClaimSerialHook([&](const std::string&, const std::string&) {
    std::unique_lock<std::mutex> g(mu);
    inside = true;
    cv.notify_all();
    cv.wait(g, [&] { return release; });
  });
  auto first =
      std::async(std::launch::async, [&] { return openViaHttp(card("aircurve10-vauto")); });
  {
    std::unique_lock<std::mutex> g(mu);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(20), [&] { return inside; }));
  }
  auto second = openViaHttp(card("airsense11-autoset"));
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(json::parse(second.body)["error"],
            "es wird gerade eine Karte gelesen \u2013 bitte warten / a card is being read \u2013 "
            "please wait");
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(first.get().status, 200);
}

TEST_F(DataApiTest, DayWithoutDateIsNoDataForNothing) {
  ASSERT_EQ(openViaHttp(card("airsense10-autoset")).status, 200);
  auto a = test::get(port(), "/api/day");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "{\"error\":\"no data for \"}\n");
  EXPECT_EQ(test::get(port(), "/api/day?date=1999-01-01").body,
            "{\"error\":\"no data for 1999-01-01\"}\n");
}

std::vector<float> decodeF32(const std::string& b64) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  int val = 0, bits = -8;
  for (char c : b64) {
    if (c == '=') break;
    size_t v = alphabet.find(c);
    if (v == std::string::npos) continue;
    val = (val << 6) | static_cast<int>(v);
    bits += 6;
    if (bits >= 0) {
      bytes += static_cast<char>((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Therapy days of the card, read independently of the program's index:
// DATALOG folders plus STR.edf records with use.
std::set<std::string> expectedDays(const std::string& cardDir) {
  std::set<std::string> days;
  for (const auto& e : std::filesystem::directory_iterator(cardDir + "/DATALOG")) {
    std::string n = e.path().filename().string();
    days.insert(n.substr(0, 4) + "-" + n.substr(4, 2) + "-" + n.substr(6, 2));
  }
  auto fs = openFolderFS(cardDir);
  auto str = ReadEDF(*fs.value(), "STR.edf");
  const EDFSignal* dur = str->Lookup({"Duration"});
  const EDFSignal* ev = str->Lookup({"MaskEvents"});
  const EDFSignal* date = str->Lookup({"Date"});
  for (size_t r = 0; r < static_cast<size_t>(str->NumRecords); r++) {
    bool used = (dur && dur->Data[r] > 0) || (ev && ev->Data[r] > 0);
    if (!used) continue;
    // "Date" counts days since 1970-01-01.
    auto d = std::chrono::sys_days(std::chrono::days(static_cast<int>(date->Data[r])));
    std::chrono::year_month_day ymd(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    days.insert(buf);
  }
  return days;
}

std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> f(1);
  bool q = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (q) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        f.back() += '"';
        i++;
      } else if (c == '"') {
        q = false;
      } else {
        f.back() += c;
      }
    } else if (c == '"') {
      q = true;
    } else if (c == ',') {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

TEST_F(DataApiTest, OverviewAndCsvListEveryTherapyDay) {
  for (const char* name : {"airsense10-autoset", "aircurve10-vauto", "airsense11-autoset"}) {
    std::string zip = dir_ / (std::string(name) + ".zip");
    cardtest::zipFolder(card(name), zip);
    for (const std::string& source : {card(name), zip}) {
      ASSERT_EQ(openViaHttp(source).status, 200) << source;
      auto o = test::get(port(), "/api/overview");
      ASSERT_EQ(o.status, 200);
      std::set<std::string> got;
      std::string prev;
      json overview = json::parse(o.body);
      for (const auto& d : overview["days"]) {
        std::string date = d["date"];
        EXPECT_LT(prev, date) << "ascending";
        prev = date;
        got.insert(date);
      }
      EXPECT_EQ(got, expectedDays(card(name))) << name;

      auto csv = test::get(port(), "/api/export.csv");
      ASSERT_EQ(csv.status, 200);
      EXPECT_EQ(csv.header("content-type"), "text/csv; charset=utf-8");
      EXPECT_EQ(csv.header("content-disposition"), "attachment; filename=\"cpap-summary.csv\"");
      EXPECT_EQ(csv.header("cache-control"), "");
      std::vector<std::string> lines;
      size_t start = 0;
      for (size_t nl; (nl = csv.body.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(csv.body.substr(start, nl - start));
      EXPECT_EQ(start, csv.body.size()) << "every row ends with a line feed";
      ASSERT_EQ(lines.size(), got.size() + 1);
      EXPECT_EQ(lines[0].substr(0, 30), "date,source,mode,sessions,hour");
      for (const auto& l : lines) {
        EXPECT_EQ(splitCsvLine(l).size(), 27u) << l;
        EXPECT_EQ(l.find('\r'), std::string::npos);
      }
    }
  }
}

// The detail night of each real card, opened as a folder and as a .zip:
// sessions, events in time order, channels in the order of the channel
// table, one segment per file, and samples equal to the file's samples in
// the shown unit.
TEST_F(DataApiTest, DayCurvesAreTheFileSamplesInTheShownUnit) {
  const std::vector<std::string> tableOrder = {
      "flow",  "press_hi", "press", "maskpress", "epap", "leak", "rr",   "vt",   "mv",
      "snore", "flg",      "ie",    "ti",        "te",   "tgmv", "spo2", "pulse"};
  struct Curve {
    const char* key;
    const char* kind;   // file kind
    const char* label;  // EDF signal
    const char* unit;   // unit in the file
    float factor;       // to the shown unit
  };
  const Curve curves[] = {{"flow", "BRP", "Flow.40ms", "L/s", 60.0f},
                          {"leak", "PLD", "Leak.2s", "L/s", 60.0f},
                          {"press", "PLD", "Press.2s", "cmH2O", 1.0f}};
  struct Night {
    const char* card;
    const char* folder;
  };
  const Night nights[] = {{"airsense10-autoset", "20250211"},
                          {"aircurve10-vauto", "20250202"},
                          {"airsense11-autoset", "20241017"}};
  for (const auto& n : nights) {
    std::string dir = card(n.card);
    std::string zip = dir_ / (std::string(n.card) + ".zip");
    cardtest::zipFolder(dir, zip);
    std::string f = n.folder;
    std::string date = f.substr(0, 4) + "-" + f.substr(4, 2) + "-" + f.substr(6, 2);
    for (const std::string& source : {dir, zip}) {
      SCOPED_TRACE(source);
      ASSERT_EQ(openViaHttp(source).status, 200);
      auto a = test::get(port(), "/api/day?date=" + date);
      ASSERT_EQ(a.status, 200) << a.body;
      json d = json::parse(a.body);
      ASSERT_FALSE(d["sessions"].empty());
      EXPECT_EQ(d["summary"]["date"], date);
      int64_t prevT = INT64_MIN;
      for (const auto& e : d["events"]) {
        EXPECT_LE(prevT, e["t"].get<int64_t>());
        prevT = e["t"];
      }
      size_t pos = 0;
      for (const auto& ch : d["channels"]) {
        auto it =
            std::find(tableOrder.begin() + pos, tableOrder.end(), ch["key"].get<std::string>());
        ASSERT_NE(it, tableOrder.end()) << "channel out of table order: " << ch["key"];
        pos = static_cast<size_t>(it - tableOrder.begin()) + 1;
      }
      auto view = openFolderFS(dir).value();
      for (const auto& c : curves) {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/DATALOG/" + f)) {
          std::string name = e.path().filename().string();
          if (name.find(std::string("_") + c.kind + ".edf") != std::string::npos)
            files.push_back("DATALOG/" + f + "/" + name);
        }
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty()) << c.kind;
        const json* ch = nullptr;
        for (const auto& x : d["channels"])
          if (x["key"] == c.key) ch = &x;
        ASSERT_NE(ch, nullptr) << c.key;
        ASSERT_EQ((*ch)["segments"].size(), files.size()) << c.key;
        auto file = ReadEDF(*view, files[0]);
        ASSERT_TRUE(file.ok());
        const EDFSignal* sig = file->Lookup({c.label});
        ASSERT_NE(sig, nullptr) << c.label;
        ASSERT_EQ(sig->Dimension, c.unit);
        std::vector<float> got = decodeF32((*ch)["segments"][0]["data"]);
        ASSERT_EQ(got.size(), sig->Data.size()) << c.key;
        for (size_t i = 0; i < got.size(); i++) {
          float want = sig->Data[i] * c.factor;
          if (std::isnan(want))
            ASSERT_TRUE(std::isnan(got[i])) << c.key << " " << i;
          else
            ASSERT_FLOAT_EQ(got[i], want) << c.key << " " << i;
        }
      }
    }
  }
}

TEST(CsvFormTest, NumberForm) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {7.25, "7.25"},       {6, "6"},     {10, "10"},         {0.0004, "0"},
      {12.3456, "12.346"},  {-1, "-1"},   {-0.0001, "0"},     {100, "100"},
      {7.0166666, "7.017"}, {NAN, "NaN"}, {INFINITY, "+Inf"}, {-INFINITY, "-Inf"}};
  for (const auto& c : cases) EXPECT_EQ(csvNumber(c.v), c.text) << c.v;
}

TEST(CsvFormTest, ShortestForm) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{7.5, "7.5"},
                        {23.4, "23.4"},
                        {7.017, "7.017"},
                        {1e21, "1000000000000000000000"},
                        {0.0000001, "0.0000001"},
                        {12, "12"}};
  for (const auto& c : cases) EXPECT_EQ(shortestPlain(c.v), c.text) << c.v;
}

TEST(CsvFormTest, FieldQuoting) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"plain", "plain"},
                        {"a,b", "\"a,b\""},
                        {"say \"x\"", "\"say \"\"x\"\"\""},
                        {"two\nlines", "\"two\nlines\""},
                        {" lead", "\" lead\""},
                        {"", ""},
                        {"trail ", "trail "}};
  for (const auto& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace plm
