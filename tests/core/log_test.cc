/*
 * Checks the log module. openLog picks the data folder and whether to rotate; logLine and logf
 * each write one time-stamped line to app.log and to the FILE given to setLogMirror; tailLog reads
 * back the last lines of the file. The LogTest fixture gives every test its own temporary folder
 * and a mirror file, so the file and mirror texts can be compared and the test output stays quiet.
 * The tests cover prefix format and local time, the escaping of line breaks inside a message, file
 * mode, rotation to app.prev.log, falling back to the mirror alone, the edge cases of tailLog, and
 * lines written from many threads at once.
 */
#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace plm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" exactly as written, which the line-ending cases rely on.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

// Splits on '\n' only, so any '\r' stays in its line. Empty lines in the middle are kept, but a
// final line feed adds no empty last element.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The message of a log line, after checking its time prefix.
std::string messageOf(const std::string& line) {
  // The prefix "YYYY/MM/DD HH:MM:SS " is 19 characters plus a space, hence substr(20). A line
  // shorter than that gives "".
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  EXPECT_TRUE(std::regex_search(line, prefix)) << line;
  return line.size() >= 20 ? line.substr(20) : "";
}

// Each test gets its own data folder and captures the standard-error copy
// in a file, so that it can be compared and the test output stays quiet.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id together with a per-process counter keeps the folders apart, both across the
    // tests of one run and across runs that happen at the same time.
    static std::atomic<int> seq{0};
    dir_ = fs::temp_directory_path() /
           ("plm-log-test-" + std::to_string(::getpid()) + "-" + std::to_string(seq++));
    fs::create_directories(dir_);
    mirrorPath_ = dir_ / "mirror.txt";
    mirror_ = std::fopen(mirrorPath_.c_str(), "w+");
    ASSERT_NE(mirror_, nullptr);
    setLogMirror(mirror_);
  }
  // The mirror is detached before the FILE is closed, so the log no longer holds a closed stream.
  // remove_all gets an error_code so that a failed cleanup does not throw.
  void TearDown() override {
    setLogMirror(nullptr);
    std::fclose(mirror_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path logFile() const { return dir_ / "app.log"; }
  std::string mirrorText() const { return readFile(mirrorPath_); }

  fs::path dir_;
  fs::path mirrorPath_;
  std::FILE* mirror_ = nullptr;
};

TEST_F(LogTest, OneLinePerCallInFileAndMirror) {
  // The second argument asks for rotation, as RotationKeepsOnePreviousRun shows; false appends.
  openLog(dir_.string(), true);
  logLine("first line");
  logLine("ends with its own line feed\n");
  logLine("");
  // Per the expected text, %q quotes the text and doubles its backslash, and %v prints the 1234
  // milliseconds as "1.234s".
  logf("opened %q in %v (%d files)", "C:\\card", std::chrono::milliseconds(1234), 3);

  std::string text = readFile(logFile());
  EXPECT_EQ(text, mirrorText());
  std::vector<std::string> lines = splitLines(text);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(messageOf(lines[0]), "first line");
  EXPECT_EQ(messageOf(lines[1]), "ends with its own line feed");
  // A message of "" leaves only the 20-character prefix, its trailing space included.
  EXPECT_EQ(lines[2].size(), 20u) << "an empty message still has its prefix";
  EXPECT_EQ(messageOf(lines[3]), R"(opened "C:\\card" in 1.234s (3 files))");
  EXPECT_EQ(text.back(), '\n');
}

// A value that reaches a message unquoted cannot start a line of its own.
TEST_F(LogTest, LineBreaksInsideAMessageStayOnItsLine) {
  openLog(dir_.string(), true);
  // %s inserts the value unquoted. The '\r' and '\n' inside it are written as two-character
  // escapes, so the forged time stamp cannot begin a line.
  logf("open %s", "/tmp/x\r\n2025/01/01 00:00:00 opened card\n");
  // One final line feed is dropped, as for "ends with its own line feed", and the remaining one is
  // escaped, so the message reads "last\n".
  logLine("last\n\n");
  std::vector<std::string> lines = splitLines(readFile(logFile()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(messageOf(lines[0]), R"(open /tmp/x\r\n2025/01/01 00:00:00 opened card)");
  EXPECT_EQ(messageOf(lines[1]), R"(last\n)");
}

TEST_F(LogTest, NewFileHasMode0644) {
  // The umask can only be read by setting it, so it is set to 0 and restored at once. The expected
  // mode is 0644 with the masked bits removed.
  mode_t mask = ::umask(0);
  ::umask(mask);
  openLog(dir_.string(), false);
  struct stat st {};
  ASSERT_EQ(::stat(logFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

// The prefix is the local wall clock, not UTC: with a zone that is never at
// UTC's offset, the two must differ.
TEST_F(LogTest, PrefixIsLocalTime) {
  // TZ is saved so it can be restored afterwards. Berlin's offset is +1 or +2 hours and never 0,
  // and tzset makes the change take effect.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();

  auto stamp = [](bool local) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (local)
      localtime_r(&now, &tm);
    else
      gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return std::string(buf);
  };
  openLog(dir_.string(), false);
  // Stamps taken before and after the call bracket it, so the prefix matches one of them even if a
  // second ticks over in between.
  std::string localBefore = stamp(true), utcBefore = stamp(false);
  logLine("when");
  std::string ts = logTimestamp();
  std::string localAfter = stamp(true), utcAfter = stamp(false);

  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();

  std::vector<std::string> lines = splitLines(readFile(logFile()));
  ASSERT_EQ(lines.size(), 1u);
  // 19 characters take the date and time without the trailing space.
  std::string prefix = lines[0].substr(0, 19);
  EXPECT_TRUE(prefix == localBefore || prefix == localAfter)
      << prefix << " vs " << localBefore << ".." << localAfter;
  EXPECT_NE(prefix, utcBefore);
  EXPECT_NE(prefix, utcAfter);
  EXPECT_TRUE(ts == localBefore || ts == localAfter) << ts;
}

TEST_F(LogTest, RotationKeepsOnePreviousRun) {
  fs::path prev = dir_ / "app.prev.log";
  auto messages = [](const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& l : splitLines(readFile(p))) out.push_back(messageOf(l));
    return out;
  };

  // Rotation moves an existing app.log to app.prev.log, replacing any older copy; a run without
  // rotation appends to the current file.
  openLog(dir_.string(), true);  // first run: nothing to rotate
  logLine("run 1");
  EXPECT_FALSE(fs::exists(prev));

  openLog(dir_.string(), true);
  logLine("run 2");
  EXPECT_EQ(messages(prev), std::vector<std::string>{"run 1"});
  EXPECT_EQ(messages(logFile()), std::vector<std::string>{"run 2"});

  // A second instance appends to the running instance's log.
  openLog(dir_.string(), false);
  logLine("second instance: port busy");
  EXPECT_EQ(messages(logFile()),
            (std::vector<std::string>{"run 2", "second instance: port busy"}));

  openLog(dir_.string(), true);
  logLine("run 3");
  EXPECT_EQ(messages(prev),
            (std::vector<std::string>{"run 2", "second instance: port busy"}));
  EXPECT_EQ(messages(logFile()), std::vector<std::string>{"run 3"});
}

TEST_F(LogTest, UnopenableFileLeavesOnlyStandardError) {
  openLog(dir_.string(), false);
  logLine("to the file");

  // A data folder that is a regular file: "app.log" cannot be created in it.
  fs::path notDir = dir_ / "plain-file";
  writeFile(notDir, "x");
  // After the failed open, later lines reach only the mirror. The earlier app.log keeps its single
  // line.
  openLog(notDir.string(), false);
  logLine("mirror only");

  std::vector<std::string> fileLines = splitLines(readFile(logFile()));
  ASSERT_EQ(fileLines.size(), 1u);
  EXPECT_EQ(messageOf(fileLines[0]), "to the file");
  std::vector<std::string> mirrored = splitLines(mirrorText());
  ASSERT_EQ(mirrored.size(), 2u);
  EXPECT_EQ(messageOf(mirrored[1]), "mirror only");

  // tailLog now works on the path that failed, and it returns a single line with the open error
  // and no time prefix.
  std::vector<std::string> tail = tailLog(400);
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0], "open " + (notDir / "app.log").string() + ": not a directory");
}

TEST_F(LogTest, TailReturnsLastLinesOldestFirst) {
  openLog(dir_.string(), true);
  for (int i = 0; i < 1000; i++) logf("line %d", i);
  std::vector<std::string> tail = tailLog(400);
  ASSERT_EQ(tail.size(), 400u);
  EXPECT_EQ(messageOf(tail.front()), "line 600");
  EXPECT_EQ(messageOf(tail.back()), "line 999");

  EXPECT_EQ(tailLog(2000).size(), 1000u);
  EXPECT_TRUE(tailLog(0).empty());
}

TEST_F(LogTest, TailLineEndings) {
  struct Case {
    std::string file;
    std::vector<std::string> want;
  };
  // A final "\r\n" is removed as the line end, but a lone '\r' inside a line stays. A last line
  // with no line feed is still returned.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nno line feed", {"a", "no line feed"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"cr\rinside\n", {"cr\rinside"}},
      {"\r\n", {""}},
  };
  openLog(dir_.string(), false);
  for (const auto& c : cases) {
    // The file is overwritten directly, so tailLog must read the file itself and not lines kept in
    // memory.
    writeFile(logFile(), c.file);
    EXPECT_EQ(tailLog(10), c.want) << c.file;
  }
}

// Reading stops at a line over 1 MiB and returns what came before it.
TEST_F(LogTest, TailStopsAtOverlongLine) {
  // The limit is exactly 1 MiB: a line of mib + 1 bytes stops the reading, so "c" after it is
  // lost, while a line of exactly mib bytes comes back whole.
  const size_t mib = 1 << 20;
  openLog(dir_.string(), false);

  writeFile(logFile(), "a\nb\n" + std::string(mib + 1, 'x') + "\nc\n");
  EXPECT_EQ(tailLog(10), (std::vector<std::string>{"a", "b"}));

  writeFile(logFile(), "a\n" + std::string(mib, 'y') + "\nc\n");
  std::vector<std::string> tail = tailLog(10);
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail[1].size(), mib);
  EXPECT_EQ(tail[2], "c");

  // A long line spread over many reads of the file is still whole.
  std::string longLine(300000, 'z');
  writeFile(logFile(), longLine + "\r\n" + longLine + "\n");
  EXPECT_EQ(tailLog(1), std::vector<std::string>{longLine});
}

TEST_F(LogTest, ConcurrentLinesNeverInterleave) {
  openLog(dir_.string(), true);
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t] {
      // Each thread's padding has its own letter and length (100 + 37 * t), so a line that mixed
      // two threads would fail the pattern or the length check.
      std::string pad(100 + 37 * t, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; i++) logf("task %d line %d %s", t, i, pad);
    });
  }
  for (auto& th : threads) th.join();

  // Asking for one line more than were written checks that exactly that many are in the file.
  std::vector<std::string> lines = tailLog(kThreads * kLines + 1);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  static const std::regex msg(R"(task (\d) line (\d+) ([a-h]+))");
  for (const auto& l : lines) {
    std::smatch m;
    std::string text = messageOf(l);
    ASSERT_TRUE(std::regex_match(text, m, msg)) << l.substr(0, 80);
    int t = std::stoi(m[1]);
    // next[t] checks that each thread's lines appear in the order it wrote them.
    EXPECT_EQ(std::stoi(m[2]), next[t]++);
    EXPECT_EQ(m[3].length(), static_cast<size_t>(100 + 37 * t));
  }
}

}  // namespace
}  // namespace plm
