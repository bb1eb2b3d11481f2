// Recognising a card and reading its identity quickly: a pass of the
// watcher probes every candidate folder, so each probe costs at most two
// status queries plus one small file read for a card that is present.
#include <cstdio>
#include <filesystem>

#include "cards/watcher.h"
#include "core/appdirs.h"
#include "platform/platform.h"

namespace plm {

namespace {

namespace fs = std::filesystem;

// A line longer than this ends the reading of Identification.tgt: the file
// holds short "#KEY value" lines, and a card with garbage in it must not
// make the watcher read megabytes into one line every 3 seconds.
constexpr size_t kMaxIdentLine = 64 * 1024;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) b++;
  while (e > b && isSpace(s[e - 1])) e--;
  return std::string(s.substr(b, e - b));
}

void identLine(std::string_view raw, std::string* model, std::string* serial) {
  std::string line = trim(raw);
  size_t sp = line.find(' ');
  if (sp == std::string::npos) return;
  std::string key = line.substr(0, sp);
  std::string value = trim(std::string_view(line).substr(sp + 1));
  if (key == "#PNA") {
    for (auto& c : value) {
      if (c == '_') c = ' ';
    }
    *model = value;
  } else if (key == "#SRN") {
    *serial = value;
  }
}

}  // namespace

bool isCardRoot(const std::string& folder) {
  std::error_code ec;
  fs::file_status st = fs::status(fs::path(folder) / "STR.edf", ec);
  if (!ec && fs::exists(st)) return true;
  return fs::is_directory(fs::path(folder) / "DATALOG", ec);
}

void readIdentQuick(const std::string& folder, std::string* model, std::string* serial) {
  model->clear();
  serial->clear();
  std::FILE* f = std::fopen((fs::path(folder) / "Identification.tgt").string().c_str(), "rb");
  if (!f) return;
  std::string line;
  char buf[8192];
  bool stop = false;
  size_t n;
  while (!stop && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    for (size_t i = 0; i < n; i++) {
      if (buf[i] == '\n') {
        identLine(line, model, serial);
        line.clear();
      } else if (line.size() >= kMaxIdentLine) {
        stop = true;
        break;
      } else {
        line.push_back(buf[i]);
      }
    }
  }
  if (!stop && !line.empty()) identLine(line, model, serial);
  std::fclose(f);
}

std::vector<CardInfo> scanCards() {
  std::vector<std::string> candidates = platform::removableRoots();
  if (!scanFolder().empty()) candidates.push_back(scanFolder());
  std::vector<CardInfo> out;
  for (const auto& root : candidates) {
    if (!isCardRoot(root)) continue;
    CardInfo c;
    c.Root = root;
    readIdentQuick(root, &c.Model, &c.Serial);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace plm
