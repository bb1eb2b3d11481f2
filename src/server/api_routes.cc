/*
 * Builds the server's single route table: each entry binds a method filter and a path to a
 * handler. Plain routes take an optional cap on the buffered body size; the two stream routes pass
 * the body to their handler as it arrives, up to their own limit, which for the card upload is the
 * serverRoutes argument.
 */
#include "server/api_routes.h"

#include "server/api_data.h"
#include "server/api_import.h"
#include "server/api_notes.h"
#include "server/api_open.h"
#include "server/api_oximetry.h"
#include "server/api_profiles.h"
#include "server/api_sessions.h"
#include "server/api_state.h"
#include "server/browse.h"

namespace plm {

namespace {

// Bodies are small JSON objects; a note with its bookmarks is the largest.
constexpr size_t kOpenBodyCap = 64 * 1024;
// Profile saves carry name, birth date and notes of up to 4000 characters.
constexpr size_t kSaveBodyCap = 64 * 1024;
// Select, delete and shift bodies hold only an id and perhaps a number.
constexpr size_t kSmallBodyCap = 4096;
// The largest cap, since a note carries its text and its bookmarks.
constexpr size_t kNotesBodyCap = 256 * 1024;

}  // namespace

// Routes without a cap are read endpoints that take their input from the query; the oximetry
// import reuses the open cap for its list of up to 500 paths.
std::vector<Route> serverRoutes(uint64_t uploadLimit) {
  using enum Methods;
  return {
      route(Any, "/api/state", apiState),
      route(Any, "/api/overview", apiOverview),
      route(Any, "/api/day", apiDay),
      route(Any, "/api/export.csv", apiExport),
      route(Any, "/api/sessions", apiSessions),
      route(Post, "/api/open", apiOpen, kOpenBodyCap),
      streamRoute(Post, "/api/upload", apiUpload, uploadLimit),
      route(Any, "/api/browse", apiBrowse),
      route(Any, "/api/profiles", apiProfiles),
      route(Post, "/api/profiles/save", apiProfileSave, kSaveBodyCap),
      route(Post, "/api/profiles/select", apiProfileSelect, kSmallBodyCap),
      route(Post, "/api/profiles/delete", apiProfileDelete, kSmallBodyCap),
      route(GetOrPost, "/api/notes", apiNotes, kNotesBodyCap),
      streamRoute(Post, "/api/oximetry/upload", apiOxiUpload, kOxiUploadLimit),
      route(Post, "/api/oximetry/import", apiOxiImport, kOpenBodyCap),
      route(Any, "/api/oximetry", apiOxiList),
      route(Post, "/api/oximetry/delete", apiOxiDelete, kSmallBodyCap),
      route(Post, "/api/oximetry/shift", apiOxiShift, kSmallBodyCap),
      route(Any, "/api/oximetry/night", apiOxiNight),
      route(Any, "/api/oximetry/nights", apiOxiNights),
  };
}

}  // namespace plm
