// OpenStore: turns a source view into a loaded Store.
#pragma once

#include <memory>
#include <string>

#include "card/store.h"
#include "core/result.h"
#include "core/sourcefs.h"

namespace plm {

// Finds the card root (its error is returned unchanged), identifies the
// device, reads STR.edf when the root has one (a failure becomes the
// warning "STR.edf: <error>") and indexes DATALOG when the root has one.
// Fails with "no usable data in <label>" when neither gave a single day.
// Logs the root and device, and how long STR.edf and DATALOG took.
//
// Runs on the caller's thread; the DATALOG index starts its own readers and
// waits for them. Faults on the caller's thread are the caller's to catch.
Result<std::shared_ptr<Store>> OpenStore(std::shared_ptr<SourceFS> view,
                                         const std::string& label);

}  // namespace plm
