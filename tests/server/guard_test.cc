// The request guard and the answer conventions, over real HTTP against a
// server on a free loopback port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "core/log.h"
#include "server/answer.h"
#include "server/http_server.h"
#include "support/http_client.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using test::buildRequest;
using test::rawRequest;

// Holds the values the JSON routes answer with: the text carries characters that must be escaped,
// and the value can be NaN, which JSON cannot hold; writeJSON is handed a Record and relies on its
// toJSON hook.
struct Record {
  std::string text;
  double value;
  // The keys are written in this order, text then value, and the expected bodies in the JSON tests
  // compare the whole string, so reordering these fields breaks them.
  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.field("text", text);
    w.field("value", value);
    w.endObject();
  }
};

// One server, one temporary directory and one log serve every test of the suite; because the log
// is shared, countInLog counts lines from all earlier tests too, so each test counts a needle only
// it produces, such as a distinct origin or path.
class GuardTest : public ::testing::Test {
 protected:
  // The log is opened before the server so that refusals land in app.log; listen(0) takes a free
  // port, which is read only after listen succeeds, and routes and the fallback are set before
  // serve starts.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    openLog(dir_->path(), true);
    server_ = new HttpServer;
    ASSERT_TRUE(server_->listen(0).ok());
    port_ = server_->port();
    // The echo route is given a body cap of 16 bytes; the other routes keep the default cap, and
    // /api/quit is the only POST-only path here.
    ASSERT_TRUE(server_
                    ->add({
                        route(Methods::Any, "/api/export.csv",
                              [](const httplib::Request&, httplib::Response& res) {
                                res.set_content("csv", "text/csv");
                              }),
                        route(Methods::Post, "/api/quit",
                              [](const httplib::Request&, httplib::Response& res) {
                                res.status = 204;
                              }),
                        route(Methods::Any, "/api/json",
                              [](const httplib::Request&, httplib::Response& res) {
                                writeJSON(res, Record{"<b>&\u2028", 1.5});
                              }),
                        route(Methods::Any, "/api/nan",
                              [](const httplib::Request&, httplib::Response& res) {
                                // Encoding NaN fails, and that failure is expected to turn into a
                                // 500 answer rather than an empty 200.
                                writeJSON(res, Record{"x", std::numeric_limits<double>::quiet_NaN()});
                              }),
                        route(Methods::Any, "/api/err",
                              [](const httplib::Request&, httplib::Response& res) {
                                httpErr(res, "no data", 404);
                              }),
                        route(
                            Methods::Any, "/api/echo",
                            [](const httplib::Request& req, httplib::Response& res) {
                              // Answers with the byte count of the body as read, so the cap tests
                              // can tell how much got through, e.g. "got 10".
                              res.set_content("got " + std::to_string(req.body.size()), "text/plain");
                            },
                            16),
                    })
                    .ok());
    // Paths with no exact route reach this, answering 404 and echoing the path, which
    // RoutesMatchExactly checks.
    server_->setFallback([](const httplib::Request& req, httplib::Response& res) {
      res.status = 404;
      res.set_content("fallback " + req.path, "text/plain");
    });
    // serve() blocks, so it runs on a detached thread that is never joined.
    std::thread([] { (void)server_->serve(); }).detach();
    // The listener queues connections until serve() accepts them.
  }

  static std::string host() { return "127.0.0.1:" + std::to_string(port_); }
  static std::string logText() { return test::readFile(dir_->path() + "/app.log"); }
  // The search restarts one character past each match, so overlapping occurrences are counted too.
  static size_t countInLog(const std::string& needle) {
    std::string t = logText();
    size_t n = 0;
    for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) n++;
    return n;
  }

  static test::TempDir* dir_;
  static HttpServer* server_;
  static int port_;
};

test::TempDir* GuardTest::dir_;
HttpServer* GuardTest::server_;
int GuardTest::port_;

TEST_F(GuardTest, HostMustNameTheLoopbackHost) {
  struct Case {
    const char* host;  // nullptr: no Host header at all
    int status;
  };
  std::string withPort = host();
  std::string v6 = "[::1]:" + std::to_string(port_);
  const Case cases[] = {
      {withPort.c_str(), 200}, {"localhost", 200},  {"127.0.0.1", 200},
      {"localhost:1", 200},    {"LOCALHOST", 403},  {"127.0.0.2", 403},
      {v6.c_str(), 403},       {"", 403},           {nullptr, 403},
      {"evil.com", 403},       {"127.0.0.1.evil.com", 403},
  };
  for (const auto& c : cases) {
    // A null host makes buildRequest send no Host header, which is refused like an empty one.
    auto a = rawRequest(port_, buildRequest("GET", "/api/export.csv", c.host));
    EXPECT_EQ(a.status, c.status) << (c.host ? c.host : "(none)");
    // Every refusal carries the same plain-text body and content type whatever the host was.
    if (c.status == 403) {
      EXPECT_EQ(a.body, "forbidden\n");
      EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8");
      EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
    }
  }
}

// "null" and an empty Origin pass, while https is refused even on the loopback address: the scheme
// must be http.
TEST_F(GuardTest, OriginMustBeLoopback) {
  struct Case {
    const char* origin;
    int status;
  };
  const Case cases[] = {
      {"http://localhost:8080", 200},
      {"http://127.0.0.1:52480", 200},
      {"http://127.0.0.1", 200},
      {"http://localhost", 200},
      {"null", 200},
      {"", 200},
      {"https://127.0.0.1:52480", 403},
      {"http://127.0.0.1.evil.com", 403},
      {"http://evil.com", 403},
  };
  for (const auto& c : cases) {
    std::string h = std::string("Origin: ") + c.origin;
    auto a = rawRequest(port_, buildRequest("GET", "/api/export.csv", host().c_str(), {h}));
    EXPECT_EQ(a.status, c.status) << c.origin;
  }
  // Exactly one log line names this origin, quoted, so a refusal is logged once and with the
  // origin it came from.
  EXPECT_EQ(countInLog("rejected cross-origin request GET /api/export.csv from \"https://127.0.0.1:52480\""), 1u);
}

// The Origin here is loopback, so only Sec-Fetch-Site decides: same-origin and none pass,
// same-site and cross-site are refused and each logged once.
TEST_F(GuardTest, FetchSiteCrossOrSameSiteIsRefused) {
  struct Case {
    const char* site;
    int status;
  };
  const Case cases[] = {{"same-origin", 200}, {"none", 200}, {"same-site", 403}, {"cross-site", 403}};
  for (const auto& c : cases) {
    auto a = rawRequest(port_, buildRequest("GET", "/api/export.csv?x=1", host().c_str(),
                                            {"Origin: http://127.0.0.1:9",
                                             std::string("Sec-Fetch-Site: ") + c.site}));
    EXPECT_EQ(a.status, c.status) << c.site;
  }
  EXPECT_EQ(countInLog("rejected same-site request GET /api/export.csv"), 1u);
  EXPECT_EQ(countInLog("rejected cross-site request GET /api/export.csv"), 1u);
}

// When both checks would refuse, only the origin refusal is written: one line for the request,
// none for the fetch site.
TEST_F(GuardTest, OriginIsCheckedBeforeFetchSiteAndLoggedOnce) {
  auto a = rawRequest(port_, buildRequest("GET", "/api/json", host().c_str(),
                                          {"Origin: http://attacker.example",
                                           "Sec-Fetch-Site: cross-site"}));
  EXPECT_EQ(a.status, 403);
  EXPECT_EQ(countInLog("from \"http://attacker.example\""), 1u);
  EXPECT_EQ(countInLog("rejected cross-site request GET /api/json"), 0u);
}

// Any web page can make the browser send a refused request, with a path of
// its choosing: the log gets one line for it, the path quoted with its line
// breaks escaped and cut short.
TEST_F(GuardTest, RefusedPathsCannotForgeLogLines) {
  const std::string forged = "/x%0d%0a2025/01/01%2000:00:00%20opened%20C:%5Ccard%00";
  // A path of 5001 characters is logged as its first 160 ("/" and 159 p) plus an ellipsis,
  // unquoted since nothing in it needed escaping.
  const std::string longPath = "/" + std::string(5000, 'p');
  struct Case {
    std::string target;
    std::vector<std::string> headers;
    std::string logged;  // the line's text after the time stamp
  } cases[] = {
      {forged, {"Origin: http://evil.example"},
       "rejected cross-origin request GET \"/x\\r\\n2025/01/01 00:00:00 opened C:\\\\card\\x00\" "
       "from \"http://evil.example\""},
      {forged, {"Sec-Fetch-Site: cross-site"},
       "rejected cross-site request GET \"/x\\r\\n2025/01/01 00:00:00 opened C:\\\\card\\x00\""},
      {longPath, {"Sec-Fetch-Site: same-site"},
       "rejected same-site request GET /" + std::string(159, 'p') + "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The log is diffed against its earlier content, so this relies on the log only being appended
    // to during the request.
    const std::string before = logText();
    auto a = rawRequest(port_, buildRequest("GET", c.target, host().c_str(), c.headers));
    EXPECT_EQ(a.status, 403);
    const std::string added = logText().substr(before.size());
    ASSERT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    // The first 20 characters are the time stamp of the form YYYY/MM/DD HH:MM:SS and a space.
    EXPECT_EQ(added.substr(20), c.logged + "\n");
  }
}

// A GET to a POST-only path gets 405 with a plain body and leaves the log exactly as long as
// before.
TEST_F(GuardTest, PostOnlyPathsRefuseOtherMethodsWithoutLogging) {
  size_t before = logText().size();
  auto a = rawRequest(port_, buildRequest("GET", "/api/quit", host().c_str()));
  EXPECT_EQ(a.status, 405);
  EXPECT_EQ(a.body, "POST required\n");
  EXPECT_EQ(logText().size(), before);
  // A path that is not POST-only accepts any method.
  EXPECT_EQ(rawRequest(port_, buildRequest("DELETE", "/api/export.csv", host().c_str())).status, 200);
  EXPECT_EQ(rawRequest(port_, buildRequest("POST", "/api/quit", host().c_str())).status, 204);
  // The host check comes first: no method answer for a foreign host.
  EXPECT_EQ(rawRequest(port_, buildRequest("GET", "/api/quit", "evil.com")).status, 403);
}

// Matching is exact: a character in place of the dot or a trailing slash falls through to the
// fallback.
TEST_F(GuardTest, RoutesMatchExactly) {
  auto a = test::get(port_, "/api/exportXcsv");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "fallback /api/exportXcsv");
  EXPECT_EQ(test::get(port_, "/api/export.csv/").status, 404);
  EXPECT_EQ(test::get(port_, "/api/export.csv").body, "csv");
}

// Successful JSON answers are sent no-store and end with one line break after the object.
TEST_F(GuardTest, JsonAnswersEscapeAndEndWithALineBreak) {
  auto a = test::get(port_, "/api/json");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("content-type"), "application/json");
  EXPECT_EQ(a.header("cache-control"), "no-store");
  EXPECT_EQ(a.body, "{\"text\":\"\\u003cb\\u003e\\u0026\\u2028\",\"value\":1.5}\n");
}

// The code is derived from the status (404 gives not_found), and error answers carry no
// cache-control header.
TEST_F(GuardTest, ErrorAnswersCarryOnlyTheContentType) {
  auto a = test::get(port_, "/api/err");
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "{\"error\":\"no data\",\"code\":\"not_found\"}\n");
  EXPECT_EQ(a.header("content-type"), "application/json");
  EXPECT_EQ(a.header("cache-control"), "");
}

// No answer is ever read as another type than the one it is sent as:
// success, error, refusal and the fallback alike, with the header once.
TEST_F(GuardTest, EveryAnswerForbidsTypeGuessing) {
  // One request of each kind of answer: success, plain text, JSON error, fallback, wrong method
  // and host refusal; counting the header also proves it is not sent twice.
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {buildRequest("GET", "/api/json", host().c_str()), 200},
      {buildRequest("GET", "/api/export.csv", host().c_str()), 200},
      {buildRequest("GET", "/api/err", host().c_str()), 404},
      {buildRequest("GET", "/elsewhere", host().c_str()), 404},
      {buildRequest("GET", "/api/quit", host().c_str()), 405},
      {buildRequest("GET", "/api/json", "evil.com"), 403},
  };
  for (const auto& c : cases) {
    auto a = rawRequest(port_, c.request);
    EXPECT_EQ(a.status, c.status) << c.request;
    EXPECT_EQ(a.headers.count("x-content-type-options"), 1u) << c.request;
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff") << c.request;
  }
}

// A value JSON cannot hold must not become a 200 with an empty body.
TEST_F(GuardTest, UnencodableValueIsAServerErrorNotAnEmptySuccess) {
  // The encoding failure becomes a 500 with code internal, and its message is logged exactly once.
  auto a = test::get(port_, "/api/nan");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body, "{\"error\":\"json: unsupported value: NaN\",\"code\":\"internal\"}\n");
  EXPECT_EQ(countInLog("json: unsupported value: NaN"), 1u);
}

// With the cap of 16, ten bytes are read in full, while 17 bytes give 400 too_large and the
// connection is closed.
TEST_F(GuardTest, BodiesAreCappedPerRoute) {
  EXPECT_EQ(test::post(port_, "/api/echo", "0123456789").body, "got 10");
  auto big = test::post(port_, "/api/echo", std::string(17, 'x'));
  EXPECT_EQ(big.status, 400);
  EXPECT_EQ(big.body, "{\"error\":\"http: request body too large\",\"code\":\"too_large\"}\n");
  EXPECT_EQ(big.header("connection"), "close");
}

// A chunked body is read like any other, up to the route's cap, which it
// can only pass while it is being read.
TEST_F(GuardTest, ChunkedBodiesAreReadUpToTheCap) {
  // Chunk sizes are hex: "10" is 16 bytes, exactly the cap and accepted, while chunks of 8 and 9
  // make 17 and are refused.
  const std::string head = "POST /api/echo HTTP/1.1\r\nHost: " + host() +
                           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  auto small = rawRequest(port_, head + "4\r\n0123\r\n6\r\n456789\r\n0\r\n\r\n");
  EXPECT_EQ(small.status, 200);
  EXPECT_EQ(small.body, "got 10");
  auto exact = rawRequest(port_, head + "10\r\n" + std::string(16, 'x') + "\r\n0\r\n\r\n");
  EXPECT_EQ(exact.body, "got 16");
  auto over = rawRequest(port_, head + "8\r\n01234567\r\n9\r\n012345678\r\n0\r\n\r\n");
  EXPECT_EQ(over.status, 400);
  EXPECT_EQ(over.body, "{\"error\":\"http: request body too large\",\"code\":\"too_large\"}\n");
  EXPECT_EQ(over.header("connection"), "close");
}

// A refused request's unread body must not be taken for the next request on
// the same connection.
TEST_F(GuardTest, RefusedRequestWithBodyClosesTheConnection) {
  // The host is refused before the five body bytes are read; closing the connection keeps "hello"
  // from being parsed as a new request.
  std::string req = "POST /api/echo HTTP/1.1\r\nHost: evil.com\r\nContent-Length: 5\r\n\r\nhello";
  test::Connection c(port_);
  ASSERT_TRUE(c.send(req));
  ASSERT_TRUE(c.readUntil("forbidden\n", 3000));
  EXPECT_NE(c.received().find("Connection: close"), std::string::npos);
}

// Two requests on one socket with no Connection header: the first answer must leave the connection
// open for the second.
TEST_F(GuardTest, KeepAliveConnectionServesSeveralRequests) {
  test::Connection c(port_);
  std::string one = "GET /api/export.csv HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  ASSERT_TRUE(c.send(one));
  ASSERT_TRUE(c.readUntil("csv", 3000));
  std::string two = "POST /api/echo HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3\r\n\r\nabc";
  ASSERT_TRUE(c.send(two));
  EXPECT_TRUE(c.readUntil("got 3", 3000));
}

// Compressing answers on the loopback only costs time (Brotli takes minutes
// for a night's curves): whatever the browser offers, answers go plain.
TEST_F(GuardTest, AnswersAreNeverCompressed) {
  // Every common encoding is offered, yet the answer has no content-encoding and the same bytes as
  // a plain request.
  auto a = rawRequest(port_, buildRequest("GET", "/api/json", host().c_str(),
                                          {"Accept-Encoding: gzip, deflate, br, zstd"}));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("content-encoding"), "");
  EXPECT_EQ(a.body, "{\"text\":\"\\u003cb\\u003e\\u0026\\u2028\",\"value\":1.5}\n");
}

TEST(ListenTest, SecondBindOfTheSamePortFails) {
  HttpServer a;
  ASSERT_TRUE(a.listen(0).ok());
  HttpServer b;
  Status s = b.listen(a.port());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "listen tcp 127.0.0.1:" + std::to_string(a.port()) +
                           ": bind: address already in use");
}

// Ports below 0 or above 65535 are refused; 0 itself is accepted and picks a free port, as the
// suite setup shows.
TEST(ListenTest, PortOutsideTheRangeFails) {
  for (int p : {-1, 65536, 70000}) {
    HttpServer s;
    EXPECT_FALSE(s.listen(p).ok()) << p;
  }
}

// The table answers which paths are POST-only, and a path is registered
// once: a second registration, in the same call or a later one, adds
// nothing.
TEST(RouteTable, PostOnlyAndRegisteredOnce) {
  auto noop = [](const httplib::Request&, httplib::Response&) {};
  // Only Methods::Post makes a path POST-only; Any and GetOrPost do not, and lookups are exact
  // ("/api/quitX" is not POST-only). largestBody is expected to equal kDefaultBodyCap even though
  // one route names a cap of 100.
  RouteTable t;
  ASSERT_TRUE(t.add({route(Methods::Post, "/api/quit", noop), route(Methods::Any, "/api/state", noop),
                     route(Methods::GetOrPost, "/api/notes", noop, 100)})
                  .ok());
  EXPECT_TRUE(t.isPostOnly("/api/quit"));
  EXPECT_FALSE(t.isPostOnly("/api/state"));
  EXPECT_FALSE(t.isPostOnly("/api/notes"));
  EXPECT_FALSE(t.isPostOnly("/api/quitX"));
  EXPECT_EQ(t.largestBody(), kDefaultBodyCap);

  // A batch with a duplicate path is refused whole: /api/new, new and listed before the clash, is
  // not added either, and a path listed twice in one batch is refused the same way.
  Status twice = t.add({route(Methods::Any, "/api/new", noop), route(Methods::Any, "/api/state", noop)});
  EXPECT_EQ(twice.error(), "route /api/state registered twice");
  EXPECT_EQ(t.find("/api/new"), nullptr);
  EXPECT_EQ(t.add({route(Methods::Any, "/a", noop), route(Methods::Any, "/a", noop)}).error(),
            "route /a registered twice");
  EXPECT_EQ(t.find("/a"), nullptr);
}

}  // namespace
}  // namespace plm
