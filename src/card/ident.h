// The device's identity from the identification file at the card root:
// "Identification.tgt" (S9, AirSense 10, AirCurve 10: lines "#KEY value") or
// else "Identification.json" (AirSense 11).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/sourcefs.h"

namespace plm {

struct Store;

// Fills store.Device from the identification file below store.Root.
// Identification.tgt wins when both exist: Model from "PNA" with "_" read as
// spaces, Serial from "SRN", Code from "PCD". From Identification.json the
// first text values of "ProductName", "SerialNumber" and "ProductCode"
// anywhere in the file (its first 16 MiB), escapes left as they stand. A
// missing or unreadable file leaves the identity empty; Raw is always reset.
void readIdent(Store& store);

// The key/value lines of an Identification.tgt read from `file`: each line
// trimmed; a line of more than 5 bytes that begins with "#" is split after
// the "#" at its first space into key and value (value trimmed). Reading
// ends quietly at a line longer than 64 KiB or at a read error.
void readTgtLines(SourceFile& file, std::map<std::string, std::string>& raw);

// The text of the first `"key" : "text"` in `json` (white space around the
// colon allowed), without decoding escapes; none when the key never has a
// text value. A hand-written scan: linear in the text, whatever its values.
std::optional<std::string> jsonTextValue(std::string_view json, std::string_view key);

}  // namespace plm
