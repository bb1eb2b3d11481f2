// "/api/browse": the folder chooser of the import view. Lists the places a
// card copy may be (the file-system roots, the home folder and its usual
// sub-folders, mounted volumes) and then any folder, showing only folders,
// .zip files and STR.edf, with a mark on folders that hold card data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "server/http_server.h"

namespace plm {

// One row of a listing.
struct BrowseEntry {
  std::string Name;  // the entry's name; the full path in the start list
  std::string Path;
  bool Dir = false;
  bool Valid = false;  // a folder that looksLikeCard
  void toJSON(JsonWriter& w) const;
};

// True when the folder has a child "DATALOG", "STR.edf",
// "Identification.tgt" or "Identification.json" (of any kind).
bool looksLikeCard(const std::string& folder);

// The start list: file-system roots, then the home folder with its
// Desktop, Downloads and Documents, then (Linux) mounted volumes; each only
// when it exists, each once.
std::vector<BrowseEntry> browseStart();

// The listing of a folder: entries whose name begins with "." or "$" or is
// not valid UTF-8 left out, folders and only those files that are a .zip or STR.edf (any case);
// folders first, then by name in lower case, stably. An error when the
// folder cannot be listed. With `oximeterFiles` CSV files (the exports of
// oximeters) are listed as well (the oximeter import looks for those).
Result<std::vector<BrowseEntry>> browseFolder(const std::string& path, bool oximeterFiles = false);

// The folder that contains `path`, or "" when `path` is a root.
std::string browseParent(const std::string& path);

// The sort key of a name: letters of the Latin, Greek and Cyrillic
// alphabets in lower case, everything else unchanged.
std::string lowerForSort(std::string_view name);

// GET "/api/browse[?path=...][&files=oximetry]".
void apiBrowse(const httplib::Request& req, httplib::Response& res);

}  // namespace plm
