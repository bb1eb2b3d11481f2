/*
 * Removes the ".tmp" files left by interrupted saves, in the data folder, its "cache" folder and
 * each real subfolder of "profiles", and logs each path removed.
 */
#include "app/leftovers.h"

#include <filesystem>
#include <vector>

#include "core/atomic_file.h"
#include "core/log.h"
#include "platform/files.h"

namespace plm {

void removeLeftoverTempFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  // The data folder and its "cache" folder are always searched, whether or not they exist.
  std::vector<std::string> folders{dir, (fs::path(dir) / "cache").string()};
  const std::string profiles = (fs::path(dir) / "profiles").string();
  std::vector<platform::FolderEntry> entries;
  // When "profiles" cannot be listed, for instance because it does not exist yet, only the first
  // two folders are cleaned.
  if (!platform::listFolder(profiles, entries).failed()) {
    for (const auto& e : entries) {
      // Links and anything that is not a folder are skipped; only real profile folders are added.
      if (!e.isLink && e.stat.kind == platform::FileKind::Folder) {
        folders.push_back((fs::path(profiles) / e.name).string());
      }
    }
  }
  for (const auto& folder : folders) {
    for (const auto& path : removeLeftoverTemps(folder)) {
      logf("removed %s left by an interrupted save", path);
    }
  }
}

}  // namespace plm
