// Indented JSON for the files people may open in an editor (profiles.json,
// notes.json). The program's JSON writer produces compact text; this lays
// it out with one element per line.
#pragma once

#include <string>
#include <string_view>

namespace plm {

// `compact` (valid JSON as JsonWriter writes it) with every element of an
// object or list on its own line, indented by `unit` per level, and ": "
// after keys. Empty objects and lists stay "{}" and "[]". No line break at
// the end.
std::string indentJSON(std::string_view compact, std::string_view unit);

}  // namespace plm
