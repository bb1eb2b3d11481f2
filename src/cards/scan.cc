// Recognising a card and reading its identity quickly: a pass of the
// watcher probes every candidate folder, so each probe costs at most two
// status queries plus, for a card that is present, a listing of its root
// and one small file read.
#include <filesystem>

#include "card/ident.h"
#include "cards/watcher.h"
#include "core/appdirs.h"
#include "platform/platform.h"

namespace plm {

namespace {

namespace fs = std::filesystem;

}  // namespace

bool isCardRoot(const std::string& folder) {
  std::error_code ec;
  fs::file_status st = fs::status(fs::path(folder) / "STR.edf", ec);
  if (!ec && fs::exists(st)) return true;
  return fs::is_directory(fs::path(folder) / "DATALOG", ec);
}

void readIdentQuick(const std::string& folder, std::string* model, std::string* serial) {
  // The card's own reader, with its bounds: the AirSense 11 names itself
  // only in Identification.json, and a huge identification file costs each
  // pass one status query instead of a read.
  DeviceInfo d;
  if (auto view = openFolderFS(folder); view.ok()) d = identifyDevice(**view, ".", nullptr);
  *model = std::move(d.Model);
  *serial = std::move(d.Serial);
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
