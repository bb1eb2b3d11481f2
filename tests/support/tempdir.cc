/*
 * Creates a uniquely named temporary folder with mkdtemp and removes its whole tree on
 * destruction. The helpers read a whole file and write one, creating its parent folders first.
 */
#include "support/tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plm::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "plm-test-XXXXXX").string();
  char* p = ::mkdtemp(tmpl.data());
  // If mkdtemp fails, path_ stays empty and the destructor removes nothing.
  path_ = p ? p : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content, bool executable) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
  }
  if (executable) ::chmod(path.c_str(), 0755);
}

}  // namespace plm::test
