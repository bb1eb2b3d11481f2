// Stat: the statistics of one signal over one therapy day, in the channel's
// unit. A Stat with every field 0 means that no valid sample went in.
#pragma once

#include <cstdint>

#include "core/json.h"

namespace plm {

struct Stat {
  double Med = 0;   // "med", median
  double P95 = 0;   // "p95", 95th percentile
  double Max = 0;   // "max"
  double Min = 0;   // "min"
  double Mean = 0;  // "mean"
  int64_t N = 0;    // "n", number of samples that went in

  void toJSON(JsonWriter& w) const;
};

}  // namespace plm
