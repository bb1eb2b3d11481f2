// Process-wide values that start-up writes once, before any background task
// or request handler runs, and that are only read afterwards.
#pragma once

#include <functional>
#include <string>

namespace plm {

// The data folder: profiles, notes, backups, caches and the log live here.
const std::string& dataFolder();
void setDataFolder(std::string dir);

// The extra folder watched for a card (may be empty).
const std::string& scanFolder();
void setScanFolder(std::string dir);

// Where the cache file of the device with this serial lives. An unset hook
// or an empty result means that no cache is used.
using CacheFolderHook = std::function<std::string(const std::string& serial)>;
void setCacheFolderHook(CacheFolderHook hook);
std::string cacheFolderFor(const std::string& serial);

}  // namespace plm
