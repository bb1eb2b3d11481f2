// Comparison of texts without regard to letter case, by Unicode simple case
// folding, as used for signal labels.
#pragma once

#include <string_view>

namespace plm {

// True when a and b are equal under simple case folding. Covered are the
// Latin (Basic, Latin-1, Extended-A), Greek, Cyrillic and full-width Latin
// letters and the odd members of their fold classes (Kelvin sign, long s,
// micro sign, Angstrom sign, final sigma). Bytes that are not valid UTF-8
// must match exactly.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace plm
