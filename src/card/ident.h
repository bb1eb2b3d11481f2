// The device's identity from the identification file at the card root:
// "Identification.tgt" (S9, AirSense 10, AirCurve 10: lines "#KEY value") or
// else "Identification.json" (AirSense 11).
//
// Both files are a few hundred bytes. A card may hold anything under these
// names, and the identity travels far (every state answer, the name of a
// profile created for a new device, profiles.json, log lines), so a file
// over kMaxIdentBytes is not read at all and every key and value taken from
// one is cut to kMaxIdentChars characters.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "card/device.h"
#include "core/sourcefs.h"

namespace plm {

struct Store;

// Identification files larger than this are not read.
inline constexpr size_t kMaxIdentBytes = 64 * 1024;
// Keys and values read from them are cut to this many characters: as many
// as the profile form allows for a name, since the model becomes one.
inline constexpr size_t kMaxIdentChars = 100;

// The identity from the identification file in `folder` of `view`.
// Identification.tgt (any letter case) wins when both exist: Model from
// "PNA" with "_" read as spaces, Serial from "SRN", Code from "PCD". From
// Identification.json the first text values of "ProductName",
// "SerialNumber" and "ProductCode" anywhere in the file, escapes left as
// they stand. A missing or unreadable file gives an empty identity; a file
// over kMaxIdentBytes as well, and `warning` (when given) then says so.
DeviceInfo identifyDevice(const SourceFS& view, std::string_view folder, std::string* warning);

// Fills store.Device from the identification file below store.Root; a file
// too large to read becomes a warning of the store.
void readIdent(Store& store);

// The key/value lines of an Identification.tgt text into `raw`: each line
// trimmed; a line of more than 5 bytes that begins with "#" is split after
// the "#" at its first space into key and value (value trimmed), a later
// line overriding an earlier one. Reading ends at a line of 64 KiB or more.
// Keys and values are cut to kMaxIdentChars characters.
void parseTgt(std::string_view text, std::map<std::string, std::string>& raw);

// The text of the first `"key" : "text"` in `json` (white space around the
// colon allowed), without decoding escapes; none when the key never has a
// text value. A hand-written scan: linear in the text, whatever its values.
std::optional<std::string> jsonTextValue(std::string_view json, std::string_view key);

}  // namespace plm
