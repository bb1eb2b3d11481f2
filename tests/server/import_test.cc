// "/api/upload" and "/api/browse" over real HTTP, on a server in this
// process with its data folder in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "analysis/summaries.h"
#include "card/card_fixture.h"
#include "sources/source.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "server/api_import.h"
#include "server/api_routes.h"
#include "server/source_fixture.h"
#include "support/http_client.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The exact busy answer an upload gets while an open holds the card;
// UploadWhileAnOpenRunsIs400AndLeavesNothing compares it character for character, so a change to
// the server's text must be mirrored here.
const char* kBusyText =
    "es wird gerade eine Karte gelesen \u2013 bitte warten / a card is being read \u2013 please "
    "wait";

// One multipart part as formBody writes it: name goes into the name parameter, filename into a
// filename parameter, and content is the raw part body.
struct Part {
  std::string name;
  // Any non-empty filename adds the filename parameter, so the server sees the part as a file
  // rather than a field.
  std::string filename;  // "" for a plain field
  std::string content;
};

// formBody and uploadForm's Content-Type both use this boundary, and several hand-built bodies in
// FailedUploadsLeaveNothingBehind use it too, so they must agree.
const std::string kBoundary = "----PlmTestBoundary7MA4YWxkTrZu0gW";

// Each part opens with "--", the boundary and CRLF, then its headers, a blank line, the content
// and a closing CRLF; content is not escaped. An empty vector gives a body holding only the
// closing delimiter.
std::string formBody(const std::vector<Part>& parts) {
  std::string b;
  for (const auto& p : parts) {
    b += "--" + kBoundary + "\r\n";
    b += "Content-Disposition: form-data; name=\"" + p.name + "\"";
    if (!p.filename.empty()) b += "; filename=\"" + p.filename + "\"";
    b += "\r\nContent-Type: application/octet-stream\r\n\r\n";
    b += p.content;
    b += "\r\n";
  }
  // The closing delimiter; the "form cut short" case leaves it out and expects "body ends before
  // the closing boundary".
  b += "--" + kBoundary + "--\r\n";
  return b;
}

// One part per file below `dir`, named "path:" and the relative path, as
// the page sends a chosen card folder.
std::vector<Part> folderParts(const std::string& dir) {
  std::vector<Part> parts;
  // Only regular files become parts, so folders reach the server only as parts of the files'
  // relative paths.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    // generic_string uses '/' separators whatever the platform, matching the "path:" names the
    // server's name rules are tested with.
    std::string rel = fs::relative(e.path(), dir).generic_string();
    // The part name carries the whole relative path after "path:", while the filename holds only
    // the last component.
    parts.push_back({"path:" + rel, e.path().filename().string(), test::readFile(e.path())});
  }
  return parts;
}

// Every path below `dir`, relative.
std::vector<std::string> treeOf(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overload makes a missing folder give an empty list instead of throwing, which
  // expectNoImportLeft needs before any upload has created "imports".
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    out.push_back(fs::relative(e.path(), dir).generic_string());
  // Sorting makes two trees comparable whatever order the directory walk returns; a folder holding
  // DATALOG/x.edf gives {"DATALOG", "DATALOG/x.edf"}.
  std::sort(out.begin(), out.end());
  return out;
}

class ImportApiTest : public test::SourceFixture {
 protected:
  // 64 << 20 is 67108864 bytes, the body limit of the shared server; BodyOverTheLimitFails starts
  // its own server with a much smaller limit.
  static constexpr uint64_t kLimit = 64ull << 20;

  // One server serves every test of the suite, so each test must leave it idle and with no card
  // import half done.
  static void SetUpTestSuite() {
    server_ = &test::startSuiteServer([](HttpServer& s) {
      ASSERT_TRUE(s.add(serverRoutes(kLimit)).ok());
    });
  }
  static int port() { return server_->port(); }
  // Uploads land in subfolders of this folder inside the fixture's data folder; the failure tests
  // require it to stay empty.
  std::string imports() { return dir_ / "imports"; }

  // An empty contentType leaves the Content-Type header out entirely, which the "empty raw body"
  // case uses; extra headers come before it.
  static test::HttpAnswer upload(int port, const std::string& contentType, const std::string& body,
                                 const std::vector<std::string>& extra = {}) {
    std::string host = "127.0.0.1:" + std::to_string(port);
    std::vector<std::string> headers = extra;
    if (!contentType.empty()) headers.push_back("Content-Type: " + contentType);
    return test::rawRequest(
        port, test::buildRequest("POST", "/api/upload", host.c_str(), headers, body), 120000);
  }
  // Sends a form built by formBody with the matching boundary in its Content-Type.
  static test::HttpAnswer uploadForm(int port, const std::vector<Part>& parts) {
    return upload(port, "multipart/form-data; boundary=" + kBoundary, formBody(parts));
  }
  std::string errorOf(const test::HttpAnswer& a) {
    // Parsing without exceptions gives a discarded value for a non-JSON body, so the fallback
    // returns the body in angle brackets and a failing assertion shows what came back.
    auto j = json::parse(a.body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].get<std::string>()
                                                : "<" + a.body + ">";
  }
  std::string codeOf(const test::HttpAnswer& a) {
    auto j = json::parse(a.body, nullptr, false);
    return j.is_object() && j.contains("code") ? j["code"].get<std::string>() : "<none>";
  }
  // After a failed upload nothing of it is left.
  void expectNoImportLeft() { EXPECT_EQ(treeOf(imports()), std::vector<std::string>{}); }

  static HttpServer* server_;
};
// Filled in by SetUpTestSuite and read through port() by every test.
HttpServer* ImportApiTest::server_;

TEST_F(ImportApiTest, CardFolderAsFormOpensAndStays) {
  std::vector<Part> parts = folderParts(card("airsense10-autoset"));
  // The card fixture must have real content before the stray parts are mixed in.
  ASSERT_GT(parts.size(), 10u);
  // Names that climb out, and a plain form field, are read past silently.
  parts.insert(parts.begin() + 1, Part{"path:../x.edf", "x.edf", "escaped"});
  parts.push_back({"path:DATALOG/../../../y.edf", "y.edf", "escaped"});
  // A backslash form of climbing out, as a Windows path would write it.
  parts.push_back({"path:..\\z.edf", "z.edf", "escaped"});
  // No filename, so formBody writes no filename parameter: a plain field among the file parts.
  parts.push_back({"comment", "", "just a field"});

  auto a = uploadForm(port(), parts);
  ASSERT_EQ(a.status, 200) << a.body;
  json j = json::parse(a.body);
  EXPECT_EQ(j["loaded"], true);
  EXPECT_EQ(j["device"]["serial"], "22201559950");
  EXPECT_EQ(j["device"]["model"], "AirSense 10 AutoSet");

  std::vector<std::string> subs;
  // Entries without '/' are the top level of "imports": one successful upload must create exactly
  // one subfolder.
  for (const auto& p : treeOf(imports()))
    if (p.find('/') == std::string::npos) subs.push_back(p);
  ASSERT_EQ(subs.size(), 1u);
  std::string sub = imports() + "/" + subs[0];
  // For a folder upload the source is the import subfolder itself; a zip upload points at the
  // stored archive instead.
  EXPECT_EQ(j["source"], sub);
  // The card's tree rebuilt exactly, and the refused names nowhere.
  EXPECT_EQ(treeOf(sub), treeOf(card("airsense10-autoset")));
  // Searching the whole data folder, not just the import, would also catch a stray part written
  // next to "imports".
  for (const auto& p : treeOf(dir_.path())) {
    for (const char* bad : {"x.edf", "y.edf", "z.edf", "comment"})
      EXPECT_EQ(p.find(bad), std::string::npos) << p;
  }
  EXPECT_EQ(test::readFile(sub + "/STR.edf"),
            test::readFile(card("airsense10-autoset") + "/STR.edf"));
  // The state after the upload equals the upload's answer, so the imported card is the one loaded
  // and it stays loaded.
  EXPECT_EQ(test::get(port(), "/api/state").body, a.body);
}

// A zip sent as the raw body is kept byte for byte as upload.zip inside a new import folder and
// opened from there.
TEST_F(ImportApiTest, CardZipAsRawBodyOpens) {
  std::string zip = dir_ / "card.zip";
  cardtest::zipFolder(card("airsense11-autoset"), zip);
  auto a = upload(port(), "application/zip", test::readFile(zip));
  ASSERT_EQ(a.status, 200) << a.body;
  json j = json::parse(a.body);
  EXPECT_EQ(j["loaded"], true);
  std::string source = j["source"];
  EXPECT_TRUE(source.starts_with(imports() + "/")) << source;
  EXPECT_TRUE(source.ends_with("/upload.zip")) << source;
  EXPECT_EQ(test::readFile(source), test::readFile(zip));
  EXPECT_FALSE(j["device"]["serial"].get<std::string>().empty());
}

TEST_F(ImportApiTest, FailedUploadsLeaveNothingBehind) {
  test::TempDir notes;
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
    int status;
    std::string error;  // "" when only the status is checked
    // The machine-readable code field each failure must carry, checked for every case.
    std::string code;
  };
  // Each case runs in turn on the shared server and must leave "imports" empty before the next
  // begins.
  const Case cases[] = {
      {"raw body that is no zip", "application/octet-stream", "this is not a zip archive", 400, "",
       "malformed"},
      {"empty raw body", "", "", 400, "", "malformed"},
      {"form without card data", "multipart/form-data; boundary=" + kBoundary,
       formBody({{"path:notes/readme.txt", "readme.txt", "hello"},
                 {"path:photo.jpg", "photo.jpg", std::string(5000, '\xff')}}),
       400, "no ResMed data found (DATALOG folder or STR.edf missing)", "no_card"},
      {"form without boundary", "multipart/form-data", formBody({{"path:a", "a", "x"}}), 400,
       "multipart: no boundary in Content-Type", "bad_request"},
      {"form cut short", "multipart/form-data; boundary=" + kBoundary,
       "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"path:STR.edf\"\r\n\r\nabc",
       400, "multipart: body ends before the closing boundary", "bad_request"},
      {"form with a broken part header", "multipart/form-data; boundary=" + kBoundary,
       "--" + kBoundary + "\r\nnonsense\r\n\r\nabc\r\n--" + kBoundary + "--", 400,
       "multipart: malformed part header line", "bad_request"},
      // A file where the form wants a folder: the second part cannot be
      // created. The answer must reach the client although much of the body
      // is still to come.
      {"form whose files collide", "multipart/form-data; boundary=" + kBoundary,
       formBody({{"path:DATALOG", "DATALOG", "a file"},
                 {"path:DATALOG/x.edf", "x.edf", "x"},
                 {"path:STR.edf", "STR.edf", std::string(8 << 20, 's')}}),
       500, "", "write_failed"},
  };
  // Every case checks status and code, then that some error text is present, then that nothing of
  // the upload remains.
  for (const auto& c : cases) {
    auto a = upload(port(), c.contentType, c.body);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
    if (!c.error.empty()) {
      EXPECT_EQ(errorOf(a), c.error) << c.what;
    }
    // Even cases that pin only the status must carry an error text.
    EXPECT_FALSE(errorOf(a).empty()) << c.what;
    EXPECT_EQ(codeOf(a), c.code) << c.what;
    expectNoImportLeft();
  }
  // An archive whose entry lies deeper than any card's files is refused as
  // when it is opened from the disk.
  {
    std::string deep;
    // 65 repetitions give an entry 65 folders deep, one past the 64 levels the expected message
    // names.
    for (int i = 0; i < 65; i++) deep += "DATALOG/";
    const std::string zip = dir_ / "deep.zip";
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // The archive also holds a top-level STR.edf, so the deep entry is the reason for refusal;
    // each entry holds the single byte "x".
    for (const std::string& name : {std::string("STR.edf"), deep + "STR.edf"}) {
      // With freep 0 libzip leaves the buffer alone; the string literal lives until zip_close
      // writes the archive.
      zip_source_t* src = zip_source_buffer(za, "x", 1, 0);
      ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
    auto a = upload(port(), "application/zip", test::readFile(zip));
    EXPECT_EQ(a.status, 400) << a.body;
    // The message starts with the stored upload.zip's path, which is why only its end is compared;
    // the entry name is cut after six "DATALOG/" and ends with an ellipsis.
    EXPECT_TRUE(errorOf(a).ends_with("/upload.zip: entry name is more than 64 levels deep: "
                                     "\"DATALOG/DATALOG/DATALOG/DATALOG/DATALOG/DATALOG/\"…"))
        << errorOf(a);
    expectNoImportLeft();
  }
  // None of the failed uploads loaded a card.
  EXPECT_EQ(json::parse(test::get(port(), "/api/state").body)["loaded"], false);

  // No import folder can be made: a file stands where "imports" belongs.
  fs::remove(imports());
  // With a file where the folder belongs, creating the import folder fails on mkdir.
  test::writeFile(imports(), "in the way");
  // 3 MiB of 'z' that is no zip: the expected answer is the mkdir failure, 500 with write_failed,
  // not the 400 a malformed body gets.
  auto a = upload(port(), "application/zip", std::string(3 << 20, 'z'));
  EXPECT_EQ(a.status, 500);
  EXPECT_TRUE(errorOf(a).starts_with("mkdir " + imports())) << errorOf(a);
  EXPECT_EQ(codeOf(a), "write_failed");
  // The file standing in the way must be left as it was.
  EXPECT_EQ(test::readFile(imports()), "in the way");
}

// A second server with a 10000-byte limit; listen(0) takes a free port, so it runs beside the
// shared server.
TEST_F(ImportApiTest, BodyOverTheLimitFails) {
  HttpServer small;
  ASSERT_TRUE(small.listen(0).ok());
  constexpr size_t kSmall = 10000;
  ASSERT_TRUE(small.add(serverRoutes(kSmall)).ok());
  // serve blocks on its own thread until stop, which the test calls before join at its end.
  std::thread serving([&] { (void)small.serve(); });

  // Exactly at the limit the body is taken (and then is no zip).
  auto at = upload(small.port(), "application/zip", std::string(kSmall, 'z'));
  EXPECT_EQ(at.status, 400) << at.body;
  expectNoImportLeft();

  // One byte over the limit turns the 400 into 500 with too_large: the body is refused before its
  // content is judged.
  auto raw = upload(small.port(), "application/zip", std::string(kSmall + 1, 'z'));
  EXPECT_EQ(raw.status, 500);
  EXPECT_EQ(errorOf(raw), "request body too large");
  EXPECT_EQ(codeOf(raw), "too_large");
  expectNoImportLeft();

  // kSmall bytes of content plus the multipart framing exceed the limit, so a form is refused like
  // a raw body.
  auto form = uploadForm(small.port(), {{"path:DATALOG/a.edf", "a.edf", std::string(kSmall, 'a')}});
  EXPECT_EQ(form.status, 500);
  EXPECT_EQ(errorOf(form), "request body too large");
  expectNoImportLeft();

  // Without a declared length the limit is found while reading; the answer
  // reaches the client all the same.
  std::string host = "127.0.0.1:" + std::to_string(small.port());
  // No Content-Length is sent, so the server cannot refuse up front and has to count while it
  // reads.
  std::string chunked = "POST /api/upload HTTP/1.1\r\nHost: " + host +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Five chunks of 0x1000 bytes ("1000" is the hex chunk size) make 20480 bytes; the count passes
  // 10000 during the third chunk.
  for (int i = 0; i < 5; i++) chunked += "1000\r\n" + std::string(0x1000, 'c') + "\r\n";
  chunked += "0\r\n\r\n";
  auto streamed = test::rawRequest(small.port(), chunked, 20000);
  EXPECT_EQ(streamed.status, 500) << streamed.body;
  EXPECT_EQ(errorOf(streamed), "request body too large");
  EXPECT_EQ(codeOf(streamed), "too_large");
  // The answer may come before the handler's clean-up has finished.
  for (int i = 0; i < 100 && !treeOf(imports()).empty(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  expectNoImportLeft();

  // stop ends serve, without which join would wait for ever.
  small.stop();
  serving.join();
}

// An upload that meets an open still in progress is refused as busy and writes nothing.
TEST_F(ImportApiTest, UploadWhileAnOpenRunsIs400AndLeavesNothing) {
  std::string zip = dir_ / "card.zip";
  cardtest::zipFolder(card("airsense10-autoset"), zip);
  std::mutex mu;
  std::condition_variable cv;
  bool inside = false, release = false;
  // The hook runs inside the open's handler: it reports that it is inside, then blocks until
  // release is set, keeping the open in progress.
  setBeforeClaimForTest([&] {
    std::unique_lock<std::mutex> g(mu);
    inside = true;
    cv.notify_all();
    cv.wait(g, [&] { return release; });
  });
  // The open of another card runs on its own thread, since it blocks in the hook until the test
  // releases it.
  auto first = std::async(std::launch::async, [&] {
    return test::rawRequest(
        port(),
        test::buildRequest("POST", "/api/open", ("127.0.0.1:" + std::to_string(port())).c_str(), {},
                           json{{"path", card("aircurve10-vauto")}}.dump()),
        120000);
  });
  {
    std::unique_lock<std::mutex> g(mu);
    // Waits up to 60 s for the open to reach the hook; the upload is only sent once the server is
    // surely busy.
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(60), [&] { return inside; }));
  }
  auto a = upload(port(), "application/zip", test::readFile(zip));
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(errorOf(a), kBusyText);
  EXPECT_EQ(codeOf(a), "busy");
  expectNoImportLeft();
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
  }
  cv.notify_all();
  // The held open must still finish normally once released.
  EXPECT_EQ(first.get().status, 200);
}

// HOME is read at every call; tests of this executable run one at a time.
class HomeScope {
 public:
  // had_ tells an unset HOME from an empty one, so the destructor can restore exactly what was
  // there, unsetting HOME again if it had been unset.
  explicit HomeScope(const std::string& home) {
    const char* old = std::getenv("HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeScope() {
    if (had_)
      ::setenv("HOME", old_.c_str(), 1);
    else
      ::unsetenv("HOME");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Without a path the list starts with "/", then the home folder and its standard folders that
// exist; Documents is valid because it holds Identification.json.
TEST_F(ImportApiTest, BrowseStartList) {
  test::TempDir home;
  fs::create_directories(home / "Desktop");
  fs::create_directories(home / "Documents");
  test::writeFile(home / "Documents/Identification.json", "{}");
  HomeScope scope(home.path());
  auto a = test::get(port(), "/api/browse");
  ASSERT_EQ(a.status, 200) << a.body;
  // The listing is marked no-store, so each browse reflects the disk as it is now.
  EXPECT_EQ(a.header("cache-control"), "no-store");
  json j = json::parse(a.body);
  EXPECT_EQ(j["path"], "");
  std::vector<std::string> keys;
  // ordered_json keeps the keys in body order, which plain json sorts; the start list has just
  // path and entries, no parent or valid.
  auto ordered = nlohmann::ordered_json::parse(a.body);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "entries"}));
  const json& e = j["entries"];
  ASSERT_GE(e.size(), 4u);
  // In the start list name and path are both the full path.
  auto row = [](const std::string& p, bool valid) {
    return json{{"name", p}, {"path", p}, {"dir", true}, {"valid", valid}};
  };
  EXPECT_EQ(e[0], row("/", false));
  EXPECT_EQ(e[1], row(home.path(), false));
  EXPECT_EQ(e[2], row(home / "Desktop", false));
  EXPECT_EQ(e[3], row(home / "Documents", true));                      // no Downloads folder
  for (size_t i = 4; i < e.size(); i++) EXPECT_EQ(e[i]["dir"], true);  // mounted volumes
}

TEST_F(ImportApiTest, BrowseListsFoldersThenCardFiles) {
  test::TempDir d;
  for (const char* dir : {"b", "a", "B", ".hidden", "$RECYCLE.BIN", "card", "empty"})
    fs::create_directories(d / dir);
  for (const char* file :
       {"A.zip", "notes.txt", "str.EDF", "x.ZIP", ".z.zip", "zip", "STR.edf.bak"})
    test::writeFile(d / file, "x");
  test::writeFile(d / "card/Identification.json", "{}");
  // The symlink to the card folder is expected as a valid folder entry named "link".
  fs::create_directory_symlink(d / "card", d / "link");
  // A card folder whose name is not valid UTF-8 would reach the page changed
  // and could not be opened from there: it is not offered.
  fs::create_directories(d / "card\xff\xfe/DATALOG");
  test::writeFile(d / "x\xc3.zip", "x");

  auto a = test::get(port(), "/api/browse?path=" + d.path());
  ASSERT_EQ(a.status, 200) << a.body;
  json j = json::parse(a.body);
  std::vector<std::string> keys;
  auto ordered = nlohmann::ordered_json::parse(a.body);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  // A folder listing adds parent and valid between path and entries, in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "parent", "valid", "entries"}));
  EXPECT_EQ(j["path"], d.path());
  EXPECT_EQ(j["parent"], fs::path(d.path()).parent_path().string());
  EXPECT_EQ(j["valid"], false);
  std::vector<std::string> names;
  for (const auto& e : j["entries"]) {
    names.push_back(e["name"]);
    EXPECT_EQ(e["path"], d / e["name"].get<std::string>());
    bool dir = e["dir"];
    // Only the folder holding Identification.json and the link to it are valid; empty folders and
    // card files are not.
    bool cardLike = e["name"] == "card" || e["name"] == "link";
    EXPECT_EQ(e["valid"], cardLike) << e;
    // Exactly the entries ending in ZIP, zip or EDF are files; everything else listed is a folder.
    EXPECT_EQ(dir, !e["name"].get<std::string>().ends_with("ZIP") &&
                       !e["name"].get<std::string>().ends_with("zip") &&
                       !e["name"].get<std::string>().ends_with("EDF"))
        << e;
  }
  // Folders come first, then card files, each group in lowerForSort order; "B" and "b" share the
  // key "b" and "B" comes first. Hidden names, "$RECYCLE.BIN", other files and names that are not
  // valid UTF-8 are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "b", "card", "empty", "link", "A.zip",
                                             "str.EDF", "x.ZIP"}));

  auto inCard = json::parse(test::get(port(), "/api/browse?path=" + d / "card").body);
  EXPECT_EQ(inCard["valid"], true);
  EXPECT_EQ(inCard["parent"], d.path());
  EXPECT_TRUE(inCard["entries"].is_null());  // Identification.json is no card file
  // An empty folder also gives null entries, not an empty array.
  EXPECT_TRUE(
      json::parse(test::get(port(), "/api/browse?path=" + d / "empty").body)["entries"].is_null());
}

TEST_F(ImportApiTest, BrowseRootAndErrors) {
  // At the root the parent is empty, and each path is "/" and the name, with no doubled slash.
  auto root = test::get(port(), "/api/browse?path=/");
  ASSERT_EQ(root.status, 200);
  json j = json::parse(root.body);
  EXPECT_EQ(j["parent"], "");
  for (const auto& e : j["entries"]) {
    std::string n = e["name"];
    EXPECT_NE(n[0], '.');
    EXPECT_NE(n[0], '$');
    EXPECT_EQ(e["path"], "/" + n);
  }

  test::TempDir d;
  test::writeFile(d / "file.zip", "x");
  struct Case {
    std::string path;
    std::string error;
  };
  // A missing path and a file path both give 400 with "open", the path and the system's message.
  const Case cases[] = {
      {d / "missing", "open " + d / "missing" + ": no such file or directory"},
      {d / "file.zip", "open " + d / "file.zip" + ": not a directory"},
  };
  for (const auto& c : cases) {
    auto a = test::get(port(), "/api/browse?path=" + c.path);
    EXPECT_EQ(a.status, 400) << c.path;
    EXPECT_EQ(errorOf(a), c.error);
  }
}

}  // namespace
}  // namespace plm
