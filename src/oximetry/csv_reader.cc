/*
 * Parses an oximeter's CSV export that arrives in pieces, without holding the whole file. feed()
 * hashes every byte with SHA-256, splits the bytes into lines (carrying a partial line over to the
 * next call) and passes each line to takeLine. The first non-blank line goes to header(), which
 * fixes the layout and the separator. Every later line goes to row(), which keeps a timestamp and
 * two readings. finish() must come after the last feed: it takes a trailing unterminated line,
 * sorts the rows and lays them on a regular grid whose step is the most common gap between
 * neighbouring rows.
 */
#include "oximetry/csv_reader.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace plm {

namespace {

// No row of any known layout comes near this; a longer "line" is binary
// data or a file without line breaks, and is skipped without being held.
constexpr size_t kLongestLine = 4096;

// Stays Unknown until header() matches one of the three header lines; layoutName turns it into the
// recording's Format, and Unknown gives "".
enum class Layout { Unknown, Ring, Desktop, Generic };

const char* layoutName(Layout l) {
  switch (l) {
    case Layout::Ring: return "ring";
    case Layout::Desktop: return "desktop";
    case Layout::Generic: return "generic";
    default: return "";
  }
}

// t is seconds since 1970 (day * 86400 + seconds of the day, with no time zone applied); pulse and
// spo2 are 0 when the reading is none.
struct Row {
  int64_t t;
  uint16_t pulse;
  uint8_t spo2;
};

// Quotes are stripped from both ends along with blanks, and a trailing '\r' is dropped too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return o;
}

// Splits one line at `sep`, honouring double quotes (the desktop app quotes
// its times, which hold a comma). At most `max` fields are kept.
std::vector<std::string_view> splitFields(std::string_view line, char sep, size_t max = 16) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || (line[i] == sep && !quoted)) {
      out.push_back(trim(line.substr(start, i - start)));
      if (out.size() >= max) break;
      start = i + 1;
    } else if (line[i] == '"') {
      quoted = !quoted;
    }
  }
  return out;
}

// Longer than 12 characters is refused before conversion, which keeps any accepted value well
// inside long long. from_chars takes a leading '-' but not a '+'.
bool parseInt(std::string_view s, long long* v) {
  if (s.empty() || s.size() > 12) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Only the first three letters are compared, so "November", "Nov" and "Nov," all give 11.
int monthOf(std::string_view name) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() < 3) return 0;
  std::string l = lower(name.substr(0, 3));
  for (int i = 0; i < 12; ++i)
    if (l == kMonths[i]) return i + 1;
  return 0;
}

// "22:35:18", "10:35:18PM", "10:35:18 PM": seconds of the day, or -1.
int parseClock(std::string_view s, std::string_view ampm) {
  if (s.size() >= 2) {
    std::string tail = lower(s.substr(s.size() - 2));
    if (tail == "am" || tail == "pm") {
      ampm = s.substr(s.size() - 2);
      s = trim(s.substr(0, s.size() - 2));
    }
  }
  long long h, m, sec = 0;
  size_t c1 = s.find(':');
  if (c1 == std::string_view::npos) return -1;
  size_t c2 = s.find(':', c1 + 1);
  if (!parseInt(s.substr(0, c1), &h)) return -1;
  if (c2 == std::string_view::npos) {
    if (!parseInt(s.substr(c1 + 1), &m)) return -1;
  } else if (!parseInt(s.substr(c1 + 1, c2 - c1 - 1), &m) || !parseInt(s.substr(c2 + 1), &sec)) {
    return -1;
  }
  if (!ampm.empty()) {
    std::string a = lower(ampm);
    if (h < 1 || h > 12) return -1;
    if (a == "am") h = h == 12 ? 0 : h;
    else if (a == "pm") h = h == 12 ? 12 : h + 12;
    else return -1;
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return int(h * 3600 + m * 60 + sec);
}

// Days since 1970 of a date that exists, or nullopt. Years outside the
// range of any oximeter's clock are refused with the impossible dates.
std::optional<int64_t> civilDay(long long y, long long m, long long d) {
  if (y < 1990 || y > 2200 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(int(y)), std::chrono::month(unsigned(m)),
                                  std::chrono::day(unsigned(d))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

// A date in one of the forms the exports write: "Nov 06 2026", "Nov 6, 2026",
// "16/07/2026" (day first), "2026-11-06" or "2026/11/06".
std::optional<int64_t> parseDate(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  if (int mon = monthOf(s); mon > 0) {
    size_t sp = s.find_first_of(" ,");
    if (sp == std::string_view::npos) return std::nullopt;
    std::string_view rest = s.substr(sp);
    std::vector<std::string_view> nums;
    size_t i = 0;
    while (i < rest.size() && nums.size() < 3) {
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == ',')) ++i;
      size_t j = i;
      while (j < rest.size() && rest[j] != ' ' && rest[j] != ',') ++j;
      if (j > i) nums.push_back(rest.substr(i, j - i));
      i = j;
    }
    long long d, y;
    if (nums.size() != 2 || !parseInt(nums[0], &d) || !parseInt(nums[1], &y)) return std::nullopt;
    return civilDay(y, mon, d);
  }
  char sep = s.find('-') != std::string_view::npos ? '-' : '/';
  size_t a = s.find(sep);
  size_t b = a == std::string_view::npos ? a : s.find(sep, a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  long long p1, p2, p3;
  if (!parseInt(s.substr(0, a), &p1) || !parseInt(s.substr(a + 1, b - a - 1), &p2) ||
      !parseInt(s.substr(b + 1), &p3))
    return std::nullopt;
  if (a == 4) return civilDay(p1, p2, p3);  // year first
  return civilDay(p3, p2, p1);              // day first, as the app writes
}

// "22:35:18 Nov 06 2026", "21:34:53 16/07/2026", "10:35:18PM Nov 6, 2026":
// the clock first, then the date.
std::optional<int64_t> parseStamp(std::string_view s) {
  s = trim(s);
  size_t sp = s.find(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  std::string_view clock = s.substr(0, sp);
  std::string_view rest = trim(s.substr(sp + 1));
  std::string_view ampm;
  if (rest.size() >= 2) {
    std::string a = lower(rest.substr(0, 2));
    if ((a == "am" || a == "pm") && (rest.size() == 2 || rest[2] == ' ')) {
      ampm = rest.substr(0, 2);
      rest = trim(rest.substr(2));
    }
  }
  int secs = parseClock(clock, ampm);
  auto day = parseDate(rest);
  if (secs < 0 || !day) return std::nullopt;
  return *day * 86400 + secs;
}

// A reading, or 0 for "none" ("--", empty, the apps' 255 and 65535, and
// anything outside what a body can show).
uint16_t reading(std::string_view s, int lo, int hi) {
  long long v;
  if (!parseInt(s, &v) || v < lo || v > hi) return 0;
  return uint16_t(v);
}

// Keeps at most 80 bytes for an error message and replaces control bytes with '?'; bytes of 0x80
// and above pass through unchanged.
std::string printable(std::string_view s) {
  std::string o;
  for (char c : s.substr(0, 80)) o += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (s.size() > 80) o += "...";
  return o;
}

}  // namespace

// `size` counts every byte fed, even after a refusal. `md` is null if the context could not be
// made. `line` holds the current line across feed calls. `overlong` means that line passed
// kLongestLine and its bytes are being dropped until the next '\n'. Once `failed` is set, lines
// are still counted but no longer parsed.
struct OxiCsvReader::Impl {
  std::string name;
  uint64_t size = 0;
  EVP_MD_CTX* md = nullptr;
  std::string line;
  bool overlong = false;
  long long lineNo = 0;
  Layout layout = Layout::Unknown;
  bool headerSeen = false;
  char sep = ',';
  std::optional<Err> failed;
  std::vector<Row> rows;
  int skipped = 0;
  long long firstBadLine = 0;

  void takeLine(std::string_view l);
  void header(std::string_view l);
  void row(std::string_view l);
  void bad() {
    if (skipped == 0) firstBadLine = lineNo;
    ++skipped;
  }
};

// Separators are tried in the order ',', ';', '\t', and the first one whose fields match wins.
// Names must match exactly after trimming and lowering, and columns beyond the checked ones are
// allowed. Ring is tested before desktop, which checks only three columns.
void OxiCsvReader::Impl::header(std::string_view l) {
  if (l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
  for (char s : {',', ';', '\t'}) {
    auto f = splitFields(l, s);
    std::vector<std::string> low;
    for (auto v : f) low.push_back(lower(v));
    auto at = [&](size_t i, const char* want) { return i < low.size() && low[i] == want; };
    Layout found = Layout::Unknown;
    if (at(0, "time") && at(1, "oxygen level") && at(2, "pulse rate") && at(3, "motion"))
      found = Layout::Ring;
    else if (at(0, "time") && at(1, "spo2(%)") && at(2, "pulse rate(bpm)"))
      found = Layout::Desktop;
    else if (at(0, "date") && at(1, "time") && at(2, "spo2(%)") && at(3, "pr(bpm)"))
      found = Layout::Generic;
    if (found != Layout::Unknown) {
      layout = found;
      sep = s;
      return;
    }
  }
  failed = Err(name + ": not an oximeter export this program reads (header \"" + printable(l) + "\")");
}

// Blank lines are ignored without counting as skipped. A reading that cannot be parsed only stores
// 0; only a missing field or a bad time marks the line bad. Reaching kMaxOxiRows sets `failed`,
// and finish then returns that error.
void OxiCsvReader::Impl::row(std::string_view l) {
  if (trim(l).empty()) return;
  auto f = splitFields(l, sep, 8);
  std::optional<int64_t> t;
  std::string_view s, p;
  if (layout == Layout::Generic) {
    if (f.size() < 4) return bad();
    auto day = parseDate(f[0]);
    int secs = parseClock(f[1], {});
    if (day && secs >= 0) t = *day * 86400 + secs;
    s = f[2];
    p = f[3];
  } else {
    if (f.size() < 3) return bad();
    t = parseStamp(f[0]);
    s = f[1];
    p = f[2];
  }
  if (!t) return bad();
  if (rows.size() >= kMaxOxiRows) {
    failed = Err(name + ": more than " + std::to_string(kMaxOxiRows) +
                 " rows; one recording holds one night");
    return;
  }
  rows.push_back(Row{*t, reading(p, 1, 300), uint8_t(reading(s, 1, 100))});
}

// lineNo advances even after a refusal so that line numbers stay right. Blank lines before the
// header, including one holding only a BOM, are passed over; header() gets the line with its BOM
// and strips it itself.
void OxiCsvReader::Impl::takeLine(std::string_view l) {
  ++lineNo;
  if (failed) return;
  if (!headerSeen) {
    std::string_view h = l;
    if (h.starts_with("\xEF\xBB\xBF")) h.remove_prefix(3);
    if (trim(h).empty()) return;
    headerSeen = true;
    header(l);
    return;
  }
  row(l);
}

// If the digest context cannot be made, feed skips hashing and finish reports "cannot hash".
OxiCsvReader::OxiCsvReader(std::string name) : impl_(std::make_unique<Impl>()) {
  impl_->name = std::move(name);
  impl_->md = EVP_MD_CTX_new();
  if (impl_->md) EVP_DigestInit_ex(impl_->md, EVP_sha256(), nullptr);
}

OxiCsvReader::~OxiCsvReader() {
  if (impl_->md) EVP_MD_CTX_free(impl_->md);
}

// Hashing comes before the `failed` check, so the hash covers the whole file. Exactly 4096 bytes
// still fit; because '\r' is stripped later, it counts toward that limit. A 5000-byte line
// arriving as 3000 + 2000 is dropped on its second piece.
void OxiCsvReader::feed(std::string_view bytes) {
  Impl& m = *impl_;
  m.size += bytes.size();
  if (m.md) EVP_DigestUpdate(m.md, bytes.data(), bytes.size());
  if (m.failed) return;
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    std::string_view piece = bytes.substr(0, nl);
    if (!m.overlong) {
      if (m.line.size() + piece.size() > kLongestLine) {
        m.overlong = true;
        m.line.clear();
      } else {
        m.line.append(piece);
      }
    }
    if (nl == std::string_view::npos) break;
    // An overlong line counts as skipped, or refuses the file if it would have been the header.
    if (m.overlong) {
      ++m.lineNo;
      if (m.headerSeen) m.bad();
      else {
        m.headerSeen = true;
        m.failed = Err(m.name + ": not an oximeter export this program reads (no header line)");
      }
    } else {
      std::string_view l = m.line;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      m.takeLine(l);
    }
    m.line.clear();
    m.overlong = false;
    bytes.remove_prefix(nl + 1);
  }
}

Result<OxiRecording> OxiCsvReader::finish() {
  Impl& m = *impl_;
  // A last line without its line break (a truncated file) still counts.
  if (!m.failed && (!m.line.empty() || m.overlong)) {
    if (m.overlong) m.bad();
    else {
      std::string_view l = m.line;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      m.takeLine(l);
    }
    m.line.clear();
  }
  if (m.failed) return *m.failed;
  // Reached when nothing but blank lines, or no bytes at all, were fed.
  if (!m.headerSeen) return Err(m.name + ": empty file");
  if (m.rows.empty()) {
    std::string why = m.name + ": no readable rows";
    if (m.skipped) why += " (first unreadable at line " + std::to_string(m.firstBadLine) + ")";
    return Err(why);
  }

  OxiRecording r;
  r.Name = m.name;
  r.Size = m.size;
  r.Format = layoutName(m.layout);
  r.Skipped = m.skipped;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Lowercase hex of the digest, 64 characters for SHA-256.
  if (!m.md || EVP_DigestFinal_ex(m.md, digest, &len) != 1) return Err(m.name + ": cannot hash");
  static const char* kHex = "0123456789abcdef";
  for (unsigned i = 0; i < len; ++i) {
    r.Hash += kHex[digest[i] >> 4];
    r.Hash += kHex[digest[i] & 15];
  }

  // Rows out of time order are put in order; the grid's step is the most
  // common step between neighbours (the apps write every 1, 2 or 4 s).
  std::stable_sort(m.rows.begin(), m.rows.end(), [](const Row& a, const Row& b) { return a.t < b.t; });
  int64_t first = m.rows.front().t, last = m.rows.back().t;
  // Checked before allocating, this bounds the grid's size.
  if (last - first > kLongestRecordingSecs) {
    return Err(m.name + ": the rows span " + std::to_string((last - first) / 3600) +
               " hours; one recording spans at most " +
               std::to_string(kLongestRecordingSecs / 3600) + " (check the dates)");
  }
  // Only gaps of 1..60 s are counted. Because the map is ascending and the comparison is strict, a
  // tie goes to the smaller step, and with no counted gap the step stays 1. Rows at 0, 4, 8 and 10
  // give gaps {4:2, 2:1}, so the step is 4 and there are 10/4 + 1 = 3 cells.
  std::map<int64_t, size_t> steps;
  for (size_t i = 1; i < m.rows.size(); ++i) {
    int64_t d = m.rows[i].t - m.rows[i - 1].t;
    if (d > 0 && d <= 60) ++steps[d];
  }
  int64_t step = 1;
  size_t best = 0;
  for (auto [d, n] : steps)
    if (n > best) best = n, step = d;
  r.Start = first;
  r.Interval = int(step);
  size_t cells = size_t((last - first) / step) + 1;
  r.SpO2.assign(cells, kNoSpO2);
  r.Pulse.assign(cells, kNoPulse);
  // Each cell keeps the first value that is not none, for SpO2 and pulse separately, so one cell
  // may take its values from two rows. In the example, t=8 and t=10 both fall in cell 2, and t=8
  // wins.
  for (const Row& row : m.rows) {
    size_t i = size_t((row.t - first) / step);
    if (r.SpO2[i] == kNoSpO2) r.SpO2[i] = row.spo2;
    if (r.Pulse[i] == kNoPulse) r.Pulse[i] = row.pulse;
  }
  return r;
}

// One feed of the whole buffer followed by finish.
Result<OxiRecording> readOximetryCSV(std::string name, std::string_view bytes) {
  OxiCsvReader r(std::move(name));
  r.feed(bytes);
  return r.finish();
}

}  // namespace plm
