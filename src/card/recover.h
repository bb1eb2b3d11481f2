// Fault containment for the units of work of a load. Every read of card
// bytes is bounds-checked; a check that fails on malformed data throws, and
// the throw is stopped at the boundary of its unit (one session group of the
// DATALOG index, one day), where it becomes a warning instead of ending the
// program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plm {

struct Store;

// "<label>: internal error on malformed data: <what>".
std::string malformedText(std::string_view label, std::string_view what);

// Runs `task`. When it throws, the fault is stopped here: the message
// malformedText(label, description of the fault) is logged as a line of its
// own and appended to the store's warnings. Returns false after a fault.
bool recoverTo(Store& store, std::string_view label, const std::function<void()>& task);

}  // namespace plm
