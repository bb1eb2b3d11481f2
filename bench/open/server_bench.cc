// The program as a server, each figure beside a baseline of the same run,
// for every executable given with -exe (the program before and after a
// change, measured side by side, the executables taking turns in every
// round so that the machine's noise falls on all of them alike):
//   keep-alive  requests of /api/state one after another on kept-alive
//               connections (five each, the server's most): the median of
//               each connection's first, and of the following ones, beside the median of the same request each on a new
//               connection
//   nights      the server's resident memory after twelve nights of a
//               generated card were shown in turn ("/api/day", one after
//               another), beside its memory at rest after the open and the
//               limit of twice that plus the largest night's answer
//   cold        a generated three-year card opened at start (-data, no
//               cache): wall time from the start of the process until its
//               log says "opened", and its processor time then, beside
//               `cat` of the files such an open reads whole (STR.edf and
//               every night's PLD, SAD, SA2, EVE and CSL files)
//   warm        the same card opened at start again, with the cache file
//               that an earlier open of the same executable left in its
//               configuration folder; beside the same `cat`
//
//   bench_server [-exe PATH]... [-rounds 3] [-requests 40] [-nights 1100]
//                [-card DIR] [-nightcard DIR] [-only keepalive|nights|cold|warm]
// -card keeps the three-year card in DIR (generated there when missing);
// -nightcard shows the nights of another card (a real one, the three-year
// one) instead of the generated card of sixteen nights.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm::bench;

// ---- a server of one executable --------------------------------------------

struct Server {
  pid_t pid = -1;
  int port = 0;
  std::string log;
};

Server start(const std::string& exe, const std::vector<std::string>& args,
             const std::string& work) {
  Server s;
  const std::string cfg = work + "/cfg";
  stdfs::remove_all(cfg);
  stdfs::create_directories(cfg);
  s.log = work + "/server.log";
  s.pid = startServer(exe, args, cfg, s.log);
  if (s.pid < 0) return s;
  int status = 0;
  bool exited = false;
  s.port = waitForPort(s.pid, s.log, 600000, &status, &exited);
  if (s.port == 0) {
    std::fprintf(stderr, "%s did not start\n", exe.c_str());
    if (!exited) ::kill(s.pid, SIGKILL), ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
  }
  return s;
}

void stop(Server& s) {
  if (s.pid < 0) return;
  stopServer(s.pid, s.port);
  s.pid = -1;
}

// ---- keep-alive ---------------------------------------------------------------

int connectLoopback(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  // The client sends each request in one write, as a browser does; only
  // the server's side of the connection is under test.
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

// One GET on a kept-alive connection, its whole answer read (by its
// Content-Length). Returns the milliseconds, or -1 on a failure.
double keptRequest(int s, int port, const std::string& target, std::string& pending) {
  const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port) + "\r\n\r\n";
  const auto t0 = Clock::now();
  if (::send(s, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return -1;
  std::string in = std::move(pending);
  pending.clear();
  size_t need = std::string::npos;
  char buf[65536];
  for (;;) {
    if (need == std::string::npos) {
      const size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = in.substr(0, end);
        for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t cl = head.find("content-length:");
        if (cl == std::string::npos) return -1;
        need = end + 4 + std::strtoull(head.c_str() + cl + 15, nullptr, 10);
      }
    }
    if (need != std::string::npos && in.size() >= need) break;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return -1;
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) return -1;
    in.append(buf, static_cast<size_t>(n));
  }
  const double ms = msSince(t0);
  pending = in.substr(need);
  return ms;
}

struct KeepAlive {
  std::vector<double> first, next, fresh;
};

void keepAliveRound(const Server& srv, int requests, KeepAlive& k) {
  const std::string target = "/api/state";
  // The server ends a connection after five requests: each connection
  // carries that many, the first of them the connection's first.
  constexpr int kPerConnection = 5;
  for (int done = 0; done < requests;) {
    int s = connectLoopback(srv.port);
    if (s < 0) return;
    std::string pending;
    for (int i = 0; i < kPerConnection && done < requests; i++, done++) {
      const double ms = keptRequest(s, srv.port, target, pending);
      if (ms < 0) {
        std::fprintf(stderr, "keep-alive request %d failed\n", i + 1);
        done = requests;
        break;
      }
      (i == 0 ? k.first : k.next).push_back(ms);
    }
    ::close(s);
  }
  for (int i = 0; i < requests; i++) {
    const auto t0 = Clock::now();
    HttpAnswer a = httpRequest(srv.port, "GET", target, {}, {}, 10000);
    if (a.status == 200) k.fresh.push_back(msSince(t0));
  }
}

// ---- nights in turn -------------------------------------------------------------

struct Nights {
  long restKb = -1, afterKb = -1;
  size_t largest = 0;  // bytes of the largest answer
  int shown = 0;
};

Nights nightsInTurn(const std::string& exe, const std::string& card, const std::string& work) {
  Nights r;
  Server srv = start(exe, {"-data", card}, work);
  if (srv.pid < 0) return r;
  std::vector<std::string> dates;
  HttpAnswer ov = httpRequest(srv.port, "GET", "/api/overview", {}, {}, 60000);
  try {
    const nlohmann::json overview = nlohmann::json::parse(ov.body);
    for (const auto& d : overview.at("days")) {
      dates.push_back(d.at("date").get<std::string>());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "overview: %s\n", e.what());
  }
  if (dates.empty()) std::fprintf(stderr, "overview: %d %.200s\n", ov.status, ov.body.c_str());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  r.restKb = statusKb(srv.pid, "VmRSS");
  for (size_t i = 0; i < dates.size() && i < 12; i++) {
    HttpAnswer a = httpRequest(srv.port, "GET", "/api/day?date=" + dates[i], {}, {}, 600000);
    if (a.status != 200) {
      std::fprintf(stderr, "/api/day?date=%s: %d %s\n", dates[i].c_str(), a.status, a.error.c_str());
      continue;
    }
    r.largest = std::max(r.largest, a.body.size());
    r.shown++;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  r.afterKb = statusKb(srv.pid, "VmRSS");
  stop(srv);
  return r;
}

// ---- cold open --------------------------------------------------------------------

// Processor time of a process so far (user and system), in milliseconds.
double processCpuMs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long ut = 0, st = 0;
  // Fields from the state on (the third): utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && rest >> field; i++) {
    if (i == 14) ut = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) st = std::strtoull(field.c_str(), nullptr, 10);
  }
  return 1000.0 * static_cast<double>(ut + st) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Cold {
  double wallMs = -1, cpuMs = -1;
};

// The program started on `card`, with the configuration folder `cfg`
// emptied first (`fresh`: no cache) or as an earlier start left it.
Cold openAtStart(const std::string& exe, const std::string& card, const std::string& cfg,
                 bool fresh, const std::string& work) {
  Cold c;
  if (fresh) stdfs::remove_all(cfg);
  stdfs::create_directories(cfg);
  const std::string logPath = work + "/server.log";
  stdfs::remove(logPath);
  const auto t0 = Clock::now();
  const pid_t pid = startServer(exe, {"-data", card}, cfg, logPath);
  if (pid < 0) return c;
  while (msSince(t0) < 600000) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return c;
    if (readText(logPath).find("opened ") != std::string::npos) {
      c.wallMs = msSince(t0);
      c.cpuMs = processCpuMs(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Server s{pid, 0, logPath};
  int status = 0;
  bool exited = false;
  s.port = waitForPort(pid, logPath, 60000, &status, &exited);
  if (exited) return c;
  stop(s);
  return c;
}

// The files an open without cache reads whole.
std::vector<std::string> wholeReads(const std::string& card) {
  std::vector<std::string> files;
  for (const auto& e : stdfs::recursive_directory_iterator(card)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    if (name == "STR.edf" || name.ends_with("_PLD.edf") || name.ends_with("_SAD.edf") ||
        name.ends_with("_SA2.edf") || name.ends_with("_EVE.edf") || name.ends_with("_CSL.edf"))
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

double catMs(const std::vector<std::string>& files, const std::string& work) {
  const std::string list = work + "/files.txt";
  {
    std::ofstream out(list);
    for (const auto& f : files) out << f << '\0';
  }
  const auto t0 = Clock::now();
  const int rc = std::system(("xargs -0 cat < '" + list + "' > /dev/null").c_str());
  const double ms = msSince(t0);
  return rc == 0 ? ms : -1;
}

std::string mb(long kb) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(kb) / 1024);
  return b;
}

// The machine's load average, as /proc/loadavg gives it: the figures are
// read beside it.
std::string loadAverage() {
  const std::string t = readText("/proc/loadavg");
  size_t end = 0;
  for (int fields = 0; fields < 3 && end != std::string::npos; fields++) end = t.find(' ', end + 1);
  return t.substr(0, end);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> exes;
  int rounds = 3;
  int requests = 40;
  int nights = 1100;
  std::string cardDir, nightCard, only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "-exe") exes.push_back(argv[i + 1]);
    else if (k == "-rounds") rounds = std::atoi(argv[i + 1]);
    else if (k == "-requests") requests = std::atoi(argv[i + 1]);
    else if (k == "-nights") nights = std::atoi(argv[i + 1]);
    else if (k == "-card") cardDir = argv[i + 1];
    else if (k == "-nightcard") nightCard = argv[i + 1];
    else if (k == "-only") only = argv[i + 1];
  }
  if (exes.empty()) exes.push_back(PLM_PELLUMOR_EXE);
  const std::string work = makeTempDir("plm-bench-server");
  std::printf("load average at the start: %s\n", loadAverage().c_str());
  auto wants = [&](const char* part) { return only.empty() || only == part; };

  if (wants("keepalive")) {
    std::printf("keep-alive: /api/state, %d requests on connections kept alive, %d rounds\n", requests,
                rounds);
    std::vector<KeepAlive> k(exes.size());
    const std::string card = work + "/small";
    if (!generateCard(card, "airsense10", 5, "2025-01-06", 3, false)) return 1;
    for (int r = 0; r < rounds; r++) {
      for (size_t e = 0; e < exes.size(); e++) {
        Server srv = start(exes[e], {"-data", card}, work);
        if (srv.pid < 0) return 1;
        keepAliveRound(srv, requests, k[e]);
        stop(srv);
      }
    }
    for (size_t e = 0; e < exes.size(); e++) {
      const double next = median(k[e].next), fresh = median(k[e].fresh);
      std::printf("  %-50s first %7.2f ms  following %7.2f ms  new connection each %6.2f ms"
                  "  following/new %6.2fx\n",
                  exes[e].c_str(), median(k[e].first), next, fresh, next / fresh);
    }
  }

  if (wants("nights")) {
    std::printf("nights: resident memory after 12 nights shown in turn\n");
    const std::string card = nightCard.empty() ? work + "/weeks" : nightCard;
    if (nightCard.empty() && !generateCard(card, "airsense10", 16, "2025-01-06", 5, false))
      return 1;
    for (int r = 0; r < rounds; r++) {
      for (const std::string& exe : exes) {
        Nights n = nightsInTurn(exe, card, work);
        const long limitKb = 2 * n.restKb + static_cast<long>(n.largest / 1024);
        std::printf("  %-50s rest %s  after %d nights %s  (%.2fx rest; limit 2x rest + largest"
                    " answer %s: %.2fx of it)\n",
                    exe.c_str(), mb(n.restKb).c_str(), n.shown, mb(n.afterKb).c_str(),
                    static_cast<double>(n.afterKb) / static_cast<double>(n.restKb),
                    mb(limitKb).c_str(),
                    static_cast<double>(n.afterKb) / static_cast<double>(limitKb));
      }
    }
  }

  if (wants("cold") || wants("warm")) {
    std::string card = cardDir.empty() ? work + "/years" : cardDir;
    if (!stdfs::exists(card)) {
      std::printf("open: generating a card of %d nights in %s\n", nights, card.c_str());
      if (!generateCard(card, "airsense10", nights, "2022-01-01", 3, false)) return 1;
    }
    const std::vector<std::string> files = wholeReads(card);
    std::printf("open: %d nights at start, cold (no cache) and warm (its cache present);"
                " cat of %zu files read whole\n",
                nights, files.size());
    struct Runs {
      std::vector<double> wall, cpu, ratio;
    };
    const bool cold = wants("cold"), warm = wants("warm");
    std::vector<Runs> colds(exes.size()), warms(exes.size());
    std::vector<double> cats;
    catMs(files, work);  // into the page cache
    // Each executable keeps the cache of its own format in a folder of its
    // own, written by a first open.
    auto warmCfg = [&](size_t e) { return work + "/cfg-warm-" + std::to_string(e); };
    if (warm) {
      for (size_t e = 0; e < exes.size(); e++) openAtStart(exes[e], card, warmCfg(e), true, work);
    }
    auto record = [](Runs& r, const Cold& c, double cat) {
      if (c.wallMs < 0) return false;
      r.wall.push_back(c.wallMs);
      r.cpu.push_back(c.cpuMs);
      r.ratio.push_back(c.wallMs / cat);
      return true;
    };
    for (int r = 0; r < rounds; r++) {
      const double cat = catMs(files, work);
      cats.push_back(cat);
      for (size_t e = 0; e < exes.size(); e++) {
        if (cold && !record(colds[e], openAtStart(exes[e], card, work + "/cfg", true, work), cat))
          std::fprintf(stderr, "%s: no cold open\n", exes[e].c_str());
        if (warm && !record(warms[e], openAtStart(exes[e], card, warmCfg(e), false, work), cat))
          std::fprintf(stderr, "%s: no warm open\n", exes[e].c_str());
      }
    }
    std::printf("  cat %.0f ms (median of %d)\n", median(cats), rounds);
    for (size_t e = 0; e < exes.size(); e++) {
      for (int k = 0; k < 2; k++) {
        const Runs& x = k == 0 ? colds[e] : warms[e];
        if (x.wall.empty()) continue;
        std::printf("  %-50s %s wall %6.0f ms  cpu %6.0f ms  wall/cat %5.2fx\n", exes[e].c_str(),
                    k == 0 ? "cold" : "warm", median(x.wall), median(x.cpu), median(x.ratio));
      }
    }
  }
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  removeTree(work);
  return 0;
}
