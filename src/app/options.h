// The command line: single-dash options in the usual style ("-port 0",
// "-port=0", "--port 0"; a boolean option alone means true).
#pragma once

#include <string>
#include <vector>

namespace plm {

struct Options {
  int port = 52480;
  bool nobrowser = false;
  std::string data;
  std::string scan;
};

struct ParsedOptions {
  Options opts;
  // -1: go on; otherwise end the process with this status (0 after -h, 2
  // after a bad option). The usage has then been written to `message`.
  int exitCode = -1;
  std::string message;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

// Every option with its kind, default and help text.
std::string usageText();

}  // namespace plm
