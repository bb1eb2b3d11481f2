// Decoding of UTF-8 text. Everything that has to tell a valid sequence from a
// stray byte (quoting, JSON strings, case folding, text repair, file names)
// goes through this one function, so they all agree on what is valid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plm {

// Length (1 to 4) of the valid UTF-8 sequence that starts at s[i]; its code
// point goes to *cp unless cp is null. Returns 0, leaving *cp alone, when the
// bytes at s[i] are not valid UTF-8: a continuation byte or a byte that never
// starts a sequence, a sequence cut short by a byte that does not continue it
// or by the end of s, an overlong form, a surrogate (U+D800 to U+DFFF) or a
// value past U+10FFFF. Requires i < s.size().
size_t decodeUTF8(std::string_view s, size_t i, char32_t* cp = nullptr);

// `s` with every byte that does not belong to a valid UTF-8 sequence
// replaced by `replacement` (pass "" to drop it). Surrogates, overlong forms
// and values past U+10FFFF are invalid.
std::string repairUTF8(std::string_view s, std::string_view replacement);

// The longest start of `s` that holds at most `max` characters: a valid
// sequence counts as one, and so does every byte outside one, so that a cut
// never splits a character, whatever the text holds.
std::string_view firstChars(std::string_view s, size_t max);

// Appends the UTF-8 form of the code point cp (at most U+10FFFF, no
// surrogate).
void appendUTF8(std::string& out, char32_t cp);

}  // namespace plm
