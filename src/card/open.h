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
// when neither gave a single day; otherwise ends with `summarise`, which
// fills store.summ (the analysis above this module does that: the module
// that opens sources passes its buildSummaries). Logs the root and device,
// and how long STR.edf and DATALOG took.
//
// Once the cache is loaded, every way out (failure included) saves it
// first, so the header facts gathered so far are kept even by a failed open.
//
// Runs on the caller's thread; the DATALOG index starts its own readers and
// waits for them. Faults on the caller's thread are the caller's to catch.
Result<std::shared_ptr<Store>> OpenStore(std::shared_ptr<SourceFS> view,
                                         const std::string& label,
                                         const std::function<void(Store&)>& summarise);

}  // namespace plm
