// The program's window: a browser in application mode (no address bar or
// tabs) with its own private profile in the data folder, or, when no such
// browser can be started, the system's default browser with the address.
#pragma once

#include <memory>
#include <string>

namespace plm {

// Fires once, when the started browser process has ended.
class ExitSignal {
 public:
  void fire();
  void wait();

 private:
  struct State;
  std::shared_ptr<State> s_ = make();
  static std::shared_ptr<State> make();
};

// Opens the window on `address`. Returns the exit signal of the started
// browser, or nullptr when `detached`, when the default browser was used, or
// when nothing could be started.
std::shared_ptr<ExitSignal> openWindow(const std::string& address, bool detached);

}  // namespace plm
