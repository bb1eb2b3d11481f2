// The active profile as other parts see it: its ID and name, both empty
// when no profile is active.
#pragma once

#include <string>

namespace plm {

struct ActiveProfile {
  std::string ID;
  std::string Name;
};

ActiveProfile activeProfileInfo();

}  // namespace plm
