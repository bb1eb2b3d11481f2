// Linux: the configuration lives under XDG_CONFIG_HOME, browsers are found
// on PATH and the default browser is reached through xdg-open.
#ifndef _WIN32

#include <malloc.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

extern char** environ;

namespace plm::platform {

#ifdef __GLIBC__
namespace {

// What the allocator may keep free at the top of its heap once the program
// runs: more is given back to the system by itself.
constexpr size_t kTrimThreshold = size_t{8} << 20;
// The heap's first stretch, set up for large pages before anything is
// allocated (see primeHeap).
constexpr size_t kPrimedHeap = size_t{64} << 20;

// Reserves the heap's first kPrimedHeap bytes and asks for large pages on
// them. Opening a card of years allocates tens of megabytes in small
// blocks, and each fresh 4 KiB page faulted in on its own: some 5,000
// faults, at about 10 us each in a virtual machine, a third of a warm
// open. In large pages the same memory takes a few dozen faults. Nothing
// is touched here, so nothing becomes resident before it is used; where
// the system has large pages off the hint does nothing.
void primeHeap() {
  // The block must come from the heap, not a mapping of its own, and stay
  // there when freed: both thresholds are raised around it.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kPrimedHeap));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kPrimedHeap));
  void* p = ::malloc(kPrimedHeap);
  if (p != nullptr) {
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t a = (begin + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t e = (begin + kPrimedHeap) & ~(kLarge - 1);
    if (e > a) (void)::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
    ::free(p);  // the top of the heap again, kept by the raised threshold
  }
}

}  // namespace
#endif

void returnFreeMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
  // From the first hand-back on (after the first card's opening), the
  // allocator keeps no more than this much free memory by itself.
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
#endif
}

void configureAllocator() {
#ifdef __GLIBC__
  primeHeap();
  // Blocks from 1 MiB up are mapped on their own and unmapped when freed.
  // Setting this ends the library's own adjustment of the trim threshold as
  // well, which would then stay at 128 KiB and give memory back so eagerly
  // that a card's opening, where eight threads allocate and free all the
  // time, took twice as long. The trim threshold stays raised until the
  // first returnFreeMemory, so that the primed heap serves the opening.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // The library gives each thread that allocates while another holds the
  // lock an arena of its own, up to eight per core, and an arena keeps what
  // its thread freed: with 64 request workers the process grew by several
  // megabytes with every night shown. With one arena it stays at its size
  // at rest after a dozen nights, every thread allocates from the primed
  // heap, and answers were measured no slower: each thread's small blocks
  // come from its own cache without taking the arena's lock.
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

void prefaultForWrite(void* p, size_t n) {
#if defined(MADV_POPULATE_WRITE)
  // Below 128 KiB the faults cost little and the calls would cost more.
  // Above it they add up: freed memory goes back to the system after every
  // night's answer, so the next night's samples land on pages that fault in
  // one by one, which in a virtual machine cost most of the answer's time.
  if (n < (size_t{1} << 17)) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t a = (begin + page - 1) & ~(page - 1);
  const uintptr_t e = (begin + n) & ~(page - 1);
  if (e <= a) return;
  // Memory that the allocator hands out again is mostly backed already, and
  // asking for it anyway costs about as much as the faults saved elsewhere:
  // a page in the middle tells the two cases apart.
  unsigned char present = 0;
  const uintptr_t mid = a + (((e - a) / 2) & ~(page - 1));
  if (::mincore(reinterpret_cast<void*>(mid), page, &present) != 0 || (present & 1)) return;
  // Large pages where the block holds one: each fault of a fresh page
  // costs the same whatever its size, and in a virtual machine that cost
  // is several microseconds. Without them (a system that has them off) the
  // call fails harmlessly.
  (void)::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
  // An error (a kernel before 5.14) only leaves the faults to come.
  (void)::madvise(reinterpret_cast<void*>(a), e - a, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

std::tm localTime(std::time_t t, long* utcOffset) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (utcOffset) *utcOffset = tm.tm_gmtoff;
  return tm;
}

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool isExecutable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first executable called `name` in the folders of PATH, or "".
std::string lookPath(const std::string& name) {
  std::string path = env("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // Appended piece by piece: GCC 12 warns (falsely, -Wrestrict) about
    // the temporaries of dir + "/" + name here.
    std::string cand = end > start ? path.substr(start, end - start) : std::string(".");
    cand += '/';
    cand += name;
    if (isExecutable(cand)) return cand;
    start = end + 1;
  }
  return "";
}

class PosixChild : public Child {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  void wait() override {
    if (pid_ <= 0) return;
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace

std::string configDir() {
  std::string x = env("XDG_CONFIG_HOME");
  if (!x.empty() && x[0] == '/') return x;
  std::string h = homeDir();
  if (h.empty()) return "";
  return h + "/.config";
}

std::string tempDir() {
  std::string t = env("TMPDIR");
  return t.empty() ? "/tmp" : t;
}

std::string homeDir() { return env("HOME"); }

std::string osName() { return "linux"; }

std::string archName() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "386";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

char pathSeparator() { return '/'; }

namespace {

std::string userName() {
  std::string u = env("USER");
  if (!u.empty()) return u;
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return "";
}

}  // namespace

std::vector<std::string> removableRoots() {
  // Desktop systems mount removable media below these two folders, one
  // folder per volume. Only the folders directly below count.
  std::vector<std::string> out;
  std::string user = userName();
  if (user.empty()) return out;
  for (const char* base : {"/media/", "/run/media/"}) {
    std::vector<std::string> here;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base + user, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code ec2;
      if (it->is_directory(ec2)) here.push_back(it->path().string());
    }
    std::sort(here.begin(), here.end());
    out.insert(out.end(), here.begin(), here.end());
  }
  return out;
}

std::vector<std::string> volumeFolders() { return removableRoots(); }

std::vector<std::string> fileSystemRoots() { return {"/"}; }

std::vector<std::string> browserCandidates() {
  static const char* names[] = {"microsoft-edge", "microsoft-edge-stable",
                                "google-chrome",  "google-chrome-stable",
                                "chromium",       "chromium-browser"};
  std::vector<std::string> out;
  for (const char* n : names) {
    std::string p = lookPath(n);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

std::vector<std::string> defaultBrowserCommand() { return {"xdg-open"}; }

std::unique_ptr<Child> startProcess(const std::string& program,
                                    const std::vector<std::string>& args, std::string* why) {
  std::string exe = program;
  if (exe.find('/') == std::string::npos) {
    exe = lookPath(program);
    if (exe.empty()) {
      if (why) *why = "exec: " + program + ": executable file not found in $PATH";
      return nullptr;
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child gets standard input, output and error only: connections the
  // server accepted are not close-on-exec and must not outlive the program
  // inside the browser.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  pid_t pid;
  int rc = ::posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    if (why) *why = "fork/exec " + exe + ": " + std::strerror(rc);
    return nullptr;
  }
  return std::make_unique<PosixChild>(pid);
}

}  // namespace plm::platform

#endif  // !_WIN32
