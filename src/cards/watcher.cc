#include "cards/watcher.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "sources/source.h"
#include "cards/backup.h"
#include "cards/watch_pass.h"
#include "core/log.h"
#include "profiles/profiles.h"

namespace plm {

namespace {

std::string cardKey(const CardInfo& c) { return c.Root + "|" + c.Serial; }

// The card on screen was pulled: show its backup copy instead, unless that
// copy is not a card yet or is being written right now.
void switchToBackup(const CardInfo& gone) {
  auto st = cur();
  if (!st || cleanSourcePath(st->Label) != cleanSourcePath(gone.Root)) return;
  std::string dir = backupDirFor(gone.Serial);
  if (!isCardRoot(dir) || backupRunning()) return;
  Status s = openSource(dir);
  if (!s.ok()) logf("switch to backup: %v", s.err());
}

void startDetached(const CardInfo& card, bool autoOpen) {
  try {
    std::thread(cardTask, card, autoOpen).detach();
  } catch (const std::exception& e) {
    logf("card %s: %v", card.Root, std::string(e.what()));
  }
}

}  // namespace

bool switchToOwner(const std::string& serial) {
  std::string owner = profileForSerial(serial);
  if (owner.empty() || owner == activeProfile().ID) return true;
  auto name = activateOwner(owner);
  if (!name.ok()) {
    if (name.err().code() == 404) return true;  // deleted in the meantime: no owner now
    logf("card %s: its profile could not be made active (%v) - not opened", serial, name.err());
    return false;
  }
  logf("card %s belongs to profile %q - switched", serial, *name);
  return true;
}

void cardTask(const CardInfo& card, bool autoOpen) {
  if (autoOpen) {
    // A card whose owner could not be made active is not shown: under the
    // profile that is active it would take that patient's notes and last
    // source.
    if (switchToOwner(card.Serial)) {
      Status s = openSource(card.Root);
      if (!s.ok()) logf("auto-open %s: %v", card.Root, s.err());
    }
  }
  // The backup goes below the profile that owns the device. An open assigns
  // a new device; a card that was not opened (a source named at start, or a
  // failed open) is assigned here, without taking the screen, so that its
  // backup does not land in the active profile of somebody else.
  if (profileForSerial(card.Serial).empty()) {
    (void)claimSerialNamed(card.Serial, card.Model, /*activateNew=*/false);
  }
  // openSource returns only when the load is over, so the backup never
  // competes with the load for the card.
  startBackup(card.Root, card.Serial);
}

void watchPass(std::set<std::string>& seen, bool autoOpen, const CardTaskStarter& start) {
  std::vector<CardInfo> now = scanCards();
  std::vector<CardInfo> before = replaceCards(now);

  for (const auto& c : now) {
    if (!seen.insert(cardKey(c)).second) continue;
    logf("card detected: %s %s SN %s", c.Root, c.Model, c.Serial);
    start(c, autoOpen);
  }
  for (const auto& old : before) {
    bool present = std::any_of(now.begin(), now.end(), [&](const CardInfo& c) {
      return c.Root == old.Root && c.Serial == old.Serial;
    });
    if (present) continue;
    seen.erase(cardKey(old));
    logf("card removed: %s", old.Root);
    switchToBackup(old);
  }
}

void cardWatcher(bool dataGiven) {
  std::set<std::string> seen;
  // A source named with -data stays on screen: the cards found by the
  // first pass are only backed up.
  bool autoOpen = !dataGiven;
  for (;;) {
    watchPass(seen, autoOpen, startDetached);
    autoOpen = true;
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
}

}  // namespace plm
