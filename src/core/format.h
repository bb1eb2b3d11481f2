// The few text formats that log lines, error messages and answers share.
// Log and error texts use printf-style verbs: %s a text, %d a decimal
// integer, %q a text in double quotes with escapes, %v a value in its plain
// form (an error's message, a duration written compactly), %.Nf a fixed
// number of decimals, %% a percent sign.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/result.h"

namespace plm {

// A text in double quotes with backslash escapes: \" \\ \a \b \f \n \r \t \v,
// other control characters as \x.. or \u...., bytes that are not valid UTF-8
// as \x..; printable characters, non-ASCII ones included, stay as they are.
std::string quote(std::string_view s);

// A value for a log line that someone else may have chosen (a request's
// path, a folder's name): unchanged when every character shows as itself,
// spaces, quotes and backslashes included, so that an ordinary path reads
// as typed; otherwise the whole value as quote() gives it, so that line
// breaks, NUL and bytes that are no UTF-8 can neither forge nor hide a line.
std::string logSafe(std::string_view s);

// s with the ASCII letters A–Z in lower case; other bytes stay as they are.
std::string asciiLower(std::string_view s);

// A system's error message as it reads after "op path: ": the first letter
// in lower case ("No such file or directory" → "no such file or directory").
std::string errorText(std::string message);

// A duration in its compact form: "0s", "850ms", "1.5ms", "1.234s",
// "2m5.1s", "1h0m0s" (the unit grows with the value; trailing zeros of the
// fraction are dropped).
std::string fmtDuration(std::chrono::nanoseconds d);

// Rounds half away from zero to a multiple of `unit` (such as 1ms or 1s).
std::chrono::nanoseconds roundDuration(std::chrono::nanoseconds d,
                                       std::chrono::nanoseconds unit);

// A number rounded half away from zero to `decimals` places and printed in
// fixed notation with exactly that many decimals ("%.0f" style, no locale).
std::string fixed(double v, int decimals);

namespace fmtdetail {

// One argument of `gofmt`, converted once to the forms the verbs need.
struct Arg {
  enum Kind { kText, kInt, kFloat, kDuration, kBool };
  Kind kind;
  std::string text;       // kText, and the plain form of every kind
  long long i = 0;        // kInt
  double f = 0;           // kFloat
};

Arg makeArg(std::string_view s);
Arg makeArg(const std::string& s);
Arg makeArg(const char* s);
Arg makeArg(const Err& e);
Arg makeArg(bool b);
Arg makeArg(double f);
Arg makeArg(std::chrono::nanoseconds d);
template <typename Rep, typename Period>
Arg makeArg(std::chrono::duration<Rep, Period> d) {
  return makeArg(std::chrono::duration_cast<std::chrono::nanoseconds>(d));
}
template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
Arg makeArg(T i) {
  Arg a{Arg::kInt, std::to_string(i)};
  a.i = static_cast<long long>(i);
  return a;
}
// A list of texts prints as "[a b c]", as the progress lines want.
Arg makeArg(const std::vector<std::string>& list);

std::string render(std::string_view format, const Arg* args, size_t n);

}  // namespace fmtdetail

// printf-style formatting with the verbs above. A verb without an argument
// prints "%!v(MISSING)"; surplus arguments are ignored.
template <typename... A>
std::string gofmt(std::string_view format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return fmtdetail::render(format, nullptr, 0);
  } else {
    const fmtdetail::Arg list[] = {fmtdetail::makeArg(args)...};
    return fmtdetail::render(format, list, sizeof...(A));
  }
}

}  // namespace plm
