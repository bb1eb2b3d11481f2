/*
 * Reads and rewrites notes.json. loadNotes reads the file once and sorts the outcome into a
 * missing file, a read failure, unparseable bytes or a parsed map. readNotes keeps only the map.
 * saveNote refuses a read failure, copies unparseable bytes aside before dropping them, then
 * changes one date's entry and writes the whole map indented.
 */
#include "profiles/notes.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/log.h"
#include "profiles/indent.h"
#include "profiles/profiles.h"
#include "profiles/read_json.h"
#include "profiles/text.h"

namespace plm {

namespace fs = std::filesystem;

namespace {

// notes.json as found on disk.
struct NotesFile {
  NotesMap notes;
  Status readError;            // the file exists but could not be read
  std::optional<Err> broken;   // the file was read but is not notes
  std::string bytes;           // what was read
};

Result<NotesMap> parseNotes(std::string_view text) {
  auto parsed = parseJSONText(text, false);
  if (!parsed.ok()) return parsed.err();
  const InJson& v = *parsed;
  NotesMap out;
  // A file holding JSON null reads as no notes rather than as broken.
  if (v.is_null()) return out;
  if (!v.is_object()) return Err("json: cannot read " + jsonKind(v) + " as the notes");
  for (auto it = v.begin(); it != v.end(); ++it) {
    NightNote n;
    Status s = readNightNote(it.value(), &n);
    // One malformed note makes the whole file broken; it is not skipped.
    if (!s.ok()) return s.err();
    out[it.key()] = std::move(n);
  }
  return out;
}

NotesFile loadNotes(const std::string& path) {
  NotesFile f;
  auto text = readWholeFile(path);
  if (!text.ok()) {
    std::error_code ec;
    // A missing file is no notes; when the existence check itself fails, ec is set and this counts
    // as a read error, so saveNote never replaces a file it could not check.
    if (fs::exists(path, ec) || ec) f.readError = text.err();
    return f;
  }
  f.bytes = std::move(text.value());
  auto parsed = parseNotes(f.bytes);
  if (parsed.ok()) {
    f.notes = std::move(parsed.value());
  } else {
    f.broken = parsed.err();
  }
  return f;
}

}  // namespace

void Bookmark::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("t", T);
  w.field("label", Label);
  w.endObject();
}

void NightNote::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("text", Text);
  w.field("bookmarks", Bookmarks);
  w.endObject();
}

std::unique_lock<std::mutex> lockNotes() {
  // Allocated and never freed, so the mutex outlives static destruction.
  static std::mutex* mu = new std::mutex;
  return std::unique_lock<std::mutex>(*mu);
}

std::string notesPath() { return (fs::path(activeDir()) / "notes.json").string(); }

NotesMap readNotes(const std::string& path) { return loadNotes(path).notes; }

NightNote cleanNote(std::string_view text, std::optional<std::vector<Bookmark>> bookmarks) {
  NightNote n;
  n.Text = cleanText(text, kNoteTextMax);
  if (bookmarks) {
    // Cut before sorting: of 600 bookmarks as sent, the first 500 in sent order are kept, whatever
    // their times.
    if (bookmarks->size() > kBookmarksMax) bookmarks->resize(kBookmarksMax);
    for (Bookmark& b : *bookmarks) b.Label = cleanText(b.Label, kLabelMax);
    // Stable, so bookmarks with equal times keep their sent order.
    std::stable_sort(bookmarks->begin(), bookmarks->end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.T < b.T; });
  }
  n.Bookmarks = std::move(bookmarks);
  return n;
}

bool isEmptyNote(const NightNote& n) {
  // An empty list counts like an absent one.
  return n.Text.empty() && (!n.Bookmarks || n.Bookmarks->empty());
}

Status saveNote(const std::string& path, const std::string& date, const NightNote& note) {
  NotesFile f = loadNotes(path);
  if (!f.readError.ok()) return f.readError;
  if (f.broken) {
    // The broken file's notes are replaced by an empty map, so its bytes are copied first; if the
    // copy fails, nothing is written.
    std::string copy = path + ".broken-" + localStamp(std::chrono::system_clock::now());
    Status kept = writeFileAtomic(copy, f.bytes);
    if (!kept.ok()) return kept;
    logf("%s unreadable (%v) - kept a copy as %s", path, *f.broken, copy);
  }
  if (isEmptyNote(note)) {
    f.notes.erase(date);
  } else {
    f.notes[date] = note;
  }
  // The map's keys come out in sorted order, indented by one space per level.
  return writeFileAtomic(path, indentJSON(toJSONText(f.notes), " "));
}

}  // namespace plm
