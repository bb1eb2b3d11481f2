// Patient profiles. Exactly one profile is active at any time; each lists
// the serial numbers of its devices and owns a folder (profiles/<ID> in the
// data folder) with its last source, its card backups and its night notes.
// The whole state is one small file, profiles.json, kept in memory and
// rewritten (through ".tmp" and rename) after every change. A change
// reaches the memory only once the file holds it: when the write fails,
// both stay as they were and the operation answers the write's error.
//
// One lock, the profile lock, guards the state. It is never held while a
// source is opened or closed; the notes lock may be held while it is taken,
// never the other way round.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace plm {

struct Profile {
  std::string ID;                    // "id": 12 lowercase hex digits
  std::string Name;                  // "name"
  std::string Birth;                 // "birth", left out when empty
  std::string Notes;                 // "notes", left out when empty
  std::vector<std::string> Serials;  // "serials", always written, sorted
  std::string Created;               // "created": local RFC 3339 time
  void toJSON(JsonWriter& w) const;
};

// The active ID and a copy of every profile in list order: the answer of
// /api/profiles.
struct ProfileList {
  std::string Active;             // "active"
  std::vector<Profile> Profiles;  // "profiles"
  void toJSON(JsonWriter& w) const;
};

// Reads profiles.json (keeping a ".broken-" copy of an unreadable one),
// makes sure one profile exists and is active, and writes the file. Called
// once at start, before anything else here.
void loadProfiles();

// A copy of the active profile; all fields empty when there is none.
Profile activeProfile();

// The active profile's folder, created on demand; the data folder when no
// profile is active.
std::string activeDir();

// The ID of the profile that lists `serial`, or "".
std::string profileForSerial(const std::string& serial);

// Assigns a device no profile owns yet: to the active profile when that
// lists no device yet, else to a new profile named after the device, made
// active unless `activateNew` is false (a card that is backed up but not
// shown). Called after every successful open. A failed write is logged and
// returned; the device then stays without owner.
Status claimSerialNamed(const std::string& serial, const std::string& model,
                        bool activateNew = true);

// The card watcher's owner switch: makes `id` active and writes the file.
// The current source is left alone. Returns the profile's name. Errors
// carry a status as code: 404 "unknown profile", 500 a failed write (the
// active profile did not change).
Result<std::string> activateOwner(const std::string& id);

// Makes `id` active and writes the file (a failed write switches nothing);
// the current source is left alone
// (sources/source.h, selectProfile, reopens the profile's own). "unknown
// profile" when no profile has this ID.
Status setActive(const std::string& id);

// A copy of the active ID and of every profile.
ProfileList listProfiles();

// The folder of profile `id` (profiles/<id> in the data folder), not
// created.
std::string profileDir(const std::string& id);

// Sets the name, birth date and notes (already cleaned; empty removes them)
// of profile `id`, or of a new profile appended to the list when `id` is
// empty (it does not become active), and writes the file. Returns the
// profile's ID. Errors carry the status of their answer as code: 404
// "unknown profile"; 500 a failed write (nothing changed).
Result<std::string> saveProfile(const std::string& id, const std::string& name,
                                const std::string& birth, const std::string& notes);

// Removes profile `id` from the list and writes the file; its folder stays
// on disk. When it was the active one, the first remaining profile becomes
// active and `wasActive` is set (its last source is for the caller to
// open). Returns the removed profile's folder. Errors carry their status
// as code: 400 "the last profile cannot be removed" (checked first), 404
// "unknown profile", 500 a failed write (the profile stays).
Result<std::string> removeProfile(const std::string& id, bool* wasActive);

// Text from the page: invalid UTF-8 dropped, white space trimmed, cut to
// `max` code points.
std::string cleanText(std::string_view text, size_t max);

// 12 lowercase hex digits from the secure random source.
std::string newID();

// "YYYY-MM-DD" in shape (digits and dashes), matched against the whole text.
bool isDatePattern(std::string_view s);

}  // namespace plm
