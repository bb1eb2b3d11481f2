// The channel table: which signal of which DATALOG file kind feeds which
// channel of a night. Its order is the order of the channels everywhere:
// in the statistics and in the curves of a night's detail.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace plm {

struct ChannelDef {
  std::string_view key;    // "flow", "press", "leak" ...
  std::string_view label;  // "Flow Rate" ...
  std::string_view kind;   // file kind: "BRP", "PLD" or "SA2" (SAD files count as SA2)
  std::vector<std::string_view> signals;  // EDF labels, in order of preference
  // Curves only: the high-resolution BRP channels never enter the
  // statistics.
  bool curveOnly = false;
};

// The 17 channels in table order.
std::span<const ChannelDef> channelTable();

// The kind a file counts as when matched against the table: "SAD" files
// hold the same oximetry signals as "SA2" files.
std::string_view matchKind(std::string_view fileKind);

}  // namespace plm
