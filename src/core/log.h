// The process-wide application log. Every line goes to "app.log" in the data
// folder and to standard error, prefixed with the local date and time
// ("2025/03/14 22:07:31 message"). Each call writes exactly one complete
// line in one write, so lines of concurrent tasks never interleave.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.h"

namespace plm {

// Opens "app.log" in `dataDir` for appending (0644). With `rotate` (the
// running instance only) the previous run's log first becomes
// "app.prev.log", replacing the one before. If the file cannot be opened the
// log goes to standard error alone.
void openLog(const std::string& dataDir, bool rotate);

// Writes one line (a line feed is added unless the text ends with one).
void logLine(std::string_view msg);

// logLine(gofmt(format, args...)).
template <typename... A>
void logf(std::string_view format, const A&... args) {
  logLine(gofmt(format, args...));
}

// Flushes and syncs the file; called before the process ends.
void flushLog();

// The last n lines of "app.log", oldest first; a carriage return before a
// line feed is dropped. If the file cannot be read, one line with the error.
std::vector<std::string> tailLog(size_t n);

// The local-time prefix of a line, "2025/03/14 22:07:31" (for tests).
std::string logTimestamp();

// Redirects the standard-error copy (tests). nullptr restores stderr.
void setLogMirror(std::FILE* f);

}  // namespace plm
