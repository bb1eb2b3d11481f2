/*
 * Finds the card root by walking the view for the first DATALOG folder or STR.edf file, and looks
 * up a child of a folder by name without regard to letter case.
 */
#include "card/root.h"

#include <algorithm>

#include "edf/fold.h"

namespace plm {

namespace {

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

Result<std::string> FindRoot(const SourceFS& view) {
  std::string found;
  bool hit = false;
  // The walk fails only when the top itself cannot be examined, which also
  // means that nothing was found.
  (void)view.walk(".", [&](const std::string& path, const FileInfo& info,
                                 const Err* err) {
    if (err != nullptr) return SourceFS::Walk::Continue;
    if (path == ".") return SourceFS::Walk::Continue;
    // The slash count is checked before the name, so a/b/c/d/DATALOG (four slashes) is skipped
    // unexamined, while a/b/c/DATALOG (three) is still found.
    if (info.IsDir && std::count(path.begin(), path.end(), '/') > 3) {
      return SourceFS::Walk::SkipDir;
    }
    if ((info.IsDir && equalFold(info.Name, "DATALOG")) ||
        (!info.IsDir && equalFold(info.Name, "STR.edf"))) {
      // A hit at the top, such as "DATALOG", has no slash, so the root becomes ".".
      found = parentOf(path);
      hit = true;
      return SourceFS::Walk::Stop;
    }
    return SourceFS::Walk::Continue;
  });
  if (!hit) return Err("no ResMed data found (DATALOG folder or STR.edf missing)", kErrNoCard);
  return found;
}

std::string ciJoin(const SourceFS& view, std::string_view folder, std::string_view name) {
  auto entries = view.list(folder);
  if (!entries.ok()) return {};
  for (const FileInfo& e : *entries) {
    // Returns the listing's own spelling joined to the folder, so later opens use the name as it
    // exists.
    if (equalFold(e.Name, name)) return joinSourcePath(folder, e.Name);
  }
  return {};
}

}  // namespace plm
