// The real executable in a home of its own, with a fake browser first on
// PATH that records the arguments it was started with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "support/http_client.h"
#include "support/package.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace plm {
namespace {

using test::nowMs;
using test::Process;
using test::readFile;
using test::wallMs;
using test::waitForText;

// Each test gets a temporary folder with a fake browser in bin and an empty home. Processes are
// started with HOME, XDG_CONFIG_HOME and PATH pointed into it.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake browser appends each of its arguments, one per line, to the file named by
    // FAKE_BROWSER_ARGS, then exits at once.
    test::writeFile(dir_ / "bin/microsoft-edge",
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_BROWSER_ARGS\"\nexit 0\n", true);
    std::filesystem::create_directories(dir_ / "home");
  }

  // The data folder of a process started with the default config folder; a process given another
  // config folder logs elsewhere.
  std::string dataDir() const { return dir_ / "config/Pellumor"; }
  std::string logPath() const { return dataDir() + "/app.log"; }
  std::string argsPath(int n) const { return dir_ / ("browser-args-" + std::to_string(n)); }

  // Process n writes its standard error to stderr-n; processes that must
  // not share a data folder (and so a log) name a config folder each.
  std::unique_ptr<Process> start(const std::vector<std::string>& args, int n = 1,
                                 const std::string& config = "config") {
    // The fake bin folder comes first on PATH, so its browser is found before any real one.
    std::string path = (dir_ / "bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    return std::make_unique<Process>(
        test::pellumorPath(), args,
        std::map<std::string, std::string>{{"HOME", dir_ / "home"},
                                           {"XDG_CONFIG_HOME", dir_ / config},
                                           {"PATH", path},
                                           {"FAKE_BROWSER_ARGS", argsPath(n)}},
        dir_ / ("stderr-" + std::to_string(n)));
  }

  // The port from the "listening on" line of process n (its standard error
  // mirrors the log; the log file itself may still hold an earlier run).
  int waitForPort(int n = 1, int timeoutMs = 5000) {
    // Waits for the key in stderr-n, then reads the digits after its last occurrence. Returns 0 on
    // a timeout or when no digit follows.
    std::string err = dir_ / ("stderr-" + std::to_string(n));
    if (!waitForText(err, "listening on http://127.0.0.1:", timeoutMs)) return 0;
    std::string log = readFile(err);
    const std::string key = "listening on http://127.0.0.1:";
    size_t at = log.rfind(key);
    std::string last;
    for (size_t i = at + key.size(); i < log.size() && std::isdigit(log[i]); i++) last += log[i];
    return last.empty() ? 0 : std::stoi(last);
  }

  test::TempDir dir_;
};

// The exit rules over three minutes, three programs at once so that they
// share one wait: a browser that never loads the page ends the program a
// little over 180 seconds after it started serving; a page whose event
// stream stays open keeps it alive past that without a single contact
// request, and once the stream closes the 180-second rule fires on the next
// tick, before the 8-second grace; with -nobrowser it never ends by itself.
TEST_F(AppTest, WithoutAnyPageTheProgramEndsAfter180Seconds) {
  // Each start time is taken before its process starts, so every measured span includes startup.
  long long started = wallMs();
  auto p = start({"-port", "0"});
  ASSERT_GT(waitForPort(), 0);
  long long streamStarted = wallMs();
  // Their own config folders keep the three logs apart.
  auto withStream = start({"-port", "0"}, 2, "config-2");
  const int streamPort = waitForPort(2);
  ASSERT_GT(streamPort, 0);
  long long nobrowserStarted = wallMs();
  auto nobrowser = start({"-port", "0", "-nobrowser"}, 3, "config-3");
  const int nobrowserPort = waitForPort(3);
  ASSERT_GT(nobrowserPort, 0);
  // The "retry: 2000" block shows that the event stream on process 2 is open.
  test::Connection stream(streamPort);
  ASSERT_TRUE(stream.send("GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(stream.readUntil("retry: 2000\n\n", 5000));

  // The first process gets up to 190 s and must end between 180 and 186 s after its start.
  ASSERT_TRUE(p->wait(190000));
  long long took = wallMs() - started;
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_GE(took, 180000);
  EXPECT_LE(took, 186000);
  EXPECT_NE(readFile(logPath()).find("no page for 180 s - exiting"), std::string::npos);

  // Both others past their own 180 seconds, with a margin for the last tick.
  long long lastStart = std::max(streamStarted, nobrowserStarted);
  // Sleeps until 183 s after the later of the other two starts, so each has passed its own 180 s.
  std::this_thread::sleep_for(
      std::chrono::milliseconds(std::max(0LL, lastStart + 183000 - wallMs())));
  EXPECT_TRUE(withStream->running()) << readFile(dir_ / "stderr-2");
  EXPECT_TRUE(nobrowser->running()) << readFile(dir_ / "stderr-3");

  long long closed = nowMs();
  stream.close();
  ASSERT_TRUE(withStream->wait(5000)) << readFile(dir_ / "stderr-2");
  // Ending within 3 s of the close, well under the 8-second grace, shows that the overdue
  // 180-second rule fired on the next tick; the log lines below confirm it.
  EXPECT_LE(nowMs() - closed, 3000) << "ended by the 8-second grace, not by the 180-second rule";
  EXPECT_EQ(withStream->exitCode(), 0);
  std::string streamLog = readFile(dir_ / "stderr-2");
  EXPECT_NE(streamLog.find("last page disconnected"), std::string::npos) << streamLog;
  EXPECT_NE(streamLog.find("no page for 180 s - exiting"), std::string::npos) << streamLog;
  EXPECT_EQ(streamLog.find("window closed - exiting"), std::string::npos) << streamLog;

  EXPECT_TRUE(nobrowser->running());
  // With -nobrowser the process keeps running; a POST to /api/quit ends it.
  EXPECT_EQ(test::post(nobrowserPort, "/api/quit").status, 204);
  ASSERT_TRUE(nobrowser->wait(3000));
  EXPECT_EQ(nobrowser->exitCode(), 0);
}

// An unknown flag prints the flag error and the usage to stderr and exits 2; -h prints the usage
// and exits 0.
TEST_F(AppTest, BadOptionPrintsUsageAndExitsTwo) {
  auto p = start({"-bogus"});
  ASSERT_TRUE(p->wait(5000));
  EXPECT_EQ(p->exitCode(), 2);
  std::string err = readFile(dir_ / "stderr-1");
  EXPECT_NE(err.find("flag provided but not defined: -bogus"), std::string::npos) << err;
  EXPECT_NE(err.find("-port int"), std::string::npos) << err;

  auto h = start({"-h"}, 2);
  ASSERT_TRUE(h->wait(5000));
  EXPECT_EQ(h->exitCode(), 0);
  EXPECT_NE(readFile(dir_ / "stderr-2").find("Usage of pellumor"), std::string::npos);
}

// With port 0 the port is read back from the log line. The browser gets exactly six arguments, one
// per line in the args file.
TEST_F(AppTest, PortZeroServesAndOpensTheWindowWithSixArguments) {
  auto p = start({"-port", "0"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  // "--disable-features" comes last, so once it appears all six arguments have been written.
  ASSERT_TRUE(waitForText(argsPath(1), "--disable-features", 5000));
  std::string want = "--app=http://127.0.0.1:" + std::to_string(port) + "/\n" +
                     "--user-data-dir=" + dataDir() + "/window\n" +
                     "--no-first-run\n--no-default-browser-check\n--window-size=1440,920\n"
                     "--disable-features=Translate\n";
  EXPECT_EQ(readFile(argsPath(1)), want);
  // The log names the launcher's full path.
  EXPECT_TRUE(waitForText(logPath(), "window: " + (dir_ / "bin/microsoft-edge"), 2000));
  // The fake browser ends at once; that is logged and changes nothing else.
  EXPECT_TRUE(waitForText(logPath(), "window launcher process exited after ", 3000));
  EXPECT_EQ(test::get(port, "/").status, 200);
  EXPECT_TRUE(p->running());
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
  EXPECT_EQ(p->exitCode(), 0);
}

// Closing the only stream is noticed within 1.2 s, and the program exits 7 to 10 s after that
// notice.
TEST_F(AppTest, ClosingTheStreamEndsTheProgramAboutEightSecondsLater) {
  auto p = start({"-port", "0"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  test::Connection stream(port);
  ASSERT_TRUE(stream.send("GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(stream.readUntil("retry: 2000\n\n", 3000));
  EXPECT_NE(stream.received().find("Content-Type: text/event-stream"), std::string::npos);
  ASSERT_TRUE(waitForText(logPath(), "page connected (1 open)", 2000));

  long long closed = nowMs();
  stream.close();
  ASSERT_TRUE(waitForText(logPath(), "last page disconnected - exit in 8 s unless a page reconnects",
                          3000));
  EXPECT_LE(nowMs() - closed, 1200) << "the end of the stream was noticed late";
  long long noticed = wallMs();

  ASSERT_TRUE(p->wait(12000));
  long long ended = wallMs();
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_GE(ended - noticed, 7000);
  EXPECT_LE(ended - noticed, 10000);
  EXPECT_NE(readFile(logPath()).find("window closed - exiting"), std::string::npos);
}

// With a second stream still open, a farewell sets an 8-second deadline that does not end the
// program: 10 s later it is still running and no disconnect has been logged.
TEST_F(AppTest, FarewellWhileAnotherPageIsOpenDoesNotEndTheProgram) {
  auto p = start({"-port", "0"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  test::Connection a(port), b(port);
  for (auto* c : {&a, &b}) {
    ASSERT_TRUE(c->send("GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(c->readUntil("retry: 2000", 3000));
  }
  ASSERT_TRUE(waitForText(logPath(), "page connected (2 open)", 2000));
  a.close();
  EXPECT_EQ(test::post(port, "/api/bye", "{}").status, 204);
  EXPECT_TRUE(waitForText(logPath(), "bye received (page hidden/closed) - exit in 8 s", 2000));
  // GET cannot quit.
  EXPECT_EQ(test::get(port, "/api/quit").status, 405);
  std::this_thread::sleep_for(std::chrono::milliseconds(10000));
  EXPECT_TRUE(p->running());
  EXPECT_EQ(readFile(logPath()).find("last page disconnected"), std::string::npos);
  // A contact clears the farewell's deadline.
  EXPECT_EQ(test::get(port, "/api/ping").status, 204);
  EXPECT_TRUE(waitForText(logPath(), "page returned (reload) - exit cancelled", 2000));

  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_NE(readFile(logPath()).find("quit requested by the window"), std::string::npos);
}

// A second start on the busy port finds the running instance, opens a window at its address and
// exits 0, without rotating the shared log.
TEST_F(AppTest, SecondInstanceHandsOverToTheRunningOne) {
  auto first = start({"-port", "0", "-nobrowser"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  auto second = start({"-port", std::to_string(port)}, 2);
  ASSERT_TRUE(second->wait(5000));
  EXPECT_EQ(second->exitCode(), 0);
  std::string log = readFile(logPath());
  // Both banners in the one log: the second instance did not rotate it.
  const std::string banner = "Pellumor " + test::packageVersion() + " starting";
  // The first banner carries the platform suffix; the second banner is searched for after it.
  size_t firstBanner = log.find(banner + " (linux/amd64)");
  ASSERT_NE(firstBanner, std::string::npos);
  EXPECT_NE(log.find(banner, firstBanner + 1), std::string::npos);
  EXPECT_NE(log.find("port busy (listen tcp 127.0.0.1:" + std::to_string(port) +
                     ": bind: address already in use) - opening existing instance"),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(dataDir() + "/app.prev.log"));
  EXPECT_TRUE(waitForText(argsPath(2), "--app=http://127.0.0.1:" + std::to_string(port) + "/", 3000));
  EXPECT_TRUE(first->running());
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(first->wait(3000));
}

// Each run rotates the log: after three runs app.log holds run 3 and app.prev.log holds run 2, and
// neither keeps run 1.
TEST_F(AppTest, LogRotatesAcrossThreeRuns) {
  for (int run = 1; run <= 3; run++) {
    auto p = start({"-port", "0", "-nobrowser"}, run);
    int port = waitForPort(run);
    ASSERT_GT(port, 0);
    // The first run's port may come back; mark each run by a request.
    test::rawRequest(port, test::buildRequest("GET", "/run" + std::to_string(run), "127.0.0.1",
                                              {"Origin: http://run" + std::to_string(run)}));
    EXPECT_EQ(test::post(port, "/api/quit").status, 204);
    ASSERT_TRUE(p->wait(3000));
  }
  std::string cur = readFile(logPath()), prev = readFile(dataDir() + "/app.prev.log");
  EXPECT_NE(cur.find("http://run3"), std::string::npos);
  EXPECT_EQ(cur.find("http://run2"), std::string::npos);
  EXPECT_NE(prev.find("http://run2"), std::string::npos);
  EXPECT_EQ(prev.find("http://run1"), std::string::npos);
  EXPECT_EQ(cur.find("http://run1"), std::string::npos);
}

// 1000 lines are logged and the answer keeps the last 400: 1000 − 400 = 600, so line600 through
// line999.
TEST_F(AppTest, LogAnswerHoldsTheLast400Lines) {
  auto p = start({"-port", "0", "-nobrowser"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  // Each refused cross-origin request writes one line.
  for (int i = 0; i < 1000; i++) {
    test::rawRequest(port, test::buildRequest("GET", "/x", "127.0.0.1",
                                              {"Origin: http://line" + std::to_string(i)}));
  }
  auto a = test::get(port, "/api/log");
  ASSERT_EQ(a.status, 200);
  auto j = nlohmann::json::parse(a.body);
  EXPECT_EQ(j["version"], test::packageVersion());
  ASSERT_EQ(j["lines"].size(), 400u);
  EXPECT_NE(j["lines"][0].get<std::string>().find("\"http://line600\""), std::string::npos);
  EXPECT_NE(j["lines"][399].get<std::string>().find("\"http://line999\""), std::string::npos);
  // With no data loading, active is false and no path is sent.
  EXPECT_EQ(j["loading"]["active"], false);
  EXPECT_FALSE(j["loading"].contains("path"));
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
}


// A candidate that cannot be started is passed over: the args file shows that the next candidate
// ran, and the log names it.
TEST_F(AppTest, BrowserThatCannotStartIsSkippedForTheNextCandidate) {
  // Executable, but not a program: starting it fails.
  test::writeFile(dir_ / "bin/microsoft-edge", "\x7f\x01garbage", true);
  test::writeFile(dir_ / "bin/google-chrome",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_BROWSER_ARGS\"\n", true);
  auto p = start({"-port", "0"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(waitForText(argsPath(1), "--window-size=1440,920", 5000));
  EXPECT_TRUE(waitForText(logPath(), "window: " + (dir_ / "bin/google-chrome"), 2000));
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
}

// With PATH holding only the fake folder and no browser in it, the address goes to xdg-open as its
// only argument, and no window line is logged.
TEST_F(AppTest, WithoutABrowserTheDefaultHandlerGetsTheAddress) {
  std::filesystem::remove(dir_ / "bin/microsoft-edge");
  test::writeFile(dir_ / "bin/xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_BROWSER_ARGS\"\n", true);
  // Only the fake folder: no real browser can be found.
  auto p = std::make_unique<Process>(
      test::pellumorPath(), std::vector<std::string>{"-port", "0"},
      std::map<std::string, std::string>{{"HOME", dir_ / "home"},
                                         {"XDG_CONFIG_HOME", dir_ / "config"},
                                         {"PATH", dir_ / "bin"},
                                         {"FAKE_BROWSER_ARGS", argsPath(1)}},
      dir_ / "stderr-1");
  int port = waitForPort();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(waitForText(argsPath(1), "http://127.0.0.1:" + std::to_string(port) + "/\n", 5000));
  EXPECT_EQ(readFile(argsPath(1)), "http://127.0.0.1:" + std::to_string(port) + "/\n");
  EXPECT_EQ(readFile(logPath()).find("window: "), std::string::npos);
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
}

// Every open page holds a stream, and each stream a worker: many of them
// must not leave ordinary requests waiting.
TEST_F(AppTest, ManyOpenStreamsDoNotStarveRequests) {
  auto p = start({"-port", "0", "-nobrowser"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<test::Connection>> streams;
  for (int i = 0; i < 40; i++) {
    streams.push_back(std::make_unique<test::Connection>(port));
    ASSERT_TRUE(streams.back()->send("GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  for (auto& s : streams) ASSERT_TRUE(s->readUntil("retry: 2000", 5000));
  EXPECT_TRUE(waitForText(logPath(), "page connected (40 open)", 2000));
  for (int i = 0; i < 10; i++) EXPECT_EQ(test::get(port, "/api/ping").status, 204);
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
  EXPECT_EQ(p->exitCode(), 0);
}


// Every POST-only route of the real program refuses every other method
// with the guard's plain "POST required" and does nothing: no open, no
// farewell, no profile change, no quit. The notes take GET and POST and
// refuse the rest with their own JSON answer.
TEST_F(AppTest, RoutesRefuseTheWrongMethod) {
  auto p = start({"-port", "0", "-nobrowser"});
  int port = waitForPort();
  ASSERT_GT(port, 0);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  // Profiles are captured first, so any save, select or delete that took effect would show as a
  // change.
  const std::string profilesBefore = test::get(port, "/api/profiles").body;
  const std::string id = nlohmann::json::parse(profilesBefore)["active"];
  const std::string select = nlohmann::json{{"id", id}}.dump();
  struct Case {
    const char* method;
    const char* path;
    std::string body;
  };
  // Each body is one the route would act on if it accepted the method.
  const Case cases[] = {
      {"GET", "/api/quit", ""},
      {"GET", "/api/open", nlohmann::json{{"path", dir_.path()}}.dump()},
      {"GET", "/api/upload", "PK"},
      {"GET", "/api/bye", ""},
      {"GET", "/api/profiles/save", nlohmann::json{{"id", id}, {"name", "renamed"}}.dump()},
      {"GET", "/api/profiles/select", select},
      {"GET", "/api/profiles/delete", select},
      {"PUT", "/api/quit", ""},
      {"DELETE", "/api/profiles/delete", select},
      {"PATCH", "/api/profiles/save", nlohmann::json{{"id", id}, {"name", "renamed"}}.dump()},
      {"OPTIONS", "/api/open", ""},
  };
  for (const auto& c : cases) {
    // Sent as a raw request, so any method can carry a body.
    auto a = test::rawRequest(port, test::buildRequest(c.method, c.path, host.c_str(), {}, c.body));
    EXPECT_EQ(a.status, 405) << c.method << " " << c.path;
    EXPECT_EQ(a.body, "POST required\n") << c.method << " " << c.path;
    EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8") << c.path;
  }
  for (const char* method : {"PUT", "DELETE"}) {
    auto a = test::rawRequest(port, test::buildRequest(method, "/api/notes", host.c_str(), {},
                                                       R"({"date":"2025-01-01","text":"x"})"));
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(a.body, "{\"error\":\"GET or POST\",\"code\":\"bad_request\"}\n") << method;
    EXPECT_EQ(a.header("content-type"), "application/json");
  }
  // The note for that date is still empty, so neither refused method stored anything.
  EXPECT_EQ(nlohmann::json::parse(test::get(port, "/api/notes?date=2025-01-01").body)["text"], "");

  EXPECT_TRUE(p->running());
  EXPECT_EQ(test::get(port, "/api/profiles").body, profilesBefore);
  // "loaded" is still false, so the refused open loaded nothing.
  EXPECT_EQ(nlohmann::json::parse(test::get(port, "/api/state").body)["loaded"], false);
  std::string log = readFile(logPath());
  // None of the refused actions left its log line.
  for (const char* line : {"bye received", "quit requested", "open "})
    EXPECT_EQ(log.find(line), std::string::npos) << line;
  EXPECT_EQ(test::post(port, "/api/quit").status, 204);
  ASSERT_TRUE(p->wait(3000));
}

}  // namespace
}  // namespace plm
