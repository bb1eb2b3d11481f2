// The recordings of one profile, kept in its folder "oximetry": one file per
// recording, named by the first 16 hex digits of the original file's hash,
// in a compact form of the program's own (a line of JSON with the
// original's name, size, hash, format, start, step and shift, then the
// saturation bytes and the pulse as 16-bit little-endian values). Every
// write goes through writeFileAtomic, so a recording is stored whole or not
// at all; the same original imported twice is kept once.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "oximetry/recording.h"

namespace plm {

// The recording as the bytes of its stored file, and back. decode refuses
// anything that is not exactly such a file.
std::string encodeRecording(const OxiRecording& r);
Result<OxiRecording> decodeRecording(std::string_view bytes);

// Held around every change of a profile's recordings (import, delete,
// shift), so that two requests never write the same file at once.
std::unique_lock<std::mutex> lockOximetry();

struct StoredOxi {
  std::string Id;
  bool Duplicate = false;  // the same original was already kept
};

// Stores r in `folder` (created when missing). A recording of the same hash
// is kept as it is, its shift included.
Result<StoredOxi> storeRecording(const std::string& folder, const OxiRecording& r);
// Every readable recording in `folder`, by start; files that cannot be read
// are left out and named in `problems` when given.
std::vector<OxiRecording> listRecordings(const std::string& folder,
                                         std::vector<std::string>* problems = nullptr);
Result<OxiRecording> loadRecording(const std::string& folder, const std::string& id);
Status deleteRecording(const std::string& folder, const std::string& id);
// Sets the shift to `minutes` (-120..120).
Status shiftRecording(const std::string& folder, const std::string& id, int minutes);

// True for a name the store gives: 16 lower-case hex digits.
bool isRecordingId(std::string_view id);

}  // namespace plm
