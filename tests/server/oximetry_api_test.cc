// The oximeter endpoints over real HTTP, on a server in this process with
// its data folder (no profile: the recordings go to the data folder's own
// "oximetry") in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "support/http_client.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Comma-separated export whose dashed second becomes null; its rows start at 22:35:18 on
// 2026-11-06, so it belongs to that night, lasts 3 seconds and has an SpO2 minimum of 95.
const std::string kRing =
    "Time,Oxygen Level,Pulse Rate,Motion\n22:35:18 Nov 06 2026,96,61,0\n"
    "22:35:19 Nov 06 2026,--,--,2\n22:35:20 Nov 06 2026,95,60,0\n";
// Starts after midnight: before noon belongs to the night before.
const std::string kGeneric = "\xEF\xBB\xBF" "Date;Time;SpO2(%);PR(bpm)\r\n2026-11-07;03:00:00;97;55\r\n";

class OxiApiTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { ASSERT_TRUE(s.add(serverRoutes()).ok()); });
  }
  static int port() { return server_->port(); }
  // Writes `text` byte for byte into the fixture's temporary folder and returns the path, so
  // import requests can name files that the server reads directly.
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The body is parsed without exceptions, so a body that is not JSON gives a discarded value
  // instead of aborting the test; a status mismatch is reported together with the body.
  json call(const std::string& target, const json& body, int want = 200) {
    auto a = test::post(port(), target, body.dump());
    EXPECT_EQ(a.status, want) << target << ": " << a.body;
    return json::parse(a.body, nullptr, false);
  }
  json list() { return json::parse(test::get(port(), "/api/oximetry").body)["recordings"]; }
  // With the error_code form, the list is empty when the oximetry folder does not exist yet, as
  // before any import.
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir_ / "oximetry", ec)) out.push_back(e.path().filename().string());
    return out;
  }
  static HttpServer* server_;
};
HttpServer* OxiApiTest::server_;

TEST_F(OxiApiTest, ImportByPathKeepsOnceAndNamesRefusals) {
  // Four paths, answered in order: the ring export, the semicolon export with a byte order mark
  // and CR LF lines, a file whose header is not recognised, and a path that does not exist.
  json r = call("/api/oximetry/import",
                {{"paths", {write("a.csv", kRing), write("b.txt", kGeneric), write("c.csv", "Zeit;Wert\n1;2\n"),
                            (dir_ / "missing.csv")}}});
  auto files = r["files"];
  ASSERT_EQ(files.size(), 4u);
  EXPECT_FALSE(files[0]["duplicate"].get<bool>());
  EXPECT_TRUE(files[1].contains("id"));
  EXPECT_NE(files[2]["error"].get<std::string>().find("header \"Zeit;Wert\""), std::string::npos);
  EXPECT_NE(files[3]["error"].get<std::string>().find("cannot be opened"), std::string::npos);

  // The same content under another name is reported as a duplicate and is not stored again, so the
  // folder still holds two files.
  r = call("/api/oximetry/import", {{"paths", {write("again.csv", kRing)}}});
  EXPECT_TRUE(r["files"][0]["duplicate"].get<bool>());
  EXPECT_EQ(stored().size(), 2u);

  json l = list();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0]["name"], "a.csv");
  EXPECT_EQ(l[0]["night"], "2026-11-06");
  EXPECT_EQ(l[0]["secs"], 3);
  EXPECT_EQ(l[1]["night"], "2026-11-06");
  EXPECT_EQ(l[0]["figures"]["spo2Min"], 95);

  // Both recordings belong to one night, whose figures take them together.
  json nights = json::parse(test::get(port(), "/api/oximetry/nights").body)["nights"];
  ASSERT_EQ(nights.size(), 1u);
  EXPECT_EQ(nights["2026-11-06"]["recordings"], 2);
  EXPECT_EQ(nights["2026-11-06"]["figures"]["spo2Median"], 96);  // 95, 96, 97
  EXPECT_EQ(nights["2026-11-06"]["figures"]["pulseMax"], 61);
}

TEST_F(OxiApiTest, UploadShiftNightAndDelete) {
  std::string boundary = "----oxi0boundary";
  std::string body;
  for (auto [name, text] : {std::pair<std::string, std::string>{"ring.csv", kRing}, {"bad.csv", "x\n"}}) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
            "\"\r\nContent-Type: text/csv\r\n\r\n" + text + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  auto a = test::rawRequest(port(), test::buildRequest("POST", "/api/oximetry/upload", "127.0.0.1",
                                                       {"Content-Type: multipart/form-data; boundary=" + boundary}, body));
  ASSERT_EQ(a.status, 200) << a.body;
  json files = json::parse(a.body)["files"];
  ASSERT_EQ(files.size(), 2u);
  std::string id = files[0]["id"];
  EXPECT_TRUE(files[1].contains("error"));

  // Shifts of 121 minutes or of a fraction of a minute are bad requests, and an unknown id is not
  // found; a shift of 7 minutes moves the start by 7 × 60 = 420 seconds.
  call("/api/oximetry/shift", {{"id", id}, {"minutes", 121}}, 400);
  call("/api/oximetry/shift", {{"id", id}, {"minutes", 1.5}}, 400);
  call("/api/oximetry/shift", {{"id", "0123456789abcdef"}, {"minutes", 5}}, 404);
  int64_t start = list()[0]["start"];
  call("/api/oximetry/shift", {{"id", id}, {"minutes", 7}});
  EXPECT_EQ(list()[0]["start"].get<int64_t>(), start + 420);

  // A date without a two-digit day is a bad request; only the ring upload is stored, so the night
  // of the 7th has no recordings.
  EXPECT_EQ(test::get(port(), "/api/oximetry/night?date=2026-11-6").status, 400);
  json night = json::parse(test::get(port(), "/api/oximetry/night?date=2026-11-06").body);
  ASSERT_EQ(night["recordings"].size(), 1u);
  // The dashed second stays in both series as null, so each series keeps one value per second.
  EXPECT_EQ(night["recordings"][0]["spo2"], json::parse("[96,null,95]"));
  EXPECT_EQ(night["recordings"][0]["pulse"], json::parse("[61,null,60]"));
  EXPECT_EQ(json::parse(test::get(port(), "/api/oximetry/night?date=2026-11-07").body)["recordings"].size(), 0u);

  call("/api/oximetry/delete", {{"id", id}});
  call("/api/oximetry/delete", {{"id", id}}, 404);
  // An id shaped like a relative path is answered as not found.
  call("/api/oximetry/delete", {{"id", "../../profiles"}}, 404);
  EXPECT_TRUE(list().empty());
}

// A file far beyond one night is refused while it is read, and nothing of
// it is stored.
TEST_F(OxiApiTest, OversizedExportIsRefusedWhole) {
  std::string p = dir_ / "huge.csv";
  {
    std::ofstream f(p, std::ios::binary);
    f << "Date,Time,SpO2(%),PR(bpm)\n";
    // 700,000 rows, each about 26 bytes, exceed the 600,000-row limit named in the error.
    for (int i = 0; i < 700000; ++i) f << "2026-11-06,22:00:00,95,60\n";
  }
  json r = call("/api/oximetry/import", {{"paths", {p}}});
  EXPECT_NE(r["files"][0]["error"].get<std::string>().find("more than 600000 rows"), std::string::npos);
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace plm
