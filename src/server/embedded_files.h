// The user-interface files compiled into the program: the folder web/ of the
// source tree plus the chart library and fonts under "vendor/". The program
// reads nothing from disk to serve them. The table is generated at build time
// by tools/embed and lives in the library plm_web.
#pragma once

#include <span>
#include <string_view>

namespace plm {

struct EmbeddedFile {
  std::string_view path;  // relative, "/"-separated, e.g. "vendor/uPlot.min.css"
  std::string_view data;  // the file's bytes
};

// Every embedded file, sorted by path in byte order. The data lives for the
// whole run of the program.
std::span<const EmbeddedFile> embeddedFiles();

}  // namespace plm
