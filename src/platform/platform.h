// Everything that depends on the operating system lives behind this header
// and its neighbours (files.h: files and folders; net.h: sockets): where the
// user's configuration lives, how paths are separated, which browsers may
// show the window, how a child process is started, the local clock. There is
// one implementation per system (platform_linux.cc, platform_windows.cc).
//
// This layer stands below everything else of the program, the core
// included: it uses nothing of it, and reports failures as plain values.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

// Where mounted volumes appear that fileSystemRoots does not list already
// (Linux: removableRoots(); Windows: none, the drive roots are the volumes).
std::vector<std::string> volumeFolders();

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
// are tens of megabytes) or a card's opening the process would otherwise
// stay that large. From the first call on, the allocator also gives back
// by itself what it holds free beyond a few megabytes.
void returnFreeMemory();

// Called once at start, before any thread: large blocks (a night's samples,
// a file read whole) are to go back to the system when they are freed. By
// default the C library raises its threshold for that after the first such
// block, and keeps the next ones in its pools, tens of megabytes per
// thread, which returnFreeMemory cannot reach. The threads share one pool,
// so that what one request freed serves the next on any thread. Until the
// first returnFreeMemory, the heap's first tens of megabytes are kept for
// the first card's opening, in large pages where the system has them.
void configureAllocator();

// Asks the system to back the n bytes at p with memory now, in one call,
// when they are not backed yet (with large pages where the system has them
// on request): a sample buffer freshly taken from the system would
// otherwise fault in page by page as it is first written.
// Does nothing for small buffers, for memory already in use, and where the
// system offers no such call.
void prefaultForWrite(void* p, size_t n);

// Called once at start: writing to a connection the peer has closed must
// fail as an error, not end the program (POSIX systems send a signal).
void ignoreBrokenPipes();

// t broken down in the local time zone. When utcOffset is not null it
// receives the zone's offset from UTC at t in seconds, east positive.
std::tm localTime(std::time_t t, long* utcOffset = nullptr);

// A started child process.
class Child {
 public:
  virtual ~Child() = default;
  // Blocks until the process has ended.
  virtual void wait() = 0;
};

// Starts `program` with `args` without waiting for it. Null when the
// program cannot be started at all; `why` then receives the reason.
std::unique_ptr<Child> startProcess(const std::string& program,
                                    const std::vector<std::string>& args,
                                    std::string* why = nullptr);

}  // namespace plm::platform
