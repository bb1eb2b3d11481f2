/*
 * Lists folders for the page's file picker: start places when no path is given, otherwise the
 * entries of one folder with its parent. Folders are marked valid when they hold a known card
 * file, and only folders, .zip files, STR.edf and, when asked, .csv oximeter exports are offered.
 * Entries are ordered folders first, then by a case-folded name built by lowerForSort, so upper
 * and lower case letters sort together.
 */
#include "server/browse.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/format.h"
#include "core/path_clean.h"
#include "core/utf8.h"
#include "platform/platform.h"
#include "server/answer.h"

namespace plm {

namespace fs = std::filesystem;

namespace {

// Folds case for the code points it knows: ASCII and the two-byte range, by fixed offsets or by
// pairing each code point with its neighbour; for example 'A' (0x41) gives 'a' (0x61), and 0x100,
// being even, gives 0x101. Every other code point is returned unchanged.
char32_t lowerRune(char32_t r) {
  if (r >= 'A' && r <= 'Z') return r + 0x20;
  if (r < 0xC0) return r;
  if ((r >= 0xC0 && r <= 0xDE && r != 0xD7)) return r + 0x20;
  if (r == 0x130) return 'i';
  if (r >= 0x100 && r <= 0x137) return (r % 2 == 0) ? r + 1 : r;
  if (r >= 0x139 && r <= 0x148) return (r % 2 == 1) ? r + 1 : r;
  if (r >= 0x14A && r <= 0x177) return (r % 2 == 0) ? r + 1 : r;
  if (r == 0x178) return 0xFF;
  if (r >= 0x179 && r <= 0x17E) return (r % 2 == 1) ? r + 1 : r;
  if (r == 0x386) return 0x3AC;
  if (r >= 0x388 && r <= 0x38A) return r + 0x25;
  if (r == 0x38C) return 0x3CC;
  if (r == 0x38E || r == 0x38F) return r + 0x3F;
  if (r >= 0x391 && r <= 0x3A9 && r != 0x3A2) return r + 0x20;
  if (r >= 0x400 && r <= 0x40F) return r + 0x50;
  if (r >= 0x410 && r <= 0x42F) return r + 0x20;
  return r;
}

// An error while checking counts as not a folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A start place shows its full path as its name and is always a folder.
BrowseEntry placeEntry(const std::string& path) {
  return BrowseEntry{path, path, true, looksLikeCard(path)};
}

}  // namespace

void BrowseEntry::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("name", Name);
  w.field("path", Path);
  w.field("dir", Dir);
  w.field("valid", Valid);
  w.endObject();
}

// One of the four children existing is enough; a child that cannot be checked counts as absent.
bool looksLikeCard(const std::string& folder) {
  for (const char* child : {"DATALOG", "STR.edf", "Identification.tgt", "Identification.json"}) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / child, ec)) return true;
  }
  return false;
}

// Letters written as two-byte UTF-8 are decoded, folded and re-encoded, for example "Äb" becomes
// "äb"; ASCII bytes are folded singly, and any other byte, invalid ones included, is copied
// unchanged.
std::string lowerForSort(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    // Only two-byte sequences hold letters with case in the ranges above;
    // anything else is copied byte by byte.
    char32_t r;
    if (decodeUTF8(s, i, &r) == 2) {
      appendUTF8(out, lowerRune(r));
      i += 2;
      continue;
    }
    out += static_cast<char>(b0 < 0x80 ? lowerRune(b0) : b0);
    i++;
  }
  return out;
}

// Places are kept in the order gathered; a place that is not a folder, or repeats an earlier
// string exactly, is dropped.
std::vector<BrowseEntry> browseStart() {
  std::vector<std::string> places = platform::fileSystemRoots();
  std::string home = platform::homeDir();
  if (!home.empty()) {
    places.push_back(home);
    for (const char* sub : {"Desktop", "Downloads", "Documents"})
      places.push_back((fs::path(home) / sub).string());
  }
  for (const std::string& v : platform::volumeFolders()) places.push_back(v);
  std::vector<BrowseEntry> out;
  std::set<std::string> seen;
  for (const std::string& p : places) {
    if (!isFolder(p) || !seen.insert(p).second) continue;
    out.push_back(placeEntry(p));
  }
  return out;
}

// oximeterFiles adds .csv files to the listing.
Result<std::vector<BrowseEntry>> browseFolder(const std::string& path, bool oximeterFiles) {
  const char sep = platform::pathSeparator();
  std::vector<std::pair<std::string, bool>> found;  // name, folder
  std::error_code ec;
  fs::directory_iterator it(path, ec), end;
  // increment(ec) stops the walk at the first error, which then fails the whole listing.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Names starting with '.' or '$' are left out.
    if (name.empty() || name[0] == '.' || name[0] == '$') continue;
    // The page receives names as JSON text, which holds valid UTF-8 only: a
    // name that is not would come back changed and could not be opened, so
    // it is not offered.
    if (repairUTF8(name, "") != name) continue;
    std::error_code ec2;
    found.emplace_back(std::move(name), it->is_directory(ec2));
  }
  if (ec) return Err("open " + path + ": " + errorText(ec.message()));
  // The listing comes in name order, and equal keys below keep it.
  std::sort(found.begin(), found.end());

  // Files other than .zip, .csv when asked and STR.edf are dropped here; folders are always kept.
  // The extension test ignores case.
  std::vector<std::pair<std::string, BrowseEntry>> keyed;
  for (const auto& [name, dir] : found) {
    BrowseEntry e;
    e.Name = name;
    e.Path = cleanPath(path + sep + name, sep);
    e.Dir = dir;
    if (dir) {
      e.Valid = looksLikeCard(e.Path);
    } else {
      std::string low = asciiLower(name);
      size_t dot = low.rfind('.');
      bool zip = dot != std::string::npos && low.substr(dot) == ".zip";
      bool export_ = oximeterFiles && dot != std::string::npos && low.substr(dot) == ".csv";
      if (!zip && low != "str.edf" && !export_) continue;
    }
    keyed.emplace_back(lowerForSort(name), std::move(e));
  }
  // Folders sort before files, then by folded name; the stable sort keeps the byte order from the
  // first sort among names that fold alike.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.Dir != b.second.Dir) return a.second.Dir;
    return a.first < b.first;
  });
  std::vector<BrowseEntry> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

// Answers the parent of the cleaned path, or "" when there is none: "/a/b" gives "/a", "/a" gives
// "/", "/" gives "", "C:\x" gives "C:\", "a" gives "." and "." gives "".
std::string browseParent(const std::string& path) {
  const char sep = platform::pathSeparator();
  std::string clean = cleanPath(path, sep);
  size_t last = clean.rfind(sep);
  if (last == std::string::npos) {
    // "C:" names the volume itself; a bare relative name lies in ".".
    if (sep == '\\' && clean.size() == 2 && clean[1] == ':') return "";
    return clean == "." ? "" : ".";
  }
  std::string parent = clean.substr(0, last + 1);  // keeps the root's separator
  // The trailing separator is removed except for a root such as "/" or "C:\", which keeps it.
  if (parent.size() > 1 && !(parent.size() == 3 && parent[1] == ':')) parent.pop_back();
  return parent == clean ? "" : parent;
}

void apiBrowse(const httplib::Request& req, httplib::Response& res) {
  std::string path = req.get_param_value("path");
  // An empty list is sent as null rather than as an empty array.
  auto orNull = [](std::vector<BrowseEntry> v) {
    return v.empty() ? std::nullopt : std::optional<std::vector<BrowseEntry>>(std::move(v));
  };
  JsonWriter w;
  w.beginObject();
  // No path asks for the start places, answered with an empty path and no parent.
  if (path.empty()) {
    w.field("path", "");
    w.field("entries", orNull(browseStart()));
  } else {
    auto list = browseFolder(path, req.get_param_value("files") == "oximetry");
    if (!list.ok()) {
      httpErr(res, list.err(), 400);
      return;
    }
    w.field("path", path);
    w.field("parent", browseParent(path));
    w.field("valid", looksLikeCard(path));
    w.field("entries", orNull(std::move(list.value())));
  }
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace plm
