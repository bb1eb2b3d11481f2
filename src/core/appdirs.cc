/*
 * Holds the data folder, scan folder and cache-folder hook in file-local globals; each setter
 * replaces its value by move, and the getters return references to the stored strings.
 */
#include "core/appdirs.h"

namespace plm {

namespace {
std::string gDataFolder;
std::string gScanFolder;
CacheFolderHook gCacheHook;
}  // namespace

const std::string& dataFolder() { return gDataFolder; }
void setDataFolder(std::string dir) { gDataFolder = std::move(dir); }
const std::string& scanFolder() { return gScanFolder; }
void setScanFolder(std::string dir) { gScanFolder = std::move(dir); }
void setCacheFolderHook(CacheFolderHook hook) { gCacheHook = std::move(hook); }
std::string cacheFolderFor(const std::string& serial) {
  return gCacheHook ? gCacheHook(serial) : std::string();
}

}  // namespace plm
