// Number and text scanning shared by the EDF header fields and the EDF+
// annotation onsets. Independent of the locale: a header written with "."
// reads the same under any LC_NUMERIC.
#pragma once

#include <string_view>

namespace plm {

// Parses the whole of `s` as a decimal floating-point number: an optional
// "+" or "-", digits with an optional ".", an optional exponent, or the words
// "inf", "infinity" and "nan" in any letter case. No surrounding white space.
// A value too large for a double gives an infinity, one too small a zero.
bool parseNumber(std::string_view s, double* out);

// Parses the whole of `s` as a decimal integer with an optional sign. False
// for anything else, and for a value outside the range of long long.
bool parseInteger(std::string_view s, long long* out);

// `s` without leading and trailing white space (ASCII white space and the
// Unicode spaces in their UTF-8 form).
std::string_view trimSpace(std::string_view s);

}  // namespace plm
