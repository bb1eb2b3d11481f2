// The read endpoints of the current data set, over real HTTP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "analysis/summaries.h"
#include "card/card_fixture.h"
#include "sources/source.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "edf/edf_writer.h"
#include "server/api_data.h"
#include "server/api_routes.h"
#include "server/card_oracle.h"
#include "server/source_fixture.h"
#include "support/http_client.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using nlohmann::json;

class DataApiTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { ASSERT_TRUE(s.add(serverRoutes()).ok()); });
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
    EXPECT_EQ(e.body, "{\"error\":\"no data loaded\",\"code\":\"no_data\"}\n") << path;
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
  EXPECT_TRUE(j["warnings"].is_null()) << j["warnings"];  // a card without a fault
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
  setBeforeClaimForTest([&] {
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
  EXPECT_EQ(json::parse(second.body)["code"], "busy");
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

// Every error answer names what went wrong with a stable code beside its
// text, for the page to put into the user's language.
TEST_F(DataApiTest, ErrorAnswersCarryACode) {
  test::writeFile(dir_ / "notes.txt", "x");
  test::writeFile(dir_ / "broken.zip", "not a zip");
  std::filesystem::create_directories(dir_ / "empty");
  struct Case {
    const char* what;
    std::function<test::HttpAnswer()> ask;
    int status;
    const char* code;
  };
  auto open = [this](const std::string& path) {
    return [this, path] { return openViaHttp(path); };
  };
  const Case cases[] = {
      {"overview, nothing open", [] { return test::get(port(), "/api/overview"); }, 404, "no_data"},
      {"open, not JSON", [] { return test::post(port(), "/api/open", "{"); }, 400, "bad_request"},
      {"open, no path", [] { return test::post(port(), "/api/open", "{}"); }, 400, "bad_request"},
      {"open, missing path", open(dir_ / "missing"), 400, "bad_path"},
      {"open, neither card nor zip", open(dir_ / "notes.txt"), 400, "bad_path"},
      {"open, broken zip", open(dir_ / "broken.zip"), 400, "malformed"},
      {"open, folder without card", open(dir_ / "empty"), 400, "no_card"},
      {"open a card", open(card("airsense10-autoset")), 200, nullptr},
      {"a night not on the card", [] { return test::get(port(), "/api/day?date=1999-01-01"); }, 404,
       "not_found"},
      {"note of a bad date",
       [] { return test::post(port(), "/api/notes", R"({"date":"1.1.2025","text":"x"})"); }, 400,
       "bad_request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = c.ask();
    ASSERT_EQ(a.status, c.status) << a.body;
    if (!c.code) continue;
    json j = json::parse(a.body);
    EXPECT_EQ(j["code"], c.code);
    EXPECT_TRUE(j["error"].is_string() && !j["error"].get<std::string>().empty());
  }
}

TEST_F(DataApiTest, DayWithoutDateIsNoDataForNothing) {
  ASSERT_EQ(openViaHttp(card("airsense10-autoset")).status, 200);
  auto a = test::get(port(), "/api/day");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "{\"error\":\"no data for \",\"code\":\"not_found\"}\n");
  EXPECT_EQ(test::get(port(), "/api/day?date=1999-01-01").body,
            "{\"error\":\"no data for 1999-01-01\",\"code\":\"not_found\"}\n");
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

// Therapy days of the card, worked out from its files by the test.
std::set<std::string> expectedDays(const std::string& cardDir) {
  std::set<std::string> days;
  for (const auto& [date, day] : test::workOutDays(cardDir)) days.insert(date);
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

const std::vector<std::string> kCsvHeader = {
    "date",          "source",        "mode",          "sessions",  "hours",
    "AHI",           "OA",            "CA",            "H",         "UA",
    "RERA",          "CSR_min",       "press_med",     "press_p95", "epap_med",
    "epap_p95",      "leak_med_Lmin", "leak_p95_Lmin", "rr_med",    "vt_med_mL",
    "mv_med",        "spo2_min",      "spo2_mean",     "device_AHI", "leak_source",
    "leak_p95_curve_Lmin", "device_usage_h", "spo2_source", "oxi_hours", "oxi_spo2_median",
    "oxi_spo2_min", "oxi_below90_pct", "oxi_below88_pct", "oxi_desat3_per_h", "oxi_desat4_per_h",
    "oxi_pulse_median"};

// The export's rows, each split into its fields.
std::vector<std::vector<std::string>> csvRows(const std::string& body) {
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  for (size_t nl; (nl = body.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(splitCsvLine(body.substr(start, nl - start)));
  EXPECT_EQ(start, body.size()) << "every row ends with a line feed";
  return rows;
}

// The export holds the header and one row per day, each field as worked
// out from the card's files, in column order.
void expectCsvOf(const std::string& body, const std::map<std::string, test::OracleDay>& days) {
  auto rows = csvRows(body);
  ASSERT_EQ(rows.size(), days.size() + 1);
  EXPECT_EQ(rows[0], kCsvHeader);
  size_t r = 1;
  for (const auto& [date, day] : days) {
    const std::vector<std::string> want = test::expectedCsvRow(day);
    ASSERT_EQ(rows[r].size(), kCsvHeader.size()) << date;
    for (size_t c = 0; c < kCsvHeader.size(); c++)
      EXPECT_EQ(rows[r][c], want[c]) << date << ", column " << kCsvHeader[c];
    r++;
  }
}

// The field of a column in the row of a date.
std::string fieldOf(const std::string& body, const std::string& date, const std::string& column) {
  const size_t c = static_cast<size_t>(
      std::find(kCsvHeader.begin(), kCsvHeader.end(), column) - kCsvHeader.begin());
  for (const auto& row : csvRows(body))
    if (!row.empty() && row[0] == date && c < row.size()) return row[c];
  ADD_FAILURE() << "no row for " << date;
  return "";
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
        EXPECT_EQ(splitCsvLine(l).size(), kCsvHeader.size()) << l;
        EXPECT_EQ(l.find('\r'), std::string::npos);
      }
    }
  }
}

// Every row of each real card, field by field, against the figures worked
// out from its files: the device's own daily values, the sessions, events
// and samples of its night with detail data.
TEST_F(DataApiTest, CsvRowsAreTheCardsFiguresColumnByColumn) {
  for (const char* name : {"airsense11-autoset", "aircurve10-vauto", "airsense10-autoset"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(openViaHttp(card(name)).status, 200);
    auto csv = test::get(port(), "/api/export.csv");
    ASSERT_EQ(csv.status, 200);
    expectCsvOf(csv.body, test::workOutDays(card(name)));
  }
}

// The CSV of a period holds the rows of the whole export from its first to
// its last day, both included, an open bound reaching the end of the data;
// a bound that is no date is refused rather than read as "everything".
TEST_F(DataApiTest, CsvOfAPeriodIsTheWholeExportCut) {
  ASSERT_EQ(openViaHttp(card("airsense11-autoset")).status, 200);
  auto all = test::get(port(), "/api/export.csv");
  ASSERT_EQ(all.status, 200);
  const auto rows = csvRows(all.body);
  ASSERT_GT(rows.size(), 12u);
  const std::string a = rows[3][0], b = rows[10][0], last = rows.back()[0];
  const struct {
    std::string query;
    std::string first, end;  // the dates wanted, both included; "" for none
    std::string file;
  } cases[] = {
      {"?from=" + a + "&to=" + b, a, b, "cpap-summary_" + a + "_" + b + ".csv"},
      {"?from=" + a, a, last, "cpap-summary_" + a + "_end.csv"},
      {"?to=" + b, rows[1][0], b, "cpap-summary_start_" + b + ".csv"},
      {"?from=" + b + "&to=" + a, "", "", "cpap-summary_" + b + "_" + a + ".csv"},
      {"?from=2000-01-01&to=2000-01-31", "", "", "cpap-summary_2000-01-01_2000-01-31.csv"},
  };
  for (const auto& c : cases) {
    auto got = test::get(port(), "/api/export.csv" + c.query);
    ASSERT_EQ(got.status, 200) << c.query;
    EXPECT_EQ(got.header("content-disposition"), "attachment; filename=\"" + c.file + "\"") << c.query;
    std::vector<std::vector<std::string>> want{rows[0]};
    for (size_t r = 1; r < rows.size(); r++)
      if (!c.first.empty() && rows[r][0] >= c.first && rows[r][0] <= c.end) want.push_back(rows[r]);
    EXPECT_EQ(csvRows(got.body), want) << c.query;
  }
  for (const char* bad : {"?from=2024-1-01", "?to=yesterday", "?from=", "?from=2024-01-01&to=2024-02-3x"}) {
    auto got = test::get(port(), std::string("/api/export.csv") + bad);
    EXPECT_EQ(got.status, 400) << bad;
    EXPECT_NE(got.body.find("bad date"), std::string::npos) << bad << ": " << got.body;
  }
}

// Where the real cards happen to agree, a changed copy tells the columns
// apart: the night's device 95th percentile of the leak away from the
// curve's, a usage of 421 minutes, and a day whose AHI is missing.
TEST_F(DataApiTest, CsvTellsDeviceFromCurveAndMissingFromZero) {
  const std::string copy = dir_ / "card";
  std::filesystem::copy(card("airsense10-autoset"), copy, std::filesystem::copy_options::recursive);
  // STR.edf's records start with the night 2025-02-11.
  test::patchDailyValue(copy + "/STR.edf", "Leak.95", 0, 0.3);
  test::patchDailyValue(copy + "/STR.edf", "Duration", 1, 421);
  test::patchDailyValue(copy + "/STR.edf", "AHI", 2, std::nullopt);
  ASSERT_EQ(openViaHttp(copy).status, 200);
  auto csv = test::get(port(), "/api/export.csv");
  ASSERT_EQ(csv.status, 200);
  expectCsvOf(csv.body, test::workOutDays(copy));

  EXPECT_EQ(fieldOf(csv.body, "2025-02-11", "leak_source"), "device");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-11", "leak_p95_Lmin"), "18");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-11", "leak_p95_curve_Lmin"), "0");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-12", "device_usage_h"), "7.017");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-12", "hours"), "7.017");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-13", "device_AHI"), "");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-13", "AHI"), "-1");
  EXPECT_EQ(fieldOf(csv.body, "2025-02-14", "device_AHI"), "0");
}

// What is absent is told apart from what is empty: a card without STR.edf
// (no units, no warning, empty device columns), one whose STR.edf cannot be
// read (no units, a warning), and a card whose STR.edf shows no day of use
// (no days at all).
TEST_F(DataApiTest, AbsentAndEmptyAnswers) {
  const std::string real = card("airsense11-autoset");
  const std::string noStr = dir_ / "no-str";
  const std::string badStr = dir_ / "bad-str";
  for (const auto& c : {noStr, badStr}) {
    std::filesystem::copy(real, c, std::filesystem::copy_options::recursive);
    std::filesystem::remove(c + "/STR.edf");
  }
  test::writeFile(badStr + "/STR.edf", "this is no EDF file");

  json state = json::parse(openViaHttp(noStr).body);
  EXPECT_TRUE(state["strUnits"].is_null()) << state["strUnits"];
  EXPECT_TRUE(state["warnings"].is_null()) << state["warnings"];
  auto csv = test::get(port(), "/api/export.csv");
  expectCsvOf(csv.body, test::workOutDays(noStr));
  for (const char* column : {"mode", "device_AHI", "leak_source", "leak_p95_curve_Lmin",
                             "device_usage_h"})
    EXPECT_EQ(fieldOf(csv.body, "2024-10-17", column), "") << column;

  state = json::parse(openViaHttp(badStr).body);
  EXPECT_TRUE(state["strUnits"].is_null()) << state["strUnits"];
  ASSERT_EQ(state["warnings"].size(), 1u) << state["warnings"];
  EXPECT_TRUE(state["warnings"][0].get<std::string>().starts_with("STR.edf: ")) << state["warnings"];

  // Three days of a device that was never used.
  testing::WFile str;
  str.date = "11.02.25";
  str.time = "12.00.00";
  str.records = "3";
  str.dataRecords = 3;
  str.duration = "86400";
  for (const char* label : {"Duration", "MaskEvents"}) {
    testing::WSignal s;
    s.label = label;
    s.dimension = "min";
    s.physMin = s.digMin = "0";
    s.physMax = s.digMax = "1440";
    s.samples = "1";
    s.data = {0, 0, 0};
    str.signals.push_back(s);
  }
  test::writeFile(dir_ / "unused/STR.edf", testing::writeEDF(str));
  ASSERT_EQ(openViaHttp(dir_ / "unused").status, 200);
  auto overview = test::get(port(), "/api/overview");
  EXPECT_EQ(overview.status, 200);
  EXPECT_EQ(overview.body, "{\"days\":[]}\n");
  csv = test::get(port(), "/api/export.csv");
  EXPECT_EQ(csv.status, 200);
  std::string header;
  for (const auto& h : kCsvHeader) header += (header.empty() ? "" : ",") + h;
  EXPECT_EQ(csv.body, header + "\n");
}

// The detail night of each real card, opened as a folder and as a .zip:
// sessions, events in time order, channels in the order of the channel
// table, one segment per file, and samples equal to the file's samples in
// the shown unit, decoded from the bytes by the test itself.
TEST_F(DataApiTest, DayCurvesAreTheFileSamplesInTheShownUnit) {
  const std::vector<std::string> tableOrder = {
      "flow",  "press_hi", "press", "maskpress", "epap", "leak", "rr",   "vt",   "mv",
      "snore", "flg",      "ie",    "ti",        "te",   "tgmv", "spo2", "pulse"};
  struct Curve {
    const char* key;
    const char* kind;   // file kind
    const char* label;  // EDF signal
    const char* unit;   // unit in the file
    const char* shown;  // unit in the answer
    double factor;      // from the one to the other
  };
  const Curve curves[] = {{"flow", "BRP", "Flow.40ms", "L/s", "L/min", 60},
                          {"leak", "PLD", "Leak.2s", "L/s", "L/min", 60},
                          {"press", "PLD", "Press.2s", "cmH2O", "cmH2O", 1}};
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
      for (const auto& c : curves) {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/DATALOG/" + f)) {
          std::string name = e.path().filename().string();
          if (name.find(std::string("_") + c.kind + ".edf") != std::string::npos)
            files.push_back(e.path().string());
        }
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty()) << c.kind;
        const json* ch = nullptr;
        for (const auto& x : d["channels"])
          if (x["key"] == c.key) ch = &x;
        ASSERT_NE(ch, nullptr) << c.key;
        EXPECT_EQ((*ch)["unit"], c.shown) << c.key;
        const json& segments = (*ch)["segments"];
        ASSERT_EQ(segments.size(), files.size()) << c.key;
        // One segment per file in time order, each with the file's start and
        // every sample as the test decodes it from the file's bytes.
        for (size_t s = 0; s < files.size(); s++) {
          const test::DecodedSignal sig = test::decodeSignal(files[s], c.label);
          ASSERT_EQ(sig.unit, c.unit) << files[s];
          EXPECT_EQ(segments[s]["t0"], sig.start) << files[s];
          std::vector<float> got = decodeF32(segments[s]["data"]);
          ASSERT_EQ(got.size(), sig.samples.size()) << files[s];
          size_t numbers = 0;
          for (size_t i = 0; i < got.size(); i++) {
            const float want = static_cast<float>(sig.samples[i] * c.factor);
            if (std::isnan(want)) {
              ASSERT_TRUE(std::isnan(got[i])) << files[s] << " " << c.label << " " << i;
            } else {
              ASSERT_FLOAT_EQ(got[i], want) << files[s] << " " << c.label << " " << i;
              numbers++;
            }
          }
          EXPECT_GT(numbers, got.size() / 2) << files[s] << ": hardly any sample compared";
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
