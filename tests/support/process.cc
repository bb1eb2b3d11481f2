/*
 * Starts the built program as a child process with posix_spawn and tracks it. The constructor
 * merges the test's environment with overrides, sends output and error to a log and reads input
 * from /dev/null. wait polls waitpid without blocking; running and kill build on it, and the
 * destructor kills a child that still runs. waitForText polls a log file, and the two clocks time
 * waits against steady and Unix time.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/tempdir.h"

extern char** environ;

namespace plm::test {

std::string pellumorPath() { return std::string(PLM_BINARY_DIR) + "/src/app/pellumor"; }

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& logPath) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; e++) {
    const char* eq = std::strchr(*e, '=');
    if (eq) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [k, v] : env) {
    // An empty override removes the variable instead of setting it empty.
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> envStore;
  for (const auto& [k, v] : vars) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envStore and argStore own the strings; envp and argv only point into them. Both lists end with
  // the null pointer posix_spawn needs.
  for (auto& s : envStore) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStore) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The log is opened for appending, so several runs share one file. The dup2 after it points
  // standard error at the same descriptor.
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  // On failure pid_ stays -1, so started() is false and wait, running and kill do nothing.
  if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&fa);
}

Process::~Process() { kill(); }

bool Process::wait(int timeoutMs) {
  if (done_) return true;
  if (pid_ <= 0) return false;
  long long end = nowMs() + timeoutMs;
  for (;;) {
    int status;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      done_ = true;
      // A child ended by a signal is reported as a shell reports it: SIGKILL (9) gives 137.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (nowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Process::running() { return pid_ > 0 && !wait(0); }

void Process::kill() {
  if (pid_ > 0 && !done_) {
    ::kill(pid_, SIGKILL);
    // Waiting reaps the killed child, so it is not left as a zombie.
    wait(5000);
  }
}

bool waitForText(const std::string& path, const std::string& needle, int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  for (;;) {
    if (readFile(path).find(needle) != std::string::npos) return true;
    if (nowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace plm::test
