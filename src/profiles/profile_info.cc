#include "profiles/profile_info.h"

namespace plm {

// Profiles fill this in once they exist.
ActiveProfile activeProfileInfo() { return {}; }

}  // namespace plm
