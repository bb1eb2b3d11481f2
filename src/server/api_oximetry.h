// The oximeter recordings of the active profile: import by upload or by a
// path on disk, the list with each recording's night, delete, shift, and one
// night's curves, desaturation marks and figures. The server joins the two
// modules that must meet here: the recordings (oximetry) and the loaded
// card's sessions, which decide the night each recording belongs to.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "oximetry/figures.h"
#include "server/http_server.h"

namespace plm {

// The largest oximeter upload: many nights' exports at once.
constexpr uint64_t kOxiUploadLimit = 1ull << 30;

// POST "/api/oximetry/upload": a multipart form, one file per part.
void apiOxiUpload(const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader);
// POST "/api/oximetry/import" {"paths": [...]}: files on this computer.
void apiOxiImport(const httplib::Request& req, httplib::Response& res);
// "/api/oximetry": every recording with its night and figures.
void apiOxiList(const httplib::Request& req, httplib::Response& res);
// POST "/api/oximetry/delete" {"id"}.
void apiOxiDelete(const httplib::Request& req, httplib::Response& res);
// POST "/api/oximetry/shift" {"id", "minutes"}.
void apiOxiShift(const httplib::Request& req, httplib::Response& res);
// "/api/oximetry/night?date=": the night's recordings with their curves.
void apiOxiNight(const httplib::Request& req, httplib::Response& res);
// "/api/oximetry/nights": the figures of every night that has recordings,
// the recordings of a night taken together (for the period views).
void apiOxiNights(const httplib::Request& req, httplib::Response& res);

// A night's recordings taken together.
struct OxiNight {
  size_t Recordings = 0;
  OxiFigures Figures;
};
// Every night that has recordings of the active profile, by therapy day,
// placed on the loaded card's sessions. One computation for the page's
// nights and for the export.
std::map<std::string, OxiNight> oximetryNights();

}  // namespace plm
