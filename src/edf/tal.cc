// EDF+ time-stamped annotation lists. Each list is
//   onset [0x15 duration] 0x14 text 0x14 text ... 0x14 0x00
// and an annotation signal's bytes hold several lists padded with NULs.
#include "edf/edf.h"
#include "edf/number.h"

namespace plm {

namespace {

constexpr char kSep = '\x14';
constexpr char kDur = '\x15';

void parseList(std::string_view piece, std::vector<EDFAnnotation>& out) {
  size_t first = piece.find(kSep);
  if (first == std::string_view::npos) return;  // fewer than two parts
  std::string_view onsetText = piece.substr(0, first);
  double duration = -1;
  if (size_t d = onsetText.find(kDur); d != std::string_view::npos) {
    double v;
    if (parseNumber(onsetText.substr(d + 1), &v)) duration = v;
    onsetText = onsetText.substr(0, d);
  }
  double onset;
  if (!parseNumber(onsetText, &onset) || onset != onset) return;  // NaN too
  size_t start = first + 1;
  while (start <= piece.size()) {
    size_t end = piece.find(kSep, start);
    if (end == std::string_view::npos) end = piece.size();
    std::string_view text = trimSpace(piece.substr(start, end - start));
    if (!text.empty()) out.push_back(EDFAnnotation{onset, duration, std::string(text)});
    start = end + 1;
  }
}

}  // namespace

void appendTAL(std::string_view bytes, std::vector<EDFAnnotation>& out) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nul = bytes.find('\0', start);
    if (nul == std::string_view::npos) nul = bytes.size();
    if (nul > start) parseList(bytes.substr(start, nul - start), out);
    start = nul + 1;
  }
}

std::vector<EDFAnnotation> parseTAL(std::string_view bytes) {
  std::vector<EDFAnnotation> out;
  appendTAL(bytes, out);
  return out;
}

}  // namespace plm
