// Card detection. A background task looks every 3 seconds at the places a
// card may appear (the platform's removable roots and the -scan folder),
// opens a newly inserted card under the profile that owns its device and
// backs it up; when the card on screen is pulled, its backup is shown.
#pragma once

#include <string>
#include <vector>

#include "cards/card_info.h"

namespace plm {

// True when `folder` holds an STR.edf whose status can be read, or a
// DATALOG folder.
bool isCardRoot(const std::string& folder);

// Model and serial from the folder's identification file, read as the card
// reader reads it (identifyDevice): Identification.tgt, else
// Identification.json, each only up to its size bound. Both empty when
// neither can be read.
void readIdentQuick(const std::string& folder, std::string* model, std::string* serial);

// The cards present now, in probe order (removable roots, then the scan
// folder). Identity is read anew on every call.
std::vector<CardInfo> scanCards();

// Makes the profile that owns `serial` active (nothing when none does or it
// is active already). False, and logged, when the owner could not be made
// active (profiles.json not writable): its card is then not to be opened.
bool switchToOwner(const std::string& serial);

// Runs for the life of the process. `dataGiven`: a source was named with
// -data, so cards found by the first pass are only backed up, not opened.
[[noreturn]] void cardWatcher(bool dataGiven);

}  // namespace plm
