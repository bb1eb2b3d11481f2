// What opening an archive costs the program when its entry names are long
// and deep: the peak resident memory (VmHWM) and the time from start until
// the program listens, started with -data on
//   normal  a generated card of a few nights as a .zip (the baseline), and
//   deep    an archive of a few entries (four unless told otherwise), each
//           named x/x/x/…/f with 60,000 bytes of folders, a different
//           letter x each (so that no two share a folder),
// for every executable given with -exe (this build's pellumor unless told
// otherwise), side by side in one run: the program before and after a
// change. Each figure is also given as a ratio to the same executable's
// baseline. The last column says whether the archive was opened or refused.
//
// A program still opening after -wait seconds (120 unless told otherwise) is
// stopped; its figures are then those it had reached, and say so.
//
//   bench_zip_names [-exe PATH]... [-entries N] [-nights N] [-wait S]
#include <signal.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm::bench;

constexpr int kLevels = 30000;  // "x/" 30,000 times: 60,000 bytes of folders

// Writes the archive of deep names; false (the problem printed) on failure.
bool writeDeepZip(const std::string& path, int entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) return std::fprintf(stderr, "zip_open %s: %d\n", path.c_str(), err), false;
  static const char kContent[] = "deep";
  for (int e = 0; e < entries; e++) {
    std::string name;
    name.reserve(2 * kLevels + 1);
    const char letter = static_cast<char>('a' + e % 26);
    for (int i = 0; i < kLevels; i++) {
      name += letter;
      name += '/';
    }
    name += 'f';
    zip_source_t* src = zip_source_buffer(za, kContent, sizeof kContent - 1, 0);
    if (src == nullptr || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      std::fprintf(stderr, "zip_file_add: %s\n", zip_strerror(za));
      zip_discard(za);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    std::fprintf(stderr, "zip_close: %s\n", zip_strerror(za));
    zip_discard(za);
    return false;
  }
  return true;
}

struct Figures {
  long peakKb = -1;
  double startMs = 0;
  std::string outcome;  // "opened", or the logged refusal
  bool ok = false;
};

// The line of the log that tells how the open of the start-time source
// ended: "opened …" or "open PATH: error".
std::string outcomeOf(const std::string& log) {
  size_t at = log.find("opened ");
  if (at != std::string::npos) return "opened";
  at = log.find(".zip: ");
  if (at == std::string::npos) return "?";
  size_t end = log.find('\n', at);
  std::string line = log.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
  return line.size() > 70 ? line.substr(0, 70) + "…" : line;
}

Figures measure(const std::string& exe, const std::string& zip, const std::string& work,
                double waitMs) {
  Figures f;
  const std::string cfg = work + "/cfg";
  stdfs::remove_all(cfg);
  stdfs::create_directories(cfg);
  const std::string logPath = work + "/server.log";
  const auto t0 = Clock::now();
  const pid_t pid = startServer(exe, {"-data", zip}, cfg, logPath);
  if (pid < 0) return f;
  int status = 0;
  bool exited = false;
  const int port = waitForPort(pid, logPath, waitMs, &status, &exited);
  f.startMs = msSince(t0);
  if (port == 0) {
    if (exited) {
      std::fprintf(stderr, "%s ended before listening\n", exe.c_str());
      return f;
    }
    // Still opening: its peak so far is a lower bound of what the open costs.
    f.peakKb = statusKb(pid, "VmHWM");
    f.outcome = "still opening when stopped";
    f.ok = true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return f;
  }
  f.peakKb = statusKb(pid, "VmHWM");
  f.outcome = outcomeOf(readText(logPath));
  f.ok = true;
  stopServer(pid, port);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> exes;
  int entries = 4;
  int nights = 3;
  double waitMs = 120000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "-exe") exes.push_back(argv[i + 1]);
    else if (k == "-entries") entries = std::atoi(argv[i + 1]);
    else if (k == "-nights") nights = std::atoi(argv[i + 1]);
    else if (k == "-wait") waitMs = 1000 * std::atof(argv[i + 1]);
  }
  if (exes.empty()) exes.push_back(PLM_PELLUMOR_EXE);

  const std::string work = makeTempDir("plm-bench-zip-names");
  const std::string normal = work + "/normal.zip";
  const std::string deep = work + "/deep.zip";
  if (!generateCard(normal, "airsense10", nights, "2024-03-01", 7, true)) return 1;
  if (!writeDeepZip(deep, entries)) return 1;
  std::printf("normal: %s, %.0f KB, %d nights\n", normal.c_str(),
              static_cast<double>(stdfs::file_size(normal)) / 1e3, nights);
  std::printf("deep:   %s, %.0f KB, %d entries of %d bytes of name\n\n", deep.c_str(),
              static_cast<double>(stdfs::file_size(deep)) / 1e3, entries, 2 * kLevels + 1);
  std::printf("%-44s %-7s %9s %7s %9s %7s  %s\n", "executable", "zip", "peak MB", "ratio",
              "start ms", "ratio", "outcome");
  int failed = 0;
  for (const std::string& exe : exes) {
    Figures base = measure(exe, normal, work, waitMs);
    Figures big = measure(exe, deep, work, waitMs);
    const std::string name = exe.substr(exe.size() > 44 ? exe.size() - 44 : 0);
    for (const auto& [label, f] : {std::pair<const char*, const Figures&>{"normal", base},
                                   std::pair<const char*, const Figures&>{"deep", big}}) {
      if (!f.ok) {
        failed = 1;
        std::printf("%-44s %-7s failed\n", name.c_str(), label);
        continue;
      }
      std::printf("%-44s %-7s %9.1f %7.2f %9.0f %7.2f  %s\n", name.c_str(), label,
                  f.peakKb / 1024.0, base.ok ? double(f.peakKb) / double(base.peakKb) : 0.0,
                  f.startMs, base.ok ? f.startMs / base.startMs : 0.0, f.outcome.c_str());
    }
    std::fflush(stdout);
  }
  removeTree(work);
  return failed;
}
