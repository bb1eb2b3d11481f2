#include "profiles/profiles.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "core/appdirs.h"
#include "core/atomic_file.h"
#include "core/log.h"
#include "profiles/indent.h"
#include "profiles/read_json.h"
#include "profiles/text.h"

namespace plm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstName = "Profil 1";
constexpr size_t kAutoNameMax = 100;
constexpr const char* kAutoNotes =
    "Automatisch angelegt: neues Ger\u00e4t erkannt / created automatically for a new device";

// The profile lock and what it guards.
struct State {
  std::mutex mu;
  ProfileList file;
};

State& state() {
  static State* s = new State;
  return *s;
}

std::string profilesPath() { return (fs::path(dataFolder()) / "profiles.json").string(); }

Profile* findIn(ProfileList& file, const std::string& id) {
  for (Profile& p : file.Profiles)
    if (p.ID == id) return &p;
  return nullptr;
}

Profile newProfile(std::string name) {
  Profile p;
  p.ID = newID();
  p.Name = std::move(name);
  p.Created = localRFC3339(std::chrono::system_clock::now());
  return p;
}

// Writes `file` as profiles.json; the caller holds the lock.
Status writeProfilesLocked(const ProfileList& file) {
  std::error_code ec;
  if (!dataFolder().empty()) fs::create_directories(dataFolder(), ec);
  if (ec) return Err("mkdir " + dataFolder() + ": " + ec.message());
  return writeFileAtomic(profilesPath(), indentJSON(toJSONText(file), "  "));
}

// Every change is made on a copy of the state, which becomes the state only
// once it is on disk: a write that fails (a full disk) leaves the file and
// the memory as they were, so a later write cannot store the failed change
// after all, and the page never shows what the file does not hold.
Status commitLocked(State& s, ProfileList next) {
  if (Status w = writeProfilesLocked(next); !w.ok()) return w;
  s.file = std::move(next);
  return okStatus();
}

bool ownsSerial(const Profile& p, const std::string& serial) {
  return std::find(p.Serials.begin(), p.Serials.end(), serial) != p.Serials.end();
}

// The content of profiles.json. Entries that are not profiles (null, or
// without an ID) make the file as unreadable as broken JSON: a profile
// without an ID has no folder and could never be selected.
Result<ProfileList> parseProfiles(std::string_view text) {
  auto parsed = parseJSONText(text, false);
  if (!parsed.ok()) return parsed.err();
  ProfileList out;
  ObjectReader r(*parsed, "the profile file");
  r.text("active", &out.Active);
  if (const InJson* list = r.value("profiles")) {
    if (!list->is_array()) {
      r.fail("json: cannot read " + jsonKind(*list) + " into \"profiles\" of type list");
    } else {
      for (const InJson& e : *list) {
        if (!e.is_object()) {
          r.fail("profile entry is " + jsonKind(e) + ", not an object");
          break;
        }
        Profile p;
        Status s = readProfile(e, &p);
        if (s.ok() && p.ID.empty()) s = Err("profile without an id");
        if (!s.ok()) {
          r.fail(s.error());
          break;
        }
        out.Profiles.push_back(std::move(p));
      }
    }
  }
  if (!r.status().ok()) return r.status().err();
  return out;
}

}  // namespace

void Profile::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("id", ID);
  w.field("name", Name);
  w.fieldOmitEmpty("birth", Birth);
  w.fieldOmitEmpty("notes", Notes);
  w.field("serials", Serials);
  w.field("created", Created);
  w.endObject();
}

void ProfileList::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("active", Active);
  w.field("profiles", Profiles);
  w.endObject();
}

void loadProfiles() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  s.file = ProfileList();
  auto text = readWholeFile(profilesPath());
  if (text.ok()) {
    auto parsed = parseProfiles(*text);
    if (parsed.ok()) {
      s.file = std::move(parsed.value());
    } else {
      logf("profiles.json unreadable (%v) - keeping a copy and starting fresh", parsed.err());
      std::string copy =
          profilesPath() + ".broken-" + localStamp(std::chrono::system_clock::now());
      (void)writeFileAtomic(copy, *text);
    }
  }
  if (s.file.Profiles.empty()) {
    s.file.Profiles.push_back(newProfile(kFirstName));
    s.file.Active = s.file.Profiles.front().ID;
  }
  if (!findIn(s.file, s.file.Active)) s.file.Active = s.file.Profiles.front().ID;
  // The program needs one active profile even when the disk refuses it; the
  // next successful change writes it.
  (void)writeProfilesLocked(s.file);
}

ProfileList listProfiles() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  return s.file;
}

Profile activeProfile() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  const Profile* p = findIn(s.file, s.file.Active);
  return p ? *p : Profile();
}

std::string profileDir(const std::string& id) {
  return (fs::path(dataFolder()) / "profiles" / id).string();
}

std::string activeDir() {
  std::string id;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    id = s.file.Active;
  }
  if (id.empty()) return dataFolder();
  std::string dir = profileDir(id);
  std::error_code ec;
  fs::create_directories(dir, ec);  // a failure shows when the folder is used
  return dir;
}

std::string profileForSerial(const std::string& serial) {
  if (serial.empty()) return "";
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  for (const Profile& p : s.file.Profiles) {
    if (ownsSerial(p, serial)) return p.ID;
  }
  return "";
}

Status claimSerialNamed(const std::string& serial, const std::string& model, bool activateNew) {
  if (serial.empty()) return okStatus();
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  // The owner is looked for under the same lock that assigns the device, so
  // two opens of one new device cannot both claim it.
  for (const Profile& p : s.file.Profiles) {
    if (ownsSerial(p, serial)) return okStatus();
  }
  ProfileList next = s.file;
  Profile* active = findIn(next, next.Active);
  if (!active) return okStatus();
  if (!active->Serials.empty()) {
    // The active patient already has a device: this one is somebody else's.
    std::string name(trimUnicodeSpace(model + " \u00b7 SN " + serial));
    if (name.starts_with("\u00b7 ")) name.erase(0, std::string_view("\u00b7 ").size());
    // The model and serial come from the card: held to what the profile
    // form allows, so that a card cannot blow up profiles.json.
    name = cleanText(name, kAutoNameMax);
    Profile p = newProfile(name);
    p.Serials = {serial};
    p.Notes = kAutoNotes;
    std::string prevName = active->Name;
    std::vector<std::string> prevSerials = active->Serials;
    if (activateNew) next.Active = p.ID;
    next.Profiles.push_back(std::move(p));
    if (Status w = commitLocked(s, std::move(next)); !w.ok()) {
      logf("new device %s: no profile created: %v", serial, w.err());
      return w;
    }
    if (activateNew) {
      logf("new device %s: profile %q created and activated (active profile %q belongs to %v)",
           serial, name, prevName, prevSerials);
    } else {
      logf("new device %s: profile %q created (active profile %q belongs to %v)", serial, name,
           prevName, prevSerials);
    }
    return okStatus();
  }
  active->Serials.push_back(serial);
  std::sort(active->Serials.begin(), active->Serials.end());
  std::string activeName = active->Name;
  if (Status w = commitLocked(s, std::move(next)); !w.ok()) {
    logf("device %s not linked to profile %q: %v", serial, activeName, w.err());
    return w;
  }
  logf("device %s linked to profile %q", serial, activeName);
  return okStatus();
}

Result<std::string> activateOwner(const std::string& id) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  const Profile* p = findIn(s.file, id);
  if (!p) return Err("unknown profile", 404);
  std::string name = p->Name;
  ProfileList next = s.file;
  next.Active = id;
  if (Status w = commitLocked(s, std::move(next)); !w.ok()) return Err(w.error(), 500);
  return name;
}

Status setActive(const std::string& id) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  if (!findIn(s.file, id)) return Err("unknown profile");
  ProfileList next = s.file;
  next.Active = id;
  return commitLocked(s, std::move(next));
}

Result<std::string> saveProfile(const std::string& id, const std::string& name,
                                const std::string& birth, const std::string& notes) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  ProfileList next = s.file;
  Profile* p;
  if (id.empty()) {
    next.Profiles.push_back(newProfile(""));
    p = &next.Profiles.back();
  } else {
    p = findIn(next, id);
    if (!p) return Err("unknown profile", 404);
  }
  p->Name = name;
  p->Birth = birth;
  p->Notes = notes;
  std::string saved = p->ID;
  if (Status w = commitLocked(s, std::move(next)); !w.ok()) return Err(w.error(), 500);
  return saved;
}

Result<std::string> removeProfile(const std::string& id, bool* wasActive) {
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.file.Profiles.size() < 2) return Err("the last profile cannot be removed", 400);
    ProfileList next = s.file;
    auto& list = next.Profiles;
    auto it = std::find_if(list.begin(), list.end(), [&](const Profile& p) { return p.ID == id; });
    if (it == list.end()) return Err("unknown profile", 404);
    list.erase(it);
    bool active = next.Active == id;
    if (active) next.Active = list.front().ID;
    if (Status w = commitLocked(s, std::move(next)); !w.ok()) return Err(w.error(), 500);
    *wasActive = active;
  }
  std::string kept = profileDir(id);
  logf("profile %s removed from list (files kept in %s)", id, kept);
  return kept;
}

}  // namespace plm
