// Runs the real program as a child process for integration tests, in a
// home of its own and with a fake browser first on PATH (so that no test
// ever starts the real one).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace plm::test {

// The built executable.
std::string pellumorPath();

class Process {
 public:
  // Starts `program` with `args`; `env` entries override or (with an empty
  // value) remove variables of the test's own environment. Standard error
  // and output go to `logPath`.
  Process(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env, const std::string& logPath);
  ~Process();  // kills the process if it still runs

  bool started() const { return pid_ > 0; }
  // Waits up to timeoutMs; true when the process ended (status in exitCode).
  bool wait(int timeoutMs);
  bool running();
  int exitCode() const { return code_; }
  void kill();

 private:
  pid_t pid_ = -1;
  int code_ = -1;
  bool done_ = false;
};

// Polls `path` until its content contains `needle` or the timeout.
bool waitForText(const std::string& path, const std::string& needle, int timeoutMs);

// Milliseconds since an arbitrary start (steady clock).
long long nowMs();

// Milliseconds since 1970 (the system clock). The program's exit rules count
// Unix seconds, so their deadlines are measured with this: a virtual machine
// that was paused steps its system clock past the steady one on resuming.
long long wallMs();

}  // namespace plm::test
