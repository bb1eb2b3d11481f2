// "/api/day" of an eight-hour night with its BRP files, as the page asks for
// it: the whole request over a loopback connection against the program's own
// server and routes, beside the three steps of the answer measured in the
// same process on their own (Detail, the curves' Base64 text, the JSON
// text). Three kinds of request:
//   e2e            a plain request, the answer sent as it is
//   e2e-blob       the same bytes, prepared beforehand, through the same
//                  server, guard and routing: the floor of the transport
//   e2e-gzip       with "Accept-Encoding: gzip, deflate": the server library
//                  compresses whenever a request allows it
//   e2e-browser    with the Accept-Encoding that Chromium sends to
//                  http://127.0.0.1 ("gzip, deflate, br, zstd"), which makes
//                  the library choose Brotli at its default (highest)
//                  quality; sent once at the end, cut off after `timeout`
//                  seconds, because it can take minutes
// The card is generated into a temporary folder (every night with its detail
// files, oximeter on), or taken from `card-dir`; the night is the one whose
// usage is closest to 8 hours.
//
//   bench_day [runs] [timeout] [card-dir]    (default 15 runs, 30 s)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/summaries.h"
#include "bench_util.h"
#include "card/open.h"
#include "sources/source.h"
#include "core/log.h"
#include "server/api_routes.h"
#include "server/http_server.h"

namespace {

namespace stdfs = std::filesystem;
using namespace plm;
using namespace plm::bench;

bool hasBRP(const dayFiles& day) {
  for (const Session& s : day.sessions)
    if (auto it = s.Files.find("BRP"); it != s.Files.end() && !it->second.empty()) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const int timeoutS = argc > 2 ? std::atoi(argv[2]) : 30;
  setLogMirror(std::fopen("/dev/null", "w"));

  const std::string work = makeTempDir("plm-bench-day");
  std::string card = work + "/card";
  if (argc > 3) card = argv[3];
  if (!stdfs::exists(card + "/STR.edf") &&
      !generateCard(card, "airsense10", 21, "2024-03-01", 5, false))
    return 1;
  if (Status s = openSource(card); !s.ok()) {
    std::fprintf(stderr, "open: %s\n", s.error().c_str());
    return 1;
  }
  std::shared_ptr<const Store> st = cur();
  std::string date;
  double best = 1e9;
  for (const auto& [d, day] : st->days) {
    auto sum = st->summ.find(d);
    if (sum == st->summ.end() || !hasBRP(day)) continue;
    if (double diff = std::abs(sum->second->Hours - 8); diff < best) best = diff, date = d;
  }
  if (date.empty()) return std::fprintf(stderr, "no night with BRP files\n"), 1;
  size_t files = 0;
  for (const Session& s : st->days.at(date).sessions)
    for (const auto& [kind, paths] : s.Files) files += paths.size();

  // The answer's bytes ready-made, for the transport floor.
  std::string blob;
  {
    Result<DayDetail> d = Detail(*st, date);
    if (!d.ok()) return std::fprintf(stderr, "%s\n", d.error().c_str()), 1;
    encodeCurves(*d);
    blob = toJSONText(*d) + "\n";
  }

  HttpServer srv;
  (void)srv.add(serverRoutes());
  (void)srv.add({route(Methods::Any, "/bench/blob",
                       [&blob](const httplib::Request&, httplib::Response& res) {
                         res.set_content(blob, "application/json");
                       })});
  if (Status s = srv.listen(0); !s.ok()) return std::fprintf(stderr, "%s\n", s.error().c_str()), 1;
  const int port = srv.port();
  std::thread serving([&srv] { (void)srv.serve(); });

  const std::string target = "/api/day?date=" + date;
  const std::string gzip = "Accept-Encoding: gzip, deflate\r\n";
  const std::string browser = "Accept-Encoding: gzip, deflate, br, zstd\r\n";
  // Until the server answers, and once more to touch every file.
  for (int i = 0; i < 100 && httpRequest(port, "GET", "/api/state").status != 200; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  HttpAnswer plain = httpRequest(port, "GET", target);
  HttpAnswer packed = httpRequest(port, "GET", target, {}, gzip);
  if (plain.status != 200 || packed.status != 200) {
    std::fprintf(stderr, "/api/day: %d %s %s\n", plain.status, plain.error.c_str(),
                 plain.body.substr(0, 200).c_str());
    return 1;
  }

  std::vector<double> e2e, e2eBlob, e2eGzip, detail, detailCpu, b64, b64Cpu, json, jsonCpu, sum;
  size_t jsonBytes = 0;
  for (int r = 0; r < runs; r++) {
    auto t0 = Clock::now();
    HttpAnswer a = httpRequest(port, "GET", target);
    e2e.push_back(msSince(t0));
    if (a.status != 200) return std::fprintf(stderr, "status %d\n", a.status), 1;

    t0 = Clock::now();
    a = httpRequest(port, "GET", "/bench/blob");
    e2eBlob.push_back(msSince(t0));
    if (a.status != 200 || a.body.size() != blob.size()) return std::fprintf(stderr, "blob\n"), 1;

    t0 = Clock::now();
    a = httpRequest(port, "GET", target, {}, gzip);
    e2eGzip.push_back(msSince(t0));
    if (a.status != 200) return std::fprintf(stderr, "status %d\n", a.status), 1;

    double c0 = cpuMs();
    t0 = Clock::now();
    Result<DayDetail> d = Detail(*st, date);
    detail.push_back(msSince(t0));
    detailCpu.push_back(cpuMs() - c0);
    if (!d.ok()) return std::fprintf(stderr, "%s\n", d.error().c_str()), 1;
    c0 = cpuMs();
    t0 = Clock::now();
    encodeCurves(*d);
    b64.push_back(msSince(t0));
    b64Cpu.push_back(cpuMs() - c0);
    c0 = cpuMs();
    t0 = Clock::now();
    std::string text = toJSONText(*d);
    json.push_back(msSince(t0));
    jsonCpu.push_back(cpuMs() - c0);
    jsonBytes = text.size();
    sum.push_back(detail.back() + b64.back() + json.back());
  }

  // One request as the browser sends it, bounded in time.
  auto t0 = Clock::now();
  HttpAnswer br = httpRequest(port, "GET", target, {}, browser, timeoutS * 1000);
  const double brMs = msSince(t0);

  std::printf("night %s: %.2f h, %zu session files (BRP included), %zu sessions\n", date.c_str(),
              st->summ.at(date)->Hours, files, st->days.at(date).sessions.size());
  std::printf("answer: %.2f MB plain (%zu bytes of JSON in process), %.2f MB with "
              "Content-Encoding \"%s\"\n",
              plain.body.size() / 1e6, jsonBytes, packed.body.size() / 1e6,
              packed.header("Content-Encoding").c_str());
  std::printf("median of %d runs                wall ms   cpu ms\n", runs);
  std::printf("  e2e (loopback, plain)         %8.1f\n", median(e2e));
  std::printf("  e2e-blob (transport floor)    %8.1f\n", median(e2eBlob));
  std::printf("  e2e-gzip                      %8.1f\n", median(e2eGzip));
  std::printf("  Detail                        %8.1f %8.1f\n", median(detail), median(detailCpu));
  std::printf("  Base64 (encodeCurves)         %8.1f %8.1f\n", median(b64), median(b64Cpu));
  std::printf("  JSON text                     %8.1f %8.1f\n", median(json), median(jsonCpu));
  std::printf("  Detail+Base64+JSON            %8.1f\n", median(sum));
  std::vector<double> r1, r2, r3;
  for (int i = 0; i < runs; i++) {
    r1.push_back(e2e[i] / sum[i]);
    r2.push_back(e2e[i] / e2eBlob[i]);
    r3.push_back(e2eGzip[i] / e2e[i]);
  }
  std::printf("ratios (median of per-run ratios): e2e / (Detail+Base64+JSON) %.2f, "
              "e2e / e2e-blob %.2f, e2e-gzip / e2e %.2f\n",
              median(r1), median(r2), median(r3));
  if (br.status == 200) {
    std::printf("e2e-browser (once): %.1f ms, %.2f MB with Content-Encoding \"%s\", %.0f x plain\n",
                brMs, br.body.size() / 1e6, br.header("Content-Encoding").c_str(), brMs / median(e2e));
  } else {
    std::printf("e2e-browser (once): no answer within %d s (%s), over %.0f x plain\n", timeoutS,
                br.error.c_str(), brMs / median(e2e));
  }

  srv.stop();
  serving.join();
  removeTree(work);  // a card given by the caller lies outside it
  std::fflush(stdout);
  // The server library's pool threads may still be winding down.
  std::_Exit(0);
}
