// What one night's "/api/day" costs the server process in memory: the peak
// resident memory (VmHWM) while the night is answered, and the resident
// memory a second after the answer, for
//   real       the longest night of the real sample cards (most bytes of
//              signal files), and
//   largest    a generated card whose last night's breathing file is
//              stretched to 5,000 one-minute records (30 MB), about the
//              most a night may hold and still be shown, and
//   oversized  a generated card whose last night has one breathing file of
//              16,000 one-minute records (96 MB), within the per-file cap,
// each asked for once and then four times at once. Every executable given
// with -exe is measured in the same run, side by side (the program before
// and after a change). Every case starts a fresh process on the card with
// -data; its peak is reset (/proc/PID/clear_refs) once the card is open, so
// the figures are the night's own.
//
//   bench_night_memory [-exe PATH]... [-cards DIR] [-records N] [-largest N]
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "card/open.h"
#include "core/sourcefs.h"
#include "stretch.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm;
using namespace plm::bench;

struct Night {
  std::string card;
  std::string date;
  uint64_t bytes = 0;  // signal files of the night
};

// The night of the real cards whose signal files hold the most bytes.
Night longestRealNight(const std::string& cardsDir) {
  Night best;
  for (const auto& e : stdfs::directory_iterator(cardsDir)) {
    if (!e.is_directory()) continue;
    auto fs = openSourceFS(e.path().string());
    if (!fs.ok()) continue;
    // Only the sessions' files are counted: no summaries are needed.
    auto st = OpenStore(*fs, e.path().string(), [](Store&) {});
    if (!st.ok()) continue;
    for (const auto& [date, day] : (*st)->days) {
      uint64_t bytes = 0;
      for (const Session& s : day.sessions)
        for (const auto& [kind, paths] : s.Files)
          if (kind == "BRP" || kind == "PLD" || kind == "SAD" || kind == "SA2")
            for (const std::string& p : paths)
              if (auto info = (*fs)->stat(p); info.ok()) bytes += static_cast<uint64_t>(info->Size);
      if (bytes > best.bytes) best = {e.path().string(), date, bytes};
    }
    (*st)->FS->close();
  }
  return best;
}

struct Figures {
  long restKb = -1;     // after the open, before the night
  long peakOneKb = -1;  // peak while one request is answered
  long afterOneKb = -1; // resident a second later
  long peakFourKb = -1; // peak while four are answered at once
  long afterFourKb = -1;
  std::string answer;   // status and size of the first answer
  bool ok = false;
};

Figures measure(const std::string& exe, const Night& n, const std::string& work) {
  Figures f;
  const std::string cfg = work + "/cfg";
  stdfs::remove_all(cfg);
  stdfs::create_directories(cfg);
  const std::string logPath = work + "/server.log";
  pid_t pid = -1;
  const int port = startListening(exe, {"-data", n.card}, cfg, logPath, 300000, &pid);
  if (port == 0) return f;
  const std::string target = "/api/day?date=" + n.date;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  f.restKb = statusKb(pid, "VmRSS");

  resetPeak(pid);
  HttpAnswer one = httpRequest(port, "GET", target, {}, {}, 600000);
  f.peakOneKb = statusKb(pid, "VmHWM");
  f.answer = one.status == 0 ? "no answer (" + one.error + ")"
                             : std::to_string(one.status) + ", " +
                                   std::to_string(one.body.size() / 1000000) + " MB";
  one = HttpAnswer{};
  std::this_thread::sleep_for(std::chrono::seconds(1));
  f.afterOneKb = statusKb(pid, "VmRSS");

  resetPeak(pid);
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; i++)
    clients.emplace_back([&] {
      // Only the size is kept: the client's memory is not the server's.
      HttpAnswer a = httpRequest(port, "GET", target, {}, {}, 600000);
      (void)a;
    });
  for (auto& t : clients) t.join();
  f.peakFourKb = statusKb(pid, "VmHWM");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  f.afterFourKb = statusKb(pid, "VmRSS");
  f.ok = true;

  stopServer(pid, port);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> exes;
  std::string cardsDir = std::getenv("PELLUMOR_CARDS") ? std::getenv("PELLUMOR_CARDS") : "../shared/cards";
  long long records = 16000;
  long long largest = 5000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "-exe") exes.push_back(argv[i + 1]);
    else if (k == "-cards") cardsDir = argv[i + 1];
    else if (k == "-records") records = std::atoll(argv[i + 1]);
    else if (k == "-largest") largest = std::atoll(argv[i + 1]);
  }
  if (exes.empty()) exes.push_back(PLM_PELLUMOR_EXE);

  const std::string work = makeTempDir("plm-bench-night");
  Night real = longestRealNight(cardsDir);
  if (real.card.empty()) return std::fprintf(stderr, "no real card in %s\n", cardsDir.c_str()), 1;

  // A generated card of three nights, the last one's breathing file
  // stretched to `n` records.
  auto stretchedNight = [&](const std::string& name, long long n) -> Night {
    const std::string gen = work + "/" + name;
    if (!generateCard(gen, "airsense10", 3, "2024-03-01", 3, false)) return {};
    auto stretched = gencard::stretchLastBRP(gen, n);
    if (!stretched.ok()) {
      std::fprintf(stderr, "%s\n", stretched.error().c_str());
      return {};
    }
    Night night{gen, stretched->date, 0};
    night.bytes = stdfs::file_size(stretched->path);
    std::printf("%-10s %s %s, %.1f MB breathing file (%lld records)\n", (name + ":").c_str(),
                gen.c_str(), night.date.c_str(), static_cast<double>(night.bytes) / 1e6, n);
    return night;
  };
  std::printf("%-10s %s %s, %.1f MB of signal files\n", "real:", real.card.c_str(),
              real.date.c_str(), static_cast<double>(real.bytes) / 1e6);
  Night most = stretchedNight("largest", largest);
  Night big = stretchedNight("oversized", records);
  if (most.card.empty() || big.card.empty()) return 1;
  std::printf("\n");
  std::printf("%-10s %-44s %9s %10s %10s %10s %10s  %s\n", "night", "executable", "rest MB",
              "peak 1 MB", "after 1", "peak 4 MB", "after 4", "first answer");
  int failed = 0;
  for (const Night* n : {&real, &most, &big}) {
    for (const std::string& exe : exes) {
      Figures f = measure(exe, *n, work);
      if (!f.ok) {
        failed = 1;
        continue;
      }
      std::printf("%-10s %-44s %9.0f %10.0f %10.0f %10.0f %10.0f  %s\n",
                  n == &real ? "real" : n == &most ? "largest" : "oversized", exe.substr(exe.size() > 44 ? exe.size() - 44 : 0).c_str(),
                  f.restKb / 1024.0, f.peakOneKb / 1024.0, f.afterOneKb / 1024.0,
                  f.peakFourKb / 1024.0, f.afterFourKb / 1024.0, f.answer.c_str());
      std::fflush(stdout);
    }
  }
  removeTree(work);
  return failed;
}
