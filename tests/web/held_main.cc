// The program as the browser tests need it for a load they can look at: it
// is pellumor itself, except that an open waits, before its days are
// summarised, for as long as the file named by PELLUMOR_HOLD exists (at
// most two minutes, so that a test that dies cannot leave it hanging).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/presence.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const char* env = std::getenv("PELLUMOR_HOLD");
  std::string hold = env ? env : "";
  auto wait = [hold] {
    if (hold.empty()) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::error_code ec;
    while (std::filesystem::exists(hold, ec) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = plm::runApp(args, wait);
  plm::endProcess(status);
}
