// When therapy ran: the session spans of a period, over real HTTP, against
// the sessions that the night detail and the day summaries give.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "gencard.h"
#include "options.h"
#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "support/http_client.h"

namespace plm {
namespace {

using nlohmann::json;

class SessionsApiTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { ASSERT_TRUE(s.add(serverRoutes()).ok()); });
  }
  static int port() { return server_->port(); }
  void open(const std::string& name) {
    auto a = test::post(port(), "/api/open", json{{"Path", card(name)}}.dump());
    ASSERT_EQ(a.status, 200) << a.body;
  }
  static json getJSON(const std::string& target) {
    auto a = test::get(port(), target);
    EXPECT_EQ(a.status, 200) << target << ": " << a.body;
    EXPECT_EQ(a.header("content-type"), "application/json");
    return a.status == 200 ? json::parse(a.body) : json();
  }
  static std::vector<std::string> dates(const json& answer) {
    std::vector<std::string> out;
    for (const auto& d : answer["days"]) out.push_back(d["date"]);
    return out;
  }

  static HttpServer* server_;
};
HttpServer* SessionsApiTest::server_;

TEST_F(SessionsApiTest, NothingLoaded) {
  auto a = test::get(port(), "/api/sessions");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "{\"error\":\"no data loaded\",\"code\":\"no_data\"}\n");
}

// Every day with recorded sessions is listed, with as many sessions as its
// summary counts; a day known from STR.edf alone is not. The spans are the
// sessions of the night's detail, start and end to the second.
TEST_F(SessionsApiTest, SpansAreTheNightsSessions) {
  for (const char* name : {"airsense10-autoset", "aircurve10-vauto", "airsense11-autoset"}) {
    SCOPED_TRACE(name);
    open(name);
    const json all = getJSON("/api/sessions");
    std::vector<std::string> want;
    std::vector<size_t> counts;
    const json overview = getJSON("/api/overview");
    for (const auto& d : overview["days"]) {
      if (d["sessions"].get<int>() == 0) continue;
      want.push_back(d["date"]);
      counts.push_back(d["sessions"].get<size_t>());
    }
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(dates(all), want);
    const json& days = all["days"];
    for (size_t i = 0; i < days.size(); i++) {
      EXPECT_EQ(days[i]["sessions"].size(), counts[i]) << want[i];
      long long prev = 0;
      for (const auto& s : days[i]["sessions"]) {
        EXPECT_LE(prev, s["start"].get<long long>()) << want[i];
        EXPECT_LE(s["start"].get<long long>(), s["end"].get<long long>()) << want[i];
        prev = s["start"];
      }
    }
    // The detail of a night is read from its files, so a few nights spread
    // over the card stand for all: the first, the last and three between.
    for (size_t i : std::set<size_t>{0, days.size() / 4, days.size() / 2, days.size() * 3 / 4, days.size() - 1}) {
      const json detail = getJSON("/api/day?date=" + want[i]);
      json spans = json::array();
      for (const auto& s : detail["sessions"]) spans.push_back({{"start", s["start"]}, {"end", s["end"]}});
      EXPECT_EQ(days[i]["sessions"], spans) << want[i];
    }
  }
}

// The bounds are therapy days, both included, either one open; a period
// without sessions is an empty list, not an error.
TEST_F(SessionsApiTest, Bounds) {
  // The real cards hold one night of sessions each: a generated card holds
  // six.
  const std::string out = dir_ / "card";
  auto o = gencard::parseOptions({"-out", out, "-nights", "6", "-detail", "6", "-start", "2024-02-26",
                                  "-seed", "5", "-threads", "2"});
  ASSERT_TRUE(o.ok()) << o.error();
  ASSERT_TRUE(gencard::generateCard(*o).ok());
  auto opened = test::post(port(), "/api/open", json{{"Path", out}}.dump());
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::vector<std::string> all = dates(getJSON("/api/sessions"));
  ASSERT_GE(all.size(), 5u);
  const std::string& a = all[1];
  const std::string& b = all[all.size() - 2];
  auto between = [&](const std::string& lo, const std::string& hi) {
    std::vector<std::string> out;
    for (const auto& d : all)
      if ((lo.empty() || d >= lo) && (hi.empty() || d <= hi)) out.push_back(d);
    return out;
  };
  struct Case {
    std::string query, lo, hi;
  };
  const Case cases[] = {
      {"?from=" + a + "&to=" + b, a, b},
      {"?from=" + a, a, ""},
      {"?to=" + b, "", b},
      {"?from=" + a + "&to=" + a, a, a},
  };
  for (const auto& c : cases) EXPECT_EQ(dates(getJSON("/api/sessions" + c.query)), between(c.lo, c.hi)) << c.query;
  EXPECT_EQ(getJSON("/api/sessions?from=" + b + "&to=" + a)["days"], json::array());
  EXPECT_EQ(getJSON("/api/sessions?from=1990-01-01&to=1990-12-31")["days"], json::array());

  for (const char* bad : {"?from=2025-1-01", "?to=yesterday", "?from=2025-01-01&to=", "?to=2025-01-01x"}) {
    auto e = test::get(port(), std::string("/api/sessions") + bad);
    EXPECT_EQ(e.status, 400) << bad;
    EXPECT_EQ(json::parse(e.body)["code"], "bad_request") << bad;
  }
}

}  // namespace
}  // namespace plm
