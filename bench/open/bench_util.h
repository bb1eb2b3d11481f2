// Small helpers shared by the open, day, load and night memory benchmarks:
// clocks, medians, child processes with their peak memory, the program
// started as a server and the memory of its process, generated cards, and a
// minimal HTTP/1.1 client over a loopback socket (one request per
// connection, so that every answer is read byte for byte as the server sent
// it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace plm::bench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0);
// Processor time of the whole process (all threads), in milliseconds.
double cpuMs();

double median(std::vector<double> v);

// A fresh folder below the system's temporary folder.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& dir);

// Writes a card with the project's generator. `zip` writes `out` as a .zip
// file. The card has `nights` calendar days from `start`, every used night
// with its detail files (BRP included) and an oximeter. Returns false and
// prints the problem on failure.
bool generateCard(const std::string& out, const std::string& model, int nights,
                  const std::string& start, unsigned seed, bool zip);

// Runs `args` (args[0] is the executable) as a child process, its standard
// output captured. The child's peak resident set size (KiB) comes from the
// kernel's accounting at its end.
struct ChildResult {
  int status = -1;  // the raw wait status
  std::string out;
  long maxRssKb = 0;
  bool ok() const;  // exited with 0
};
ChildResult runChild(const std::vector<std::string>& args);

// The whole content of a file, "" when it cannot be read.
std::string readText(const std::string& path);

// Starts the pellumor executable `exe` as a server on a free loopback port
// (`exe -port 0 -nobrowser` and `extraArgs`), with a configuration folder
// of its own (`cfg`, as XDG_CONFIG_HOME), its standard output and error
// written to `logPath`. Returns the process id, or -1 (the problem printed).
pid_t startServer(const std::string& exe, const std::vector<std::string>& extraArgs,
                  const std::string& cfg, const std::string& logPath);

// startServer, then waitForPort up to `timeoutMs`. Returns the port and
// sets `*pid`; 0 when the program did not start or did not listen (said on
// standard error, the process then ended and reaped).
int startListening(const std::string& exe, const std::vector<std::string>& extraArgs,
                   const std::string& cfg, const std::string& logPath, double timeoutMs,
                   pid_t* pid);

// Asks the server on `port` to quit (no request when port is 0) and waits up
// to 5 s for it to end; one that does not is killed. Always reaps it.
void stopServer(pid_t pid, int port);

// The port from "listening on http://127.0.0.1:PORT/", or 0.
int portFromLog(const std::string& log);

// Waits up to `timeoutMs` for the server's port to appear in its log.
// Returns 0 when it did not; when the process ended meanwhile, `*exited` is
// set and `*status` holds its wait status (the process is then reaped).
int waitForPort(pid_t pid, const std::string& logPath, double timeoutMs, int* status,
                bool* exited);

// A value in KiB from /proc/PID/status ("VmRSS", "VmHWM"), -1 when absent.
long statusKb(pid_t pid, const std::string& key);
// Starts the process's peak resident size (VmHWM) anew from its current size.
void resetPeak(pid_t pid);

// One answer of the server.
struct HttpAnswer {
  int status = 0;        // 0: no answer (the error says why)
  std::string error;     // connection or protocol problem
  std::string headers;   // the header block, lines separated by CRLF
  std::string body;      // the body as sent (not decompressed)
  size_t wireBytes = 0;  // everything received, headers included

  // The value of a header (case-insensitive name), "" when absent.
  std::string header(std::string_view name) const;
};

// Sends one request to 127.0.0.1:port with "Connection: close" and reads the
// whole answer. `extraHeaders` are full lines, each ending in CRLF. A
// request that has not finished within `timeoutMs` fails.
HttpAnswer httpRequest(int port, std::string_view method, std::string_view target,
                       std::string_view body = {}, std::string_view extraHeaders = {},
                       int timeoutMs = 120000);

}  // namespace plm::bench
