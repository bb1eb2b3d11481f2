// A seam for tests of syncTree: the hook runs at each selected file's turn,
// before its status is read on the card, with its path relative to the card
// root. It lets a test make a file vanish after the walk or look at the
// backup state while a backup runs. Never set outside tests.
#pragma once

#include <functional>
#include <string>

namespace plm {

void setSyncTurnHook(std::function<void(const std::string& rel)> hook);

}  // namespace plm
