/*
 * Reads package.json from the source tree and returns its "version" string. It throws
 * runtime_error when the file is unreadable, is not JSON or has no string version.
 */
#include "support/package.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace plm::test {

std::string packageVersion() {
  std::ifstream in(std::string(PLM_SOURCE_DIR) + "/package.json");
  std::ostringstream text;
  text << in.rdbuf();
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!in || j.is_discarded() || !j.contains("version") || !j["version"].is_string()) {
    throw std::runtime_error("package.json has no version");
  }
  return j["version"].get<std::string>();
}

}  // namespace plm::test
