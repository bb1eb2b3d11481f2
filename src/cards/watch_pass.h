// The pieces of the card watcher, apart so that one pass can be run and
// checked on its own.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "cards/card_info.h"

namespace plm {

// Starts the work for a newly detected card (the watcher: a detached
// per-card task running cardTask).
using CardTaskStarter = std::function<void(const CardInfo& card, bool autoOpen)>;

// One pass of the watcher: scans, publishes the list, handles new cards
// (log line, `start`) and then removed ones (log line, and the switch to
// the backup copy when the removed card is the current source). `seen`
// holds the keys ("root|serial") of the cards handled so far.
void watchPass(std::set<std::string>& seen, bool autoOpen, const CardTaskStarter& start);

// The per-card task: with `autoOpen` the owner's profile is made active and
// the card opened; in every case a device without owner is then assigned
// (without switching the active profile) and its backup started.
void cardTask(const CardInfo& card, bool autoOpen);

}  // namespace plm
