// Header field helpers and signal lookup.
#include "core/format.h"
#include "edf/edf.h"
#include "edf/fold.h"
#include "edf/number.h"

namespace plm {

std::string_view field(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') end--;
  return trimSpace(bytes.substr(0, end));
}

Result<double> fnum(std::string_view bytes) {
  std::string_view t = field(bytes);
  // A blank or NUL-only field gives 0, not an error.
  if (t.empty()) return 0.0;
  double v;
  if (!parseNumber(t, &v)) return Err(gofmt("bad number %q", t));
  return v;
}

bool isAnnotation(const EDFSignal& s) {
  return equalFold(s.Label, "EDF Annotations") || equalFold(s.Label, "EDF Annotation");
}

namespace {

template <typename Names>
const EDFSignal* lookupIn(const std::vector<EDFSignal>& signals, const Names& names) {
  // Names form the outer loop, so name order wins over signal order: with names {"Flow","Press"},
  // a Flow signal is returned even when a Press signal comes first in the header.
  for (const auto& name : names) {
    for (const EDFSignal& s : signals) {
      // Unusable signals are skipped, so a later usable signal with the same label can be
      // returned.
      if (s.Invalid.empty() && equalFold(s.Label, name)) return &s;
    }
  }
  return nullptr;
}

}  // namespace

const EDFSignal* EDFFile::Lookup(std::initializer_list<std::string_view> names) const {
  return lookupIn(Signals, names);
}
const EDFSignal* EDFFile::Lookup(std::span<const std::string_view> names) const {
  return lookupIn(Signals, names);
}
const EDFSignal* EDFFile::Lookup(std::span<const std::string> names) const {
  return lookupIn(Signals, names);
}

}  // namespace plm
