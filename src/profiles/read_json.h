// Profiles and night notes read from JSON (files and request bodies), with
// the rules of json_in.h. Null reads as an empty record.
#pragma once

#include "core/result.h"
#include "core/json_in.h"
#include "profiles/notes.h"
#include "profiles/profiles.h"

namespace plm {

Status readProfile(const InJson& v, Profile* p);
Status readBookmark(const InJson& v, Bookmark* b);
// "bookmarks" absent or null stays absent.
Status readNightNote(const InJson& v, NightNote* n);

}  // namespace plm
