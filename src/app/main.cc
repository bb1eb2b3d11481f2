#include <string>
#include <vector>

#include "app/app.h"
#include "app/presence.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  plm::platform::configureAllocator();
  plm::platform::ignoreBrokenPipes();  // a closed page must not end the program
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = plm::runApp(args);
  // Worker threads may still be blocked in streams: end without waiting.
  plm::endProcess(status);
}
