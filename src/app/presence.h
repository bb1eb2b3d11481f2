// Page presence: the program has no window of its own, so it watches its
// page. The page sends a contact request every few seconds, keeps one event
// stream open for as long as it lives and sends a farewell when it is hidden
// or closed. The exit watch ends the program 8 seconds after the last page
// has gone, or after 180 seconds without any page at all.
#pragma once

#include <atomic>
#include <cstdint>

#include "server/http_server.h"

namespace plm {

struct Presence {
  std::atomic<int64_t> lastPageContact{0};  // Unix seconds of the last contact
  std::atomic<int64_t> exitDeadline{0};     // Unix seconds; 0: none
  std::atomic<int64_t> openPages{0};        // open event streams
};

Presence& presence();

// "/api/ping": a contact; cancels a pending exit.
void apiPing(const httplib::Request& req, httplib::Response& res);
// POST "/api/bye": the page was hidden or closed; exit in 8 s unless it
// returns.
void apiBye(const httplib::Request& req, httplib::Response& res);
// "/api/live": an event stream held open for as long as the page lives.
void apiLive(const httplib::Request& req, httplib::Response& res);
// POST "/api/quit": ends the program 200 ms after answering.
void apiQuit(const httplib::Request& req, httplib::Response& res);

// Start-up sets the contact time just before serving, so that the 180-second
// rule counts from there.
void notePageContactNow();

// Runs once a second until an exit rule fires; logs the reason and returns.
void exitWatch();

// Flushes the log and ends the process with `status` at once, without
// waiting for worker threads (they may be blocked in a stream).
[[noreturn]] void endProcess(int status);

// Test seam: the keep-alive period of the event stream (20 s).
void setKeepAlivePeriodForTest(int ms);

}  // namespace plm
