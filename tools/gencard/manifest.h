// The manifest: a JSON description of a generated card (identity, every
// day with its sessions as a reader will see them, events by code, the
// files written), for tests that compare it with what readers find.
#pragma once

#include <string>
#include <vector>

#include "night.h"
#include "options.h"

namespace plm::gencard {

struct ManifestInput {
  const Options* options = nullptr;
  std::string serial;
  std::string identificationFile;
  const std::vector<NightFacts>* nights = nullptr;
  std::vector<std::string> paths;  // every file of the card, sorted
  int64_t bytes = 0;
};

std::string manifestJSON(const ManifestInput& in);

}  // namespace plm::gencard
