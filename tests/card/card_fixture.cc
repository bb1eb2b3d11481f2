/*
 * Builds the fixtures for the card tests. It finds the sample cards, writes small card trees and
 * packs a folder into a deflated .zip with libzip, and it can corrupt one entry of that .zip. It
 * also opens folder and .zip views, makes a bare Store over a view, and builds minimal EDF files
 * and wall-clock times for the expected values. The helpers report through gtest, so a problem is
 * recorded against the running test: an ASSERT leaves only the helper, and the view helpers return
 * null for the caller to check.
 */
#include "card_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace plm::cardtest {

namespace stdfs = std::filesystem;

std::string cardsDir() {
  std::string dir;
  // A PELLUMOR_CARDS that is set but empty counts as unset and falls back to the folder beside the
  // source tree.
  if (const char* env = std::getenv("PELLUMOR_CARDS"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    dir = std::string(PLM_SOURCE_DIR) + "/../shared/cards";
  }
  // A missing folder is only a non-fatal failure; the path is still returned.
  if (!stdfs::is_directory(dir)) {
    ADD_FAILURE() << "the sample cards are missing at " << dir
                  << " (set PELLUMOR_CARDS to their folder)";
  }
  return dir;
}

void writeTree(const std::string& dir, const Tree& files) {
  for (const auto& [rel, content] : files) test::writeFile(dir + "/" + rel, content);
}

void zipFolder(const std::string& dir, const std::string& zipPath, const std::string& prefix) {
  int err = 0;
  // ZIP_TRUNCATE makes libzip ignore the contents of an existing archive at zipPath, so each call
  // starts from an empty archive.
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr) << "zip_open " << err;
  std::vector<stdfs::path> files;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // Sorting gives the archive the same entry order on every run, whatever order the directory walk
  // yields.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // Entry names always use forward slashes. With prefix "SD/", the file a/b.edf becomes
    // SD/a/b.edf. Only regular files were collected, so the archive holds no folder entries.
    std::string name = prefix + stdfs::relative(f, dir).generic_string();
    // Start 0 and length -1 take the whole file. libzip reads it when the archive is written at
    // zip_close.
    zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
    ASSERT_NE(src, nullptr) << zip_strerror(za);
    zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0) << zip_strerror(za);
    // The fastest deflate level keeps the tests quick; the entries are
    // deflated all the same.
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1), 0);
  }
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

void breakZipEntry(const std::string& zipPath, const std::string& entryName) {
  std::string bytes = test::readFile(zipPath);
  // The first appearance of the name is in the entry's local header, which
  // begins 30 bytes before it with the signature PK\3\4.
  size_t at = bytes.find(entryName);
  ASSERT_NE(at, std::string::npos);
  // The name must lie at least one fixed header length into the file; otherwise hdr would wrap
  // below zero.
  ASSERT_GE(at, 30u);
  size_t hdr = at - 30;
  ASSERT_EQ(bytes.substr(hdr, 4), std::string("PK\x03\x04", 4));
  auto u16 = [&](size_t o) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[o])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[o + 1])) << 8;
  };
  // Offset 8 of the local header holds the compression method, and 8 means deflate.
  ASSERT_EQ(u16(hdr + 8), 8u) << "entry is not deflated";
  // The data follows the 30-byte fixed header, the file name (length at offset 26) and the extra
  // field (length at offset 28). For example, a 40-byte name with no extra field puts the data at
  // hdr + 70.
  size_t data = hdr + 30 + u16(hdr + 26) + u16(hdr + 28);
  // A final block of the reserved type 3: every inflater refuses it.
  for (size_t i = 0; i < 16 && data + i < bytes.size(); i++) bytes[data + i] = '\xff';
  // Each 0xff byte has its low bit set (final block) and the next two bits set to 11. The loop
  // stops early if the file ends within 16 bytes. The whole archive is then rewritten with sizes,
  // CRC and central directory unchanged.
  std::ofstream(zipPath, std::ios::binary | std::ios::trunc) << bytes;
}

std::shared_ptr<SourceFS> folderView(const std::string& dir) {
  // On failure the error is recorded and null is returned, so callers assert on the pointer before
  // using it.
  auto v = openFolderFS(dir);
  EXPECT_TRUE(v.ok()) << v.error();
  return v.ok() ? *v : nullptr;
}

std::shared_ptr<SourceFS> zipView(const std::string& zipPath) {
  auto v = openZipFS(zipPath);
  EXPECT_TRUE(v.ok()) << v.error();
  return v.ok() ? *v : nullptr;
}

std::shared_ptr<Store> storeOver(std::shared_ptr<SourceFS> view, const std::string& root) {
  auto s = std::make_shared<Store>();
  s->FS = std::move(view);
  s->Root = root;
  s->Label = "test";
  return s;
}

std::string sessionEDF(const std::string& date, const std::string& time, int records,
                       const std::string& recDur) {
  // One signal with one sample per record keeps the file small. The announced count equals the
  // records written, so 10 records of "60" seconds end the file 600 s after its header's start.
  testing::WFile f;
  f.date = date;
  f.time = time;
  f.records = std::to_string(records);
  f.duration = recDur;
  testing::WSignal s;
  s.samples = "1";
  f.signals = {s};
  f.dataRecords = records;
  return testing::writeEDF(f);
}

WallTime wall(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  // The date becomes a day count through chrono's civil calendar, and the time of day is added to
  // it as durations.
  return WallTime(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s));
}

}  // namespace plm::cardtest
