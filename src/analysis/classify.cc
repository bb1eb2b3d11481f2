/*
 * Names annotation texts by their event code, matching the trimmed text whole against a fixed
 * table regardless of ASCII case, and cleans channel units, converting L/s flow or leak to L/min
 * and L tidal volume to mL along with the factor. Both work byte by byte through the two local
 * helpers.
 */
#include "analysis/classify.h"

#include <cctype>

namespace plm {

namespace {

std::string_view trimSpace(std::string_view s) {
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string_view classify(std::string_view text) {
  // The table's texts are ASCII, so folding ASCII letters is enough: a text
  // with any other letter cannot match.
  text = trimSpace(text);
  // Each match is of the whole text, so row order decides nothing: " Obstructive Apnea" matches
  // only the first row, and "apnea event" matches none and gives "".
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"obstructive apnea", kCodeOA}, {"central apnea", kCodeCA}, {"hypopnea", kCodeH},
      {"apnea", kCodeUA},             {"arousal", kCodeRERA},
  };
  for (const auto& [name, code] : table) {
    if (equalFoldASCII(text, name)) return code;
  }
  return {};
}

UnitNorm normUnit(std::string_view key, std::string_view unit) {
  std::string clean;
  clean.reserve(unit.size());
  for (size_t i = 0; i < unit.size(); i++) {
    // Each C3 82 pair is dropped wherever it stands; a lone C3 or a lone 82 byte is kept.
    if (unit[i] == '\xC3' && i + 1 < unit.size() && unit[i + 1] == '\x82') {
      i++;
      continue;
    }
    clean += unit[i];
  }
  // Trimming comes after the pairs are removed, so spaces on either side of one go too: " Â L/s"
  // becomes "L/s".
  clean = std::string(trimSpace(clean));
  // Key "flow" with unit "l/s" gives {"L/min", 60}; key "press" with "L/s" keeps "L/s" and factor
  // 1.
  if ((key == "flow" || key == "leak") && equalFoldASCII(clean, "L/s")) return {"L/min", 60};
  if (key == "vt" && equalFoldASCII(clean, "L")) return {"mL", 1000};
  return {std::move(clean), 1};
}

}  // namespace plm
