// Detected cards and the backup of the latest one, as the state answer shows
// them. The card watcher and the backup fill them; until a card has been
// seen both are empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"

namespace plm {

struct CardInfo {
  std::string Root;    // "root"
  std::string Model;   // "model"
  std::string Serial;  // "serial"
  void toJSON(JsonWriter& w) const;
};

struct BackupState {
  bool Running = false;   // "running"
  std::string Dir;        // "dir"
  std::string Serial;     // "serial"
  int64_t Files = 0;      // "files"
  int64_t Copied = 0;     // "copied"
  int64_t Bytes = 0;      // "bytes"
  int64_t Total = 0;      // "total"
  std::string Finished;   // "finished"
  std::string Error;      // "error", left out when empty
  void toJSON(JsonWriter& w) const;
};

// The cards found by the watcher's last pass, in scan order; [] when none.
std::vector<CardInfo> cardsSnapshot();
// The watcher's swap: publishes the cards of a new pass and returns the
// previous list.
std::vector<CardInfo> replaceCards(std::vector<CardInfo> now);
// The inserted card whose root, cleaned, equals `label`; false when none.
bool isCardSource(const std::string& label, CardInfo* out);
// A copy of the latest backup's state.
BackupState backupSnapshot();

}  // namespace plm
