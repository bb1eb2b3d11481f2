#include "server/api_profiles.h"

#include <algorithm>

#include "core/json_in.h"
#include "profiles/profiles.h"
#include "profiles/read_json.h"
#include "profiles/text.h"
#include "server/answer.h"
#include "sources/source.h"
#include "server/api_state.h"

namespace plm {

namespace {

constexpr size_t kNameMax = 100;
constexpr size_t kProfileNotesMax = 4000;

// The "id" of a select or delete body; false after answering 400.
bool readID(const httplib::Request& req, httplib::Response& res, std::string* id) {
  auto body = parseJSONText(req.body, true);
  if (!body.ok()) {
    httpErr(res, body.err(), 400);
    return false;
  }
  ObjectReader r(*body, "a profile request");
  r.text("id", id);
  if (!r.status().ok()) {
    httpErr(res, r.status().err(), 400);
    return false;
  }
  return true;
}

// The profiles tell their failures by HTTP status: 500 is a profile file
// that could not be written, 400 the refusal to remove the last profile.
ErrCode profileCode(const Err& e) {
  if (e.code() == 500) return ErrCode::WriteFailed;
  if (e.code() == 400) return ErrCode::LastProfile;
  return codeOfStatus(e.code());
}

void answerID(httplib::Response& res, const std::string& id) {
  JsonWriter w;
  w.beginObject();
  w.field("id", id);
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace

void apiProfiles(const httplib::Request&, httplib::Response& res) {
  writeJSON(res, listProfiles());
}

void apiProfileSave(const httplib::Request& req, httplib::Response& res) {
  auto body = parseJSONText(req.body, true);
  if (!body.ok()) return httpErr(res, body.err(), 400);
  // "serials" and "created" are read like the rest but never stored: the
  // devices of a profile are not the page's to set.
  Profile in;
  Status s = readProfile(*body, &in);
  if (!s.ok()) return httpErr(res, s.err(), 400);
  std::string name = cleanText(in.Name, kNameMax);
  std::string notes = cleanText(in.Notes, kProfileNotesMax);
  std::string birth(trimUnicodeSpace(in.Birth));
  if (name.empty()) return httpErr(res, "name required", 400);
  if (!birth.empty() && !isDatePattern(birth)) {
    return httpErr(res, "birth date must be YYYY-MM-DD", 400);
  }
  auto saved = saveProfile(in.ID, name, birth, notes);
  if (!saved.ok()) {
    return httpErr(res, profileCode(saved.err()), saved.error(), saved.err().code());
  }
  answerID(res, *saved);
}

void apiProfileSelect(const httplib::Request& req, httplib::Response& res) {
  std::string id;
  if (!readID(req, res, &id)) return;
  Status s = selectProfile(id);
  if (!s.ok()) {
    // A switch fails for an unknown profile or for a profiles file that
    // could not be written: only a profile still listed tells them apart.
    const ProfileList known = listProfiles();
    const bool listed = std::any_of(known.Profiles.begin(), known.Profiles.end(),
                                    [&](const Profile& p) { return p.ID == id; });
    return httpErr(res, listed ? ErrCode::WriteFailed : ErrCode::NotFound, s.error(), 404);
  }
  // setActive returns once the reopened source has loaded or failed, so the
  // state shows the profile's own data.
  apiState(req, res);
}

void apiProfileDelete(const httplib::Request& req, httplib::Response& res) {
  std::string id;
  if (!readID(req, res, &id)) return;
  auto kept = deleteProfile(id);
  if (!kept.ok()) {
    return httpErr(res, profileCode(kept.err()), kept.error(), kept.err().code());
  }
  JsonWriter w;
  w.beginObject();
  w.field("ok", true);
  w.field("keptFiles", *kept);
  w.endObject();
  writeJSONText(res, w);
}

}  // namespace plm
