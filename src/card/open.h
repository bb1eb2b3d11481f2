// OpenStore: turns a source view into a loaded Store.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "card/store.h"
#include "core/result.h"
#include "core/sourcefs.h"

namespace plm {

// Finds the card root (its error is returned unchanged), identifies the
// device, loads the device's cache (cache.h), reads STR.edf when the root
// has one (a failure becomes the warning "STR.edf: <error>") and indexes
// DATALOG when the root has one. Fails with "no usable data in <label>"
// when neither gave a single day; otherwise summarises every day through
// the summaries hook below. Logs the root and device, and how long STR.edf
// and DATALOG took.
//
// Once the cache is loaded, every way out (failure included) saves it
// first, so the header facts gathered so far are kept even by a failed open.
//
// Runs on the caller's thread; the DATALOG index starts its own readers and
// waits for them. Faults on the caller's thread are the caller's to catch.
Result<std::shared_ptr<Store>> OpenStore(std::shared_ptr<SourceFS> view,
                                         const std::string& label);

// The last step of OpenStore: fill store.summ with the summary of every day,
// reusing the cache. The computation lives above this module, so start-up
// installs it here; until then (and after a reset with nullptr) OpenStore
// leaves summ empty. Set before the first open; not meant to change while
// a source is being opened.
void setSummariesHook(std::function<void(Store&)> hook);

}  // namespace plm
