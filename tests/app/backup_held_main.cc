// The program as the kill test needs it to cut a backup short whatever the
// speed of the machine: it is pellumor itself, except that when
// PELLUMOR_HOLD_BACKUP names a file and PELLUMOR_HOLD_BACKUP_AT a number n,
// the first backup stops at the turn of its n-th file (the files before it
// copied, none after it), writes that file and waits there, at most two
// minutes, so that a test that dies cannot leave it hanging.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/presence.h"
#include "cards/sync_hook.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const char* marker = std::getenv("PELLUMOR_HOLD_BACKUP");
  const char* at = std::getenv("PELLUMOR_HOLD_BACKUP_AT");
  if (marker != nullptr && at != nullptr) {
    plm::setSyncTurnHook([marker = std::string(marker), n = std::atoi(at),
                          turn = 0](const std::string& rel) mutable {
      if (++turn != n) return;
      std::ofstream(marker) << rel << "\n";
      std::this_thread::sleep_for(std::chrono::minutes(2));
    });
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = plm::runApp(args);
  plm::endProcess(status);
}
