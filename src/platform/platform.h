// Everything that depends on the operating system lives behind this header:
// where the user's configuration lives, how paths are separated, which
// browsers may show the window and how a child process is started. There is
// one implementation per system (platform_linux.cc, platform_windows.cc).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace plm::platform {

// The user's configuration directory (Linux: $XDG_CONFIG_HOME, else
// ~/.config; Windows: %APPDATA%), or "" when it cannot be determined.
std::string configDir();

// The system's temporary directory.
std::string tempDir();

// The user's home directory, or "" when unknown.
std::string homeDir();

// The running system and architecture in the program's words ("linux",
// "windows"; "amd64", "arm64", ...).
std::string osName();
std::string archName();

// The separator of the platform's own paths ('/' or '\\').
char pathSeparator();

// Where a card may appear: the folders the card watcher probes on every
// pass, in a fixed order (Linux: the folders directly below /media/$USER and
// /run/media/$USER, sorted by name; Windows: the drive roots D:\ to Z:\,
// present or not).
std::vector<std::string> removableRoots();

// The roots a folder chooser starts from (Linux: "/"; Windows: the drive
// roots C:\ to Z:\ that exist).
std::vector<std::string> fileSystemRoots();

// The programs that may show the program's window, most preferred first:
// absolute paths of the candidates that exist.
std::vector<std::string> browserCandidates();

// The command that hands an address to the system's default browser: the
// program and its arguments before the address.
std::vector<std::string> defaultBrowserCommand();

// Hands memory the program has freed back to the system. The allocator
// keeps freed blocks for reuse, so after one large answer (a night's curves
// are tens of megabytes) the process would otherwise stay that large.
void returnFreeMemory();

// Called once at start, before any thread: large blocks (a night's samples,
// a file read whole) are to go back to the system when they are freed. By
// default the C library raises its threshold for that after the first such
// block, and keeps the next ones in its pools, tens of megabytes per
// thread, which returnFreeMemory cannot reach.
void configureAllocator();

// A started child process.
class Child {
 public:
  virtual ~Child() = default;
  // Blocks until the process has ended.
  virtual void wait() = 0;
};

// Starts `program` with `args` without waiting for it. Fails when the
// program cannot be started at all.
Result<std::unique_ptr<Child>> startProcess(const std::string& program,
                                            const std::vector<std::string>& args);

}  // namespace plm::platform
