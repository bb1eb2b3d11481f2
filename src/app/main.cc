#include <csignal>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/presence.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  plm::platform::configureAllocator();
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);  // a closed page must not end the program
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = plm::runApp(args);
  // Worker threads may still be blocked in streams: end without waiting.
  plm::endProcess(status);
}
