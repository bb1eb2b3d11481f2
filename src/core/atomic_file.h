// Files that must never be seen half-written (profiles, notes, the cache,
// the last source) are written to the name with ".tmp" appended, flushed to
// disk and renamed over the target: a reader, or a program killed in the
// middle, finds either the old content or the new, never a mix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace plm {

// Writes `content` to path + ".tmp" (permissions 0644), syncs it and renames
// it to `path`. The ".tmp" file is removed when a step fails.
Status writeFileAtomic(const std::string& path, std::string_view content);

// Removes the ".tmp" files that a program killed between writing and
// renaming left directly in `folder` (regular files only; links and folders
// of that name are not ours). Meant for start, before anything is written
// there. Returns the paths removed.
std::vector<std::string> removeLeftoverTemps(const std::string& folder);

// Reads a whole file.
Result<std::string> readWholeFile(const std::string& path);

}  // namespace plm
