/*
 * Serves the oximeter endpoints of the active profile's oximetry folder. Imports, by multipart
 * upload or by paths on disk, stream each file through an OxiCsvReader and then store it through
 * keep, so each file gets its own outcome and one bad file does not fail the rest. The list, night
 * and nights answers take the oximetry lock only while listing, then place each recording on a
 * night by matching it against the shown card's session spans. Changes (store, delete, shift) are
 * made under the oximetry lock.
 */
#include "server/api_oximetry.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "core/utf8.h"
#include "oximetry/csv_reader.h"
#include "oximetry/figures.h"
#include "oximetry/place.h"
#include "oximetry/store.h"
#include "profiles/profiles.h"
#include "server/answer.h"
#include "server/multipart.h"
#include "sources/source.h"
#include "card/store.h"

namespace plm {

namespace {

namespace fs = std::filesystem;

// The last part of a path as the page or the disk gave it, by hand: the
// file system's own conversion of a name may fail on Windows for
// characters outside the local code page.
std::string baseName(const std::string& path) {
  // For example "C:\data\night.csv" and "a/b/night.csv" both give "night.csv"; a path with no
  // separator is returned whole.
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string oxiFolder() { return (fs::path(activeDir()) / "oximetry").string(); }

int64_t secondsOf(WallTime t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The sessions of the card shown, as spans for placing.
std::vector<OxiSessionSpan> sessionSpans() {
  // Stays empty while no card is loaded, so no recording can be matched to a session.
  std::vector<OxiSessionSpan> out;
  auto store = cur();
  if (!store) return out;
  for (const auto& [date, day] : store->days)
    for (const Session& s : day.sessions) out.push_back({date, secondsOf(s.Start), secondsOf(s.End)});
  return out;
}

void writeSummary(JsonWriter& w, const OxiRecording& r, const std::vector<OxiSessionSpan>& spans) {
  w.field("id", r.id());
  w.field("name", r.Name);
  w.field("size", r.Size);
  w.field("format", r.Format);
  w.field("start", r.begin());
  w.field("end", r.end());
  w.field("secs", r.end() - r.begin());
  w.field("interval", r.Interval);
  w.field("shift", r.Shift);
  w.field("skipped", r.Skipped);
  // The night is recomputed from the spans on each call; it is not stored with the recording.
  w.field("night", placeRecording(r.begin(), r.end(), spans));
  w.field("figures", computeOxiFigures(r));
}

// One file's outcome in an import answer.
struct Outcome {
  // Exactly one of stored and error is filled: stored on success, error otherwise, and toJSON
  // writes only that one.
  std::string name;
  std::optional<StoredOxi> stored;
  std::string error;
  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.field("name", name);
    if (stored) {
      w.field("id", stored->Id);
      w.field("duplicate", stored->Duplicate);
    } else {
      w.field("error", error);
    }
    w.endObject();
  }
};

Outcome keep(OxiCsvReader& reader, const std::string& name) {
  Outcome o{name, std::nullopt, {}};
  auto r = reader.finish();
  if (!r.ok()) {
    o.error = r.error();
    return o;
  }
  // The lock covers only the store step; parsing in finish runs without it.
  auto lock = lockOximetry();
  auto s = storeRecording(oxiFolder(), r.value());
  if (!s.ok()) o.error = s.error();
  else o.stored = s.value();
  return o;
}

void answerOutcomes(httplib::Response& res, const std::vector<Outcome>& list) {
  JsonWriter w;
  w.beginObject();
  w.field("files", list);
  w.endObject();
  writeJSONText(res, w);
}

std::optional<nlohmann::json> bodyObject(const httplib::Request& req, httplib::Response& res) {
  // The body is repaired to valid UTF-8 first; parsing with exceptions off yields a discarded
  // value on bad JSON, which fails the object test and answers 400.
  auto j = nlohmann::json::parse(repairUTF8(req.body, ""), nullptr, false);
  if (!j.is_object()) {
    httpErr(res, "body is not a JSON object", 400);
    // The 400 is already written, so callers only return on nullopt.
    return std::nullopt;
  }
  return j;
}

std::string textOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  // A missing key or a value that is not text gives the empty string.
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void okAnswer(httplib::Response& res) {
  JsonWriter w;
  w.beginObject();
  w.field("ok", true);
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace

void apiOxiUpload(const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader) {
  // Without a usable boundary the form cannot be split, so nothing is read.
  auto boundary = multipartBoundary(req.get_header_value("Content-Type"));
  if (!boundary.ok()) return httpErr(res, boundary.err(), 400);
  std::vector<Outcome> outcomes;
  std::optional<OxiCsvReader> part;
  std::string partName;
  MultipartReader::Callbacks cb;
  cb.beginPart = [&](const PartHeader& h) -> Status {
    // Parts without a filename, such as plain form fields, are skipped: part stays empty, so
    // content and endPart ignore them.
    if (!h.hasFilename) return okStatus();
    partName = baseName(h.filename);
    part.emplace(partName);
    return okStatus();
  };
  cb.content = [&](std::string_view bytes) -> Status {
    if (part) part->feed(bytes);
    return okStatus();
  };
  cb.endPart = [&]() -> Status {
    // The file is parsed and stored as soon as its part ends, before later parts arrive.
    if (part) outcomes.push_back(keep(*part, partName));
    part.reset();
    return okStatus();
  };
  MultipartReader form(boundary.value(), std::move(cb));
  Status parsed;
  bool read = reader([&](const char* data, size_t n) {
    parsed = form.feed(std::string_view(data, n));
    // Returning false stops the body reader at the first form error.
    return parsed.ok();
  });
  // A form error is checked first, since it also makes reader return false.
  if (!parsed.ok()) return httpErr(res, parsed.err(), 400);
  if (!read) {
    // A 413 already on the response, set when the body grew past the route's limit, is kept as the
    // answer's code.
    if (res.status == 413) return httpErr(res, ErrCode::TooLarge, "request body too large", 413);
    return httpErr(res, ErrCode::Incomplete, "request body could not be read", 400);
  }
  // finish reports a form that ended before its closing boundary.
  if (Status done = form.finish(); !done.ok()) return httpErr(res, done.err(), 400);
  answerOutcomes(res, outcomes);
}

void apiOxiImport(const httplib::Request& req, httplib::Response& res) {
  auto body = bodyObject(req, res);
  if (!body) return;
  auto paths = body->find("paths");
  // An empty list, more than 500 items or a value that is not a list are all refused before any
  // file is read.
  if (paths == body->end() || !paths->is_array() || paths->empty() || paths->size() > 500)
    return httpErr(res, "paths: a list of 1 to 500 files expected", 400);
  std::vector<Outcome> outcomes;
  // One 1 MiB buffer is reused for every file.
  std::vector<char> buf(1 << 20);
  for (const auto& p : *paths) {
    // This answers 400 for the whole request, although files earlier in the list may already have
    // been stored.
    if (!p.is_string()) return httpErr(res, "paths: texts expected", 400);
    std::string path = p.get<std::string>();
    std::string name = baseName(path);
    // The path is UTF-8; u8path keeps it so where narrow paths are not.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::error_code ec;
    // A folder is reported like a file that cannot be opened.
    if (!in || fs::is_directory(fs::u8path(path), ec)) {
      outcomes.push_back(Outcome{name, std::nullopt, path + ": cannot be opened"});
      continue;
    }
    // Read in pieces: an export of hundreds of megabytes is never held.
    OxiCsvReader reader(name);
    // The last read is short and fails, but its gcount is still above zero, so that piece is fed
    // too; the loop ends once a read yields nothing.
    while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0)
      reader.feed(std::string_view(buf.data(), size_t(in.gcount())));
    // bad() marks a real read error; reaching the end of the file only sets eof and fail.
    bool failed = in.bad();
    if (failed) outcomes.push_back(Outcome{name, std::nullopt, path + ": read error"});
    else outcomes.push_back(keep(reader, name));
  }
  answerOutcomes(res, outcomes);
}

void apiOxiList(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::string> problems;
  std::vector<OxiRecording> all;
  {
    auto lock = lockOximetry();
    // Files that could not be read are listed in problems and answered beside the recordings.
    all = listRecordings(oxiFolder(), &problems);
  }
  // Session spans are collected after the oximetry lock is released, so the two locks are never
  // held together.
  auto spans = sessionSpans();
  JsonWriter w;
  w.beginObject();
  w.key("recordings");
  w.beginArray();
  for (const OxiRecording& r : all) {
    w.beginObject();
    writeSummary(w, r, spans);
    w.endObject();
  }
  w.endArray();
  w.field("problems", problems);
  w.endObject();
  writeJSONText(res, w);
}

void apiOxiDelete(const httplib::Request& req, httplib::Response& res) {
  auto body = bodyObject(req, res);
  if (!body) return;
  auto lock = lockOximetry();
  Status s = deleteRecording(oxiFolder(), textOf(*body, "id"));
  // Any delete failure is answered as 404, an empty or missing id included.
  if (!s.ok()) return httpErr(res, s.err(), 404);
  okAnswer(res);
}

void apiOxiShift(const httplib::Request& req, httplib::Response& res) {
  auto body = bodyObject(req, res);
  if (!body) return;
  auto m = body->find("minutes");
  if (m == body->end() || !m->is_number_integer())
    return httpErr(res, "minutes: a whole number expected", 400);
  long long minutes = m->get<long long>();
  // The bound check comes first so the value fits the int passed on below.
  if (minutes < -kShiftLimit || minutes > kShiftLimit)
    return httpErr(res, "minutes: from -120 to 120", 400);
  auto lock = lockOximetry();
  std::string id = textOf(*body, "id");
  // Checking that the recording loads separates an unknown id (404) from a failed write (500).
  if (!loadRecording(oxiFolder(), id).ok()) return httpErr(res, "no such recording", 404);
  Status s = shiftRecording(oxiFolder(), id, int(minutes));
  if (!s.ok()) return httpErr(res, ErrCode::WriteFailed, s.error(), 500);
  okAnswer(res);
}

void apiOxiNight(const httplib::Request& req, httplib::Response& res) {
  std::string date = req.get_param_value("date");
  if (!isDatePattern(date)) return httpErr(res, "bad date", 400);
  std::vector<OxiRecording> all;
  {
    auto lock = lockOximetry();
    all = listRecordings(oxiFolder());
  }
  auto spans = sessionSpans();
  JsonWriter w;
  w.beginObject();
  w.field("date", date);
  w.key("recordings");
  w.beginArray();
  for (const OxiRecording& r : all) {
    // Only recordings whose placement equals the asked date are answered; the rest are skipped.
    if (placeRecording(r.begin(), r.end(), spans) != date) continue;
    w.beginObject();
    writeSummary(w, r, spans);
    // Curves as whole numbers per step, null for a dropout (the chart breaks
    // its line there).
    w.key("spo2");
    w.beginArray();
    // A value equal to kNoSpO2 or kNoPulse marks a missing sample and is written as null.
    for (uint8_t v : r.SpO2) v == kNoSpO2 ? w.null() : w.num((long long)v);
    w.endArray();
    w.key("pulse");
    w.beginArray();
    for (uint16_t v : r.Pulse) v == kNoPulse ? w.null() : w.num((long long)v);
    w.endArray();
    w.field("marks", desaturationMarks(r));
    w.endObject();
  }
  w.endArray();
  w.endObject();
  writeJSONText(res, w);
}

std::map<std::string, OxiNight> oximetryNights() {
  std::vector<OxiRecording> all;
  {
    auto lock = lockOximetry();
    all = listRecordings(oxiFolder());
  }
  auto spans = sessionSpans();
  std::map<std::string, std::vector<const OxiRecording*>> byNight;
  // The pointers stay valid because all is not changed after this loop; the map orders the nights
  // by date.
  for (const OxiRecording& r : all) byNight[placeRecording(r.begin(), r.end(), spans)].push_back(&r);
  std::map<std::string, OxiNight> out;
  // The figures of a night are computed over all its recordings together, not per recording.
  for (const auto& [date, recs] : byNight) out[date] = OxiNight{recs.size(), computeOxiFigures(recs)};
  return out;
}

void apiOxiNights(const httplib::Request& req, httplib::Response& res) {
  JsonWriter w;
  w.beginObject();
  w.key("nights");
  w.beginObject();
  // Nights are written in the map's ascending date order.
  for (const auto& [date, night] : oximetryNights()) {
    w.key(date);
    w.beginObject();
    w.field("recordings", night.Recordings);
    w.field("figures", night.Figures);
    w.endObject();
  }
  w.endObject();
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace plm
