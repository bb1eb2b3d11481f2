// The folder and archive views. The archive is made by the test with libzip:
// stored and deflated entries, no folder entries, and names that try to
// climb out of it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

#include "core/sourcefs.h"

namespace plm {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (stdfs::temp_directory_path() / "plm-sourcefs-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { stdfs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content) {
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> names(const std::vector<FileInfo>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.Name + (e.IsDir ? "/" : ""));
  return out;
}

std::vector<std::string> walkAll(const SourceFS& fs, const std::string& root) {
  std::vector<std::string> seen;
  Status s = fs.walk(root, [&](const std::string& p, const FileInfo& info, const Err* err) {
    seen.push_back(p + (info.IsDir ? "/" : "") + (err ? " !" : ""));
    return SourceFS::Walk::Continue;
  });
  EXPECT_TRUE(s.ok()) << s.error();
  return seen;
}

// A content that deflates well but is not trivial.
std::string bigText(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; i++) s += "line " + std::to_string(i * 7919 % 10007) + "\n";
  s.resize(n);
  return s;
}

TEST(FolderFS, ListStatReadWalk) {
  TempDir d;
  writeFile(d / "b.txt", "bee");
  writeFile(d / "a/x.bin", std::string("\0\1\2", 3));
  writeFile(d / "A/z/deep.txt", "deep");
  writeFile(d / "a-b", "dash");
  // A modification time to the nanosecond.
  struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (d / "b.txt").c_str(), times, 0), 0);

  auto fs = openFolderFS(d.path());
  ASSERT_TRUE(fs.ok()) << fs.error();
  EXPECT_EQ((*fs)->kind(), SourceKind::Folder);
  EXPECT_EQ((*fs)->label(), d.path());

  auto top = (*fs)->list(".");
  ASSERT_TRUE(top.ok()) << top.error();
  EXPECT_EQ(names(*top), (std::vector<std::string>{"A/", "a/", "a-b", "b.txt"}));
  const FileInfo& b = (*top)[3];
  EXPECT_EQ(b.Size, 3);
  EXPECT_EQ(b.ModTime, 1700000000123456789);

  auto bytes = (*fs)->readFile("a/x.bin");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, std::string("\0\1\2", 3));

  auto f = (*fs)->open("A/z/deep.txt");
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ((*f)->stat()->Size, 4);

  EXPECT_EQ(walkAll(**fs, "."), (std::vector<std::string>{"./", "A/", "A/z/", "A/z/deep.txt",
                                                          "a/", "a/x.bin", "a-b", "b.txt"}));
  EXPECT_EQ(walkAll(**fs, "A"), (std::vector<std::string>{"A/", "A/z/", "A/z/deep.txt"}));
}

TEST(FolderFS, RefusesPathsThatLeaveTheView) {
  TempDir d;
  writeFile(d / "inside/secret.txt", "no");
  writeFile(d / "view/ok.txt", "yes");
  auto fs = openFolderFS(d / "view");
  ASSERT_TRUE(fs.ok());
  for (const char* p : {"../inside/secret.txt", "/etc/passwd", "ok.txt/..", "./ok.txt",
                        "a//ok.txt", "", "..\\inside\\secret.txt", "ok.txt/"}) {
    EXPECT_FALSE((*fs)->open(p).ok()) << p;
    EXPECT_FALSE((*fs)->stat(p).ok()) << p;
    EXPECT_FALSE((*fs)->list(p).ok()) << p;
  }
  EXPECT_TRUE((*fs)->open("ok.txt").ok());
  auto missing = (*fs)->open("nope.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("nope.txt: ", 0), 0u) << missing.error();
  EXPECT_FALSE((*fs)->open(".").ok());  // a folder is not a file
}

TEST(FolderFS, WalkControlAndLoops) {
  TempDir d;
  writeFile(d / "a/1", "");
  writeFile(d / "a/2", "");
  writeFile(d / "b/1", "");
  writeFile(d / "c", "");
  // A link back to the top is no part of the view: the walk cannot loop.
  ASSERT_EQ(::symlink(d.path().c_str(), (d / "a/loop").c_str()), 0);
  auto fs = openFolderFS(d.path());
  ASSERT_TRUE(fs.ok());
  std::vector<std::string> seen;
  ASSERT_TRUE((*fs)->walk(".", [&](const std::string& p, const FileInfo& info, const Err*) {
    seen.push_back(p);
    if (p == "a/1") return SourceFS::Walk::SkipDir;  // the rest of a/
    if (p == "b/1") return SourceFS::Walk::Stop;
    return SourceFS::Walk::Continue;
  }).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{".", "a", "a/1", "b", "b/1"}));

  auto all = walkAll(**fs, ".");
  EXPECT_EQ(std::count(all.begin(), all.end(), "a/loop/"), 0);
  EXPECT_LT(all.size(), 12u);

  // A folder that cannot be examined: the walk reports it with an error.
  auto gone = (*fs)->walk("missing", [](const std::string&, const FileInfo&, const Err* e) {
    EXPECT_NE(e, nullptr);
    return SourceFS::Walk::Continue;
  });
  EXPECT_FALSE(gone.ok());
}

// Links inside the view lead out of it (another card's night, /etc/passwd):
// listings leave them out and remember them, and no path through one opens,
// whatever it names. The view's own folder may be reached through a link;
// one reached without any is opened another way, and both ways take turns.
TEST(FolderFS, LinksAreNeitherListedNorFollowed) {
  TempDir d;
  writeFile(d / "card/dir/f", "");
  writeFile(d / "card/file", "abc");
  writeFile(d / "outside/secret", "secret");
  ASSERT_EQ(::symlink((d / "card/dir").c_str(), (d / "card/to-dir").c_str()), 0);
  ASSERT_EQ(::symlink((d / "card/file").c_str(), (d / "card/to-file").c_str()), 0);
  ASSERT_EQ(::symlink((d / "gone").c_str(), (d / "card/dangling").c_str()), 0);
  ASSERT_EQ(::symlink((d / "outside").c_str(), (d / "card/dir/out").c_str()), 0);
  ASSERT_EQ(::symlink((d / "card").c_str(), (d / "via-link").c_str()), 0);
  for (const char* root : {"via-link", "card", "via-link", "card"}) {
    SCOPED_TRACE(root);
    auto fs = openFolderFS(d / root);
    ASSERT_TRUE(fs.ok());
    auto list = (*fs)->list(".");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(names(*list), (std::vector<std::string>{"dir/", "file"}));
    EXPECT_EQ((*fs)->linksLeftOut(), (std::vector<std::string>{"dangling", "to-dir", "to-file"}));
    EXPECT_EQ(names(*(*fs)->list("dir")), (std::vector<std::string>{"f"}));
    EXPECT_EQ((*fs)->linksLeftOut(),
              (std::vector<std::string>{"dangling", "dir/out", "to-dir", "to-file"}));

    for (const char* p : {"to-file", "to-dir/f", "dir/out/secret", "dangling"}) {
      auto f = (*fs)->open(p);
      ASSERT_FALSE(f.ok()) << p;
      EXPECT_EQ(f.error(), std::string(p) + ": a link inside the card, not followed");
      EXPECT_FALSE((*fs)->stat(p).ok()) << p;
    }
    EXPECT_FALSE((*fs)->list("to-dir").ok());
    EXPECT_FALSE((*fs)->list("dir/out").ok());
    EXPECT_EQ(*(*fs)->readFile("file"), "abc");
    EXPECT_EQ(*(*fs)->readFile("dir/f"), "");
    auto missing = (*fs)->open("dir/none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "dir/none: No such file or directory");
  }
}

TEST(FolderFS, FilteredListingKeepsFoldersAndLinks) {
  TempDir d;
  writeFile(d / "a.edf", "12");
  writeFile(d / "a.crc", "");
  writeFile(d / "sub.crc/x", "");
  ASSERT_EQ(::symlink((d / "a.edf").c_str(), (d / "link.crc").c_str()), 0);
  auto fs = openFolderFS(d.path());
  ASSERT_TRUE(fs.ok());
  auto list = (*fs)->list(".", [](std::string_view n) { return n.ends_with(".edf"); });
  ASSERT_TRUE(list.ok());
  // A folder stays whatever its name; a link is still noted for the warning.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"a.edf", "sub.crc/"}));
  EXPECT_EQ((*list)[0].Size, 2);
  EXPECT_EQ((*fs)->linksLeftOut(), (std::vector<std::string>{"link.crc"}));
}

TEST(FolderFS, OpensOnlyRegularFiles) {
  TempDir d;
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
  auto fs = openFolderFS(d.path());
  ASSERT_TRUE(fs.ok());
  auto f = (*fs)->open("pipe");  // must neither block nor succeed
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error(), "pipe: not a regular file");
}

TEST(FolderFS, ClosedViewFailsEverything) {
  TempDir d;
  writeFile(d / "f.txt", "0123456789");
  auto fs = openFolderFS(d.path());
  ASSERT_TRUE(fs.ok());
  auto f = (*fs)->open("f.txt");
  ASSERT_TRUE(f.ok());
  (*fs)->close();
  char buf[4];
  EXPECT_FALSE((*f)->read(buf, 4).ok());
  EXPECT_FALSE((*fs)->open("f.txt").ok());
  EXPECT_FALSE((*fs)->list(".").ok());
}

struct ZipEntry {
  std::string name;
  std::string content;
  bool deflate;
};

// Writes an archive; every entry gets the DOS time 2024-03-01 22:15:30.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  const uint16_t dosDate = static_cast<uint16_t>((2024 - 1980) << 9 | 3 << 5 | 1);
  const uint16_t dosTime = static_cast<uint16_t>(22 << 11 | 15 << 5 | 30 / 2);
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    ASSERT_NE(src, nullptr);
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0) << e.name << ": " << zip_strerror(za);
    auto i = static_cast<zip_uint64_t>(idx);
    ASSERT_EQ(zip_set_file_compression(za, i, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_file_set_dostime(za, i, dosTime, dosDate, 0), 0);
  }
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

class ZipFSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entry times must not depend on the time zone of the machine.
    const char* tz = std::getenv("TZ");
    oldTZ_ = tz ? tz : "";
    hadTZ_ = tz != nullptr;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    big_ = bigText(300000);
    makeZip(zip_, {
        {"SD/DATALOG/20240301/20240301_221500_BRP.edf", big_, true},
        {"SD/STR.edf", "stored bytes", false},
        {"SD/Identification.tgt", "#SRN 123\n", true},
        {"../evil", "evil", false},
        {"/abs", "abs", false},
        {"..\\evil2", "evil2", false},
        {"SD/../../evil3", "evil3", false},
        {"C:/win", "win", false},
        {"Windows\\style.txt", "backslashes", false},
    });
  }
  void TearDown() override {
    if (hadTZ_) {
      ::setenv("TZ", oldTZ_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  TempDir dir_;
  std::string zip_ = dir_ / "card.zip";
  std::string big_;
  std::string oldTZ_;
  bool hadTZ_ = false;
};

TEST_F(ZipFSTest, SynthesisedFoldersAndEntries) {
  auto fs = openSourceFS(zip_);
  ASSERT_TRUE(fs.ok()) << fs.error();
  EXPECT_EQ((*fs)->kind(), SourceKind::Zip);
  EXPECT_EQ((*fs)->label(), zip_);

  EXPECT_EQ(walkAll(**fs, "."),
            (std::vector<std::string>{"./", "SD/", "SD/DATALOG/", "SD/DATALOG/20240301/",
                                      "SD/DATALOG/20240301/20240301_221500_BRP.edf",
                                      "SD/Identification.tgt", "SD/STR.edf", "Windows/",
                                      "Windows/style.txt"}));

  auto sd = (*fs)->list("SD");
  ASSERT_TRUE(sd.ok()) << sd.error();
  EXPECT_EQ(names(*sd), (std::vector<std::string>{"DATALOG/", "Identification.tgt", "STR.edf"}));
  EXPECT_EQ((*sd)[2].Size, 12);
  const int64_t want = duration_cast<nanoseconds>(
      (sys_days(2024y / 3 / 1) + 22h + 15min + 30s).time_since_epoch()).count();
  EXPECT_EQ((*sd)[2].ModTime, want);
  EXPECT_EQ((*sd)[1].ModTime, want);

  auto stored = (*fs)->readFile("SD/STR.edf");
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(*stored, "stored bytes");
  auto deflated = (*fs)->readFile("SD/DATALOG/20240301/20240301_221500_BRP.edf");
  ASSERT_TRUE(deflated.ok()) << deflated.error();
  EXPECT_EQ(*deflated, big_);
  EXPECT_EQ((*fs)->stat("SD/DATALOG/20240301/20240301_221500_BRP.edf")->Size,
            static_cast<int64_t>(big_.size()));

  // A file read in pieces, as a header read does.
  auto f = (*fs)->open("SD/DATALOG/20240301/20240301_221500_BRP.edf");
  ASSERT_TRUE(f.ok());
  std::string head(256, '\0');
  ASSERT_TRUE(readFull(**f, head.data(), 256).ok());
  EXPECT_EQ(head, big_.substr(0, 256));

  for (const char* p : {"../evil", "evil", "/abs", "abs", "..\\evil2", "evil2", "evil3",
                        "C:/win", "win", "SD/../../evil3"}) {
    EXPECT_FALSE((*fs)->open(p).ok()) << p;
    EXPECT_FALSE((*fs)->stat(p).ok()) << p;
  }
  EXPECT_FALSE((*fs)->open("SD").ok());        // a folder
  EXPECT_FALSE((*fs)->list("SD/STR.edf").ok());  // a file
}

TEST_F(ZipFSTest, CloseWhileReading) {
  auto fs = openZipFS(zip_);
  ASSERT_TRUE(fs.ok());
  const std::string path = "SD/DATALOG/20240301/20240301_221500_BRP.edf";
  auto f = (*fs)->open(path);
  ASSERT_TRUE(f.ok());
  char buf[100];
  ASSERT_TRUE((*f)->read(buf, sizeof buf).ok());
  (*fs)->close();
  auto r = (*f)->read(buf, sizeof buf);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), path + ": source is closed");
  EXPECT_FALSE((*f)->stat().ok());
  EXPECT_FALSE((*fs)->open(path).ok());
  EXPECT_FALSE((*fs)->list(".").ok());
  EXPECT_FALSE((*fs)->readFile("SD/STR.edf").ok());
  f->reset();  // the last reader lets the archive go
}

// The archive closes while six readers use it. The close waits until every
// reader has read once, so that it falls among running reads whatever the
// speed of the machine; each reader's last read comes after the close.
TEST_F(ZipFSTest, ConcurrentReadersAndClose) {
  auto fs = openZipFS(zip_);
  ASSERT_TRUE(fs.ok());
  std::shared_ptr<SourceFS> view = *fs;
  constexpr int kReaders = 6, kReads = 40;
  std::atomic<int> good{0}, failed{0};
  std::latch firstReads(kReaders);
  std::promise<void> closed;
  std::shared_future<void> afterClose = closed.get_future().share();
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; t++) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < kReads; i++) {
        if (i == kReads - 1) afterClose.wait();
        auto r = view->readFile(t % 2 ? "SD/STR.edf" : "SD/DATALOG/20240301/20240301_221500_BRP.edf");
        if (r.ok()) {
          EXPECT_TRUE(*r == "stored bytes" || *r == big_);
          good++;
        } else {
          EXPECT_NE(r.error().find("source is closed"), std::string::npos) << r.error();
          failed++;
        }
        if (i == 0) firstReads.count_down();
      }
    });
  }
  firstReads.wait();
  view->close();
  closed.set_value();
  for (auto& t : readers) t.join();
  EXPECT_EQ(good + failed, kReaders * kReads);
  EXPECT_GE(good, kReaders);    // every first read came before the close
  EXPECT_GE(failed, kReaders);  // every last read after it
}

TEST_F(ZipFSTest, DroppedViewKeepsOpenFilesReadable) {
  auto fs = openZipFS(zip_);
  ASSERT_TRUE(fs.ok());
  auto f = (*fs)->open("SD/DATALOG/20240301/20240301_221500_BRP.edf");
  ASSERT_TRUE(f.ok());
  fs->reset();  // the view goes, the reader still holds the archive
  auto rest = readAtMost(**f, 1 << 20);
  ASSERT_TRUE(rest.ok()) << rest.error();
  EXPECT_EQ(*rest, big_);
}

// `levels` times `elem` and a slash.
std::string nested(int levels, const std::string& elem, char sep = '/') {
  std::string s;
  for (int i = 0; i < levels; i++) s += elem + sep;
  return s;
}

// An entry name within the limits of a file system opens however deep; one
// beyond them refuses the whole archive, naming the entry by its beginning.
// (Deep names once cost the view memory with the square of their length.)
TEST(ZipFSNames, LongAndDeepEntryNames) {
  TempDir d;
  // 15 folders of 255 bytes and a file name of 256: exactly 4,096 bytes.
  const std::string longest = nested(15, std::string(255, 'l')) + std::string(256, 'f');
  const std::string tooDeep = ": entry name is more than 64 levels deep: ";
  const std::string tooLong = " bytes is longer than the 4096 bytes a file system allows: ";
  struct Case {
    const char* what;
    std::string name;
    std::string found;  // the path in the view; "" when refused
    std::string error;  // after the archive's path
  };
  const Case cases[] = {
      {"64 levels", nested(63, "d") + "f", nested(63, "d") + "f", ""},
      {"64 levels and empty or . elements", "./" + nested(63, "d") + "/./f",
       nested(63, "d") + "f", ""},
      {"4,096 bytes", longest, longest, ""},
      {"65 levels", nested(64, "d") + "f", "", tooDeep + "\"" + nested(24, "d") + "\"…"},
      {"65 levels, Windows separators", nested(64, "d", '\\') + "f", "",
       tooDeep + "\"" + nested(24, "d\\", '\\') + "\"…"},
      {"4,097 bytes", longest + "f", "",
       ": entry name of 4097" + tooLong + "\"" + std::string(48, 'l') + "\"…"},
      {"4,000 levels", nested(4000, "b") + "f", "",
       ": entry name of 8001" + tooLong + "\"" + nested(24, "b") + "\"…"},
  };
  for (const auto& c : cases) {
    const std::string zip = d / "names.zip";
    makeZip(zip, {{"SD/STR.edf", "str", false}, {c.name, "deep", true}});
    auto fs = openSourceFS(zip);
    if (c.found.empty()) {
      ASSERT_FALSE(fs.ok()) << c.what;
      EXPECT_EQ(fs.error(), zip + c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(fs.ok()) << c.what << ": " << fs.error();
    auto content = (*fs)->readFile(c.found);
    ASSERT_TRUE(content.ok()) << c.what << ": " << content.error();
    EXPECT_EQ(*content, "deep") << c.what;
    const std::string folder = c.found.substr(0, c.found.rfind('/'));
    auto list = (*fs)->list(folder);
    ASSERT_TRUE(list.ok()) << c.what << ": " << list.error();
    EXPECT_EQ(names(*list), (std::vector<std::string>{c.found.substr(folder.size() + 1)}))
        << c.what;
    std::vector<std::string> walked = walkAll(**fs, ".");
    EXPECT_EQ(walked.size(), 3 + std::count(c.found.begin(), c.found.end(), '/') + 1) << c.what;
    EXPECT_EQ(walked.back(), c.found) << c.what;
  }
}

TEST(OpenSourceFS, ChoosesByKind) {
  TempDir d;
  writeFile(d / "card/STR.edf", "x");
  writeFile(d / "notes.txt", "x");
  writeFile(d / "broken.ZIP", "this is not an archive");
  auto folder = openSourceFS(d / "card");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ((*folder)->kind(), SourceKind::Folder);
  auto broken = openSourceFS(d / "broken.ZIP");  // upper-case extension: an archive
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().rfind(d / "broken.ZIP: ", 0), 0u) << broken.error();
  EXPECT_FALSE(openSourceFS(d / "notes.txt").ok());
  EXPECT_FALSE(openSourceFS(d / "missing").ok());
}

}  // namespace
}  // namespace plm
