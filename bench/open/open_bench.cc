// Opening a three-year card through openSource, cold (no cache file) and
// warm (the cache file of the previous open present), beside the bare I/O
// of the same card, each measured in a fresh process so that its peak
// memory is its own:
//   cold          openSource with no cache file: every header read, every
//                 day computed, the cache written
//   warm          openSource with the cache file that the cold open wrote
//   floor-list    the I/O a warm open cannot do without, on one thread:
//                 listing every DATALOG folder with the size and time of
//                 every entry, and reading STR.edf
//   floor-hdr     floor-list plus the header bytes of every signal file
//                 (open, read, close), nothing parsed: the floor of a cold
//                 index
//   floor-data    floor-hdr plus reading whole every file the summaries read
//                 (PLD, SAD, SA2, EVE, CSL): the I/O floor of a cold open
// The kinds alternate within each round, so that the machine's noise falls
// on all of them alike; ratios are taken within a round, then the median.
// A last pair of processes breaks a cold and a warm open into their steps
// (the steps of OpenStore called one by one).
// Peak memory: ru_maxrss of each child (from wait4), and the child's own
// VmHWM, which a large parent cannot inflate; the card is generated in a
// child as well, so that the parent stays small.
//
// The card comes from the project's generator (every used night with its
// detail files, oximeter on) into a temporary folder, or from `card-dir`:
// generated there when missing, kept afterwards. All reads hit the page
// cache: the card was just written or read.
//
//   bench_open [nights] [rounds] [card-dir]    (default 1100 nights, 3 rounds)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/summaries.h"
#include "bench_util.h"
#include "card/cache.h"
#include "card/datalog.h"
#include "card/ident.h"
#include "card/open.h"
#include "card/root.h"
#include "sources/source.h"
#include "card/str.h"
#include "core/appdirs.h"
#include "core/log.h"
#include "core/sourcefs.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm;
using namespace plm::bench;

// ---- the child processes ----------------------------------------------------

// The peak resident size of this process image in KiB ("VmHWM"). Unlike
// ru_maxrss it starts anew at exec, so a large parent cannot inflate it.
long vmHwmKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  }
  std::fclose(f);
  return kb;
}

void quietSetup(const std::string& cfg) {
  setLogMirror(std::fopen("/dev/null", "w"));
  if (!cfg.empty()) {
    setDataFolder(cfg);
    setCacheFolderHook([cfg](const std::string&) { return cfg + "/cache"; });
  }
}

int childOpen(const std::string& card, const std::string& cfg) {
  quietSetup(cfg);
  const long rss0 = vmHwmKb();
  const double c0 = cpuMs();
  const auto t0 = Clock::now();
  Status s = openSource(card);
  const double wall = msSince(t0);
  const double cpu = cpuMs() - c0;
  if (!s.ok()) {
    std::fprintf(stderr, "open: %s\n", s.error().c_str());
    return 1;
  }
  auto st = cur();
  std::printf("%.3f %.3f %ld %zu %ld\n", wall, cpu, rss0, st->summ.size(), vmHwmKb());
  std::fflush(stdout);
  std::_Exit(0);  // the measured process ends here; its teardown is not the open's
}

// The steps of OpenStore one by one, on the calling thread (the index and
// the summaries start their own workers, as in a real open).
int childPhases(const std::string& card, const std::string& cfg) {
  quietSetup(cfg);
  auto view = openFolderFS(card);
  if (!view.ok()) return std::fprintf(stderr, "%s\n", view.error().c_str()), 1;
  std::vector<std::pair<const char*, double>> steps;
  auto step = [&](const char* name, auto&& fn) {
    const auto t0 = Clock::now();
    fn();
    steps.emplace_back(name, msSince(t0));
  };
  auto store = std::make_shared<Store>();
  step("root+ident", [&] {
    auto root = FindRoot(**view);
    store->FS = *view;
    store->Root = root.ok() ? *root : ".";
    store->Label = card;
    readIdent(*store);
  });
  step("cache-load", [&] { store->cache = loadCache(store->Device.Serial); });
  step("str", [&] { (void)readSTR(*store, ciJoin(*store->FS, store->Root, "STR.edf")); });
  step("index", [&] { scanDatalog(*store, ciJoin(*store->FS, store->Root, "DATALOG")); });
  step("summaries", [&] { buildSummaries(*store); });
  step("cache-save", [&] {
    if (store->cache) store->cache->save();
  });
  size_t sessions = 0;
  for (const auto& [date, day] : store->days) sessions += day.sessions.size();
  std::printf("days %zu summaries %zu sessions %zu files %zu warnings %zu\n", store->days.size(),
              store->summ.size(), sessions, store->files.size(), store->Warnings.size());
  for (const auto& [name, ms] : steps) std::printf("%s %.3f\n", name, ms);
  std::fflush(stdout);
  std::_Exit(0);
}

bool kindIs(const char* name, std::initializer_list<const char*> kinds) {
  // "20240301_221500_BRP.edf": the kind stands at 16..18.
  if (std::strlen(name) != 23 || std::strcmp(name + 19, ".edf") != 0) return false;
  for (const char* k : kinds)
    if (std::strncmp(name + 16, k, 3) == 0) return true;
  return false;
}

void readWhole(int dfd, const char* name, std::vector<char>& buf) {
  int fd = ::openat(dfd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

void readHeader(int dfd, const char* name, std::vector<char>& buf) {
  int fd = ::openat(dfd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::read(fd, buf.data(), 256) == 256) {
    int ns = std::atoi(std::string(buf.data() + 252, 4).c_str());
    if (ns > 0 && ns <= 256 && ::read(fd, buf.data() + 256, 256 * static_cast<size_t>(ns)) < 0)
      std::perror(name);
  }
  ::close(fd);
}

// level 0: listing and STR.edf; 1: and the signal headers; 2: and whole
// summary files.
int childFloor(const std::string& card, int level) {
  const long rss0 = vmHwmKb();
  const double c0 = cpuMs();
  const auto t0 = Clock::now();
  std::vector<char> buf(1 << 20);
  {
    int top = ::open(card.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    readWhole(top, "STR.edf", buf);
    ::close(top);
  }
  const std::string datalog = card + "/DATALOG";
  DIR* d = ::opendir(datalog.c_str());
  if (d == nullptr) return std::perror(datalog.c_str()), 1;
  std::vector<std::string> folders;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') folders.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(folders.begin(), folders.end());
  size_t files = 0;
  for (const std::string& f : folders) {
    const std::string path = datalog + "/" + f;
    DIR* sd = ::opendir(path.c_str());
    if (sd == nullptr) continue;
    const int dfd = ::dirfd(sd);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(sd)) {
      if (e->d_name[0] == '.') continue;
      struct stat st;
      if (::fstatat(dfd, e->d_name, &st, 0) == 0) names.push_back(e->d_name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (level >= 1 && kindIs(n.c_str(), {"BRP", "PLD", "SAD", "SA2"})) {
        files++;
        if (level >= 2 && !kindIs(n.c_str(), {"BRP"})) {
          readWhole(dfd, n.c_str(), buf);
        } else {
          readHeader(dfd, n.c_str(), buf);
        }
      } else if (level >= 2 && kindIs(n.c_str(), {"EVE", "CSL"})) {
        readWhole(dfd, n.c_str(), buf);
      }
    }
    ::closedir(sd);
  }
  std::printf("%.3f %.3f %ld %zu %ld\n", msSince(t0), cpuMs() - c0, rss0, files, vmHwmKb());
  std::fflush(stdout);
  std::_Exit(0);
}

// ---- the parent ------------------------------------------------------------

struct Sample {
  double wall = 0, cpu = 0;
  long rss0 = 0;   // VmHWM before the work
  long hwm = 0;    // VmHWM after it
  long peak = 0;   // ru_maxrss from wait4
  size_t count = 0;
};

bool parseSample(const ChildResult& r, Sample* s) {
  if (!r.ok()) return false;
  if (std::sscanf(r.out.c_str(), "%lf %lf %ld %zu %ld", &s->wall, &s->cpu, &s->rss0, &s->count,
                  &s->hwm) != 5)
    return false;
  s->peak = r.maxRssKb;
  return true;
}

std::map<std::string, double> parsePhases(const std::string& out, std::string* head) {
  std::map<std::string, double> m;
  size_t pos = 0;
  bool first = true;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    if (eol == std::string::npos) eol = out.size();
    std::string line = out.substr(pos, eol - pos);
    pos = eol + 1;
    if (first) {
      *head = line;
      first = false;
      continue;
    }
    size_t sp = line.find(' ');
    if (sp != std::string::npos) m[line.substr(0, sp)] = std::atof(line.c_str() + sp + 1);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    const std::string mode = argv[2];
    const std::string card = argc > 3 ? argv[3] : "";
    const std::string cfg = argc > 4 ? argv[4] : "";
    if (mode == "open") return childOpen(card, cfg);
    if (mode == "phases") return childPhases(card, cfg);
    if (mode == "floor-list") return childFloor(card, 0);
    if (mode == "floor-hdr") return childFloor(card, 1);
    if (mode == "floor-data") return childFloor(card, 2);
    if (mode == "gen") {
      // In a child, so that the parent stays small: a child's ru_maxrss
      // starts from its parent's size at the spawn.
      const int n = argc > 4 ? std::atoi(argv[4]) : 1100;  // --child gen DIR NIGHTS
      return generateCard(card, "airsense10", n, "2022-01-01", 3, false) ? 0 : 1;
    }
    return 2;
  }

  const int nights = argc > 1 ? std::atoi(argv[1]) : 1100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string work = makeTempDir("plm-bench-open");
  std::string card = work + "/card";
  if (argc > 3) card = argv[3];
  const std::string cfg = work + "/cfg";
  stdfs::create_directories(cfg);

  const std::string self = (stdfs::canonical("/proc/self/exe")).string();
  if (!stdfs::exists(card + "/STR.edf")) {
    const auto t0 = Clock::now();
    if (!runChild({self, "--child", "gen", card, std::to_string(nights)}).ok()) return 1;
    std::printf("generated %s in %.1f s\n", card.c_str(), msSince(t0) / 1e3);
  }
  uintmax_t bytes = 0, files = 0;
  for (const auto& e : stdfs::recursive_directory_iterator(card)) {
    if (e.is_regular_file()) bytes += e.file_size(), files++;
  }

  auto child = [&](const char* mode, bool withCfg) {
    std::vector<std::string> a = {self, "--child", mode, card};
    if (withCfg) a.push_back(cfg);
    return runChild(a);
  };
  auto dropCache = [&] { removeTree(cfg + "/cache"); };

  // One pass to bring the whole card into the page cache and to check it
  // opens; not counted.
  dropCache();
  if (!child("floor-data", false).ok() || !child("open", true).ok()) {
    std::fprintf(stderr, "the card does not open\n");
    return 1;
  }

  const char* kinds[] = {"floor-list", "floor-hdr", "floor-data", "cold", "warm"};
  std::map<std::string, std::vector<Sample>> all;
  std::map<std::string, std::vector<double>> ratios;
  std::printf("%-11s %9s %9s %10s %10s %10s\n", "round/kind", "wall ms", "cpu ms", "maxrss MiB",
              "VmHWM MiB", "base MiB");
  for (int r = 1; r <= rounds; r++) {
    std::map<std::string, Sample> got;
    for (const char* k : kinds) {
      const std::string kind = k;
      ChildResult res;
      if (kind == "cold") {
        dropCache();
        res = child("open", true);
      } else if (kind == "warm") {
        res = child("open", true);  // the cold open just wrote the cache
      } else {
        res = child(k, false);
      }
      Sample s;
      if (!parseSample(res, &s)) {
        std::fprintf(stderr, "%s failed (status %d): %s\n", k, res.status, res.out.c_str());
        return 1;
      }
      got[kind] = s;
      all[kind].push_back(s);
      std::printf("%d %-9s %9.1f %9.1f %10.1f %10.1f %10.1f\n", r, k, s.wall, s.cpu,
                  s.peak / 1024.0, s.hwm / 1024.0, s.rss0 / 1024.0);
    }
    ratios["cold/floor-hdr"].push_back(got["cold"].wall / got["floor-hdr"].wall);
    ratios["cold/floor-data"].push_back(got["cold"].wall / got["floor-data"].wall);
    ratios["warm/floor-list"].push_back(got["warm"].wall / got["floor-list"].wall);
    ratios["warm/floor-hdr"].push_back(got["warm"].wall / got["floor-hdr"].wall);
    ratios["cold/warm"].push_back(got["cold"].wall / got["warm"].wall);
    ratios["cpu cold/floor-data"].push_back(got["cold"].cpu / got["floor-data"].cpu);
    ratios["cpu warm/floor-hdr"].push_back(got["warm"].cpu / got["floor-hdr"].cpu);
  }

  // The steps of a cold and a warm open.
  dropCache();
  ChildResult coldSteps = child("phases", true);
  ChildResult warmSteps = child("phases", true);
  std::string coldHead, warmHead;
  auto cs = parsePhases(coldSteps.out, &coldHead);
  auto ws = parsePhases(warmSteps.out, &warmHead);

  std::printf("\ncard: %s, %d calendar nights, %ju files, %.1f MB\n", card.c_str(), nights, files,
              bytes / 1e6);
  std::printf("  index: %s\n", coldHead.c_str());
  std::printf("  opened: %zu days (cold), %zu (warm); floor-hdr read %zu signal headers\n",
              all["cold"].front().count, all["warm"].front().count,
              all["floor-hdr"].front().count);
  std::printf("median of %d rounds   wall ms    cpu ms  maxrss MiB  VmHWM MiB\n", rounds);
  for (const char* k : kinds) {
    std::vector<double> w, c, p, h;
    for (const Sample& s : all[k]) {
      w.push_back(s.wall), c.push_back(s.cpu);
      p.push_back(s.peak / 1024.0), h.push_back(s.hwm / 1024.0);
    }
    std::printf("  %-12s %9.1f %9.1f %10.1f %10.1f\n", k, median(w), median(c), median(p), median(h));
  }
  std::vector<double> base;
  for (const Sample& s : all["cold"]) base.push_back(s.rss0 / 1024.0);
  std::printf("  (maxrss: ru_maxrss from wait4; VmHWM: the process image's own peak; before the\n"
              "  open the process had %.1f MiB)\n", median(base));
  std::printf("ratios (median of the per-round ratios)\n");
  for (const auto& [name, v] : ratios) std::printf("  %-20s %7.2f\n", name.c_str(), median(v));
  std::printf("steps of one cold / warm open (wall ms)\n");
  for (const char* s : {"root+ident", "cache-load", "str", "index", "summaries", "cache-save"})
    std::printf("  %-12s %9.1f %9.1f\n", s, cs[s], ws[s]);

  removeTree(work);  // a card given by the caller lies outside and is kept
  return 0;
}
