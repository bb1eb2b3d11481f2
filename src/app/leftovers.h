// Start-up clean-up of the data folder: files written through ".tmp" and a
// rename (profiles.json, each profile's notes.json, last.txt and
// lastbackup.txt, the caches) leave the ".tmp" file behind when the program
// is killed between the two steps. Nothing else removes it, so it is done
// once at start, before anything is read or written.
#pragma once

#include <string>

namespace plm {

// Removes the leftover ".tmp" files of the data folder `dir`: in the folder
// itself, in its "cache" folder and in every profile folder (profiles/<ID>),
// not below (the card backups keep the card's own names). Each removal is
// logged.
void removeLeftoverTempFiles(const std::string& dir);

}  // namespace plm
