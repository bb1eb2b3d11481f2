/*
 * Starts the program's window by trying each browser candidate in application mode with a private
 * profile under the data folder. It falls back to the system's default-browser command when no
 * candidate starts. Every started browser is waited for on a detached thread. For a non-detached
 * candidate browser, that thread fires an ExitSignal when the browser ends. The caller can block
 * on this signal through wait().
 */
#include "app/window.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/appdirs.h"
#include "core/log.h"
#include "platform/platform.h"

namespace plm {

// The state lives behind a shared_ptr, so fire() and wait() reach one flag and condition from
// different threads.
struct ExitSignal::State {
  std::mutex mu;
  std::condition_variable cv;
  bool fired = false;
};

std::shared_ptr<ExitSignal::State> ExitSignal::make() { return std::make_shared<State>(); }

void ExitSignal::fire() {
  {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->fired = true;
  }
  s_->cv.notify_all();
}

void ExitSignal::wait() {
  std::unique_lock<std::mutex> g(s_->mu);
  // The predicate reads the flag under the lock, so a wait that starts after fire() returns at
  // once.
  s_->cv.wait(g, [&] { return s_->fired; });
}

std::shared_ptr<ExitSignal> openWindow(const std::string& address, bool detached) {
  std::string profile =
      (std::filesystem::path(dataFolder()) / "window").string();
  std::vector<std::string> args = {
      "--app=" + address,        "--user-data-dir=" + profile,  "--no-first-run",
      "--no-default-browser-check", "--window-size=1440,920", "--disable-features=Translate"};
  // The first candidate whose process starts is used, and later candidates are never tried.
  for (const std::string& cand : platform::browserCandidates()) {
    auto child = platform::startProcess(cand, args);
    if (!child) continue;
    logf("window: %s", cand);
    // Even a detached browser is waited for on a thread of its own, so that
    // it never lingers as a zombie; only the running instance gets a signal.
    std::shared_ptr<ExitSignal> sig = detached ? nullptr : std::make_shared<ExitSignal>();
    std::thread([c = std::shared_ptr<platform::Child>(std::move(child)), sig] {
      c->wait();
      if (sig) sig->fire();
    }).detach();
    return sig;
  }
  // This fallback is reached only when no candidate started. The address becomes the command's
  // last argument, and nullptr is returned even when the browser starts.
  std::vector<std::string> cmd = platform::defaultBrowserCommand();
  if (!cmd.empty()) {
    std::vector<std::string> rest(cmd.begin() + 1, cmd.end());
    rest.push_back(address);
    auto child = platform::startProcess(cmd[0], rest);
    if (child) {
      std::thread([c = std::shared_ptr<platform::Child>(std::move(child))] {
        c->wait();
      }).detach();
    }
  }
  return nullptr;
}

}  // namespace plm
