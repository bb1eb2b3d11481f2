/*
 * Re-lays compact JSON text by walking it one character at a time, tracking nesting depth and
 * whether the walk is inside a string literal. Inside a string every character is copied, and a
 * backslash copies the next one too, so an escaped quote cannot end the string. Outside strings,
 * input white space is dropped, and brackets and commas get the line breaks and indentation.
 */
#include "profiles/indent.h"

namespace plm {

std::string indentJSON(std::string_view in, std::string_view unit) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    for (int k = 0; k < depth; k++) out.append(unit);
  };
  bool inString = false;
  for (size_t i = 0; i < in.size(); i++) {
    char c = in[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < in.size()) {
        out += in[++i];
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        // An empty container stays on one line.
        if (i + 1 < in.size() && (in[i + 1] == '}' || in[i + 1] == ']')) {
          out += in[++i];
        } else {
          depth++;
          newline();
        }
        break;
      case '}':
      case ']':
        // Depth drops before the line break so the closer lines up with its opener: with unit "
        // ", {"a":[]} becomes {, then a line "  \"a\": []", then } at depth 0.
        depth--;
        newline();
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      case ' ': case '\t': case '\n': case '\r':
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace plm
