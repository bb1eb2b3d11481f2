// The night as the page asks for it: only the channels named, and the
// samples as raw floats behind a JSON head. Checked against the detail the
// store computes and against the plain answer, which stays as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "analysis/summaries.h"
#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "sources/source.h"
#include "support/http_client.h"

namespace plm {
namespace {

using nlohmann::json;

class DayCurvesTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { ASSERT_TRUE(s.add(serverRoutes()).ok()); });
  }
  static int port() { return server_->port(); }

  static test::HttpAnswer day(const std::string& date, const std::vector<std::string>& headers) {
    return test::rawRequest(port(),
                            test::buildRequest("GET", "/api/day?date=" + date, "127.0.0.1", headers),
                            60000);
  }

  static HttpServer* server_;
};
HttpServer* DayCurvesTest::server_;

uint32_t u32At(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The keys of the answer's channels, in order.
std::vector<std::string> keysOf(const json& detail) {
  std::vector<std::string> out;
  for (const json& c : detail["channels"]) out.push_back(c["key"]);
  return out;
}

// A binary body taken apart: the head, and every segment's samples as bit
// patterns, in the head's order.
struct Binary {
  json head;
  std::vector<std::vector<uint32_t>> curves;
  bool ok = false;
};

Binary parseBinary(const std::string& body) {
  Binary b;
  if (body.size() < 4) return b;
  const size_t h = u32At(body, 0);
  if (4 + h > body.size()) return b;
  b.head = json::parse(body.substr(4, h));
  size_t at = (4 + h + 3) / 4 * 4;
  std::vector<size_t> counts;
  for (const json& c : b.head["channels"])
    for (size_t i = 0; i < c["segments"].size(); i++) {
      counts.push_back(u32At(body, at));
      at += 4;
    }
  for (size_t n : counts) {
    if (at + 4 * n > body.size()) return b;
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = u32At(body, at + 4 * i);
    b.curves.push_back(std::move(v));
    at += 4 * n;
  }
  b.ok = at == body.size();
  return b;
}

TEST_F(DayCurvesTest, BinaryBodyCarriesTheNamedChannelsSamplesBitForBit) {
  ASSERT_TRUE(openSource(card("aircurve10-vauto")).ok());
  const std::string date = "2025-02-02";
  auto detail = Detail(*cur(), date);
  ASSERT_TRUE(detail.ok());

  // Every named key that the night has, in the night's own order; a key it
  // lacks and blank entries are passed over.
  auto a = day(date, {"Accept: application/vnd.pellumor.night",
                      "X-Pellumor-Channels: press, flow ,nosuch,,leak"});
  ASSERT_EQ(a.status, 200) << a.body.substr(0, 200);
  EXPECT_EQ(a.header("content-type"), "application/octet-stream");
  EXPECT_EQ(a.header("cache-control"), "no-store");
  EXPECT_EQ(a.header("content-length"), std::to_string(a.body.size()));
  Binary b = parseBinary(a.body);
  ASSERT_TRUE(b.ok) << "counts and samples do not fill the body exactly";
  std::vector<std::string> want;
  for (const Channel& c : detail.value().Channels)
    if (c.Key == "flow" || c.Key == "press" || c.Key == "leak") want.push_back(c.Key);
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(keysOf(b.head), want);

  size_t k = 0;
  for (const Channel& c : detail.value().Channels) {
    if (c.Key != "flow" && c.Key != "press" && c.Key != "leak") continue;
    for (const Segment& s : c.Segments) {
      ASSERT_LT(k, b.curves.size());
      const auto& got = b.curves[k++];
      const auto samples = s.samples();
      ASSERT_EQ(got.size(), samples.size()) << c.Key;
      for (size_t i = 0; i < samples.size(); i++) {
        const uint32_t expect = std::isnan(samples[i]) ? 0x7FC00000u : std::bit_cast<uint32_t>(samples[i]);
        ASSERT_EQ(got[i], expect) << c.Key << " sample " << i;
      }
    }
  }
  EXPECT_EQ(k, b.curves.size());

  // The head is the JSON answer of the same selection without the texts.
  auto j = day(date, {"X-Pellumor-Channels: press, flow ,nosuch,,leak"});
  ASSERT_EQ(j.status, 200);
  EXPECT_EQ(j.header("content-type"), "application/json");
  json plain = json::parse(j.body);
  EXPECT_EQ(keysOf(plain), want);
  for (json& c : plain["channels"])
    for (json& s : c["segments"]) {
      EXPECT_FALSE(s["data"].get<std::string>().empty());
      s["data"] = "";
    }
  EXPECT_EQ(b.head, plain);
}

TEST_F(DayCurvesTest, SelectionCases) {
  ASSERT_TRUE(openSource(card("airsense10-autoset")).ok());
  const std::string date = "2025-02-11";
  const json whole = json::parse(test::get(port(), "/api/day?date=" + date).body);
  ASSERT_GT(whole["channels"].size(), 1u);
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    std::vector<std::string> keys;
  } cases[] = {
      {"no header: every channel", {}, keysOf(whole)},
      // The server library drops a header without a value: as if absent.
      {"an empty header: every channel", {"X-Pellumor-Channels: "}, keysOf(whole)},
      {"only unknown keys", {"X-Pellumor-Channels: press_hi_x,zz"}, {}},
      {"one key", {"X-Pellumor-Channels: leak"}, {"leak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = day(date, c.headers);
    ASSERT_EQ(a.status, 200);
    const json got = json::parse(a.body);
    EXPECT_EQ(keysOf(got), c.keys);
    // Everything but the channels is the night as ever.
    json rest = got, all = whole;
    rest.erase("channels");
    all.erase("channels");
    EXPECT_EQ(rest, all);
    for (const json& ch : got["channels"])
      for (const json& w : whole["channels"])
        if (w["key"] == ch["key"]) {
          EXPECT_EQ(ch, w);
        }
  }
  // A binary night without curves is its head alone, padded.
  auto b = day(date, {"Accept: application/vnd.pellumor.night", "X-Pellumor-Channels: zz"});
  ASSERT_EQ(b.status, 200);
  EXPECT_EQ(b.body.size() % 4, 0u);
  Binary p = parseBinary(b.body);
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.curves.empty());
  // Errors stay JSON whatever the page asked for.
  auto e = day("1999-01-01", {"Accept: application/vnd.pellumor.night"});
  EXPECT_EQ(e.status, 404);
  EXPECT_EQ(json::parse(e.body)["error"], "no data for 1999-01-01");
}

}  // namespace
}  // namespace plm
