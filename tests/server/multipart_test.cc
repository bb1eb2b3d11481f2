// The streaming multipart reader and the rules that turn a part's names into
// a file inside an import folder.
#include "server/multipart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "server/browse.h"
#include "server/import_folder.h"
#include "support/tempdir.h"

namespace plm {
namespace {

// Everything the reader reports, as one text per event; content pieces of
// one part are joined so that the split of the input does not show.
struct Recorder {
  // One string per event; beginPart opens a part with its header line and then an empty string
  // that content pieces are appended to.
  std::vector<std::string> events;
  MultipartReader::Callbacks callbacks() {
    MultipartReader::Callbacks cb;
    cb.beginPart = [this](const PartHeader& h) {
      // "-" marks a part without a filename parameter, apart from one with an empty filename.
      events.push_back("part name=" + h.name + " file=" + (h.hasFilename ? h.filename : "-"));
      events.push_back("");
      return okStatus();
    };
    cb.content = [this](std::string_view b) {
      // The reader must never hand on an empty piece.
      EXPECT_FALSE(b.empty());
      events.back().append(b);
      return okStatus();
    };
    cb.endPart = [this] {
      events.push_back("end");
      return okStatus();
    };
    return cb;
  }
};

// In the body the delimiter is "--" plus this boundary, six dashes in all.
const std::string kBoundary = "----b0undary";

// Content that looks like a boundary without being one, a lone CR at the
// end of a part, an empty part, padding after a boundary, a preamble and an
// epilogue.
const std::string kBody =
    "preamble to ignore\r\n"
    "------b0undary\r\n"
    "Content-Disposition: form-data; name=\"path:DATALOG/20250211/a.edf\"; filename=\"a.edf\"\r\n"
    "Content-Type: application/octet-stream\r\n"
    "\r\n"
    "one\r\n------b0undaryX\r\n--\r\n------b0und\r"
    "\r\n------b0undary  \t\r\n"
    "content-disposition: form-data; name=\"empty\"\r\n"
    "\r\n"
    "\r\n------b0undary\r\n"
    "Content-Disposition: form-data;\r\n name=\"f\"; filename=\"C:\\dir\\STR.edf\"\r\n"
    "\r\n"
    "\r\n\r\n-"
    "\r\n------b0undary--\r\nepilogue\r\n------b0undary\r\n";

// The CRLF before each real delimiter belongs to the delimiter, so the third part's content is
// "\r\n\r\n-" and the second part's is empty; near-boundary lines stay inside the first part's
// content.
const std::vector<std::string> kEvents = {"part name=path:DATALOG/20250211/a.edf file=a.edf",
                                          "one\r\n------b0undaryX\r\n--\r\n------b0und\r",
                                          "end",
                                          "part name=empty file=-",
                                          "",
                                          "end",
                                          "part name=f file=C:\\dir\\STR.edf",
                                          "\r\n\r\n-",
                                          "end"};

// Feeds `piece` bytes at a time, the last piece possibly shorter; every feed and the final finish
// must succeed.
std::vector<std::string> readInPieces(const std::string& body, size_t piece) {
  Recorder r;
  MultipartReader m(kBoundary, r.callbacks());
  for (size_t i = 0; i < body.size(); i += piece) {
    Status s = m.feed(std::string_view(body).substr(i, piece));
    EXPECT_TRUE(s.ok()) << s.error();
  }
  Status f = m.finish();
  EXPECT_TRUE(f.ok()) << f.error();
  return r.events;
}

TEST(MultipartTest, PartsAreTheSameWhateverTheInputSplit) {
  // The whole body at once and several small piece sizes must give the same events.
  for (size_t piece : {kBody.size(), size_t(1), size_t(2), size_t(3), size_t(7), size_t(16)})
    EXPECT_EQ(readInPieces(kBody, piece), kEvents) << "pieces of " << piece;
  // Every split into two pieces.
  for (size_t cut = 0; cut <= kBody.size(); cut++) {
    Recorder r;
    MultipartReader m(kBoundary, r.callbacks());
    ASSERT_TRUE(m.feed(std::string_view(kBody).substr(0, cut)).ok());
    ASSERT_TRUE(m.feed(std::string_view(kBody).substr(cut)).ok());
    ASSERT_TRUE(m.finish().ok());
    ASSERT_EQ(r.events, kEvents) << "cut at " << cut;
  }
}

TEST(MultipartTest, BoundaryAtTheVeryStartAndLargeContent) {
  std::string content(3 * 1024 * 1024, 'x');
  // A CR every 4093 bytes against feeds of 4096 falls at shifting positions in each piece,
  // including piece ends, where it could begin a delimiter.
  for (size_t i = 0; i < content.size(); i += 4093) content[i] = '\r';
  std::string body =
      "--b\r\nContent-Disposition: form-data; name=\"path:x\"\r\n\r\n" + content + "\r\n--b--";
  Recorder r;
  size_t biggestPiece = 0;
  auto cb = r.callbacks();
  auto inner = cb.content;
  cb.content = [&](std::string_view b) {
    biggestPiece = std::max(biggestPiece, b.size());
    return inner(b);
  };
  MultipartReader counted("b", cb);
  for (size_t i = 0; i < body.size(); i += 4096)
    ASSERT_TRUE(counted.feed(std::string_view(body).substr(i, 4096)).ok());
  ASSERT_TRUE(counted.finish().ok());
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_TRUE(r.events[1] == content);
  // Content is handed on as it arrives, never gathered.
  EXPECT_LE(biggestPiece, 4096u + 8);
}

// Each malformed body must fail in feed or finish with the exact message, and failedInCallback
// stays false because no callback failed.
TEST(MultipartTest, MalformedBodies) {
  struct Case {
    const char* what;
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {"no closing boundary", "--b\r\n\r\nabc", "multipart: body ends before the closing boundary"},
      {"no boundary at all", "just text", "multipart: body ends before the closing boundary"},
      {"empty body", "", "multipart: body ends before the closing boundary"},
      {"header line without colon", "--b\r\nContent-Disposition form-data\r\n\r\nx\r\n--b--",
       "multipart: malformed part header line"},
      {"endless header", "--b\r\nX: " + std::string(70000, 'a'),
       "multipart: part header too large"},
  };
  for (const auto& c : cases) {
    Recorder r;
    MultipartReader m("b", r.callbacks());
    Status s = m.feed(c.body);
    if (s.ok()) s = m.finish();
    EXPECT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error(), c.error) << c.what;
    EXPECT_FALSE(m.failedInCallback());
  }
}

// A failing callback's status comes back from feed unchanged, failedInCallback turns true, later
// feeds fail too, and the content callback ran only once.
TEST(MultipartTest, CallbackFailureStopsTheReader) {
  MultipartReader::Callbacks cb;
  int pieces = 0;
  cb.content = [&](std::string_view) {
    pieces++;
    return Status(Err("write /x: no space left on device"));
  };
  MultipartReader m("b", cb);
  Status s = m.feed("--b\r\n\r\n" + std::string(1000, 'z'));
  EXPECT_EQ(s.error(), "write /x: no space left on device");
  EXPECT_TRUE(m.failedInCallback());
  EXPECT_FALSE(m.feed("more\r\n--b--").ok());
  EXPECT_EQ(pieces, 1);
}

// Parameter names are matched without regard to case and quoted values are unquoted; an empty,
// unterminated or repeated boundary is an error.
TEST(MultipartTest, BoundaryFromContentType) {
  struct Case {
    const char* ct;
    const char* boundary;  // null: an error
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryX3", "----WebKitFormBoundaryX3"},
      {"multipart/form-data; charset=utf-8; BOUNDARY=\"a b\"", "a b"},
      {"multipart/mixed;boundary=z", "z"},
      {"multipart/form-data", nullptr},
      {"multipart/form-data; boundary=", nullptr},
      {"multipart/form-data; boundary=\"unterminated", nullptr},
      {"multipart/form-data; boundary=a; boundary=b", nullptr},
  };
  for (const auto& c : cases) {
    auto b = multipartBoundary(c.ct);
    if (c.boundary) {
      ASSERT_TRUE(b.ok()) << c.ct << ": " << b.error();
      EXPECT_EQ(b.value(), c.boundary);
    } else {
      EXPECT_FALSE(b.ok()) << c.ct;
    }
  }
}

// The disposition type and parameter names ignore case, a backslash escapes inside quotes, and
// filename="" still sets hasFilename; a type other than form-data leaves the name empty, and a
// missing semicolon fails.
TEST(MultipartTest, ContentDisposition) {
  struct Case {
    const char* value;
    bool ok;
    const char* name;
    const char* filename;  // null: none
  };
  const Case cases[] = {
      {"form-data; name=\"path:DATALOG/a.edf\"; filename=\"a.edf\"", true, "path:DATALOG/a.edf",
       "a.edf"},
      {"form-data; name=plain", true, "plain", nullptr},
      {"Form-Data; NAME=\"q\\\"uote\"; FileName=\"\"", true, "q\"uote", ""},
      {"form-data; name=\"x\"; filename=\"C:\\Users\\me\\card.zip\"", true, "x",
       "C:\\Users\\me\\card.zip"},
      {"attachment; name=\"x\"; filename=\"f\"", true, "", "f"},
      {"form-data; name=", false, "", nullptr},
      {"form-data; name=\"a\"; name=\"b\"", false, "", nullptr},
      {"form-data name=\"a\"", false, "", nullptr},
  };
  for (const auto& c : cases) {
    PartHeader h;
    EXPECT_EQ(parseContentDisposition(c.value, &h), c.ok) << c.value;
    if (!c.ok) continue;
    EXPECT_EQ(h.name, c.name) << c.value;
    EXPECT_EQ(h.hasFilename, c.filename != nullptr) << c.value;
    if (c.filename) {
      EXPECT_EQ(h.filename, c.filename) << c.value;
    }
  }
}

// Names with "path:" give a relative path and other names the last component of their filename;
// targetInside joins it to the folder and returns "" for anything outside it, the folder itself,
// or a NUL.
TEST(ImportNamesTest, PartsLandStrictlyInsideTheFolder) {
  const std::string dir = "/data/imports/20250301-221530.123";
  struct Case {
    std::string name;
    const char* filename;  // null: a field without a file name
    const char* target;    // "" when the part is skipped
  };
  const Case cases[] = {
      {"path:DATALOG/20250211/a.edf", "a.edf", "/DATALOG/20250211/a.edf"},
      {"path:STR.edf", nullptr, "/STR.edf"},
      {"path:./x//y/", nullptr, "/x/y"},
      {"path:../x.edf", "x.edf", ""},
      {"path:DATALOG/../../x.edf", nullptr, ""},
      {"path:a/../../20250301-221530.123/x", nullptr, "/x"},
      {"path:../20250301-221530.1234/x", nullptr, ""},  // a sibling sharing the prefix
      {"path:..\\x.edf", nullptr, ""},
      {"path:a\\..\\..\\x.edf", nullptr, ""},
      {"path:a\\b.edf", nullptr, "/a/b.edf"},
      {"path:/etc/passwd", nullptr, "/etc/passwd"},
      {"path:", "x.edf", ""},
      {"path:.", nullptr, ""},
      {"path:a/..", nullptr, ""},
      {std::string("path:a\0b", 8), nullptr, ""},
      {"file", "card.zip", "/card.zip"},
      {"file", "C:\\Users\\me\\STR.edf", "/STR.edf"},
      {"file", "../../x.zip", "/x.zip"},
      {"file", "..", ""},
      {"file", "", ""},
      {"note", nullptr, ""},
  };
  for (const auto& c : cases) {
    PartHeader h;
    h.name = c.name;
    if (c.filename) {
      h.filename = c.filename;
      h.hasFilename = true;
    }
    // An empty target means the part is skipped.
    std::string want = *c.target ? dir + c.target : "";
    EXPECT_EQ(targetInside(dir, partPath(h)), want)
        << c.name << " / " << (c.filename ? c.filename : "-");
  }
  // A NUL in the relative path is refused even when it is passed to targetInside directly.
  EXPECT_EQ(targetInside(dir, std::string("a\0/../../../x", 13)), "");
  // A trailing slash on the folder does not double the separator.
  EXPECT_EQ(targetInside(dir + "/", "a"), dir + "/a");
}

// Three folders made at the same instant get the stamp, then "-2", then "-3", and each is created
// on disk.
TEST(ImportFolderTest, SameMillisecondGetsItsOwnFolder) {
  test::TempDir d;
  auto t = std::chrono::system_clock::now();
  auto a = makeImportFolder(d.path(), t);
  auto b = makeImportFolder(d.path(), t);
  auto c = makeImportFolder(d.path(), t);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  std::string stamp = importStamp(t);
  EXPECT_EQ(a.value(), d.path() + "/imports/" + stamp);
  EXPECT_EQ(b.value(), a.value() + "-2");
  EXPECT_EQ(c.value(), a.value() + "-3");
  for (const auto& p : {a.value(), b.value(), c.value()})
    EXPECT_TRUE(std::filesystem::is_directory(p)) << p;
}

TEST(ImportFolderTest, StampIsLocalTimeWithMilliseconds) {
  using namespace std::chrono;
  // Noon UTC on 1 March 2024 plus 7 ms.
  auto t = sys_days(year(2024) / 3 / 1) + hours(12) + milliseconds(7);
  std::string s = importStamp(t);
  // 19 characters: eight date digits, '-', six time digits, '.', three millisecond digits.
  ASSERT_EQ(s.size(), 19u) << s;
  EXPECT_EQ(s.substr(0, 6), "202403");  // any zone on earth keeps the month at noon UTC
  EXPECT_EQ(s[8], '-');
  EXPECT_EQ(s.substr(15), ".007");
  // Milliseconds carry into the seconds.
  EXPECT_EQ(importStamp(t + milliseconds(993)).substr(15), ".000");
}

// The guard removes its folder with all its contents when it goes out of scope, unless keep() was
// called first.
TEST(ImportFolderTest, GuardRemovesUnlessKept) {
  test::TempDir d;
  std::string gone = d / "gone", kept = d / "kept";
  test::writeFile(gone + "/DATALOG/x.edf", "x");
  test::writeFile(kept + "/y", "y");
  { ImportFolderGuard g(gone); }
  {
    ImportFolderGuard g(kept);
    g.keep();
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::exists(kept + "/y"));
}

TEST(BrowseHelpersTest, Parent) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // "/" and "//" have no parent, a trailing slash is ignored, ".." is resolved by name alone, and
  // a single relative name has "." as parent.
  const Case cases[] = {{"/", ""},
                        {"//", ""},
                        {"/home", "/"},
                        {"/home/x", "/home"},
                        {"/home/x/", "/home"},
                        {"/a/b/../c", "/a"},
                        {"rel", "."},
                        {"rel/x", "rel"}};
  for (const auto& c : cases) EXPECT_EQ(browseParent(c.path), c.parent) << c.path;
}

TEST(BrowseHelpersTest, SortKeyLowersLettersWithCase) {
  // Letters with a case are lowered, in ASCII and beyond; other characters and broken bytes pass
  // through unchanged.
  EXPECT_EQ(lowerForSort("ABC.Zip"), "abc.zip");
  EXPECT_EQ(lowerForSort("\xc3\x84rger"), "\xc3\xa4rger");          // Ä
  EXPECT_EQ(lowerForSort("\xd0\x9f\xd0\xb0"), "\xd0\xbf\xd0\xb0");  // Па
  EXPECT_EQ(lowerForSort("\xd9\x85\xd8\xb1"), "\xd9\x85\xd8\xb1");  // Persian, unchanged
  EXPECT_EQ(lowerForSort("\xff\xc3"), "\xff\xc3");                  // broken bytes stay
}

}  // namespace
}  // namespace plm
