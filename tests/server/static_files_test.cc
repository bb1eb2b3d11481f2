// The static file handler over real HTTP, against the files actually embedded
// into the program.

#include "server/static_files.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "server/embedded_files.h"

namespace plm {
namespace {

// One server serves the whole suite: it starts before the first test and stops after the last. The
// three static fields below are its shared state, and every TEST_F reaches it over loopback HTTP.
class StaticFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new httplib::Server;
    // Returning Handled from the pre-routing hook sends every request, of any method and path, to
    // serveStatic alone, so no library route ever answers. The 404s and redirects below come from
    // serveStatic itself.
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      serveStatic(req, res);
      return httplib::Server::HandlerResponse::Handled;
    });
    // A failed bind gives a value not above zero, and the assertion then ends the setup before any
    // thread is started.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind blocks, so it runs on its own thread. The spin after it waits until the
    // server reports running, so the first request is not sent before connections are accepted.
    thread_ = new std::thread([] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }

  static void TearDownTestSuite() {
    // stop must come first: it makes listen_after_bind return, and only then can the join finish.
    server_->stop();
    if (thread_) thread_->join();
    delete thread_;
    delete server_;
  }

  // Each call opens a fresh client. A transport failure is recorded with the library's error text,
  // but the empty result is still returned, so the caller's ASSERT_TRUE ends the test there.
  httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client cli("127.0.0.1", port_);
    auto r = cli.Get(path, headers);
    EXPECT_TRUE(r) << path << ": " << httplib::to_string(r.error());
    return r;
  }

  // Looks the path up in the embedded table by linear search and returns a view of its bytes. An
  // unknown path records a failure and gives an empty view, so any comparison that uses it fails
  // too.
  static std::string_view embedded(std::string_view path) {
    for (const auto& f : embeddedFiles()) {
      if (f.path == path) return f.data;
    }
    ADD_FAILURE() << path << " not embedded";
    return {};
  }

  static httplib::Server* server_;
  static std::thread* thread_;
  static int port_;
};

httplib::Server* StaticFilesTest::server_ = nullptr;
std::thread* StaticFilesTest::thread_ = nullptr;
int StaticFilesTest::port_ = 0;

// The table must be sorted by path, hold only relative paths and leave out CMakeLists.txt and
// README.md.
TEST_F(StaticFilesTest, TableIsSortedAndRelative) {
  auto files = embeddedFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                             [](const EmbeddedFile& a, const EmbeddedFile& b) {
                               return a.path < b.path;
                             }));
  for (const auto& f : files) {
    EXPECT_FALSE(f.path.starts_with("/")) << f.path;
    EXPECT_NE(f.path, "CMakeLists.txt");
    EXPECT_NE(f.path, "README.md");
  }
}

// Reads a source-tree file in binary mode, so bytes such as CR or NUL reach the comparison
// unchanged. PLM_SOURCE_DIR comes from the build, and a missing file is a failure that yields an
// empty string.
std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(PLM_SOURCE_DIR) + "/" + rel, std::ios::binary);
  EXPECT_TRUE(in) << rel;
  std::ostringstream ss;
  ss << in.rdbuf();
  return std::move(ss).str();
}

// The fonts hold every byte value, so this checks the generator's escaping.
TEST_F(StaticFilesTest, EmbeddedBytesEqualTheirSources) {
  const struct {
    const char* path;
    const char* source;
  } cases[] = {
      {"index.html", "web/index.html"},
      {"base.js", "web/base.js"},  // named by index.html
      {"halvoratek-logo.svg", "web/halvoratek-logo.svg"},
      {"vendor/uPlot.iife.min.js", "node_modules/uplot/dist/uPlot.iife.min.js"},
      {"vendor/Vazirmatn.woff2", "node_modules/vazirmatn/fonts/webfonts/Vazirmatn[wght].woff2"},
      {"vendor/barlow-latin-400-normal.woff2",
       "node_modules/@fontsource/barlow/files/barlow-latin-400-normal.woff2"},
      {"vendor/Archivo.OFL.txt", "node_modules/@fontsource/archivo/LICENSE"},
  };
  for (const auto& c : cases) {
    std::string want = readSource(c.source);
    // Without this check, a missing source and a missing embedding would both be empty and compare
    // equal.
    ASSERT_FALSE(want.empty()) << c.source;
    // EXPECT_TRUE on the comparison prints only the path on failure, not the two binary contents.
    EXPECT_TRUE(embedded(c.path) == want) << c.path;
  }
}

// A known extension decides, case-insensitively ("a/b.JS"), and then the bytes are ignored:
// "a.txt" holds NUL yet is text. Otherwise the bytes decide. Tab, CR, LF, form feed, escape and
// UTF-8 count as text, and so does empty data. Other control bytes make the file binary, but only
// a prefix is looked at, so a 0x01 at offset 600 is never seen. A dot in a folder name is no
// extension.
TEST(StaticContentTypeTest, ExtensionThenFirstBytes) {
  using namespace std::string_literals;
  const struct {
    const char* path;
    std::string data;
    const char* type;
  } cases[] = {
      {"index.html", "", "text/html; charset=utf-8"},
      {"a/b.JS", "", "text/javascript; charset=utf-8"},
      {"logo.svg", "<svg/>", "image/svg+xml"},
      {"x.json", "{}", "application/json"},
      {"x.png", "\x89PNG"s, "image/png"},
      {"f.woff2", "wOF2\0\1"s, "font/woff2"},
      {"a.txt", "\0\1\2"s, "text/plain; charset=utf-8"},  // the table wins over the bytes
      {"LICENSE", "MIT Licence\r\n\tgrant\x0c\x1b[0m\n", "text/plain; charset=utf-8"},
      {"notes", "Gr\xc3\xbc\xc3\x9f" "e", "text/plain; charset=utf-8"},
      {"empty", "", "text/plain; charset=utf-8"},
      {"blob.bin", "ab\0cd"s, "application/octet-stream"},
      {"dir.v1/blob", "ab\x0e", "application/octet-stream"},  // a dot in the folder only
      {"late", std::string(600, 'a') + "\x01", "text/plain; charset=utf-8"},  // past 512 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(staticContentType(c.path, c.data), std::string_view(c.type)) << c.path;
  }
}

// The root answers with index.html's bytes as HTML and sends none of the caching headers.
TEST_F(StaticFilesTest, RootServesIndexPage) {
  auto r = get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->body.find("<title>Pellumor</title>"), std::string::npos);
  EXPECT_EQ(r->body, embedded("index.html"));
  EXPECT_FALSE(r->has_header("Cache-Control"));
  EXPECT_FALSE(r->has_header("Last-Modified"));
  EXPECT_FALSE(r->has_header("ETag"));
}

// A HEAD answer carries the full file's type and Content-Length but no body bytes.
TEST_F(StaticFilesTest, HeadGivesHeadersWithoutBody) {
  httplib::Client cli("127.0.0.1", port_);
  auto r = cli.Head("/vendor/uPlot.min.css");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Content-Length"),
            std::to_string(embedded("vendor/uPlot.min.css").size()));
  EXPECT_TRUE(r->body.empty());
}

// Each vendor file must come back whole, equal byte for byte to its embedded entry. Its type comes
// from the extension or, for uPlot.LICENSE, from its content.
TEST_F(StaticFilesTest, EveryVendorFileIsServedWithItsType) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"uPlot.iife.min.js", "text/javascript; charset=utf-8"},
      {"uPlot.min.css", "text/css; charset=utf-8"},
      {"uPlot.LICENSE", "text/plain; charset=utf-8"},  // no extension: sniffed
      {"Vazirmatn.woff2", "font/woff2"},
      {"archivo-latin-700-normal.woff2", "font/woff2"},
      {"archivo-latin-800-normal.woff2", "font/woff2"},
      {"barlow-latin-400-normal.woff2", "font/woff2"},
      {"barlow-latin-500-normal.woff2", "font/woff2"},
      {"barlow-latin-600-normal.woff2", "font/woff2"},
      {"barlow-latin-700-normal.woff2", "font/woff2"},
      {"Archivo.OFL.txt", "text/plain; charset=utf-8"},
      {"Barlow.OFL.txt", "text/plain; charset=utf-8"},
      {"Vazirmatn.OFL.txt", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    std::string path = std::string("/vendor/") + c.name;
    auto r = get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << path;
    EXPECT_FALSE(r->body.empty()) << path;
    // substr(1) drops the leading slash, since the table holds relative paths.
    EXPECT_EQ(r->body, embedded(path.substr(1))) << path;
  }
  // Spot checks that the served bytes really are a woff2 font and a licence text, not just equal
  // to whatever was embedded.
  EXPECT_EQ(get("/vendor/Vazirmatn.woff2")->body.substr(0, 4), "wOF2");
  EXPECT_NE(get("/vendor/Barlow.OFL.txt")->body.find("SIL Open Font License"),
            std::string::npos);
}

// Range ends are inclusive: bytes 10 to 109 are 100 bytes, js.substr(10, 100). Content-Range gives
// the full size after the slash.
TEST_F(StaticFilesTest, ByteRanges) {
  std::string_view js = embedded("vendor/uPlot.iife.min.js");
  // The 10-109 range and the 50-byte suffix both need a file longer than this.
  ASSERT_GT(js.size(), 200u);
  const std::string total = std::to_string(js.size());

  auto r = get("/vendor/uPlot.iife.min.js", {httplib::make_range_header({{10, 109}})});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, js.substr(10, 100));
  EXPECT_EQ(r->get_header_value("Content-Range"), "bytes 10-109/" + total);

  // The last 50 bytes.
  r = get("/vendor/uPlot.iife.min.js", {{"Range", "bytes=-50"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, js.substr(js.size() - 50));

  // A range past the end, and a malformed one, cannot be satisfied.
  for (const std::string& range : {"bytes=" + total + "-", std::string("bytes=x-y")}) {
    // A start equal to the size is one past the last byte, so "bytes=N-" on an N-byte file matches
    // nothing. It and the unparsable "bytes=x-y" both give 416.
    r = get("/vendor/uPlot.iife.min.js", {{"Range", range}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 416) << range;
  }
}

// Targets are relative: "vendor/" resolves beside "/vendor", and "../uPlot.min.css" climbs out of
// the folder a trailing slash makes a browser assume.
TEST_F(StaticFilesTest, Redirects) {
  const struct {
    const char* path;
    const char* location;
  } cases[] = {
      {"/index.html", "/"},
      {"/vendor", "vendor/"},
      {"/vendor/uPlot.min.css/", "../uPlot.min.css"},
  };
  for (const auto& c : cases) {
    auto r = get(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 301) << c.path;
    EXPECT_EQ(r->get_header_value("Location"), c.location) << c.path;
  }
}

// A folder without index.html gets a bare <pre> list of links named relative to the folder.
// index.html sits at the root and must not appear.
TEST_F(StaticFilesTest, FolderWithoutIndexIsListed) {
  auto r = get("/vendor/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(r->body.starts_with("<pre>\n")) << r->body;
  EXPECT_TRUE(r->body.ends_with("</pre>\n")) << r->body;
  EXPECT_NE(r->body.find("<a href=\"uPlot.min.css\">uPlot.min.css</a>\n"), std::string::npos);
  EXPECT_NE(r->body.find("<a href=\"Vazirmatn.woff2\">Vazirmatn.woff2</a>\n"),
            std::string::npos);
  EXPECT_EQ(r->body.find("index.html"), std::string::npos);
}

// Every miss gets the same plain-text 404 body. That covers unknown names, other spellings, raw or
// percent-encoded dots that climb above the root, and folders that do not exist.
TEST_F(StaticFilesTest, UnknownAndEscapingPathsAreNotFound) {
  for (const char* path :
       {"/nothing", "/api/nothing", "/vendor/nothing.js", "/index.htm", "/vendor/../index.html",
        "/../index.html", "/%2e%2e/index.html", "/vendor/%2E%2E/", "/nothing/index.html"}) {
    auto r = get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << path;
    EXPECT_EQ(r->body, "404 page not found\n") << path;
  }
}

// The page, its files, listings, redirects and misses alike: a page that
// reaches the browser by any of them runs under the same policy.
TEST_F(StaticFilesTest, EveryAnswerCarriesThePolicyOnce) {
  const std::string policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data:; font-src 'self'; connect-src 'self'; object-src 'none'; "
      "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/", 200},          {"/app.js", 200},  {"/vendor/uPlot.min.css", 200},
      {"/vendor/", 200},   {"/index.html", 301}, {"/vendor", 301},
      {"/nothing", 404},   {"/../index.html", 404},
  };
  for (const auto& c : cases) {
    auto r = get(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.path;
    // Counting the values catches a header sent twice, which get_header_value alone would miss.
    EXPECT_EQ(r->get_header_value_count("Content-Security-Policy"), 1u) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"), policy) << c.path;
    EXPECT_EQ(r->get_header_value_count("X-Content-Type-Options"), 1u) << c.path;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
  }
}

// Empty and "." segments are collapsed before the lookup, so this path finds vendor/uPlot.min.css.
TEST_F(StaticFilesTest, RedundantSegmentsStillFindTheFile) {
  auto r = get("/vendor//./uPlot.min.css");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, embedded("vendor/uPlot.min.css"));
}

}  // namespace
}  // namespace plm
