// genoxi: writes one synthetic oximeter export.
//   genoxi -format ring|ring-dmy|desktop|generic -start 2026-11-06T22:35:00
//          [-hours 7] [-interval 1|2|4] [-seed 1] -out FILE
// The curve rests around 95-96 %, falls by 3 to 7 points for 12 to 40 s
// every few minutes, and loses the finger for half a minute once an hour, so
// that every figure of the import has something to count. Every step comes
// from the generator's own arithmetic, so a seed gives the same file on
// every machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rng.h"

namespace {

using plm::gencard::Rng;

// Defaults used when an option is absent; start and out have none, and main rejects them when left
// empty.
struct Options {
  std::string format = "ring", start, out;
  double hours = 7;
  int interval = 1;
  uint64_t seed = 1;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "genoxi: %s\nusage: genoxi -format ring|ring-dmy|desktop|generic "
               "-start YYYY-MM-DDTHH:MM:SS [-hours H] [-interval 1|2|4] [-seed N] -out FILE\n",
               why);
  // Exit status 2 marks every argument or output-file error; main returns 1 only when closing the
  // file fails.
  return 2;
}

// Wall-clock seconds of "YYYY-MM-DDTHH:MM:SS", or -1.
long long parseStart(const std::string& s) {
  int y, mo, d, h, mi, se;
  if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) return -1;
  using namespace std::chrono;
  year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
  if (!ymd.ok()) return -1;
  // Any time before 1970 comes out negative, so main treats it as a bad -start just like a parse
  // failure.
  return sys_days(ymd).time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + se;
}

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string stamp(const std::string& format, long long t) {
  using namespace std::chrono;
  // Plain division is enough here because main only passes times at or after 1970.
  sys_days day{days(t / 86400)};
  year_month_day ymd(day);
  int y = int(ymd.year()), m = int(unsigned(ymd.month())), d = int(unsigned(ymd.day()));
  int sec = int(t % 86400), hh = sec / 3600, mm = sec / 60 % 60, ss = sec % 60;
  char buf[64];
  if (format == "ring") {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s %02d %04d", hh, mm, ss, kMonths[m - 1], d, y);
  } else if (format == "ring-dmy") {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %02d/%02d/%04d", hh, mm, ss, d, m, y);
  } else if (format == "desktop") {
    // Converts to a 12-hour clock: hour 0 prints as 12 AM and hour 13 as 1 PM.
    int h12 = hh % 12 == 0 ? 12 : hh % 12;
    // The stamp is quoted because it contains a comma ("Nov 6, 2026").
    std::snprintf(buf, sizeof buf, "\"%02d:%02d:%02d%s %s %d, %04d\"", h12, mm, ss, hh < 12 ? "AM" : "PM",
                  kMonths[m - 1], d, y);
  } else {
    // Date and time are two columns, matching the "Date,Time" header.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,%02d:%02d:%02d", y, m, d, hh, mm, ss);
  }
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options come in key-value pairs; a final key without a value is dropped without error.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "-format") o.format = v;
    else if (k == "-start") o.start = v;
    else if (k == "-out") o.out = v;
    else if (k == "-hours") o.hours = std::atof(v.c_str());
    else if (k == "-interval") o.interval = std::atoi(v.c_str());
    else if (k == "-seed") o.seed = std::strtoull(v.c_str(), nullptr, 10);
    else return usage(("unknown option " + k).c_str());
  }
  if (o.format != "ring" && o.format != "ring-dmy" && o.format != "desktop" && o.format != "generic")
    return usage("unknown format");
  if (o.interval != 1 && o.interval != 2 && o.interval != 4) return usage("interval must be 1, 2 or 4");
  if (o.out.empty() || o.hours <= 0 || o.hours > 40) return usage("need -out and 0 < hours <= 40");
  long long start = parseStart(o.start);
  if (start < 0) return usage("bad -start");

  std::FILE* f = std::fopen(o.out.c_str(), "wb");
  if (!f) return usage("cannot write -out");
  // The desktop and generic exports end lines with CRLF, the ring formats with LF.
  if (o.format == "desktop") std::fputs("Time,SpO2(%),Pulse Rate(bpm),Motion,SpO2 Reminder,PR Reminder\r\n", f);
  else if (o.format == "generic") std::fputs("Date,Time,SpO2(%),PR(bpm)\r\n", f);
  else std::fputs("Time,Oxygen Level,Pulse Rate,Motion,O2 Reminder,PR Reminder\n", f);

  Rng rng(o.seed);
  // Rows are a whole number of samples: 7 hours at interval 2 gives 25200 / 2 = 12600 rows.
  long long n = (long long)(o.hours * 3600) / o.interval;
  double base = 95.5, pulse = 62;
  // The first dip is due between 180 and 419 s; dipEnd below zero means no dip is running.
  long long nextDip = 180 + rng.next() % 240, dipEnd = -1, dropEnd = -1;
  int dipDepth = 0;
  for (long long i = 0; i < n; ++i) {
    long long sec = i * o.interval;
    if (sec >= nextDip && dipEnd < 0) {
      // The dip lasts 12 to 40 s and lowers saturation by 3 to 7 points.
      dipEnd = sec + 12 + long(rng.next() % 29);
      dipDepth = 3 + int(rng.next() % 5);
    }
    if (dipEnd >= 0 && sec >= dipEnd) {
      dipEnd = -1;
      // The next dip is due 150 to 449 s after this one ends.
      nextDip = sec + 150 + long(rng.next() % 300);
    }
    // A 30 s dropout starts at half past each hour; 1800 is a multiple of 1, 2 and 4, so every
    // allowed interval lands on it.
    if (sec % 3600 == 1800) dropEnd = sec + 30;
    // Random walk of up to ±0.10 points per sample, clamped to 94.5..97; pulse moves up to ±1.0
    // within 50..80.
    base += (double(rng.next() % 21) - 10) / 100;
    base = base < 94.5 ? 94.5 : base > 97 ? 97 : base;
    pulse += (double(rng.next() % 21) - 10) / 10;
    pulse = pulse < 50 ? 50 : pulse > 80 ? 80 : pulse;
    // Values are rounded, and during a dip saturation falls by dipDepth while pulse rises by 6.
    int s = int(base + 0.5) - (dipEnd >= 0 ? dipDepth : 0);
    int p = int(pulse + 0.5) + (dipEnd >= 0 ? 6 : 0);
    std::string ts = stamp(o.format, start + sec);
    bool dropout = sec < dropEnd;
    if (o.format == "desktop") {
      // Missing readings are written as 255 and 65535 in this format.
      std::fprintf(f, "%s,%d,%d,0,0,0\r\n", ts.c_str(), dropout ? 255 : s, dropout ? 65535 : p);
    } else if (o.format == "generic") {
      // Two empty fields after the two-column stamp keep four columns.
      if (dropout) std::fprintf(f, "%s,,\r\n", ts.c_str());
      else std::fprintf(f, "%s,%d,%d\r\n", ts.c_str(), s, p);
    } else if (dropout) {
      // Ring dropouts show "--" with a motion value of 1 to 3, which takes an extra draw from rng.
      std::fprintf(f, "%s,--,--,%d,0,0\n", ts.c_str(), 1 + int(rng.next() % 3));
    } else {
      std::fprintf(f, "%s,%d,%d,0,0,0\n", ts.c_str(), s, p);
    }
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
