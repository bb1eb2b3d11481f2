// The current data set. openSource is the only way to replace it: it opens
// a folder, a .zip of a card or the folder of an STR.edf as a read-only
// view, builds a new Store and makes it current only when that succeeded.
// One open runs at a time; a second one fails at once with the busy error.
// Readers take the current Store with cur() and then use it without locks:
// a Store never changes after it was published.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "card/store.h"
#include "core/result.h"

namespace plm {

// The code of the busy error (see Err::code).
constexpr int kErrBusy = 409;
// "a card is being read – please wait", recognised by its code.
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

// Hooks installed at start-up by the profiles: the folder that receives
// "last.txt" (the data folder when unset or empty), and the claim of a newly
// opened device's serial.
void setActiveDirHook(std::function<std::string()> hook);
void setClaimSerialHook(std::function<void(const std::string& serial, const std::string& model)> hook);

// The cleaned form of a path, with the platform's separator.
std::string cleanSourcePath(const std::string& path);

}  // namespace plm
