// The night answer as it is sent: written curve by curve as it is encoded,
// yet byte for byte the text of the whole detail; a night too large to show
// refused with the file named; and no more than two nights built at once.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "analysis/summaries.h"
#include "card/card_fixture.h"
#include "gencard.h"
#include "options.h"
#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "sources/source.h"
#include "stretch.h"
#include "support/http_client.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using nlohmann::json;
using test::connectTo;

// A generated card of three nights whose last night's breathing file is
// stretched to `records` one-minute records; written once per process.
struct StretchedCard {
  std::string dir;
  std::string date;  // the stretched night
  std::string file;  // its BRP file, relative to the card
};

StretchedCard makeCard(const std::string& dir, int64_t records) {
  auto opts = gencard::parseOptions(
      {"-out", dir, "-nights", "3", "-start", "2024-03-01", "-seed", "3", "-threads", "1"});
  EXPECT_TRUE(opts.ok());
  if (!opts.ok()) return {};
  auto gen = gencard::generateCard(*opts);
  EXPECT_TRUE(gen.ok()) << gen.error();
  auto night = gencard::stretchLastBRP(dir, records);
  EXPECT_TRUE(night.ok()) << night.error();
  if (!night.ok()) return {};
  return {cleanSourcePath(dir), night->date,
          std::filesystem::relative(night->path, dir).generic_string()};
}

class NightAnswerTest : public test::SourceFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) { ASSERT_TRUE(s.add(serverRoutes()).ok()); });
    cards_ = new test::TempDir;
  }
  static int port() { return server_->port(); }
  static const StretchedCard& oversized() {
    // 16,000 minutes: 96 MB of recordings in one file, under the file cap.
    static StretchedCard c = makeCard(cards_->path() + "/oversized", 16000);
    return c;
  }
  static const StretchedCard& large() {
    // 2,000 minutes: 12 MB, a night that can be shown (a 32 MB answer).
    static StretchedCard c = makeCard(cards_->path() + "/large", 2000);
    return c;
  }

  static HttpServer* server_;
  static test::TempDir* cards_;
};
HttpServer* NightAnswerTest::server_;
test::TempDir* NightAnswerTest::cards_;

// GET with "Connection: close", the whole answer read to its end first and
// then taken apart once (night answers are tens of megabytes).
test::HttpAnswer fetch(int port, const std::string& target, int timeoutMs = 60000) {
  test::HttpAnswer a;
  int fd = connectTo(port);
  if (fd < 0) return a;
  const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::string raw;
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
    const long long t0 = test::nowMs();
    std::string buf(1 << 20, '\0');
    while (test::nowMs() - t0 < timeoutMs) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      raw.append(buf.data(), static_cast<size_t>(n));
    }
  }
  ::close(fd);
  const size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return a;
  a.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  for (size_t at = raw.find("\r\n") + 2; at < end;) {
    const size_t e = raw.find("\r\n", at);
    const std::string line = raw.substr(at, e - at);
    std::string name = line.substr(0, line.find(':'));
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    a.headers.emplace(name, line.substr(line.find(':') + 2));
    at = e + 2;
  }
  if (a.header("transfer-encoding") != "chunked") {
    a.body = raw.substr(end + 4);
    return a;
  }
  for (size_t at = end + 4;;) {
    const size_t e = raw.find("\r\n", at);
    if (e == std::string::npos) break;
    const size_t n = std::stoul(raw.substr(at, e - at), nullptr, 16);
    if (n == 0) break;
    a.body.append(raw, e + 2, n);
    at = e + 2 + n + 2;
  }
  return a;
}

// The text the detail of a night gives when written whole.
std::string wholeText(const std::string& date) {
  auto d = Detail(*cur(), date);
  EXPECT_TRUE(d.ok());
  if (!d.ok()) return {};
  encodeCurves(d.value());
  return toJSONText(d.value()) + "\n";
}

TEST_F(NightAnswerTest, AnswerIsByteForByteTheWholeTextOfTheDetail) {
  struct Night {
    const char* card;
    const char* date;
  } nights[] = {{"airsense10-autoset", "2025-02-11"},
                {"aircurve10-vauto", "2025-02-02"},
                {"airsense11-autoset", "2024-10-17"}};
  for (const Night& n : nights) {
    SCOPED_TRACE(n.card);
    ASSERT_TRUE(openSource(card(n.card)).ok());
    auto a = fetch(port(), std::string("/api/day?date=") + n.date);
    ASSERT_EQ(a.status, 200) << a.body.substr(0, 200);
    EXPECT_EQ(a.header("content-length"), std::to_string(a.body.size()));
    EXPECT_EQ(a.header("content-type"), "application/json");
    EXPECT_EQ(a.header("cache-control"), "no-store");
    const std::string want = wholeText(n.date);
    ASSERT_GT(json::parse(a.body)["channels"].size(), 0u);
    EXPECT_EQ(a.body.size(), want.size());
    EXPECT_TRUE(a.body == want) << "the answer sent in pieces differs from the whole text";
  }
}

TEST_F(NightAnswerTest, OversizedNightIsRefusedNamingTheFile) {
  const StretchedCard& c = oversized();
  ASSERT_FALSE(c.date.empty());
  ASSERT_TRUE(openSource(c.dir).ok());
  auto a = fetch(port(), "/api/day?date=" + c.date);
  EXPECT_EQ(a.status, 404);
  const std::string message = "day " + c.date + ": " + c.file +
                              ": too large to show - the night's recordings exceed 32 MB";
  EXPECT_EQ(json::parse(a.body)["error"], message);
  EXPECT_NE(test::readFile(dir_ / "app.log").find(message), std::string::npos);
  // The other nights are shown as before.
  std::string other;
  const json overview = json::parse(fetch(port(), "/api/overview").body);
  for (const json& d : overview["days"])
    if (d["date"] != c.date && d["sessions"].get<int>() > 0) other = d["date"];
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(fetch(port(), "/api/day?date=" + other).status, 200);
}

// Reads until the answer's status line has come; false after `timeoutMs`.
bool statusLineWithin(int fd, int timeoutMs) {
  std::string got;
  const long long t0 = test::nowMs();
  while (test::nowMs() - t0 < timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[12];
    ssize_t n = ::recv(fd, buf, sizeof buf - got.size(), 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
    if (got.size() >= 12) return got.rfind("HTTP/1.1 200", 0) == 0;
  }
  return false;
}

// Two clients that stop reading their nights hold both turns; a third
// night is not even begun until one of them goes.
TEST_F(NightAnswerTest, AtMostTwoNightsAreBuiltAtOnce) {
  const StretchedCard& c = large();
  ASSERT_FALSE(c.date.empty());
  ASSERT_TRUE(openSource(c.dir).ok());
  const std::string request = "GET /api/day?date=" + c.date +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int stalled[2];
  for (int& fd : stalled) {
    fd = connectTo(port(), 4096);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
  // Both are being sent (and stay stuck: they read no further).
  for (int fd : stalled) ASSERT_TRUE(statusLineWithin(fd, 60000));
  int third = connectTo(port(), 4096);
  ASSERT_GE(third, 0);
  ASSERT_EQ(::send(third, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  EXPECT_FALSE(statusLineWithin(third, 1500)) << "a third night was built beside two others";
  ::close(stalled[0]);
  EXPECT_TRUE(statusLineWithin(third, 60000));
  ::close(stalled[1]);
  ::close(third);
}

}  // namespace
}  // namespace plm
