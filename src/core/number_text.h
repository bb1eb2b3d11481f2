// The one way the program writes a floating-point number as text for a
// reader: JSON answers and files, the CSV export and the cache with its day
// signatures all come here, so that a value reads alike wherever it shows.
// The digits are the shortest that read back as the same value (0.1, not
// 0.1000000000000000055511); only the notation differs by reader.
#pragma once

#include <string>

namespace plm {

enum class Notation {
  // Plain for magnitudes from 1e-6 up to 1e21, otherwise an exponent
  // without leading zeros ("1e-7", "1e+21"), as JavaScript reads them.
  Json,
  // Plain always ("0.0000001", "1000000000000000000000"), for CSV cells.
  Plain,
  // As Go's %v: an exponent of at least two digits when the decimal
  // exponent is below -4 or at least 6 ("1e-05", "1.2345675e+06"), plain
  // otherwise. The day signatures were defined in this form.
  Go,
};

// The shortest text of v in the notation; "-0" is "0". A value that is not
// finite comes out as "NaN", "+Inf" or "-Inf" (JSON cannot hold it: the
// JSON writer refuses such values before they come here).
std::string numberText(double v, Notation n);
// A float32 with its own shortest digits ("0.1", not the float's double
// expansion 0.10000000149011612).
std::string numberText(float v, Notation n);

// v rounded to `places` decimals from its exact binary value, with trailing
// zeros and a trailing point dropped ("7.017", "6", "0"; never "-0"); not
// finite as in numberText.
std::string roundedText(double v, int places);

}  // namespace plm
