// What an oversized identification file costs the running program: for a
// card whose Identification.tgt holds `-mb` MB of short lines (each under
// the line cap), and an AirSense 11 style card whose Identification.json
// names the product with a 15 MB text (its device new, so that a profile is
// created for it), beside the same card with its ordinary identification:
//   peak MB      the server's peak resident memory (VmHWM) from just before
//                the open to after five state answers
//   state KB     the size of one "/api/state" answer, and its time
//   profiles KB  the size of profiles.json afterwards
// Each executable given with -exe is measured in the same run, side by side
// (the program before and after a change); each case starts a fresh process
// with its own data folder, which first opens an ordinary card of another
// device (so that the card measured is a second device and gets a profile of
// its own) and then the measured card through /api/open.
//
//   bench_ident_memory [-exe PATH]... [-mb N]
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm::bench;

struct Figures {
  long peakKb = -1;
  size_t stateBytes = 0;
  double stateMs = 0;
  uintmax_t profilesBytes = 0;
  std::string note;
  bool ok = false;
};

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

uintmax_t profilesSize(const std::string& cfg) {
  for (const auto& e : stdfs::recursive_directory_iterator(cfg)) {
    if (e.path().filename() == "profiles.json") return e.file_size();
  }
  return 0;
}

Figures measure(const std::string& exe, const std::string& first, const std::string& card,
                const std::string& work) {
  Figures f;
  const std::string cfg = work + "/cfg";
  stdfs::remove_all(cfg);
  stdfs::create_directories(cfg);
  const std::string logPath = work + "/server.log";
  pid_t pid = -1;
  const int port = startListening(exe, {"-data", first}, cfg, logPath, 300000, &pid);
  if (port == 0) return f;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  resetPeak(pid);
  HttpAnswer open = httpRequest(port, "POST", "/api/open", "{\"path\":\"" + card + "\"}",
                                "Content-Type: application/json\r\n", 600000);
  f.note = "open " + std::to_string(open.status);
  std::vector<double> ms;
  for (int i = 0; i < 5; i++) {
    const auto t0 = Clock::now();
    HttpAnswer st = httpRequest(port, "GET", "/api/state", {}, {}, 600000);
    ms.push_back(msSince(t0));
    f.stateBytes = st.body.size();
  }
  f.stateMs = median(ms);
  f.peakKb = statusKb(pid, "VmHWM");
  f.profilesBytes = profilesSize(cfg);
  f.ok = open.status != 0;

  stopServer(pid, port);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> exes;
  long long mb = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "-exe") exes.push_back(argv[i + 1]);
    else if (k == "-mb") mb = std::atoll(argv[i + 1]);
  }
  if (exes.empty()) exes.push_back(PLM_PELLUMOR_EXE);

  const std::string work = makeTempDir("plm-bench-ident");
  // The ordinary card opened first (its own device), and the measured ones:
  // copies of one generated card that differ only in their identification.
  const std::string first = work + "/first", plain = work + "/plain";
  if (!generateCard(first, "airsense10", 3, "2024-03-01", 1, false) ||
      !generateCard(plain, "airsense10", 3, "2024-03-01", 2, false)) {
    return 1;
  }
  const std::string bigTgt = work + "/big-tgt", bigJson = work + "/big-json";
  stdfs::copy(plain, bigTgt, stdfs::copy_options::recursive);
  stdfs::copy(plain, bigJson, stdfs::copy_options::recursive);
  {
    std::ofstream out(bigTgt + "/Identification.tgt", std::ios::binary | std::ios::app);
    const std::string line = "#X" + std::string(20000, 'x') + "\n";
    for (long long n = 0; n < mb * 1000000 / static_cast<long long>(line.size()); n++) {
      // Each line its own key, so that every one is kept.
      out << "#K" << n << ' ' << line.substr(2);
    }
  }
  stdfs::remove(bigJson + "/Identification.tgt");
  writeText(bigJson + "/Identification.json",
            "{\"FlowGenerator\":{\"IdentificationProfiles\":{\"Product\":{\"SerialNumber\":"
            "\"23241877024\",\"ProductCode\":\"39517\",\"ProductName\":\"" +
                std::string(15000000, 'N') + "\"}}}}");
  std::printf("Identification.tgt of %.1f MB, Identification.json of %.1f MB\n\n",
              static_cast<double>(stdfs::file_size(bigTgt + "/Identification.tgt")) / 1e6,
              static_cast<double>(stdfs::file_size(bigJson + "/Identification.json")) / 1e6);

  std::printf("%-9s %-44s %8s %10s %9s %11s  %s\n", "card", "executable", "peak MB",
              "state KB", "state ms", "profiles KB", "");
  int failed = 0;
  struct Case {
    const char* name;
    std::string card;
  };
  for (const Case& c : {Case{"plain", plain}, Case{"big tgt", bigTgt}, Case{"big json", bigJson}}) {
    for (const std::string& exe : exes) {
      Figures f = measure(exe, first, c.card, work);
      if (!f.ok) {
        failed = 1;
        continue;
      }
      std::printf("%-9s %-44s %8.1f %10.1f %9.1f %11.1f  %s\n", c.name,
                  exe.substr(exe.size() > 44 ? exe.size() - 44 : 0).c_str(), f.peakKb / 1024.0,
                  static_cast<double>(f.stateBytes) / 1e3, f.stateMs,
                  static_cast<double>(f.profilesBytes) / 1e3, f.note.c_str());
      std::fflush(stdout);
    }
  }
  removeTree(work);
  return failed;
}
