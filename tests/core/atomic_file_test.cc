// Whole files written in one step and read back, whatever their size says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/atomic_file.h"

namespace plm {
namespace {

std::string scratchFolder() {
  auto dir = std::filesystem::temp_directory_path() /
             ("plm-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Sizes around the first block, the block's page and the size from which
// the buffer is backed in one call.
TEST(ReadWholeFile, ReadsBackWhatWasWritten) {
  const std::string dir = scratchFolder();
  for (size_t n : {0, 1, 4095, 4096, 4097, 131071, 131072, 300001}) {
    std::string content(n, '\0');
    for (size_t i = 0; i < n; i++) content[i] = static_cast<char>((i * 131) ^ (i >> 9));
    const std::string path = dir + "/f" + std::to_string(n);
    ASSERT_TRUE(writeFileAtomic(path, content).ok()) << n;
    auto back = readWholeFile(path);
    ASSERT_TRUE(back.ok()) << n << ": " << back.error();
    EXPECT_EQ(*back, content) << n;
  }
  std::filesystem::remove_all(dir);
}

// A file whose size says nothing of its content (the system's own files
// report 0) is read to its end all the same.
TEST(ReadWholeFile, ReadsPastTheAnnouncedSize) {
  auto status = readWholeFile("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(status->starts_with("Name:"));
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST(ReadWholeFile, MissingFileSaysWhich) {
  const std::string dir = scratchFolder();
  auto r = readWholeFile(dir + "/none");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("open " + dir + "/none: ")) << r.error();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plm
