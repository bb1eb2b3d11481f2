/*
 * Works out, straight from a card folder, what the export should hold for each therapy day, so
 * tests can compare against it. workOutDays scans the DATALOG subfolders for EDF files named by
 * start time, merges them into sessions, places the sessions on therapy days, and for each day
 * sums the covered time, counts annotated events and pools channel samples; daily records from
 * STR.edf are merged in afterwards. expectedCsvRow turns one such day into the expected CSV
 * fields. decodeSignal and patchDailyValue read, or rewrite in place, a single signal of one file.
 */
#include "server/card_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "card_probe.h"

namespace plm::test {

namespace {

namespace fs = std::filesystem;
namespace probe = gencard::testing;
using namespace std::chrono;

// The raw bytes are kept next to the parsed header because the sample and annotation readers need
// both.
struct Edf {
  std::string bytes;
  probe::EdfProbe p;
};

// When probing fails, the failure is recorded without stopping the test and a default header is
// returned.
Edf load(const std::string& path) {
  Edf e;
  e.bytes = probe::readFile(path);
  std::string why;
  auto p = probe::probeEdf(e.bytes, &why);
  if (!p) ADD_FAILURE() << path << ": " << why;
  if (p) e.p = *p;
  return e;
}

// Seconds since 1970 of a wall-clock time, taken as UTC.
double wallSeconds(int y, int mo, int d, int h, int mi, int s) {
  const sys_days day = year(y) / month(static_cast<unsigned>(mo)) / static_cast<unsigned>(d);
  // Example: 1970-01-02 00:00:10 gives 86400 + 10 = 86410.
  return static_cast<double>(day.time_since_epoch() / seconds(1)) + h * 3600 + mi * 60 + s;
}

// Header start times are read as UTC, so every time in this file is a wall-clock count compared
// only against other such counts.
double startOf(const probe::EdfProbe& p) {
  return wallSeconds(p.startYear, p.startMonth, p.startDay, p.startHour, p.startMinute,
                     p.startSecond);
}

std::string dateText(sys_days d) {
  const year_month_day ymd(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// The therapy day of a time: before noon it belongs to the day before.
std::string therapyDay(double t) {
  // Example: 2024-03-02 09:00 minus 12 h is 2024-03-01 21:00, which gives day 2024-03-01;
  // 2024-03-02 13:00 stays on 2024-03-02.
  const sys_seconds at{seconds(static_cast<long long>(std::floor(t)))};
  return dateText(floor<days>(at - hours(12)));
}

std::string lowerTrimmed(std::string s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  s = s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  // Going through unsigned char keeps tolower defined for bytes above 127.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The physical values of signal k: the affine map of the header's digital
// range onto its physical range, as float.
std::vector<float> physical(const Edf& e, int k) {
  const auto& p = e.p;
  // The map sends digMin to physMin and digMax to physMax; offset is what the map gives at digital
  // 0.
  const double gain = (p.physMax[k] - p.physMin[k]) / (p.digMax[k] - p.digMin[k]);
  const double offset = p.physMin[k] - gain * p.digMin[k];
  std::vector<float> out;
  for (int16_t v : probe::digitalSamples(e.bytes, p, k)) {
    // Digital values outside the header's range become NaN, which statOf later drops.
    out.push_back(v < p.digMin[k] || v > p.digMax[k]
                      ? std::nanf("")
                      : static_cast<float>(gain * v + offset));
  }
  return out;
}

int findLabel(const probe::EdfProbe& p, const std::vector<std::string>& labels) {
  // Alternatives are tried in their listed order, so an earlier label wins even when a later one
  // sits at a lower index. The match ignores case and surrounding whitespace; -1 means no label
  // matched.
  for (const auto& want : labels) {
    for (size_t k = 0; k < p.labels.size(); k++)
      if (lowerTrimmed(p.labels[k]) == lowerTrimmed(want)) return static_cast<int>(k);
  }
  return -1;
}

// One recording: the shared name stem, the folder of its first file, its span in seconds, and its
// files.
struct Group {
  std::string id, dir;
  double start = 0, end = 0;
  std::vector<std::string> files;
};

// The signal rows that feed the CSV, with the file kind they come from.
struct Row {
  const char* key;
  const char* kind;
  std::vector<std::string> labels;
};
// Labels are listed in order of preference. SAD files are matched as SA2, and BRP files have no
// rows here.
const Row kRows[] = {
    {"press", "PLD", {"Press.2s", "Therapy Pres"}},
    {"epap", "PLD", {"EprPress.2s", "EPRPress.2s", "Exp Pres"}},
    {"leak", "PLD", {"Leak.2s", "Leak"}},
    {"rr", "PLD", {"RespRate.2s", "RR"}},
    {"vt", "PLD", {"TidVol.2s", "Vt"}},
    {"mv", "PLD", {"MinVent.2s", "MV"}},
    {"spo2", "SA2", {"SpO2.1s", "SpO2"}},
};

// The device's percentiles in STR.edf per channel key, and their factor to
// the shown unit.
struct DeviceRow {
  const char* key;
  const char* prefix;
  double factor;
};
// The factors match the unit changes applied to curve samples: 60 for leak and 1000 for tidal
// volume.
const DeviceRow kDeviceRows[] = {{"leak", "Leak", 60},     {"maskpress", "MaskPress", 1},
                                 {"rr", "RespRate", 1},    {"vt", "TidVol", 1000},
                                 {"mv", "MinVent", 1},     {"press", "TgtIPAP", 1},
                                 {"epap", "TgtEPAP", 1}};

std::map<std::string, OracleStat> deviceStats(const std::map<std::string, double>& str) {
  std::map<std::string, OracleStat> out;
  auto value = [&](const std::string& label) {
    auto it = str.find(label);
    return it == str.end() ? 0.0 : it->second;
  };
  for (const auto& r : kDeviceRows) {
    const std::string pre = r.prefix;
    // A channel appears only if its ".50" entry exists; a missing ".95" or ".Max" counts as 0.
    if (!str.contains(pre + ".50")) continue;
    OracleStat s;
    s.med = roundTo(2, value(pre + ".50") * r.factor);
    s.p95 = roundTo(2, value(pre + ".95") * r.factor);
    s.max = roundTo(2, value(pre + ".Max") * r.factor);
    out[r.key] = s;
  }
  return out;
}

// The three-decimal text of the export: trailing zeros and point dropped.
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Mode numbers from STR; any number not listed is shown as "Mode n" in expectedCsvRow.
const std::map<int, std::string> kModes = {
    {0, "CPAP"}, {1, "AutoSet"}, {3, "S"},    {4, "ST"},   {6, "VAuto"},
    {7, "ASV"},  {8, "ASV Auto"}, {9, "iVAPS"}, {10, "PAC"}, {11, "AutoSet for Her"}};

}  // namespace

double roundTo(int digits, double x) {
  // Example: roundTo(2, 2.346) is round(234.6) / 100 = 2.35.
  const double f = std::pow(10.0, digits);
  return std::round(x * f) / f;
}

// NaN samples are dropped before sorting; an empty input gives a default OracleStat. Percentiles
// interpolate linearly at position q*(n-1): for the values 1..5 the median sits at position 2,
// giving 3, and p95 at 3.8, giving 4 + 0.8 = 4.8.
OracleStat statOf(std::vector<float> samples) {
  std::vector<double> v;
  for (float x : samples)
    if (!std::isnan(x)) v.push_back(x);
  OracleStat s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  auto at = [&](double q) {
    const double pos = q * static_cast<double>(v.size() - 1);
    // When pos is a whole number, lo equals hi and the sample is returned as it is.
    const size_t lo = static_cast<size_t>(std::floor(pos)), hi = static_cast<size_t>(std::ceil(pos));
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
  };
  s.med = roundTo(2, at(0.5));
  s.p95 = roundTo(2, at(0.95));
  s.max = roundTo(2, v.back());
  s.min = roundTo(2, v.front());
  s.mean = roundTo(2, sum / static_cast<double>(v.size()));
  return s;
}

DecodedSignal decodeSignal(const std::string& path, const std::string& label) {
  Edf e = load(path);
  DecodedSignal d;
  // The start is cut to whole seconds.
  d.start = static_cast<long long>(startOf(e.p));
  const int k = e.p.find(label);
  // With no such signal, the result keeps the start but has an empty unit and no samples.
  if (k < 0) {
    ADD_FAILURE() << path << " has no signal " << label;
    return d;
  }
  d.unit = e.p.dims[k];
  d.samples = physical(e, k);
  return d;
}

// The new value goes into the first sample of the given record, and the file is rewritten whole.
// nullopt writes digMin - 1, which physical reads back as NaN, so the value counts as missing.
void patchDailyValue(const std::string& path, const std::string& label, int record,
                     std::optional<double> value) {
  Edf e = load(path);
  const int k = e.p.find(label);
  // ASSERT returns from this void function, so nothing is written when a check fails.
  ASSERT_GE(k, 0) << label;
  ASSERT_EQ(e.p.samples[k], 1) << label;
  const auto& p = e.p;
  int digital = p.digMin[k] - 1;
  if (value) {
    const double gain = (p.physMax[k] - p.physMin[k]) / (p.digMax[k] - p.digMin[k]);
    // The reverse of the affine map in physical, rounded to the nearest digital step.
    digital = static_cast<int>(std::lround((*value - p.physMin[k]) / gain)) + p.digMin[k];
  }
  size_t before = 0;
  // Records store signals one after another at 2 bytes per sample, so this is the byte offset of
  // signal k inside one record.
  for (int i = 0; i < k; i++) before += 2 * static_cast<size_t>(p.samples[i]);
  const size_t at = p.headerBytes + static_cast<size_t>(record) * p.recordBytes + before;
  // Little-endian, low byte first.
  e.bytes[at] = static_cast<char>(digital & 0xFF);
  e.bytes[at + 1] = static_cast<char>((digital >> 8) & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << e.bytes;
}

std::map<std::string, OracleDay> workOutDays(const std::string& cardDir) {
  std::map<std::string, OracleDay> out;

  // Sessions: the signal files grouped by the stem of their names, each
  // group from the earliest start to the latest end of its files' headers
  // (the files of the real cards are all readable).
  const std::regex name(R"(^(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})_([A-Za-z0-9]{3})\.edf$)");
  std::map<std::string, Group> groups;
  std::map<std::string, std::vector<std::string>> eventsOf;  // folder -> event files
  std::vector<fs::path> folders;
  // Without DATALOG there are no sessions, and only STR records can produce days.
  if (fs::is_directory(cardDir + "/DATALOG"))
    for (const auto& e : fs::directory_iterator(cardDir + "/DATALOG"))
      if (e.is_directory()) folders.push_back(e.path());
  // Sorting folders and files makes each group's first folder and file order independent of the
  // order the directory lists them in.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::smatch m;
      const std::string n = f.filename().string();
      // Group 7 is the three-character kind; the first 15 characters, date_time, are the stem
      // shared by the files of one recording.
      if (!std::regex_match(n, m, name)) continue;
      std::string kind = m[7];
      for (auto& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Event files are only noted by folder here; they are read per day further down.
      if (kind == "EVE" || kind == "CSL") {
        eventsOf[folder.string()].push_back(f.string());
        continue;
      }
      if (kind != "BRP" && kind != "PLD" && kind != "SA2" && kind != "SAD") continue;
      const std::string stem = n.substr(0, 15);
      Group& g = groups[stem];
      Edf e = load(f.string());
      const double start = startOf(e.p);
      const double end = start + static_cast<double>(e.p.numRecords) * e.p.recDuration;
      // The first file of a stem sets its id and folder; files with the same stem in later folders
      // join it and leave the folder as it was.
      if (g.id.empty()) {
        g.id = stem;
        g.dir = folder.string();
        g.start = start;
        g.end = end;
      }
      g.start = std::min(g.start, start);
      g.end = std::max(g.end, end);
      g.files.push_back(f.string());
    }
  }
  std::vector<Group> sorted;
  for (auto& [stem, g] : groups) sorted.push_back(g);
  std::sort(sorted.begin(), sorted.end(), [](const Group& a, const Group& b) {
    return a.start != b.start ? a.start < b.start : a.id < b.id;
  });
  std::vector<Group> sessions;
  for (const Group& g : sorted) {
    // A group joins the previous session when it starts within 5 s of that session's start or
    // before its end. Example: after a session spanning 0 to 3600, a group starting at 3000 joins
    // it and one starting at 3605 opens a new session. The test uses the merged session's start
    // and end.
    if (!sessions.empty() &&
        (g.start <= sessions.back().start + 5 || g.start < sessions.back().end)) {
      Group& k = sessions.back();
      k.files.insert(k.files.end(), g.files.begin(), g.files.end());
      k.end = std::max(k.end, g.end);
    } else {
      sessions.push_back(g);
    }
  }
  std::map<std::string, std::vector<Group>> byDay;
  for (const Group& s : sessions)
    if (s.end - s.start >= 1) byDay[therapyDay(s.start)].push_back(s);

  for (auto& [date, list] : byDay) {
    OracleDay& d = out[date];
    d.date = date;
    d.sessions = static_cast<int>(list.size());
    // Time covered by the union of the sessions.
    std::vector<std::pair<double, double>> iv;
    for (const auto& s : list) iv.emplace_back(s.start, s.end);
    std::sort(iv.begin(), iv.end());
    // Each list has at least one session, since a day is only created by pushing one.
    double a = iv[0].first, b = iv[0].second;
    for (size_t i = 1; i < iv.size(); i++) {
      // Touching intervals, where the next starts exactly at b, are merged.
      if (iv[i].first <= b) {
        b = std::max(b, iv[i].second);
      } else {
        d.unionSecs += b - a;
        a = iv[i].first;
        b = iv[i].second;
      }
    }
    d.unionSecs += b - a;

    // Events: the event files of every folder that holds one of the day's
    // sessions, an annotation counting when it lies within a minute of a
    // session.
    std::set<std::string> seen;
    for (const auto& s : list) {
      // Each folder's event files are read once per day, even when several of that day's sessions
      // share the folder.
      if (!seen.insert(s.dir).second) continue;
      for (const auto& path : eventsOf[s.dir]) {
        Edf e = load(path);
        const double t0 = startOf(e.p);
        std::optional<double> csrStart;
        for (const auto& tal : probe::annotations(e.bytes, e.p)) {
          const double t = t0 + tal.onset;
          bool inside = false;
          // An annotation counts when it lies within 60 s of any of the day's sessions, not only
          // the one whose folder holds the file.
          for (const auto& x : list) inside |= t >= x.start - 60 && t <= x.end + 60;
          if (!inside) continue;
          // A CSR span is timed from a Start to the next End; an End with no open Start adds
          // nothing, and a second Start replaces the first.
          if (tal.text == "CSR Start") {
            csrStart = t;
          } else if (tal.text == "CSR End") {
            if (csrStart) d.csrSecs += t - *csrStart;
            csrStart.reset();
          } else {
            static const std::map<std::string, std::string> codes = {
                {"obstructive apnea", "OA"}, {"central apnea", "CA"}, {"hypopnea", "H"},
                {"apnea", "UA"},             {"arousal", "RERA"}};
            // The whole trimmed, lowercased text must equal a key, so a longer text that merely
            // contains "apnea" is not counted.
            auto c = codes.find(lowerTrimmed(tal.text));
            if (c != codes.end()) d.counts[c->second]++;
          }
        }
      }
    }

    // Samples per channel, in the shown unit; oximetry only above 0.
    for (const auto& s : list) {
      for (const auto& path : s.files) {
        // The three characters before ".edf"; every path here passed the name pattern, so it is
        // long enough.
        std::string kind = path.substr(path.size() - 7, 3);
        for (auto& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (kind == "SAD") kind = "SA2";
        // BRP files only give session times; no rows read from them.
        if (kind == "BRP") continue;
        Edf e = load(path);
        for (const Row& r : kRows) {
          if (kind != r.kind) continue;
          const int k = findLabel(e.p, r.labels);
          if (k < 0) continue;
          std::vector<float> samples = physical(e, k);
          if (samples.empty()) continue;
          double factor = 1;
          const std::string unit = lowerTrimmed(e.p.dims[k]);
          // Leak in l/s becomes l/min and tidal volume in l becomes ml, so both match the device
          // factors.
          if (std::string(r.key) == "leak" && unit == "l/s") factor = 60;
          if (std::string(r.key) == "vt" && unit == "l") factor = 1000;
          auto& pool = d.pools[r.key];
          for (float v : samples) {
            const float x = factor == 1 ? v : static_cast<float>(v * factor);
            // !(x > 0) also drops NaN saturation; NaN in the other pools is left for statOf to
            // drop.
            if (std::string(r.key) == "spo2" && !(x > 0)) continue;
            pool.push_back(x);
          }
        }
      }
    }
  }

  // STR.edf: one record per calendar day from the file's start date.
  const std::string strPath = cardDir + "/STR.edf";
  if (fs::exists(strPath)) {
    Edf e = load(strPath);
    // Record r of STR.edf belongs to this date plus r days.
    const sys_days base =
        year(e.p.startYear) / month(static_cast<unsigned>(e.p.startMonth)) /
        static_cast<unsigned>(e.p.startDay);
    std::vector<std::vector<float>> values(e.p.labels.size());
    for (size_t k = 0; k < e.p.labels.size(); k++)
      if (e.p.samples[k] == 1) values[k] = physical(e, static_cast<int>(k));
    for (int64_t r = 0; r < e.p.numRecords; r++) {
      std::map<std::string, double> rec;
      for (size_t k = 0; k < e.p.labels.size(); k++) {
        if (e.p.samples[k] != 1 || std::isnan(values[k][r])) continue;
        rec[e.p.labels[k]] = roundTo(3, values[k][r]);
      }
      const std::string date = dateText(base + days(r));
      auto used = [&](const char* label) { return rec.contains(label) && rec[label] > 0; };
      // An STR record sets a day only when that day has sessions or the record shows use through
      // Duration or MaskEvents above 0; days added here keep 0 sessions.
      if (out.contains(date) || used("Duration") || used("MaskEvents")) {
        out[date].date = date;
        out[date].str = rec;
      }
    }
  }
  // Without the file the text is empty and the flag stays false.
  std::ifstream ident(cardDir + "/Identification.json");
  const std::string text((std::istreambuf_iterator<char>(ident)), std::istreambuf_iterator<char>());
  // Either spelling of the model marker sets the flag for every day.
  const bool as11 = text.find("AirSense11") != std::string::npos || text.find("AirSense 11") != std::string::npos;
  for (auto& [date, day] : out) day.airSense11 = as11;
  return out;
}

std::vector<std::string> expectedCsvRow(const OracleDay& d) {
  // Days with sessions are worked out from their curves; the others only from their STR record.
  const bool detail = d.sessions > 0;
  double hours = 0, ahi = 0;
  std::map<std::string, OracleStat> stats, curve;
  std::map<std::string, std::string> source;
  auto count = [&](const char* code) {
    auto it = d.counts.find(code);
    return it == d.counts.end() ? 0 : it->second;
  };
  if (detail) {
    hours = roundTo(3, d.unionSecs / 3600);
    // RERA is left out. Example: 12 events over 6 hours give 2.
    if (hours > 0) ahi = roundTo(2, (count("OA") + count("CA") + count("H") + count("UA")) / hours);
    for (const auto& [key, pool] : d.pools) stats[key] = statOf(pool);
    // With an STR record, each curve channel's median, p95 and max are replaced by the device's
    // when it has them, and curve keeps the values from the curve; min and mean always come from
    // the curve.
    if (d.str) {
      const auto device = deviceStats(*d.str);
      for (auto& [key, s] : stats) {
        source[key] = "curve";
        auto dev = device.find(key);
        if (dev == device.end()) continue;
        curve[key] = s;
        s.med = dev->second.med;
        s.p95 = dev->second.p95;
        s.max = dev->second.max;
        source[key] = "device";
      }
    }
  } else if (d.str) {
    auto dur = d.str->find("Duration");
    // Duration is in minutes, so 450 gives 7.5 hours; a missing AHI gives -1, printed as "-1".
    hours = dur == d.str->end() ? 0 : roundTo(3, dur->second / 60);
    auto a = d.str->find("AHI");
    ahi = a == d.str->end() ? -1 : a->second;
    stats = deviceStats(*d.str);
    for (const auto& [key, s] : stats) source[key] = "device";
  }
  auto stat = [&](const char* key) {
    auto it = stats.find(key);
    return it == stats.end() ? OracleStat{} : it->second;
  };
  std::string mode;
  if (d.str && d.str->contains("Mode")) {
    const int m = static_cast<int>(std::lround(d.str->at("Mode")));
    // The AirSense 11 writes 1 for AutoSet and 3 for its fixed pressure.
    const std::map<int, std::string> as11 = {{1, "AutoSet"}, {3, "CPAP"}};
    // For that model only two numbers are mapped; any other becomes "Mode n".
    const auto& modes = d.airSense11 ? as11 : kModes;
    mode = modes.contains(m) ? modes.at(m) : "Mode " + std::to_string(m);
  }
  // The order of the fields is the order of the CSV columns.
  std::vector<std::string> f = {d.date,
                                detail ? "detail" : "str",
                                mode,
                                std::to_string(d.sessions),
                                number(hours),
                                number(ahi),
                                std::to_string(count("OA")),
                                std::to_string(count("CA")),
                                std::to_string(count("H")),
                                std::to_string(count("UA")),
                                std::to_string(count("RERA")),
                                number(roundTo(1, d.csrSecs / 60)),
                                number(stat("press").med),
                                number(stat("press").p95),
                                number(stat("epap").med),
                                number(stat("epap").p95),
                                number(stat("leak").med),
                                number(stat("leak").p95),
                                number(stat("rr").med),
                                number(stat("vt").med),
                                number(stat("mv").med),
                                number(stat("spo2").min),
                                number(stat("spo2").mean)};
  auto strValue = [&](const char* label) {
    if (!d.str || !d.str->contains(label)) return std::string();
    return number(d.str->at(label));
  };
  f.push_back(strValue("AHI"));
  // Stays empty when the day has no leak channel.
  f.push_back(source.contains("leak") ? source["leak"] : "");
  f.push_back(curve.contains("leak") ? number(curve["leak"].p95) : "");
  f.push_back(d.str && d.str->contains("Duration") ? number(roundTo(3, d.str->at("Duration") / 60))
                                                   : "");
  // No oximeter recordings here: the source is the device's when it kept a
  // saturation curve, and the oximeter's columns stay empty.
  auto spo2 = d.pools.find("spo2");
  // Filled only for detail days whose saturation pool kept a sample.
  f.push_back(detail && spo2 != d.pools.end() && !spo2->second.empty() ? "device" : "");
  // Eight trailing columns are always empty.
  f.resize(f.size() + 8, "");
  return f;
}

}  // namespace plm::test
