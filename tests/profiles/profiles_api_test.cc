// Loading profiles.json and the four profile endpoints, over real HTTP.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <regex>

#include "sources/source.h"
#include "core/appdirs.h"
#include "profiles/profiles.h"
#include "profiles/profiles_fixture.h"

namespace plm::profiletest {
namespace {

namespace fs = std::filesystem;

bool isID(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{12}")); }

TEST_F(ProfilesHttp, FirstStartWritesOneActiveProfile) {
  loadProfiles();
  json f = profilesFile();
  ASSERT_EQ(f["profiles"].size(), 1u);
  const json& p = f["profiles"][0];
  std::string id = p["id"];
  std::string created = p["created"];
  EXPECT_TRUE(isID(id)) << id;
  EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
      << created;
  // Two-space indentation, keys in field order, empty birth and notes left
  // out, serials always a list, no line break at the end.
  EXPECT_EQ(profilesText(), "{\n"
                            "  \"active\": \"" + id + "\",\n"
                            "  \"profiles\": [\n"
                            "    {\n"
                            "      \"id\": \"" + id + "\",\n"
                            "      \"name\": \"Profil 1\",\n"
                            "      \"serials\": [],\n"
                            "      \"created\": \"" + created + "\"\n"
                            "    }\n"
                            "  ]\n"
                            "}");
  EXPECT_FALSE(fs::exists(path("profiles.json.tmp")));

  auto list = get("/api/profiles");
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(body(list), f);
  json state = body(get("/api/state"));
  EXPECT_EQ(state["profile"], (json{{"id", id}, {"name", "Profil 1"}}));
}

TEST_F(ProfilesHttp, LoadKeepsUnreadableFilesAside) {
  const std::string twoProfiles =
      R"("profiles":[{"id":"aaaaaaaaaaaa","name":"A"},{"id":"bbbbbbbbbbbb","name":"B","serials":["S2","S1"]}])";
  struct Case {
    std::string content;
    bool broken;             // a ".broken-" copy must appear
    std::string activeName;  // the active profile afterwards
  } cases[] = {
      {"{not json", true, "Profil 1"},
      {"[1,2]", true, "Profil 1"},
      {R"({"profiles":"x"})", true, "Profil 1"},
      {R"({"profiles":[null]})", true, "Profil 1"},
      {R"({"profiles":[{"id":"aaaaaaaaaaaa","name":"A"},{"name":"no id"}]})", true, "Profil 1"},
      {R"({"profiles":[{"id":"aaaaaaaaaaaa","name":5}]})", true, "Profil 1"},
      {R"({"active":"gone","profiles":[]})", false, "Profil 1"},
      {"{\"active\":\"gone\"," + twoProfiles + "}", false, "A"},
      {"{\"ACTIVE\":\"bbbbbbbbbbbb\"," + twoProfiles + "}", false, "B"},
      // A hand edit in another encoding does not cost the profiles.
      {"{\"active\":\"bbbbbbbbbbbb\",\"profiles\":[{\"id\":\"bbbbbbbbbbbb\",\"name\":\"J\xf6rg\"}]}",
       false, "J\xef\xbf\xbdrg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    for (const auto& f : filesStartingWith(dir_.path(), "profiles.json")) fs::remove(f);
    test::writeFile(path("profiles.json"), c.content);
    loadProfiles();
    auto copies = filesStartingWith(dir_.path(), "profiles.json.broken-");
    if (c.broken) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_TRUE(std::regex_match(fs::path(copies[0]).filename().string(),
                                   std::regex(R"(profiles\.json\.broken-\d{8}-\d{6})")));
      EXPECT_EQ(test::readFile(copies[0]), c.content);
      EXPECT_EQ(profilesFile()["profiles"].size(), 1u);
    } else {
      EXPECT_TRUE(copies.empty());
    }
    EXPECT_EQ(activeProfile().Name, c.activeName);
    json f = profilesFile();
    EXPECT_EQ(f["active"], activeProfile().ID);  // the file was rewritten
  }
  EXPECT_NE(log().find("profiles.json unreadable ("), std::string::npos);
  EXPECT_NE(log().find(") - keeping a copy and starting fresh"), std::string::npos);
}

TEST_F(ProfilesHttp, SaveRefusesBadInput) {
  loadProfiles();
  std::string before = profilesText();
  struct Case {
    std::string body;
    int status;
    std::string error;  // exact message; empty: only the status is checked
  } cases[] = {
      {R"({"name":"   "})", 400, "name required"},
      {"{}", 400, "name required"},
      {"null", 400, "name required"},
      {R"({"name":"A","birth":"1960-1-5"})", 400, "birth date must be YYYY-MM-DD"},
      {R"({"name":"A","birth":"1960-01-05x"})", 400, "birth date must be YYYY-MM-DD"},
      {R"({"id":"000000000000","name":"A"})", 404, "unknown profile"},
      {R"({"name":5})", 400, ""},
      {R"({"name":"A","serials":"S1"})", 400, ""},
      {"[]", 400, ""},
      {"{not json", 400, ""},
      {"", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto a = post("/api/profiles/save", c.body);
    EXPECT_EQ(a.status, c.status);
    json e = body(a);
    ASSERT_TRUE(e.contains("error")) << a.body;
    if (!c.error.empty()) {
      EXPECT_EQ(e["error"], c.error);
    }
  }
  EXPECT_EQ(profilesText(), before);
}

// A body sent in chunks is read like one with a length.
TEST_F(ProfilesHttp, ChunkedSaveIsRead) {
  loadProfiles();
  const std::string body = R"({"name":"Chunky"})";
  ASSERT_EQ(body.size(), 17u);
  const std::string request = "POST /api/profiles/save HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(port()) +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                              "Connection: close\r\n\r\n8\r\n" + body.substr(0, 8) + "\r\n9\r\n" +
                              body.substr(8) + "\r\n0\r\n\r\n";
  auto a = test::rawRequest(port(), request);
  ASSERT_EQ(a.status, 200) << a.body;
  bool saved = false;
  const json file = profilesFile();
  for (const json& p : file["profiles"]) saved = saved || p["name"] == "Chunky";
  EXPECT_TRUE(saved) << profilesText();
}

TEST_F(ProfilesHttp, SaveCleansAndAppendsWithoutActivating) {
  loadProfiles();
  Profile first = activeProfile();
  std::string longName;
  for (int i = 0; i < 150; i++) longName += "\xc3\xa4";  // 150 times "ä"
  const std::string tricky = "a{\"b\":[1,2]},\\ <x>";
  struct Case {
    json body;  // sent with "serials" and "created" that must be ignored
    std::string name, birth, notes;
  } cases[] = {
      {{{"name", "  Max  "}, {"birth", " 1960-13-45 "}}, "Max", "1960-13-45", ""},
      {{{"NAME", tricky}, {"Notes", std::string(5000, 'n')}}, tricky, "", std::string(4000, 'n')},
      {{{"name", longName}}, longName.substr(0, 200), "", ""},
  };
  std::vector<std::string> ids;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.body["serials"] = {"X1"};
    c.body["created"] = "1999-01-01T00:00:00Z";
    auto a = post("/api/profiles/save", c.body.dump());
    ASSERT_EQ(a.status, 200) << a.body;
    std::string id = body(a)["id"];
    EXPECT_TRUE(isID(id));
    ids.push_back(id);
    json p = profilesFile()["profiles"].back();
    EXPECT_EQ(p["id"], id);
    EXPECT_EQ(p["name"], c.name);
    EXPECT_EQ(p.value("birth", ""), c.birth);
    EXPECT_EQ(p.value("notes", ""), c.notes);
    EXPECT_EQ(p["serials"], json::array());
    EXPECT_NE(p["created"], "1999-01-01T00:00:00Z");
  }
  // Invalid UTF-8 inside a string is dropped, not refused.
  auto bad = post("/api/profiles/save", "{\"name\":\"Ma\xff\xc3x\"}");
  ASSERT_EQ(bad.status, 200) << bad.body;
  EXPECT_EQ(profilesFile()["profiles"].back()["name"], "Max");

  EXPECT_EQ(activeProfile().ID, first.ID);
  EXPECT_EQ(profilesFile()["profiles"].size(), 5u);
  EXPECT_EQ(profilesFile()["profiles"][0]["id"], first.ID);

  // Editing: an empty birth date removes the key; the serials stay.
  ASSERT_TRUE(claimSerialNamed("S7", "Model").ok());
  auto edit = post("/api/profiles/save",
                   json{{"id", first.ID}, {"name", "Renamed"}, {"birth", "1950-02-03"}}.dump());
  ASSERT_EQ(edit.status, 200);
  EXPECT_EQ(body(edit), (json{{"id", first.ID}}));
  EXPECT_NE(profilesText().find("\"birth\": \"1950-02-03\""), std::string::npos);
  ASSERT_EQ(post("/api/profiles/save",
                 json{{"id", first.ID}, {"name", "Renamed"}, {"birth", ""}, {"serials", json::array()}}.dump())
                .status,
            200);
  json p = profilesFile()["profiles"][0];
  EXPECT_FALSE(p.contains("birth"));
  EXPECT_EQ(p["serials"], json::array({"S7"}));
  EXPECT_EQ(activeProfile().Name, "Renamed");
}

TEST_F(ProfilesHttp, DeleteRules) {
  loadProfiles();
  std::string first = activeProfile().ID;
  // The last profile stays, whatever the ID names.
  for (const std::string& id : {first, std::string("000000000000")}) {
    auto a = post("/api/profiles/delete", json{{"id", id}}.dump());
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(body(a)["error"], "the last profile cannot be removed");
    EXPECT_EQ(body(a)["code"], "last_profile");
  }
  std::string second = addProfile("Second");
  auto unknown = post("/api/profiles/delete", json{{"id", "000000000000"}}.dump());
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(body(unknown)["error"], "unknown profile");
  EXPECT_EQ(body(unknown)["code"], "not_found");
  EXPECT_EQ(post("/api/profiles/delete", "{\"id\":5}").status, 400);

  // The first profile's last source comes back when the active second one
  // goes; the second one's folder stays on disk.
  std::string cardA = card("airsense10", "SA1");
  test::writeFile(profileDir(first) + "/last.txt", cardA + "\n");
  ASSERT_EQ(select(second), 200);
  test::writeFile(profileDir(second) + "/notes.json", "{}");
  auto del = post("/api/profiles/delete", json{{"id", second}}.dump());
  ASSERT_EQ(del.status, 200) << del.body;
  EXPECT_EQ(body(del), (json{{"ok", true}, {"keptFiles", profileDir(second)}}));
  EXPECT_EQ(activeProfile().ID, first);
  ASSERT_TRUE(cur());
  EXPECT_EQ(cur()->Label, cardA);
  EXPECT_TRUE(fs::exists(profileDir(second) + "/notes.json"));
  EXPECT_EQ(profilesFile()["profiles"].size(), 1u);
  EXPECT_NE(log().find("profile " + second + " removed from list (files kept in " +
                       profileDir(second) + ")"),
            std::string::npos);

  // Removing a profile that is not active leaves the source alone.
  std::string third = addProfile("Third");
  auto before = cur();
  ASSERT_EQ(post("/api/profiles/delete", json{{"id", third}}.dump()).status, 200);
  EXPECT_EQ(cur(), before);
  EXPECT_EQ(activeProfile().ID, first);
}

TEST_F(ProfilesHttp, SelectReopensTheProfilesLastSource) {
  loadProfiles();
  std::string first = activeProfile().ID;
  std::string second = addProfile("Second");
  std::string cardB = card("aircurve10", "SB2");

  auto unknown = post("/api/profiles/select", json{{"id", "000000000000"}}.dump());
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(body(unknown)["error"], "unknown profile");
  EXPECT_EQ(body(unknown)["code"], "not_found");
  EXPECT_EQ(activeProfile().ID, first);

  // last.txt names a source that is gone: the backup is the fallback.
  std::string gone = path("gone");
  test::writeFile(profileDir(second) + "/last.txt", "  " + gone + "\n");
  test::writeFile(profileDir(second) + "/lastbackup.txt", cardB);
  auto a = post("/api/profiles/select", json{{"id", second}}.dump());
  ASSERT_EQ(a.status, 200) << a.body;
  json state = body(a);
  EXPECT_EQ(state["profile"], (json{{"id", second}, {"name", "Second"}}));
  EXPECT_EQ(state["loaded"], true);
  EXPECT_EQ(state["source"], cardB);
  EXPECT_NE(log().find("reopen " + gone + ": stat " + gone + ": "), std::string::npos);
  // The device of the backup was claimed by the profile that is active.
  EXPECT_EQ(profileForSerial("SB2"), second);
  EXPECT_EQ(test::readFile(profileDir(second) + "/last.txt"), cardB);

  // Selecting the active profile closes its source and opens it anew.
  test::writeFile(profileDir(second) + "/lastbackup.txt", gone);
  auto old = cur();
  ASSERT_EQ(select(second), 200);
  ASSERT_TRUE(cur());
  EXPECT_NE(cur(), old);
  EXPECT_EQ(cur()->Label, cardB);
  EXPECT_EQ(activeProfile().ID, second);

  // A profile without a last source leaves nothing open.
  ASSERT_EQ(select(first), 200);
  EXPECT_FALSE(cur());
  EXPECT_EQ(body(get("/api/state"))["loaded"], false);
}

// A change that cannot be written changes nothing: the answer is the file
// system's message, the list in memory and on disk stay as they were, the
// source on screen stays, and the next write that succeeds does not carry
// the failed change after all.
TEST_F(ProfilesHttp, FailedWritesChangeNothing) {
  loadProfiles();
  const std::string first = activeProfile().ID;
  const std::string cardA = card("airsense10", "SA1");
  ASSERT_TRUE(openSource(cardA).ok());  // SA1 is linked to the first profile
  const std::string second = addProfile("Second");

  // The answer of an endpoint as an error value.
  auto viaHTTP = [&](const std::string& target, const json& body) -> Status {
    auto a = post(target, body.dump());
    if (a.status == 200) return okStatus();
    // Every failure here is the write's, whatever status the route gives.
    EXPECT_EQ(this->body(a).value("code", ""), "write_failed") << target;
    return Err(this->body(a).value("error", a.body), a.status);
  };
  struct Case {
    std::string what;
    std::string active;  // made active, with a working disk, beforehand
    int status;          // the answer's status, or the error's code
    std::function<Status()> op;
  } cases[] = {
      {"create", first, 500, [&] { return viaHTTP("/api/profiles/save", {{"name", "New"}}); }},
      {"rename", first, 500,
       [&] { return viaHTTP("/api/profiles/save", {{"id", second}, {"name", "Renamed"}}); }},
      {"select", first, 404, [&] { return viaHTTP("/api/profiles/select", {{"id", second}}); }},
      {"delete", first, 500, [&] { return viaHTTP("/api/profiles/delete", {{"id", second}}); }},
      {"delete the active one", first, 500,
       [&] { return viaHTTP("/api/profiles/delete", {{"id", first}}); }},
      {"owner switch", first, 500,
       [&]() -> Status {
         auto r = activateOwner(second);
         return r.ok() ? okStatus() : Status(r.err());
       }},
      {"new device", first, 0, [&] { return claimSerialNamed("SN1", "Model"); }},
      {"new device, not shown", first, 0,
       [&] { return claimSerialNamed("SN1", "Model", /*activateNew=*/false); }},
      {"device linked", second, 0, [&] { return claimSerialNamed("SN1", "Model"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setActive(c.active).ok());
    const std::string before = profilesText();
    const std::string listed = get("/api/profiles").body;
    // A folder where the temporary file would go: every write fails (as
    // root too, where permission bits would not).
    fs::create_directories(path("profiles.json.tmp"));
    Status s = c.op();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.err().code(), c.status);
    EXPECT_NE(s.error().find("profiles.json.tmp"), std::string::npos) << s.error();
    EXPECT_EQ(get("/api/profiles").body, listed);
    EXPECT_EQ(activeProfile().ID, c.active);
    EXPECT_EQ(profileForSerial("SN1"), "");
    EXPECT_EQ(profilesText(), before);
    ASSERT_TRUE(cur());
    EXPECT_EQ(cur()->Label, cardA);

    fs::remove(path("profiles.json.tmp"));
    ASSERT_TRUE(setActive(c.active).ok());
    EXPECT_EQ(profilesText(), before);
  }
  EXPECT_NE(log().find("new device SN1: no profile created: "), std::string::npos);
  EXPECT_NE(log().find("device SN1 not linked to profile \"Second\": "), std::string::npos);
}

// A select while another open runs: the source is closed, each reopen
// fails as busy and is logged, and the answer still comes.
TEST_F(ProfilesHttp, SelectDuringAnotherOpen) {
  loadProfiles();
  std::string first = activeProfile().ID;
  std::string cardA = card("airsense10", "SA1");
  test::writeFile(profileDir(first) + "/last.txt", cardA);
  test::writeFile(profileDir(first) + "/lastbackup.txt", cardA);
  std::mutex mu;
  std::condition_variable cv;
  bool inside = false, release = false;
  setBeforeClaimForTest([&] {
    std::unique_lock<std::mutex> g(mu);
    inside = true;
    cv.notify_all();
    cv.wait(g, [&] { return release; });
  });
  auto open = std::async(std::launch::async, [&] { return openSource(cardA); });
  {
    std::unique_lock<std::mutex> g(mu);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(30), [&] { return inside; }));
  }
  auto a = post("/api/profiles/select", json{{"id", first}}.dump());
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(open.get().ok());
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(body(a)["loaded"], false);
  EXPECT_FALSE(cur());
  std::string busy = "reopen " + cardA + ": " + errBusy().message();
  size_t once = log().find(busy);
  ASSERT_NE(once, std::string::npos);
  EXPECT_NE(log().find(busy, once + 1), std::string::npos);  // last.txt, then lastbackup.txt
}

}  // namespace
}  // namespace plm::profiletest
