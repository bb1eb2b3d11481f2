/*
 * Serves the notes endpoint: apiNotes holds the notes lock for the whole request and passes the
 * notes file path to getNotes for GET or to postNote for any other method. getNotes reads every
 * note and answers either the whole map or one night's entry. postNote checks the body, the note
 * and the date, then saves a cleaned copy and answers {"ok": true}.
 */
#include "server/api_notes.h"

#include "core/json_in.h"
#include "profiles/notes.h"
#include "profiles/profiles.h"
#include "profiles/read_json.h"
#include "server/answer.h"

namespace plm {

namespace {

void getNotes(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  NotesMap notes = readNotes(path);
  std::string date = req.get_param_value("date");
  if (date.empty()) return writeJSON(res, notes);
  NightNote n;
  // A date with no saved note is not an error: it answers a default note.
  if (auto it = notes.find(date); it != notes.end()) n = it->second;
  if (!n.Bookmarks) n.Bookmarks.emplace();  // the page always gets a list
  writeJSON(res, n);
}

void postNote(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  auto body = parseJSONText(req.body, true);
  if (!body.ok()) return httpErr(res, body.err(), 400);
  std::string date;
  NightNote in;
  ObjectReader r(*body, "a note");
  r.text("date", &date);
  // r.fail folds the note's own error into the reader, so the single check below reports a bad
  // "date" field or a bad note alike.
  if (Status s = readNightNote(*body, &in); !s.ok()) r.fail(s.error());
  if (!r.status().ok()) return httpErr(res, r.status().err(), 400);
  if (!isDatePattern(date)) return httpErr(res, "bad date", 400);
  Status s = saveNote(path, date, cleanNote(in.Text, std::move(in.Bookmarks)));
  if (!s.ok()) return httpErr(res, ErrCode::WriteFailed, s.error(), 500);
  JsonWriter w;
  w.beginObject();
  w.field("ok", true);
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace

void apiNotes(const httplib::Request& req, httplib::Response& res) {
  auto lock = lockNotes();
  std::string path = notesPath();
  if (req.method == "GET") {
    getNotes(req, res, path);
  } else {
    postNote(req, res, path);
  }
}

}  // namespace plm
