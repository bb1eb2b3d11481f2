// The current data set. openSource is the only way to replace it: it opens
// a folder, a .zip of a card or the folder of an STR.edf as a read-only
// view, builds a new Store and makes it current only when that succeeded.
// One open runs at a time; a second one fails at once with the busy error.
// Readers take the current Store with cur() and then use it without locks:
// a Store never changes after it was published.
//
// This module sits above the card reader, the analysis and the profiles and
// joins them: an open reads the card, summarises its days, remembers the
// source in the active profile's folder and hands the device to a profile.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "card/store.h"
#include "core/result.h"

namespace plm {

// "a card is being read – please wait", recognised by its code kErrBusy
// (core/result.h); the server answers it with its own status (409 for
// /api/open, 400 for an upload).
const Err& errBusy();
inline bool isBusy(const Err& e) { return e.code() == kErrBusy; }

Status openSource(const std::string& path);

// OpenStore with a fault on the calling thread (malformed data) turned into
// the error "data could not be decoded (malformed file): ...".
Result<std::shared_ptr<Store>> safeOpenStore(std::shared_ptr<SourceFS> view,
                                             const std::string& label);

// The current Store, or nullptr. The caller keeps it alive while using it.
std::shared_ptr<const Store> cur();

// Drops the current Store and closes its archive.
void closeStore();

// Opens the active profile's last source (last.txt), else its last card
// backup (lastbackup.txt). Failures are logged ("reopen <path>: <error>"),
// never returned.
void reopenLast();

// Makes profile `id` active, then closes the current source and reopens the
// profile's last one. "unknown profile" when no profile has this ID.
Status selectProfile(const std::string& id);

// Removes profile `id` (profiles.h, removeProfile); when it was the active
// one, the source is closed and the new active profile's last one opened.
Result<std::string> deleteProfile(const std::string& id);

// Test seams, never set by the program: `fn` runs inside every open, while
// it holds the open lock: just before the days are summarised (a fault
// there is a fault of the open), or once the new Store is current, just
// before its device is claimed. The held program of the browser tests
// holds its loads at the first.
void setBeforeSummariesForTest(std::function<void()> fn);
void setBeforeClaimForTest(std::function<void()> fn);

// The cleaned form of a path, with the platform's separator.
std::string cleanSourcePath(const std::string& path);

}  // namespace plm
