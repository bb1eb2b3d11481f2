// Card backup: every detected card is copied into the folder
// profiles/<owner>/cards/<serial> of the data folder, incrementally (a file
// with the same size and a modification time not later than its copy is
// skipped). One backup runs at a time; the card is only read.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace plm {

// The backup folder of a device: below the owning profile (or the active
// one), named by the serial ("unknown" when empty). A serial that is not a
// plain folder name can never lead outside the profile's folder "cards".
std::string backupDirFor(const std::string& serial);

// The folder name a serial gets: "unknown" when empty; path separators,
// drive colons and the other characters a file name cannot hold become "_",
// and so do trailing dots and spaces, which turns "." and ".." into "_" and
// "__".
std::string serialFolderName(const std::string& serial);

// Starts the backup of the card at `root` unless one is running already (the
// request is then dropped). Returns at once.
void startBackup(const std::string& root, const std::string& serial);

// True while a backup task exists.
bool backupRunning();

// Copies the device data of the card at `root` into `folder` (DATALOG,
// SETTINGS, STR*, IDENTIFICATION* at the top, any letter case).
Status syncTree(const std::string& root, const std::string& folder);

// Copies through "<target>.part", sets its times to `mtime` and renames it
// over `target`.
Status copyFile(const std::string& source, const std::string& target,
                std::filesystem::file_time_type mtime);

}  // namespace plm
