// Finding the card inside a source. A source may be the card itself, a copy
// of it in some folder, or an archive that holds the card one or more
// folders down ("SD/DATALOG/...").
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sourcefs.h"

namespace plm {

// The card root: the parent of the first DATALOG folder or STR.edf file
// (letter case aside) met in a depth-first walk in name order. Folders whose
// path holds more than three "/" are neither examined nor entered, so
// DATALOG is found down to a/b/c/DATALOG and STR.edf down to
// a/b/c/d/STR.edf. Links are never met: the view leaves them out (what they
// lead to lies outside the chosen folder; a folder such as /proc links to
// other processes' working folders). "." when the card is the top of the
// source. Fails with "no ResMed data found (DATALOG folder or STR.edf
// missing)".
Result<std::string> FindRoot(const SourceFS& view);

// The path of the child of `folder` whose name equals `name` without regard
// to letter case (Unicode simple case folding), as the listing spells it;
// the first such entry in name order. Empty when there is none or the
// folder cannot be listed.
std::string ciJoin(const SourceFS& view, std::string_view folder, std::string_view name);

}  // namespace plm
