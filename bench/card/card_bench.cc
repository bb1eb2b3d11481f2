// The session index and the daily summary file of a three-year card, read
// from the page cache, beside the bare cost of the same I/O in one process:
//   index    scanDatalog of DATALOG (header-only reads, 8 readers)
//   str      readSTR of STR.edf
//   bare     the system calls the index cannot do without, on one thread:
//            listing every DATALOG folder with the size and time of every
//            entry, and reading the header bytes of every signal file (open,
//            read, close); nothing parsed
// The card is written once into a temporary folder: one folder per night,
// 1 to 4 sessions of BRP/PLD/SAD files (the PLD and SAD stems one second
// after the BRP stem, as devices write them), EVE and CSL files, a .crc
// beside every file, and an STR.edf with one record per day. Signal files
// are sparse: real headers and real sizes, no data blocks, since the index
// reads only headers and sizes.
//
//   bench_card [nights] [runs] [dir]   (default 1100 nights, 7 runs; the card
//                                      is kept when written into `dir`)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "card/datalog.h"
#include "card/store.h"
#include "card/str.h"
#include "core/sourcefs.h"

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono;
using Clock = steady_clock;

struct Sig {
  std::string label, dim, pmin, pmax, dmin, dmax;
  int samples;
};

void put(std::string& out, const std::string& text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  out += f;
}

std::string header(sys_seconds start, long long records, const std::string& recDur,
                   const std::vector<Sig>& sigs) {
  const auto day = floor<days>(start);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> tod(start - day);
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02u.%02u.%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()) % 100);
  std::snprintf(time, sizeof time, "%02d.%02d.%02d", static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
  const size_t ns = sigs.size();
  std::string out;
  put(out, "0", 8);
  put(out, "X X X X", 80);
  put(out, "Startdate X X X", 80);
  put(out, date, 8);
  put(out, time, 8);
  put(out, std::to_string(256 + 256 * ns), 8);
  put(out, "", 44);
  put(out, std::to_string(records), 8);
  put(out, recDur, 8);
  put(out, std::to_string(ns), 4);
  for (const Sig& s : sigs) put(out, s.label, 16);
  for (size_t i = 0; i < ns; i++) put(out, "", 80);
  for (const Sig& s : sigs) put(out, s.dim, 8);
  for (const Sig& s : sigs) put(out, s.pmin, 8);
  for (const Sig& s : sigs) put(out, s.pmax, 8);
  for (const Sig& s : sigs) put(out, s.dmin, 8);
  for (const Sig& s : sigs) put(out, s.dmax, 8);
  for (size_t i = 0; i < ns; i++) put(out, "", 80);
  for (const Sig& s : sigs) put(out, std::to_string(s.samples), 8);
  for (size_t i = 0; i < ns; i++) put(out, "", 32);
  return out;
}

long long recordBytes(const std::vector<Sig>& sigs) {
  long long r = 0;
  for (const Sig& s : sigs) r += 2LL * s.samples;
  return r;
}

void writeFile(const std::string& path, const std::string& head, long long size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
      ::ftruncate(fd, size) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// A signal file of `minutes` one-minute records, sparse after its header.
void signalFile(const std::string& path, sys_seconds start, int minutes,
                const std::vector<Sig>& sigs) {
  std::string h = header(start, minutes, "60", sigs);
  writeFile(path, h, static_cast<long long>(h.size()) + minutes * recordBytes(sigs));
  writeFile(path.substr(0, path.size() - 3) + "crc", "crc16ok!", 8);
}

std::string stem(sys_seconds t) {
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> tod(t - day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u_%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                static_cast<int>(tod.seconds().count()));
  return buf;
}

struct Card {
  long long signalFiles = 0, eventFiles = 0, sessions = 0;
};

Card writeCard(const std::string& root, int nights) {
  const std::vector<Sig> brp = {{"Flow.40ms", "L/s", "-2.00", "3.00", "-1000", "1500", 1500},
                                {"Press.40ms", "cmH2O", "0.00", "40.00", "0", "2000", 1500},
                                {"Crc16", "", "-32768", "32767", "-32768", "32767", 1}};
  std::vector<Sig> pld;
  for (const char* l : {"MaskPress.2s", "Press.2s", "EprPress.2s", "Leak.2s", "RespRate.2s",
                        "TidVol.2s", "MinVent.2s", "Snore.2s", "FlowLim.2s", "IERatio.2s",
                        "Crc16"}) {
    pld.push_back({l, "x", "0", "100", "0", "1000", std::string(l) == "Crc16" ? 1 : 30});
  }
  const std::vector<Sig> sad = {{"Pulse.1s", "bpm", "0", "300", "0", "300", 60},
                                {"SpO2.1s", "%", "0", "100", "0", "100", 60},
                                {"Crc16", "", "-32768", "32767", "-32768", "32767", 1}};
  const std::vector<Sig> eve = {{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60}};

  Card c;
  stdfs::create_directories(root + "/DATALOG");
  const sys_days first = sys_days(year(2022) / 1 / 1);
  unsigned rng = 12345;
  auto next = [&rng] { return rng = rng * 1103515245u + 12345u, (rng >> 16) & 0x7fff; };
  for (int n = 0; n < nights; n++) {
    const sys_days day = first + days(n);
    const std::string folder = root + "/DATALOG/" + stem(day + hours(12)).substr(0, 8);
    stdfs::create_directory(folder);
    sys_seconds t = day + hours(22) + minutes(next() % 60);
    for (const char* kind : {"EVE", "CSL"}) {
      std::string p = folder + "/" + stem(t - seconds(5)) + "_" + kind + ".edf";
      std::string h = header(t - seconds(5), 1, "0", eve);
      writeFile(p, h, static_cast<long long>(h.size()) + recordBytes(eve));
      writeFile(p.substr(0, p.size() - 3) + "crc", "crc16ok!", 8);
      c.eventFiles++;
    }
    const int sessions = 1 + static_cast<int>(next() % 4);
    for (int s = 0; s < sessions; s++) {
      const int mins = 30 + static_cast<int>(next() % 150);
      signalFile(folder + "/" + stem(t) + "_BRP.edf", t, mins, brp);
      signalFile(folder + "/" + stem(t + 1s) + "_PLD.edf", t + 1s, mins, pld);
      signalFile(folder + "/" + stem(t + 1s) + "_SAD.edf", t + 1s, mins, sad);
      c.signalFiles += 3;
      c.sessions++;
      t += minutes(mins + 2 + next() % 20);
    }
  }

  // STR.edf: one record per day, 80 one-sample values and 10 mask pairs.
  std::vector<Sig> str;
  str.push_back({"Date", "days", "0", "65535", "-32768", "32767", 1});
  str.push_back({"MaskOn", "min", "0", "1440", "0", "1440", 10});
  str.push_back({"MaskOff", "min", "0", "1440", "0", "1440", 10});
  for (int i = 0; i < 78; i++) {
    str.push_back({"Value." + std::to_string(i), "x", "0", "100", "0", "1000", 1});
  }
  std::string s = header(first + hours(12), nights, "86400", str);
  for (int n = 0; n < nights; n++) {
    for (const Sig& sig : str) {
      for (int k = 0; k < sig.samples; k++) {
        int v = sig.label == "MaskOn" ? (k < 3 ? 600 + 200 * k : -1)
                : sig.label == "MaskOff" ? (k < 3 ? 780 + 200 * k : -1)
                                         : static_cast<int>(next() % 1000);
        auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
      }
    }
  }
  writeFile(root + "/STR.edf", s, static_cast<long long>(s.size()));
  return c;
}

double seconds_(Clock::duration d) { return duration_cast<nanoseconds>(d).count() / 1e9; }

// Processor time of the whole process (all threads), in seconds: beside the
// wall time it shows what a phase costs when other work shares the cores.
double cpuNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The I/O floor: every listing, and the header bytes of every indexed file,
// on one thread.
void bareReads(const std::string& root) {
  std::vector<char> buf(256 * 257);
  for (const auto& dir : stdfs::directory_iterator(root + "/DATALOG")) {
    std::vector<std::string> names;
    const std::string d = dir.path().string();
    int dfd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY);
    for (const auto& f : stdfs::directory_iterator(dir.path())) {
      names.push_back(f.path().filename().string());
      struct stat st;
      if (::fstatat(dfd, names.back().c_str(), &st, 0) != 0) std::perror("fstatat");
    }
    ::close(dfd);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (!plm::matchDatalogName(n)) continue;
      std::string kind = n.substr(16, 3);
      if (kind != "BRP" && kind != "PLD" && kind != "SAD") continue;
      int fd = ::open((dir.path().string() + "/" + n).c_str(), O_RDONLY);
      if (fd < 0) continue;
      ssize_t r = ::read(fd, buf.data(), 256);
      int ns = r == 256 ? std::atoi(std::string(buf.data() + 252, 4).c_str()) : 0;
      if (ns > 0 && ns <= 256) {
        if (::read(fd, buf.data() + 256, 256 * static_cast<size_t>(ns)) < 0) std::perror(n.c_str());
      }
      ::close(fd);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int nights = argc > 1 ? std::atoi(argv[1]) : 1100;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const bool keep = argc > 3;
  std::string root;
  if (keep) {
    root = argv[3];
    stdfs::create_directories(root);
  } else {
    std::string tmpl = (stdfs::temp_directory_path() / "plm-bench-card-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    root = tmpl;
  }

  auto t0 = Clock::now();
  Card card = writeCard(root, nights);
  std::printf("card: %d nights, %lld sessions, %lld signal files, %lld event files "
              "(written in %.2f s)\n",
              nights, card.sessions, card.signalFiles, card.eventFiles,
              seconds_(Clock::now() - t0));

  auto view = plm::openFolderFS(root);
  if (!view.ok()) {
    std::fprintf(stderr, "%s\n", view.error().c_str());
    return 1;
  }
  std::vector<double> index, str, bare, indexCpu, strCpu, bareCpu;
  size_t days = 0, strDays = 0, warnings = 0;
  for (int r = 0; r <= runs; r++) {  // run 0 warms the caches and is not counted
    plm::Store s;
    s.FS = *view;
    s.Root = ".";
    auto a = Clock::now();
    double ca = cpuNow();
    plm::scanDatalog(s, "DATALOG");
    auto b = Clock::now();
    double cb = cpuNow();
    if (plm::Status st = plm::readSTR(s, "STR.edf"); !st.ok()) {
      std::fprintf(stderr, "%s\n", st.error().c_str());
      return 1;
    }
    auto c = Clock::now();
    double cc = cpuNow();
    bareReads(root);
    auto d = Clock::now();
    double cd = cpuNow();
    days = s.days.size();
    strDays = s.strDays->size();
    warnings = s.Warnings.size();
    if (r == 0) continue;
    index.push_back(seconds_(b - a));
    str.push_back(seconds_(c - b));
    bare.push_back(seconds_(d - c));
    indexCpu.push_back(cb - ca);
    strCpu.push_back(cc - cb);
    bareCpu.push_back(cd - cc);
  }
  const double mi = median(index), ms = median(str), mb = median(bare);
  const double ci = median(indexCpu), cs = median(strCpu), cb = median(bareCpu);
  std::printf("result: %zu therapy days, %zu STR.edf days, %zu warnings\n", days, strDays,
              warnings);
  std::printf("median of %d runs          wall        cpu (all threads)\n", runs);
  std::printf("  index (scanDatalog)  %7.1f ms  %7.1f ms\n", mi * 1e3, ci * 1e3);
  std::printf("  str (readSTR)        %7.1f ms  %7.1f ms\n", ms * 1e3, cs * 1e3);
  std::printf("  index + str          %7.1f ms  %7.1f ms\n", (mi + ms) * 1e3, (ci + cs) * 1e3);
  std::printf("  bare (one thread)    %7.1f ms  %7.1f ms\n", mb * 1e3, cb * 1e3);
  std::printf("  index / bare         %7.2f     %7.2f\n", mi / mb, ci / cb);
  if (!keep) {
    std::error_code ec;
    stdfs::remove_all(root, ec);
  }
  return 0;
}
