// /api/notes: one night's note and bookmarks per date, per profile.
#include <filesystem>

#include "profiles/notes.h"
#include "profiles/profiles.h"
#include "profiles/profiles_fixture.h"

namespace plm::profiletest {
namespace {

namespace fs = std::filesystem;

// Loads profiles before every test so an active profile exists. notesFile lies in the active
// profile's folder, so selecting another profile switches files.
class NotesHttp : public ProfilesHttp {
 protected:
  void SetUp() override {
    ProfilesHttp::SetUp();
    loadProfiles();
  }
  std::string notesFile() { return activeDir() + "/notes.json"; }
  test::HttpAnswer postNote(const json& note) { return post("/api/notes", note.dump()); }
  json noteOf(const std::string& date) { return body(get("/api/notes?date=" + date)); }
};

// A date parameter that is not a date still gets an empty note, while a missing or empty date gets
// the empty map. None of these reads creates the file.
TEST_F(NotesHttp, EmptyAnswers) {
  auto one = get("/api/notes?date=2025-01-01");
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.body, "{\"text\":\"\",\"bookmarks\":[]}\n");
  EXPECT_EQ(one.header("cache-control"), "no-store");
  EXPECT_EQ(get("/api/notes").body, "{}\n");
  EXPECT_EQ(get("/api/notes?date=").body, "{}\n");
  EXPECT_EQ(get("/api/notes?date=anything").body, "{\"text\":\"\",\"bookmarks\":[]}\n");
  EXPECT_FALSE(fs::exists(notesFile()));
}

// A note is saved first so the file exists and can be compared after the refusals. Dates must be
// exactly YYYY-MM-DD with nothing around them, and a bookmark t must be an integer that fits int64
// (2^63 is one past the top).
TEST_F(NotesHttp, RefusesBadRequests) {
  ASSERT_EQ(postNote({{"date", "2025-01-01"}, {"text", "kept"}}).status, 200);
  std::string before = test::readFile(notesFile());
  struct Case {
    std::string body;
    int status;
    std::string error;  // exact message; empty: only the status is checked
  } cases[] = {
      {R"({"date":"2025-1-1","text":"x"})", 400, "bad date"},
      {R"({"date":"2025-01-01\n","text":"x"})", 400, "bad date"},
      {R"({"date":" 2025-01-01","text":"x"})", 400, "bad date"},
      {R"({"text":"x"})", 400, "bad date"},
      {R"({"date":20250101})", 400, ""},
      {R"({"date":"2025-01-01","bookmarks":"x"})", 400, ""},
      {R"({"date":"2025-01-01","bookmarks":[1]})", 400, ""},
      {R"({"date":"2025-01-01","bookmarks":[{"t":1.5}]})", 400, ""},
      {R"({"date":"2025-01-01","bookmarks":[{"t":9223372036854775808}]})", 400, ""},
      {R"({"date":"2025-01-01","bookmarks":[{"t":1,"label":2}]})", 400, ""},
      {"{\"date\":", 400, ""},
      {"", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto a = post("/api/notes", c.body);
    EXPECT_EQ(a.status, c.status);
    json e = body(a);
    ASSERT_TRUE(e.contains("error")) << a.body;
    if (!c.error.empty()) {
      EXPECT_EQ(e["error"], c.error);
    }
  }
  // Other methods get 405 with this exact error body, even with a valid note.
  for (const char* method : {"PUT", "DELETE", "PATCH"}) {
    auto a = test::rawRequest(port(), test::buildRequest(method, "/api/notes", "127.0.0.1", {},
                                                         R"({"date":"2025-01-01"})"));
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(body(a), (json{{"error", "GET or POST"}, {"code", "bad_request"}})) << method;
  }
  // No refused request touched the stored file.
  EXPECT_EQ(test::readFile(notesFile()), before);
}

// The body limit is 262144 bytes: exactly that much is read, one byte more
// is refused before the handler runs.
TEST_F(NotesHttp, BodyLimit) {
  // Trailing spaces are valid JSON, so padding the note to exactly 262144 bytes leaves it
  // readable.
  const size_t limit = 262144;
  std::string note = json{{"date", "2025-01-01"}, {"text", "fits"}}.dump();
  auto fits = post("/api/notes", note + std::string(limit - note.size(), ' '));
  EXPECT_EQ(fits.status, 200) << fits.body;
  // One byte over is refused with 400, and the earlier note is still there.
  auto over = post("/api/notes", note + std::string(limit + 1 - note.size(), ' '));
  EXPECT_EQ(over.status, 400);  // refused before the handler runs
  EXPECT_TRUE(body(over).contains("error"));
  EXPECT_EQ(noteOf("2025-01-01")["text"], "fits");
}

TEST_F(NotesHttp, StoresCleanedNotes) {
  json marks = json::array();
  // 600 bookmarks from t = 600 down to 1. Only the first 500 received (600 to 101) are kept, then
  // sorted, so index 0 is t = 101. The 300-character label is cut to 200. The label at t = 599 is
  // sent under "LABEL" and is trimmed of an ideographic space and a no-break space to "spaced".
  for (int t = 600; t >= 1; t--) marks.push_back({{"t", t}, {"label", "m" + std::to_string(t)}});
  marks[0]["label"] = std::string(300, 'L');
  marks[1]["LABEL"] = "  \xe3\x80\x80spaced\xc2\xa0 ";
  marks[1].erase("label");
  ASSERT_EQ(postNote({{"date", "2025-02-02"}, {"text", "  first night  "}, {"bookmarks", marks}})
                .status,
            200);
  json got = noteOf("2025-02-02");
  EXPECT_EQ(got["text"], "first night");
  // The first 500 received (t = 600 down to 101), then sorted by time.
  ASSERT_EQ(got["bookmarks"].size(), 500u);
  EXPECT_EQ(got["bookmarks"][0], (json{{"t", 101}, {"label", "m101"}}));
  EXPECT_EQ(got["bookmarks"][498], (json{{"t", 599}, {"label", "spaced"}}));
  EXPECT_EQ(got["bookmarks"][499], (json{{"t", 600}, {"label", std::string(200, 'L')}}));

  // Invalid UTF-8 is dropped; a note without a list keeps it absent (null).
  std::string raw = "{\"Date\":\"2025-01-01\",\"text\":\"caf\xc3\xa9\xff!\"}";
  // The key is sent as "Date"; the stray 0xFF byte is dropped. With no bookmarks key, null is
  // stored and a GET answers [].
  ASSERT_EQ(post("/api/notes", raw).status, 200);
  EXPECT_EQ(noteOf("2025-01-01"), (json{{"text", "caf\u00e9!"}, {"bookmarks", json::array()}}));
  std::string longText;
  // 20010 two-byte characters make 40020 bytes. The stored text is the first 40000 bytes, which
  // are exactly 20000 whole characters.
  for (int i = 0; i < 20010; i++) longText += "\xc3\xa9";
  ASSERT_EQ(postNote({{"date", "2025-03-03"}, {"text", longText}}).status, 200);
  EXPECT_EQ(noteOf("2025-03-03")["text"], longText.substr(0, 40000));
  ASSERT_EQ(postNote({{"date", "2025-03-03"}, {"text", "x"}, {"bookmarks", json::array()}}).status,
            200);

  // One-space indentation, dates in ascending order, no line break at the
  // end; the whole map is what GET without a date answers.
  std::string file = test::readFile(notesFile());
  // Checks the exact layout of the file's start. The first note was saved with no list, so its
  // stored bookmarks are null.
  EXPECT_TRUE(file.starts_with("{\n \"2025-01-01\": {\n  \"text\": \"caf\u00e9!\",\n"
                               "  \"bookmarks\": null\n },\n \"2025-02-02\": {\n"
                               "  \"text\": \"first night\",\n  \"bookmarks\": [\n   {\n"
                               "    \"t\": 101,\n    \"label\": \"m101\"\n   },\n"))
      << file.substr(0, 300);
  EXPECT_TRUE(file.ends_with(" \"2025-03-03\": {\n  \"text\": \"x\",\n  \"bookmarks\": []\n }\n}"))
      << file.substr(file.size() - 100);
  EXPECT_EQ(body(get("/api/notes")), json::parse(file));
  EXPECT_FALSE(fs::exists(notesFile() + ".tmp"));

  // An empty note removes the night's entry; spaces are no text.
  for (const json& empty : {json{{"date", "2025-02-02"}, {"text", "   "}, {"bookmarks", json::array()}},
                            json{{"date", "2025-03-03"}, {"text", ""}, {"bookmarks", nullptr}}}) {
    auto a = postNote(empty);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "{\"ok\":true}\n");
  }
  json all = json::parse(test::readFile(notesFile()));
  EXPECT_EQ(all.size(), 1u);
  EXPECT_TRUE(all.contains("2025-01-01"));
}

// Each profile sees only its own notes. Switching back shows the first profile's note unchanged by
// the second's save.
TEST_F(NotesHttp, NotesBelongToTheActiveProfile) {
  std::string first = activeProfile().ID;
  std::string second = addProfile("Second");
  ASSERT_EQ(postNote({{"date", "2025-01-01"}, {"text", "first's"}}).status, 200);
  ASSERT_EQ(select(second), 200);
  EXPECT_EQ(noteOf("2025-01-01")["text"], "");
  EXPECT_EQ(get("/api/notes").body, "{}\n");
  ASSERT_EQ(postNote({{"date", "2025-01-01"}, {"text", "second's"}}).status, 200);
  ASSERT_EQ(select(first), 200);
  EXPECT_EQ(noteOf("2025-01-01")["text"], "first's");
  ASSERT_EQ(select(second), 200);
  EXPECT_EQ(noteOf("2025-01-01")["text"], "second's");
}

// Cut-off JSON, an array, and a number where text belongs all count as unreadable. A GET answers
// the empty map and leaves the file alone. The next POST keeps the old bytes in one ".broken-"
// copy and saves the new note.
TEST_F(NotesHttp, UnreadableFileIsKeptAside) {
  struct Case {
    std::string content;
  } cases[] = {{"{\"2025-01-01\": {\"text\": \"lost?"}, {"[1,2]"}, {R"({"2025-01-01":{"text":5}})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // Clears the file and earlier copies, so each case finds exactly one copy.
    for (const auto& f : filesStartingWith(activeDir(), "notes.json"))
      fs::remove(f);
    test::writeFile(notesFile(), c.content);
    EXPECT_EQ(get("/api/notes").body, "{}\n");
    EXPECT_EQ(test::readFile(notesFile()), c.content);  // a read changes nothing
    ASSERT_EQ(postNote({{"date", "2025-01-02"}, {"text", "new"}}).status, 200);
    auto copies = filesStartingWith(activeDir(), "notes.json.broken-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::readFile(copies[0]), c.content);
    EXPECT_EQ(noteOf("2025-01-02")["text"], "new");
  }
  EXPECT_NE(log().find("notes.json unreadable ("), std::string::npos);
}

// With a folder where the temporary file goes, the POST answers 500 with "write_failed", names
// notes.json.tmp, and leaves the stored notes as they were.
TEST_F(NotesHttp, FailedWriteAnswers500AndKeepsTheFile) {
  ASSERT_EQ(postNote({{"date", "2025-01-01"}, {"text", "kept"}}).status, 200);
  std::string before = test::readFile(notesFile());
  // A folder where the temporary file would go: the write fails (as root
  // too, where permission bits do not).
  fs::create_directories(notesFile() + ".tmp");
  auto a = postNote({{"date", "2025-01-02"}, {"text", "lost"}});
  EXPECT_EQ(a.status, 500);
  EXPECT_NE(body(a)["error"].get<std::string>().find("notes.json.tmp"), std::string::npos);
  EXPECT_EQ(body(a)["code"], "write_failed");
  EXPECT_EQ(test::readFile(notesFile()), before);
}

}  // namespace
}  // namespace plm::profiletest
