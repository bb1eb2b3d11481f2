// The program under load: the pellumor executable is started on a free
// loopback port with a data folder of its own and no data; client threads
// ask for "/api/day" and "/api/state" in a loop while the opener replaces the
// data set through POST "/api/open" several times, alternating a card folder
// and a .zip of another card, so that an archive is closed while requests
// may still be reading it. A contender sends a second "/api/open" while one
// is running. Every answer is counted by endpoint, status and kind.
//
// The answers the program documents for this: 200; 409 for an "/api/open"
// while another open runs; 404 "no data loaded" for a request begun before
// the first open finished. Anything else (another status, a 404 after the
// first load, an answer without curves, a lost connection) is reported as
// unexpected, and so is a server that crashes or does not end on "/api/quit".
// The server's standard error is scanned for sanitizer reports, so the same
// run checks a ThreadSanitizer build (-exe build-tsan/src/app/pellumor).
//
// Only 127.0.0.1 is ever contacted. The run is bounded: at most `-opens`
// opens, at most `-seconds` seconds, at most 20000 requests per client.
//
//   bench_load [-exe PATH] [-threads 8] [-opens 8] [-seconds 180]
//              [-nights 45] [-keep DIR]
// Exit status 0 when nothing unexpected happened, 1 otherwise.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "analysis/summaries.h"
#include "bench_util.h"
#include "card/open.h"
#include "core/log.h"
#include "core/sourcefs.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm;
using namespace plm::bench;

struct Args {
  std::string exe = PLM_PELLUMOR_EXE;
  int threads = 8;
  int opens = 8;
  int seconds = 180;
  int nights = 45;
  std::string keep;
};

// Dates with a summary and BRP files in the store.
std::set<std::string> nightsWithCurves(const std::string& path) {
  auto fs = openSourceFS(path);
  if (!fs.ok()) return {};
  auto st = OpenStore(*fs, path, buildSummaries);
  if (!st.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), st.error().c_str());
    return {};
  }
  std::set<std::string> out;
  for (const auto& [date, day] : (*st)->days) {
    if (!(*st)->summ.count(date)) continue;
    for (const Session& s : day.sessions)
      if (auto it = s.Files.find("BRP"); it != s.Files.end() && !it->second.empty())
        out.insert(date);
  }
  (*st)->FS->close();
  return out;
}

std::string jsonQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The answers, by a key "endpoint status kind".
class Tally {
 public:
  void add(const std::string& key, bool expected, double ms, const std::string& endpoint,
           const std::string& body) {
    std::lock_guard<std::mutex> g(mu_);
    counts_[key]++;
    if (!expected) {
      unexpected_[key]++;
      if (!sample_.count(key)) sample_[key] = body.substr(0, 400);
    }
    if (ms >= 0) lat_[endpoint].push_back(ms);
  }
  void print() {
    std::lock_guard<std::mutex> g(mu_);
    std::printf("answers by endpoint, status and kind\n");
    for (const auto& [k, n] : counts_)
      std::printf("  %8ld  %s%s\n", n, k.c_str(), unexpected_.count(k) ? "   <-- UNEXPECTED" : "");
    for (const auto& [k, b] : sample_) std::printf("first answer of %s: %s\n", k.c_str(), b.c_str());
    std::printf("latency of 200 answers   median     p95     max  (ms)\n");
    for (auto& [e, v] : lat_) {
      std::sort(v.begin(), v.end());
      std::printf("  %-20s %8.1f %8.1f %8.1f  (%zu)\n", e.c_str(), v[v.size() / 2],
                  v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back(), v.size());
    }
  }
  long unexpected() {
    std::lock_guard<std::mutex> g(mu_);
    long n = 0;
    for (const auto& [k, c] : unexpected_) n += c;
    return n;
  }

 private:
  std::mutex mu_;
  std::map<std::string, long> counts_;
  std::map<std::string, long> unexpected_;
  std::map<std::string, std::string> sample_;
  std::map<std::string, std::vector<double>> lat_;
};

// The error text of a JSON error answer, digits folded so that dates group.
std::string errorKind(const HttpAnswer& a) {
  std::string msg;
  try {
    auto j = nlohmann::json::parse(a.body);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) msg = j["error"];
  } catch (const nlohmann::json::exception&) {
    msg = "(not JSON) " + a.body.substr(0, 60);
  }
  for (char& c : msg)
    if (c >= '0' && c <= '9') c = '#';
  if (msg.size() > 90) msg = msg.substr(0, 90) + "...";
  return "\"" + msg + "\"";
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool parseArgs(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; i++) {
    std::string k = argv[i];
    if (i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (k == "-exe") a->exe = v;
    else if (k == "-threads") a->threads = std::clamp(std::atoi(v.c_str()), 1, 64);
    else if (k == "-opens") a->opens = std::clamp(std::atoi(v.c_str()), 1, 100);
    else if (k == "-seconds") a->seconds = std::clamp(std::atoi(v.c_str()), 5, 3600);
    else if (k == "-nights") a->nights = std::clamp(std::atoi(v.c_str()), 2, 2000);
    else if (k == "-keep") a->keep = v;
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parseArgs(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: bench_load [-exe PATH] [-threads N] [-opens N] [-seconds N] "
                 "[-nights N] [-keep DIR]\n");
    return 2;
  }
  setLogMirror(std::fopen("/dev/null", "w"));

  const std::string work = args.keep.empty() ? makeTempDir("plm-bench-load") : args.keep;
  stdfs::create_directories(work);
  const std::string cardA = work + "/card-a";
  const std::string cardB = work + "/card-b.zip";
  if (!stdfs::exists(cardA + "/STR.edf") &&
      !generateCard(cardA, "airsense10", args.nights, "2024-01-01", 21, false))
    return 1;
  if (!stdfs::exists(cardB) &&
      !generateCard(cardB, "aircurve10", args.nights, "2024-01-01", 22, true))
    return 1;

  // Nights with curves in both cards: after the first load every "/api/day"
  // must find its night, whichever card is current.
  std::vector<std::string> dates;
  {
    auto a = nightsWithCurves(cardA), b = nightsWithCurves(cardB);
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(dates));
  }
  if (dates.empty()) return std::fprintf(stderr, "the cards share no night with curves\n"), 1;
  if (dates.size() > 8) {
    std::vector<std::string> spread;
    for (size_t i = 0; i < 8; i++) spread.push_back(dates[i * (dates.size() - 1) / 7]);
    dates = spread;
  }

  const std::string cfg = work + "/cfg";
  removeTree(cfg);
  stdfs::create_directories(cfg);
  const std::string logPath = work + "/server.log";
  const auto began = Clock::now();
  const pid_t pid = startServer(args.exe, {}, cfg, logPath);
  if (pid < 0) return 1;
  int status = 0;
  bool exited = false;
  const int port = waitForPort(pid, logPath, 120000, &status, &exited);
  if (port == 0) {
    std::fprintf(stderr, "the server did not start: %s\n%s\n",
                 exited ? describeStatus(status).c_str() : "no port after 120 s",
                 readText(logPath).c_str());
    if (!exited) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    return 1;
  }
  std::printf("server %s (pid %d) on port %d; cards %s and %s, %zu nights asked for\n",
              args.exe.c_str(), static_cast<int>(pid), port, cardA.c_str(), cardB.c_str(),
              dates.size());
  std::fflush(stdout);

  const auto deadline = began + std::chrono::seconds(args.seconds);
  Tally tally;
  std::atomic<bool> stop{false};
  std::atomic<bool> serverGone{false};
  std::atomic<long long> firstLoadNs{0};  // when the first open's answer arrived
  std::atomic<bool> openInFlight{false};
  std::atomic<int> openSeq{0};

  // The completed opens, so that an answer can be told which data set may
  // have been current when its request began. An open swaps the data set
  // some time before its answer arrives, so an open still in flight at that
  // moment counts too.
  struct Opened {
    long long startNs, endNs;
    bool zip;
  };
  std::mutex openedMu;
  std::vector<Opened> opened;
  // Whether the request sent at startNs and answered at endNs may have been
  // reading a .zip data set that an open replaced (and so closed) before it
  // was done. Asked once all opens have finished.
  auto zipClosedDuring = [&](long long startNs, long long endNs) {
    std::lock_guard<std::mutex> g(openedMu);
    bool zipAtStart = false, swapped = false;
    for (const Opened& o : opened) {
      if (o.endNs <= startNs) zipAtStart = o.zip;
      if (o.zip && o.startNs <= startNs && startNs < o.endNs) zipAtStart = true;
      if (o.startNs < endNs && o.endNs > startNs) swapped = true;
    }
    return zipAtStart && swapped;
  };
  // Answers without curves, judged at the end.
  struct NoCurves {
    long long startNs, endNs;
    std::string body;
  };
  std::mutex noCurvesMu;
  std::vector<NoCurves> noCurves;

  // "[sent at 4.813 s, answered at 4.901 s] ", counted from the server's start.
  auto whenText = [&](long long startNs, long long endNs) {
    const long long t0Ns = began.time_since_epoch().count();
    char when[96];
    std::snprintf(when, sizeof when, "[sent at %.3f s, answered at %.3f s] ",
                  static_cast<double>(startNs - t0Ns) / 1e9, static_cast<double>(endNs - t0Ns) / 1e9);
    return std::string(when);
  };

  auto classify = [&](const std::string& endpoint, const HttpAnswer& a, long long startNs,
                      double ms) {
    std::string key = endpoint + " ";
    bool expected = false;
    if (a.status == 0) {
      key += "no answer (" + a.error + ")";
      if (a.error.starts_with("connect")) serverGone = true;
    } else if (a.status == 200) {
      key += "200";
      if (a.body.empty()) {
        key += " empty body";
      } else if (endpoint == "/api/day" && a.body.find("\"channels\":[{") == std::string::npos) {
        // Reads from an archive closed by the next open fail; the answer
        // then has a summary of what could be read and no curves. Judged
        // once every open is over (see below).
        std::lock_guard<std::mutex> g(noCurvesMu);
        noCurves.push_back({startNs, nowNs(), a.body});
        return;
      } else {
        expected = true;
      }
    } else {
      key += std::to_string(a.status) + " " + errorKind(a);
      const long long first = firstLoadNs.load();
      const bool beforeLoad = first == 0 || startNs < first;
      if (a.status == 404 && endpoint != "/api/open" &&
          a.body.find("no data loaded") != std::string::npos) {
        expected = beforeLoad;
        key += beforeLoad ? " before the first load" : " AFTER the first load";
      } else if (a.status == 409 && endpoint.starts_with("/api/open")) {
        expected = true;
      }
    }
    tally.add(key, expected, expected && a.status == 200 ? ms : -1, endpoint,
              whenText(startNs, nowNs()) + a.body);
  };

  std::vector<std::thread> clients;
  for (int t = 0; t < args.threads; t++) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 10000 && !stop && !serverGone && Clock::now() < deadline; i++) {
        const std::string& date = dates[static_cast<size_t>(t + i) % dates.size()];
        long long s = nowNs();
        auto t0 = Clock::now();
        HttpAnswer a = httpRequest(port, "GET", "/api/day?date=" + date);
        classify("/api/day", a, s, msSince(t0));
        s = nowNs();
        t0 = Clock::now();
        a = httpRequest(port, "GET", "/api/state");
        classify("/api/state", a, s, msSince(t0));
      }
    });
  }

  std::vector<std::string> openLines;
  std::vector<std::string> secondLines;  // under openedMu
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let clients meet "no data"
    for (int i = 0; i < args.opens && !serverGone && Clock::now() < deadline; i++) {
      const std::string& path = i % 2 == 0 ? cardA : cardB;
      openSeq++;
      openInFlight = true;
      const long long s = nowNs();
      const auto t0 = Clock::now();
      HttpAnswer a = httpRequest(port, "POST", "/api/open", "{\"path\":" + jsonQuote(path) + "}",
                                 {}, 900000);
      const double ms = msSince(t0);
      openInFlight = false;
      if (a.status == 200) {
        const long long end = nowNs();
        if (firstLoadNs == 0) firstLoadNs = end;
        std::lock_guard<std::mutex> g(openedMu);
        opened.push_back({s, end, i % 2 == 1});
      }
      classify("/api/open", a, s, ms);
      char line[512];
      const long long t0Ns = began.time_since_epoch().count();
      std::snprintf(line, sizeof line, "  open %d %-5s %s -> %d in %.0f ms (%.3f s to %.3f s)", i + 1,
                    i % 2 == 0 ? "folder" : "zip", stdfs::path(path).filename().c_str(), a.status,
                    ms, static_cast<double>(s - t0Ns) / 1e9, static_cast<double>(nowNs() - t0Ns) / 1e9);
      openLines.push_back(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    stop = true;
  });
  // A second open while one runs: must be refused at once with 409.
  std::thread contender([&] {
    int seen = 0;
    while (!stop && !serverGone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!openInFlight || openSeq == seen) continue;
      seen = openSeq;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (!openInFlight) continue;
      const long long s = nowNs();
      const auto t0 = Clock::now();
      HttpAnswer a = httpRequest(port, "POST", "/api/open", "{\"path\":" + jsonQuote(cardA) + "}",
                                 {}, 900000);
      if (a.status == 200) {  // it came when no open ran: it opened card A
        std::lock_guard<std::mutex> g(openedMu);
        opened.push_back({s, nowNs(), false});
      }
      classify("/api/open (second)", a, s, msSince(t0));
      if (a.status == 200) {
        const long long t0Ns = began.time_since_epoch().count();
        char line[160];
        std::snprintf(line, sizeof line, "  second open card-a -> 200 (%.3f s to %.3f s)",
                      static_cast<double>(s - t0Ns) / 1e9, static_cast<double>(nowNs() - t0Ns) / 1e9);
        std::lock_guard<std::mutex> g(openedMu);
        secondLines.push_back(line);
      }
    }
  });

  opener.join();
  contender.join();
  for (auto& c : clients) c.join();
  for (const NoCurves& n : noCurves) {
    const bool closed = zipClosedDuring(n.startNs, n.endNs);
    tally.add(closed ? "/api/day 200 without curves, its .zip closed meanwhile"
                     : "/api/day 200 without curves",
              closed, -1, "/api/day", whenText(n.startNs, n.endNs) + n.body);
  }
  const double ranMs = msSince(began);

  // The end: "/api/quit", then wait; a server that does not end is stopped.
  std::string ending;
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    ending = "ended by itself during the run: " + describeStatus(status);
  } else {
    HttpAnswer q = httpRequest(port, "POST", "/api/quit", "{}");
    const auto t0 = Clock::now();
    bool done = false;
    while (!done && msSince(t0) < 60000) {
      if (::waitpid(pid, &status, WNOHANG) == pid) done = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done) {
      ending = "quit answered " + std::to_string(q.status) + ", then " + describeStatus(status);
    } else {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ending = "did not end within 60 s of /api/quit (answered " + std::to_string(q.status) +
               "): killed";
    }
  }

  const std::string log = readText(logPath);
  auto countOf = [&](const std::string& needle) {
    long n = 0;
    for (size_t p = log.find(needle); p != std::string::npos; p = log.find(needle, p + 1)) n++;
    return n;
  };
  const long tsan = countOf("WARNING: ThreadSanitizer:");
  const long asan = countOf("ERROR: AddressSanitizer") + countOf("runtime error:");
  std::set<std::string> summaries;
  for (size_t p = log.find("SUMMARY: "); p != std::string::npos; p = log.find("SUMMARY: ", p + 1))
    summaries.insert(log.substr(p, log.find('\n', p) - p));

  std::printf("ran %.1f s with %d clients\n", ranMs / 1e3, args.threads);
  for (const auto& l : openLines) std::printf("%s\n", l.c_str());
  for (const auto& l : secondLines) std::printf("%s\n", l.c_str());
  tally.print();
  std::printf("server: %s\n", ending.c_str());
  std::printf("sanitizer reports: %ld ThreadSanitizer, %ld AddressSanitizer/UBSan (log %s)\n", tsan,
              asan, logPath.c_str());
  for (const auto& s : summaries) std::printf("  %s\n", s.c_str());

  const bool cleanEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        ending.starts_with("quit answered 2");
  const bool good = tally.unexpected() == 0 && cleanEnd && tsan == 0 && asan == 0;
  std::printf("%s\n", good ? "result: nothing unexpected"
                           : "result: UNEXPECTED answers, reports or ending (see above)");
  if (args.keep.empty() && good) removeTree(work);
  return good ? 0 : 1;
}
