// Night notes and bookmarks of the active profile, kept in notes.json in
// its folder. Nothing is held in memory: every read takes the file, every
// save rewrites it whole (through ".tmp" and rename) under the notes lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace plm {

struct Bookmark {
  int64_t T = 0;      // "t": seconds on the night's time axis
  std::string Label;  // "label"
  void toJSON(JsonWriter& w) const;
};

struct NightNote {
  std::string Text;                                  // "text"
  std::optional<std::vector<Bookmark>> Bookmarks;    // "bookmarks", null when absent
  void toJSON(JsonWriter& w) const;
};

// Date ("YYYY-MM-DD") to the note of that night; keys come out sorted.
using NotesMap = std::map<std::string, NightNote>;

// What one night may carry, in code points and bookmarks.
constexpr size_t kNoteTextMax = 20000;
constexpr size_t kLabelMax = 200;
constexpr size_t kBookmarksMax = 500;

// The notes lock, held for the whole of each notes request so that reads
// and read-modify-write cycles never interleave. The profile lock may be
// taken while it is held, never the other way round.
std::unique_lock<std::mutex> lockNotes();

// notes.json in the active profile's folder. A request resolves it once and
// uses it for its read and its write.
std::string notesPath();

// The notes in the file at `path`; empty when the file is missing or cannot
// be parsed.
NotesMap readNotes(const std::string& path);

// A note as the page sent it, made fit to keep: the text cleaned and cut to
// kNoteTextMax code points, the first kBookmarksMax bookmarks with their
// labels cleaned and cut to kLabelMax, sorted by time. An absent list stays
// absent.
NightNote cleanNote(std::string_view text, std::optional<std::vector<Bookmark>> bookmarks);

// True when the note has neither text nor a bookmark.
bool isEmptyNote(const NightNote& n);

// Stores `note` under `date` in the file at `path`, or removes the date's
// entry when the note is empty, and rewrites the file. A file that exists
// but cannot be parsed is first copied beside it as
// "notes.json.broken-YYYYMMDD-HHMMSS" (local time): the notes in it are
// never overwritten unseen. A file that exists but cannot be read is an
// error, for the same reason.
Status saveNote(const std::string& path, const std::string& date, const NightNote& note);

}  // namespace plm
