// Opening a data source: the one way the current data set is replaced.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "analysis/summaries.h"
#include "sources/source.h"
#include "card/card_fixture.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "server/source_fixture.h"
#include "support/tempdir.h"

namespace plm {
namespace {

namespace fs = std::filesystem;

class SourceTest : public test::SourceFixture {
 protected:
  std::string lastTxt() { return test::readFile(dir_ / "last.txt"); }
};

TEST_F(SourceTest, OpensAFolderAndRemembersItCleaned) {
  std::string path = card("airsense10-autoset");
  ASSERT_TRUE(openSource(path + "//./").ok());
  auto st = cur();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->Label, path);
  EXPECT_EQ(st->Device.Serial, "22201559950");
  EXPECT_EQ(lastTxt(), path);
  EXPECT_FALSE(fs::exists(dir_ / "last.txt.tmp"));
  std::string log = test::readFile(dir_ / "app.log");
  EXPECT_NE(log.find("open " + path + " \u2026"), std::string::npos);
  EXPECT_NE(log.find("opened " + path + ": "), std::string::npos);
}

// A fault anywhere in an open (here: a seam that faults while the days are
// summarised) fails that open alone; the data set shown before stays.
TEST_F(SourceTest, AFaultDuringAnOpenFailsItAndKeepsThePreviousSource) {
  const std::string before = card("airsense10-autoset");
  ASSERT_TRUE(openSource(before).ok());
  setBeforeSummariesForTest([] { throw std::out_of_range("index 9 out of range"); });
  Status s = openSource(card("aircurve10-vauto"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "data could not be decoded (malformed file): index 9 out of range");
  EXPECT_EQ(s.err().code(), kErrMalformed);
  EXPECT_EQ(cur()->Label, before);
  EXPECT_EQ(lastTxt(), before);
}

TEST_F(SourceTest, ChoosesTheViewByKind) {
  // An upper-case .ZIP is an archive; STR.edf in any case opens its folder.
  std::string zip = dir_ / "CARD.ZIP";
  cardtest::zipFolder(card("aircurve10-vauto"), zip);
  ASSERT_TRUE(openSource(zip).ok());
  EXPECT_EQ(cur()->FS->kind(), SourceKind::Zip);
  EXPECT_EQ(cur()->Device.Model, "AirCurve 10 VAuto");

  std::string copy = dir_ / "copy";
  fs::copy(card("airsense11-autoset"), copy, fs::copy_options::recursive);
  fs::rename(copy + "/STR.edf", copy + "/str.EDF");
  ASSERT_TRUE(openSource(copy + "/str.EDF").ok());
  EXPECT_EQ(cur()->FS->kind(), SourceKind::Folder);
  EXPECT_EQ(cur()->Label, copy + "/str.EDF");
}

TEST_F(SourceTest, FailedOpensLeaveTheCurrentSourceAndLastTxt) {
  std::string good = card("airsense10-autoset");
  ASSERT_TRUE(openSource(good).ok());
  auto before = cur();
  test::writeFile(dir_ / "notes.txt", "x");
  test::writeFile(dir_ / "broken.zip", "not a zip");
  fs::create_directories(dir_ / "empty");
  struct Case {
    std::string path;
    std::string error;  // a prefix of the expected message
    int code;           // what the page is told
  };
  const Case cases[] = {
      {dir_ / "notes.txt", "choose the SD-card folder, a .zip of it, or STR.edf", kErrBadPath},
      {dir_ / "missing", "stat " + (dir_ / "missing") + ": ", kErrBadPath},
      {dir_ / "broken.zip", dir_ / "broken.zip", kErrMalformed},
      {dir_ / "empty", "no ResMed data found (DATALOG folder or STR.edf missing)", kErrNoCard},
  };
  for (const auto& c : cases) {
    Status s = openSource(c.path);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.error().substr(0, c.error.size()), c.error) << s.error();
    EXPECT_EQ(s.err().code(), c.code) << s.error();
    EXPECT_EQ(cur(), before) << c.path;
    EXPECT_EQ(lastTxt(), good) << c.path;
  }
}

TEST_F(SourceTest, SecondOpenWhileOneRunsIsBusyAtOnce) {
  std::mutex mu;
  std::condition_variable cv;
  bool inside = false, release = false;
  // The claim of the serial comes while the first open still holds the lock.
  setBeforeClaimForTest([&] {
    std::unique_lock<std::mutex> g(mu);
    inside = true;
    cv.notify_all();
    cv.wait(g, [&] { return release; });
  });
  auto first = std::async(std::launch::async, [&] { return openSource(card("airsense10-autoset")); });
  {
    std::unique_lock<std::mutex> g(mu);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(20), [&] { return inside; }));
  }
  Status second = openSource(card("aircurve10-vauto"));
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(isBusy(second.err()));
  EXPECT_EQ(second.error(),
            "es wird gerade eine Karte gelesen \u2013 bitte warten / a card is being read \u2013 "
            "please wait");
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(first.get().ok());
  EXPECT_EQ(cur()->Device.Model, "AirSense 10 AutoSet");
}

// A request still holding the previous data set gets read errors once the
// archive behind it is closed, never a crash.
TEST_F(SourceTest, OpeningAnotherSourceClosesThePreviousArchive) {
  std::string zip = dir_ / "card.zip";
  cardtest::zipFolder(card("airsense11-autoset"), zip);
  ASSERT_TRUE(openSource(zip).ok());
  auto old = cur();
  ASSERT_TRUE(old->FS->list(".").ok());
  ASSERT_TRUE(openSource(card("airsense10-autoset")).ok());
  EXPECT_FALSE(old->FS->list(".").ok());
  EXPECT_FALSE(old->FS->open("STR.edf").ok());

  // The night with curves, asked for through the old data set: no curve
  // can be read any more, and the night keeps the figures of its open
  // rather than figures recomputed from nothing.
  std::string night;
  for (const auto& [date, sum] : old->summ)
    if (sum->Sessions > 0 && !sum->Counts.empty()) night = date;
  ASSERT_FALSE(night.empty());
  auto detail = Detail(*old, night);
  ASSERT_TRUE(detail.ok()) << detail.error();
  EXPECT_TRUE(detail->Channels.empty());
  EXPECT_EQ(detail->Summary, old->summ.at(night));
}

TEST(CleanSourcePathTest, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/data/copy/", "/data/copy"}, {"/data//copy", "/data/copy"}, {"/data/./copy/.", "/data/copy"},
      {"/data/x/../copy", "/data/copy"}, {"/../data", "/data"}, {"a/../..", ".."},
      {"", "."}, {"/", "/"}, {"rel/dir/", "rel/dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanSourcePath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace plm
