/*
 * Turns the argument list into Options. Defaults are set first. Each argument is then split into a
 * name and a value, matched against the known options, range-checked by the local helpers and
 * stored. Rules that involve several options run only after the whole list has been read. Every
 * problem comes back as an error whose message names the option. -h/-help returns at once with
 * whatever was read so far, skipping all later checks, including the required -out.
 */
#include "options.h"

#include <charconv>

#include "walltime.h"

namespace plm::gencard {

namespace {

// Upper bound shared by -nights and -detail.
constexpr int kMaxNights = 20000;
// STR.edf counts dates as days since 1970 up to 24836 (2037-12-31).
constexpr int64_t kLastDay = 24836;

// Accepts only a whole decimal string inside [lo, hi]. from_chars must consume every character, so
// "12x" and " 12" fail, and a leading '+' fails too. On failure *out is left untouched.
bool parseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  if (s.empty()) return false;
  int64_t v = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || ptr != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parseSwitch(const std::string& s, bool* out) {
  // The comma expression stores the value and returns true in one statement. Matching is
  // case-sensitive, so "ON" is rejected.
  if (s == "on" || s == "true" || s == "1" || s == "yes") return *out = true, true;
  if (s == "off" || s == "false" || s == "0" || s == "no") return *out = false, true;
  return false;
}

bool validSerial(const std::string& s) {
  // Accepts 1 to 20 ASCII letters and digits; any other character, such as a hyphen or a space,
  // rejects the serial.
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool endsWithZip(const std::string& s) {
  // Shorter strings cannot hold the suffix; this check also keeps the substr start in range.
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  // Lower-cases the last four characters, so "CARD.ZIP" also counts as a zip path.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".zip";
}

}  // namespace

std::string usageText() {
  return "usage: gencard -out PATH [options]\n"
         "Writes a synthetic ResMed SD card (folder or .zip).\n"
         "  -out PATH         output folder (new or empty), or a .zip file\n"
         "  -zip              write a .zip archive (implied by a PATH ending in .zip)\n"
         "  -model NAME       airsense10 (default), aircurve10 or airsense11\n"
         "  -nights N         calendar days on the card (default 30)\n"
         "  -start DATE       first day, YYYY-MM-DD (default 2024-01-01)\n"
         "  -seed S           random seed (default 1); equal seeds give equal cards\n"
         "  -serial SN        device serial number, letters and digits (default from the seed)\n"
         "  -oximeter on|off  oximetry data in the SAD/SA2 files (default off: missing values)\n"
         "  -detail N         only the last N days get DATALOG files (default: all days)\n"
         "  -manifest FILE    write a JSON summary of what was generated\n"
         "  -threads N        worker threads (default: one per processor)\n"
         "  -stretch N        give the last breathing file N one-minute records of zeros,\n"
         "                    a night longer than any device records (folders only)\n";
}

Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Defaults are set before parsing, so -model and -start only replace them.
  o.device = findProfile("airsense10");
  parseDate("2024-01-01", &o.startDay);
  bool sawOut = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // Both "-x" and "--x" are accepted; a lone "-" or a bare word is an error.
    if (a.size() < 2 || a[0] != '-') return Err("unexpected argument " + a);
    a.erase(0, a[1] == '-' ? 2 : 1);
    std::string name = a, value;
    bool hasValue = false;
    // Only the first '=' splits, so "-out=a=b" gives the path "a=b".
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      o.help = true;
      // Returns before the -out check, so help works without a path.
      return o;
    }
    const bool isSwitch = name == "zip" || name == "oximeter";
    if (isSwitch) {
      bool on = true;
      if (hasValue) {
        if (!parseSwitch(value, &on)) return Err("-" + name + ": expected on or off, got " + value);
      } else if (i + 1 < args.size() && parseSwitch(args[i + 1], &on)) {
        ++i;
      }
      (name == "zip" ? o.zip : o.oximeter) = on;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return Err("-" + name + " needs a value");
      // The next argument is taken as the value even when it starts with '-', so "-out -zip" names
      // a folder "-zip".
      value = args[++i];
    }
    int64_t n = 0;
    if (name == "out") {
      if (value.empty()) return Err("-out: empty path");
      o.out = value;
      sawOut = true;
    } else if (name == "model") {
      o.device = findProfile(value);
      if (!o.device) return Err("-model: unknown model " + value + " (airsense10, aircurve10, airsense11)");
    } else if (name == "nights") {
      if (!parseInt(value, 1, kMaxNights, &n)) return Err("-nights: expected 1.." + std::to_string(kMaxNights) + ", got " + value);
      o.nights = static_cast<int>(n);
    } else if (name == "start") {
      if (!parseDate(value, &o.startDay)) return Err("-start: expected a date YYYY-MM-DD, got " + value);
    } else if (name == "seed") {
      // The seed has its own parse because it spans the full unsigned 64-bit range, which
      // parseInt's signed bounds cannot express.
      uint64_t s = 0;
      const char* end = value.data() + value.size();
      auto [ptr, ec] = std::from_chars(value.data(), end, s);
      if (value.empty() || ec != std::errc() || ptr != end) return Err("-seed: expected an unsigned number, got " + value);
      o.seed = s;
    } else if (name == "serial") {
      if (!validSerial(value)) return Err("-serial: expected 1 to 20 letters and digits, got " + value);
      o.serial = value;
    } else if (name == "detail") {
      // 0 is allowed: then no day gets DATALOG files.
      if (!parseInt(value, 0, kMaxNights, &n)) return Err("-detail: expected a number of nights, got " + value);
      o.detail = static_cast<int>(n);
    } else if (name == "manifest") {
      if (value.empty()) return Err("-manifest: empty path");
      o.manifest = value;
    } else if (name == "stretch") {
      if (!parseInt(value, 1, 10000000, &n)) return Err("-stretch: expected 1..10000000 records, got " + value);
      o.stretch = n;
    } else if (name == "threads") {
      // 0 keeps the one-per-processor default.
      if (!parseInt(value, 0, 256, &n)) return Err("-threads: expected 0..256, got " + value);
      o.threads = static_cast<int>(n);
    } else {
      return Err("unknown option -" + name);
    }
  }
  if (!sawOut) return Err("-out is required");
  // Runs after the loop, so a .zip path turns zip on even after "-zip=off".
  if (endsWithZip(o.out)) o.zip = true;
  // Clamped so that the plan's first detail day (nights - detail) is never negative. The default
  // -1 (all days) passes unchanged.
  if (o.detail > o.nights) o.detail = o.nights;
  // Checked after the zip inference, so a .zip path also counts.
  if (o.stretch > 0 && o.zip) return Err("-stretch: only a folder can be stretched, not a .zip");
  if (o.startDay < daysFromCivil(1985, 1, 1)) return Err("-start: dates before 1985 cannot be written in EDF");
  // The last day is startDay + nights - 1; for example, 30 nights end 29 days after the start.
  if (o.startDay + o.nights - 1 > kLastDay)
    return Err("-start/-nights: the last day would be after 2037-12-31, the end of the devices' calendar");
  return o;
}

}  // namespace plm::gencard
