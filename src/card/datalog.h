// The session index of DATALOG: one sub-folder per date, several EDF files
// per session told apart by a three-letter kind in the name. The index is
// built from the EDF headers alone (or the cache); no sample is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plm {

struct Store;

// A DATALOG file name split up: "20240301_221500_BRP.edf" gives the stem
// "20240301_221500" and the kind "BRP". The name must be exactly eight
// digits, "_", six digits, "_", three ASCII letters or digits and ".edf"
// (lower case); the kind is upper-cased.
struct DatalogName {
  std::string stem;
  std::string kind;
};
std::optional<DatalogName> matchDatalogName(std::string_view name);

// Indexes the DATALOG folder at `path` inside the store's view into
// store.days and store.files:
//  - files of kind BRP, PLD, SA2 and SAD are grouped by stem (a stem whose
//    digits are no valid date and time is passed over); CSL and EVE files
//    are event files of their folder; other kinds only get size and time;
//  - each group's start and end come from its files' headers, read by at
//    most 8 readers at once; the stem's time only stands in for a group
//    without a readable header. A stem more than 5 minutes away from the
//    headers' start gives one warning naming the group and both times. A
//    file that cannot be read becomes a warning, and a fault while reading
//    one group becomes that group's warning
//    "session <stem>: internal error on malformed data: ...";
//  - groups, and then sessions, longer than kLongestSession are left out,
//    each with a warning naming it;
//  - groups are merged into sessions (mergeSessions), sessions shorter than
//    a second dropped, the rest filed under the therapy day of their header
//    start (dayOf), whatever folder or name they have; a day gets the event
//    files of every folder its sessions come from.
// A DATALOG that cannot be listed gives one warning and no days. Publishes
// the load stages "folders" and "headers". beforeHeaders, when set, runs
// once the folders are listed and before the first header is looked up:
// the opener attaches the cache there, so that listing and loading the
// cache overlap.
void scanDatalog(Store& store, const std::string& path,
                 const std::function<void()>& beforeHeaders = {});

}  // namespace plm
