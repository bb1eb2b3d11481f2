#include "app/presence.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/log.h"

namespace plm {

namespace {

constexpr int64_t kGraceSeconds = 8;
constexpr int64_t kNoPageSeconds = 180;
constexpr int kPollMs = 200;  // how soon a closed stream is noticed
std::atomic<int> gKeepAliveMs{20000};

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void apiPing(const httplib::Request&, httplib::Response& res) {
  Presence& p = presence();
  p.lastPageContact.store(unixNow());
  if (p.exitDeadline.exchange(0) != 0) logLine("page returned (reload) - exit cancelled");
  res.status = 204;
}

void apiBye(const httplib::Request&, httplib::Response& res) {
  presence().exitDeadline.store(unixNow() + kGraceSeconds);
  logLine("bye received (page hidden/closed) - exit in 8 s unless the page returns");
  res.status = 204;
}

namespace {

void streamEnded() {
  Presence& p = presence();
  if (p.openPages.fetch_sub(1) - 1 == 0) {
    p.exitDeadline.store(unixNow() + kGraceSeconds);
    logLine("last page disconnected - exit in 8 s unless a page reconnects");
  }
}

}  // namespace

void apiLive(const httplib::Request&, httplib::Response& res) {
  Presence& p = presence();
  res.set_header("Cache-Control", "no-store");
  int64_t n = p.openPages.fetch_add(1) + 1;
  if (p.exitDeadline.exchange(0) != 0) logLine("page connected again (reload) - exit cancelled");
  logf("page connected (%d open)", n);
  // The stream carries no events: it only lives as long as the page. The
  // provider polls the connection in short slices so that a closed page is
  // noticed within a fraction of a second, not at the next keep-alive.
  auto first = std::make_shared<bool>(true);
  res.set_chunked_content_provider(
      "text/event-stream",
      [first](size_t, httplib::DataSink& sink) {
        if (*first) {
          *first = false;
          sink.write("retry: 2000\n\n", 13);
          return true;
        }
        auto waited = std::chrono::milliseconds(0);
        const auto period = std::chrono::milliseconds(gKeepAliveMs.load());
        while (waited < period) {
          if (!sink.is_writable()) return false;
          auto slice = std::min(std::chrono::milliseconds(kPollMs), period - waited);
          std::this_thread::sleep_for(slice);
          waited += slice;
        }
        sink.write(": keepalive\n\n", 13);  // a failed write ends nothing by itself
        return true;
      },
      // Runs exactly once, when the response is done with, however it ended.
      [](bool) { streamEnded(); });
}

void apiQuit(const httplib::Request&, httplib::Response& res) {
  logLine("quit requested by the window");
  res.status = 204;
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    endProcess(0);
  }).detach();
}

Presence& presence() {
  static Presence* p = new Presence;
  return *p;
}



void notePageContactNow() { presence().lastPageContact.store(unixNow()); }

void exitWatch() {
  Presence& p = presence();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int64_t now = unixNow();
    if (p.openPages.load() > 0) continue;
    int64_t deadline = p.exitDeadline.load();
    if (deadline > 0 && deadline <= now) {
      logLine("window closed - exiting");
      return;
    }
    if (now - p.lastPageContact.load() > kNoPageSeconds) {
      logLine("no page for 180 s - exiting");
      return;
    }
  }
}

void endProcess(int status) {
  flushLog();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void setKeepAlivePeriodForTest(int ms) { gKeepAliveMs.store(ms); }

}  // namespace plm
