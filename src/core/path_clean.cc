/*
 * Normalizes a path by its text alone, without touching the file system. With backslash as
 * separator, slashes first become backslashes and a drive prefix is set aside; the rest is then
 * split on the separator and rebuilt from the surviving elements.
 */
#include "core/path_clean.h"

#include <vector>

namespace plm {

std::string cleanPath(std::string_view in, char sep) {
  std::string p(in);
  if (sep == '\\') {
    for (char& c : p)
      if (c == '/') c = '\\';
  }
  // A volume name ("C:") or the root stays in front of the elements.
  std::string prefix;
  size_t i = 0;
  // Any ':' as the second character counts as a volume name, as in "C:\a"; the rooted test then
  // looks just past it.
  if (sep == '\\' && p.size() >= 2 && p[1] == ':') {
    prefix = p.substr(0, 2);
    i = 2;
  }
  bool rooted = i < p.size() && p[i] == sep;
  std::vector<std::string_view> parts;
  std::string_view rest(p);
  rest.remove_prefix(i);
  size_t start = 0;
  // The <= runs the loop once more after a final separator, so the empty last element is seen and
  // dropped.
  while (start <= rest.size()) {
    size_t end = rest.find(sep, start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view el = rest.substr(start, end - start);
    if (el.empty() || el == ".") {
      // nothing
    } else if (el == "..") {
      // A ".." cancels the element before it unless that is itself a kept ".."; relative paths
      // keep leading ones, so "a/../../b" gives "../b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(el);
      }
    } else {
      parts.push_back(el);
    }
    start = end + 1;
  }
  std::string out = prefix;
  if (rooted) out += sep;
  for (size_t k = 0; k < parts.size(); k++) {
    if (k) out += sep;
    out.append(parts[k]);
  }
  if (out.empty()) return ".";
  // A bare volume such as "C:" becomes "C:.".
  if (out == prefix) out += '.';
  return out;
}

}  // namespace plm
