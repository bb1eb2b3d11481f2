// The process-wide BackupState as the backup updates it. Each call takes the
// backup lock for that one update only, never during file operations.
#pragma once

#include <cstdint>
#include <string>

#include "cards/card_info.h"
#include "core/result.h"

namespace plm {

// Replaces the whole state: running, `dir`, `serial`, all counters zero.
void backupBegin(const std::string& dir, const std::string& serial);
// The number of files selected, once the walk of the card is done.
void backupSetTotal(int64_t total);
// One selected file examined (its status could be read on the card).
void backupCountFile();
// One file copied, `bytes` long.
void backupCountCopied(int64_t bytes);
// Running no; the error of `result`, or the local time of the end as
// "YYYY-MM-DD HH:MM:SS". Returns a copy of the final state.
BackupState backupEnd(const Status& result);

}  // namespace plm
