/*
 * Implements the shared text formats. quote and logSafe walk the text one UTF-8 character at a
 * time and escape whatever printable rejects; fmtDuration builds its compact text from fracText
 * pieces; fixed rounds before printing. The arguments of gofmt are each converted once by a
 * makeArg overload into an Arg holding a plain text and, for numbers, the value itself, and render
 * walks the format, taking one Arg per verb in order.
 */
#include "core/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/utf8.h"

namespace plm {

namespace {

// Writes the lowest `digits` hex digits of v, most significant first: v 0x1F with 4 digits gives
// "001f".
void appendHex(std::string& out, const char* prefix, unsigned v, int digits) {
  static const char* hex = "0123456789abcdef";
  out += prefix;
  for (int k = digits - 1; k >= 0; k--) out += hex[(v >> (4 * k)) & 0xF];
}

// Characters that a quoted text shows as they are. Control characters, the
// C1 range, the line and paragraph separators and the byte order mark are
// escaped so that a logged value can never break a line or hide itself.
bool printable(char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  if (c >= 0x80 && c < 0xA0) return false;
  if (c == 0xAD || c == 0x2028 || c == 0x2029 || c == 0xFEFF) return false;
  if (c >= 0x200B && c <= 0x200F) return false;
  return true;
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    // n is the byte length of the character at i, or 0 when the bytes there are not valid UTF-8;
    // such a byte is escaped alone and the walk resumes at the next byte.
    size_t n = decodeUTF8(s, i, &c);
    if (n == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      i++;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (printable(c)) {
          // A printable character is copied as its original bytes, not encoded again.
          out.append(s.substr(i, n));
        } else if (c < 0x80) {
          appendHex(out, "\\x", c, 2);
        } else if (c <= 0xFFFF) {
          appendHex(out, "\\u", c, 4);
        } else {
          appendHex(out, "\\U", c, 8);
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string errorText(std::string message) {
  if (!message.empty()) {
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  }
  return message;
}

std::string logSafe(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = decodeUTF8(s, i, &c);
    // The first unprintable or invalid character makes the whole value quoted, not only that part.
    if (n == 0 || !printable(c)) return quote(s);
    i += n;
  }
  return std::string(s);
}

namespace {

// Writes v / 10^prec with its fraction, trailing zeros dropped: the way a
// duration shows its seconds ("1.5", "2", "0.001").
std::string fracText(unsigned long long v, int prec) {
  // p is 10^prec; v 1500 with prec 3 gives "1" and fraction 500, trimmed to "1.5".
  unsigned long long p = 1;
  for (int k = 0; k < prec; k++) p *= 10;
  std::string out = std::to_string(v / p);
  unsigned long long frac = v % p;
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Restores the fraction's leading zeros: v 1001 with prec 3 has frac "1", padded to "001",
    // giving "1.001". frac < p keeps its length at most prec.
    f.insert(0, prec - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += '.';
    out += f;
  }
  return out;
}

}  // namespace

std::string fmtDuration(std::chrono::nanoseconds d) {
  long long ns = d.count();
  if (ns == 0) return "0s";
  bool neg = ns < 0;
  // The magnitude as unsigned, which also holds the most negative value.
  unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(ns)
                             : static_cast<unsigned long long>(ns);
  std::string out;
  // Below a second the unit follows the magnitude; from a second on, the value splits into whole
  // minutes and the seconds left. 125.1 s gives mins 2 and secNs 5.1e9, so "2m5.1s"; 3600 s gives
  // hours 1, mins 0, so "1h0m0s".
  if (u < 1000000000ULL) {
    if (u < 1000ULL) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000ULL) {
      out = fracText(u, 3) + "µs";
    } else {
      out = fracText(u, 6) + "ms";
    }
  } else {
    unsigned long long secNs = u % 60000000000ULL;
    unsigned long long mins = u / 60000000000ULL;
    out = fracText(secNs, 9) + "s";
    if (mins > 0) {
      unsigned long long hours = mins / 60;
      mins %= 60;
      out = std::to_string(mins) + "m" + out;
      if (hours > 0) out = std::to_string(hours) + "h" + out;
    }
  }
  return neg ? "-" + out : out;
}

std::chrono::nanoseconds roundDuration(std::chrono::nanoseconds d,
                                       std::chrono::nanoseconds unit) {
  long long m = unit.count();
  // A unit of zero or below leaves d unchanged and avoids a division by zero.
  if (m <= 0) return d;
  long long v = d.count();
  long long r = v % m;
  // The remainder takes v's sign, so it is negated to its size; a tie moves away from zero. v
  // -1500, m 1000: r 500, r+r == m, result -2000; v 1500 gives 2000.
  if (v < 0) {
    r = -r;
    if (r + r < m) return std::chrono::nanoseconds(v + r);
    return std::chrono::nanoseconds(v + r - m);
  }
  if (r + r < m) return std::chrono::nanoseconds(v - r);
  return std::chrono::nanoseconds(v + m - r);
}

std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // v 2.5 with 0 decimals: round(2.5) is 3, printed "3".
  double p = std::pow(10.0, decimals);
  double r = std::round(v * p) / p;  // std::round is half away from zero
  if (r == 0) r = 0;                 // no "-0"
  char buf[64];
  // Fixed notation with precision `decimals` prints exactly that many digits after the point.
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed,
                           decimals);
  return std::string(buf, res.ptr);
}

namespace fmtdetail {

Arg makeArg(std::string_view s) { return Arg{Arg::kText, std::string(s)}; }
Arg makeArg(const std::string& s) { return Arg{Arg::kText, s}; }
Arg makeArg(const char* s) { return Arg{Arg::kText, s ? s : ""}; }
Arg makeArg(const Err& e) { return Arg{Arg::kText, e.message()}; }
Arg makeArg(bool b) { return Arg{Arg::kBool, b ? "true" : "false"}; }
Arg makeArg(double f) {
  Arg a{Arg::kFloat, ""};
  a.f = f;
  if (std::isnan(f)) {
    a.text = "NaN";
  } else if (std::isinf(f)) {
    a.text = f > 0 ? "+Inf" : "-Inf";
  } else {
    char buf[64];
    // The shortest text that reads back as the same double; %s and %v print it, %f uses f.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    a.text.assign(buf, r.ptr);
  }
  return a;
}
Arg makeArg(std::chrono::nanoseconds d) {
  Arg a{Arg::kDuration, fmtDuration(d)};
  a.i = d.count();
  return a;
}
Arg makeArg(const std::vector<std::string>& list) {
  std::string t = "[";
  for (size_t k = 0; k < list.size(); k++) {
    if (k) t += ' ';
    t += list[k];
  }
  t += ']';
  return Arg{Arg::kText, t};
}

std::string render(std::string_view f, const Arg* args, size_t n) {
  std::string out;
  out.reserve(f.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < f.size(); i++) {
    char c = f[i];
    // A '%' as the last byte is copied as it is.
    if (c != '%' || i + 1 == f.size()) {
      out += c;
      continue;
    }
    // Optional precision, as in "%.0f" or "%.1f".
    size_t j = i + 1;
    int prec = -1;
    // "%.1f" gives prec 1; "%.f" gives prec 0; no dot leaves -1, which %f takes as 6.
    if (f[j] == '.') {
      prec = 0;
      j++;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9') prec = prec * 10 + (f[j++] - '0');
    }
    // A format ending inside a verb, such as "%.2", is copied from its '%' on.
    if (j >= f.size()) {
      out.append(f.substr(i));
      break;
    }
    char verb = f[j];
    // The loop goes on after the verb; "%%" takes no argument.
    i = j;
    if (verb == '%') {
      out += '%';
      continue;
    }
    // gofmt("%d") gives "%!d(MISSING)".
    if (next >= n) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const Arg& a = args[next++];
    switch (verb) {
      case 'q': out += quote(a.text); break;
      // Durations, texts and booleans print their plain text under %f.
      case 'f':
        if (a.kind == Arg::kFloat)
          out += fixed(a.f, prec < 0 ? 6 : prec);
        else if (a.kind == Arg::kInt)
          out += fixed(static_cast<double>(a.i), prec < 0 ? 6 : prec);
        else
          out += a.text;
        break;
      // Any other verb also takes one argument and prints its plain text.
      default: out += a.text; break;  // %s %d %v
    }
  }
  return out;
}

}  // namespace fmtdetail

}  // namespace plm
