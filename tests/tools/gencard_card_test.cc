// Generated cards, read back with the test's own EDF decoder: the layout and
// names a device writes, valid EDF files, STR.edf and event files that agree
// with the manifest, byte-identical output for equal seeds, and zip archives
// that hold the same files as folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "card_probe.h"
#include "gencard.h"
#include "options.h"

namespace plm::gencard {
namespace {

using json = nlohmann::json;
using namespace testing;

// Builds options through the tool's own command-line parser rather than by setting fields, so each
// test starts from the parser's defaults and derived values. The start is fixed at 2024-02-27 so
// that day numbers and file stems can be checked against constants.
Options makeOptions(const std::string& out, const std::string& model, int nights) {
  auto o = parseOptions({"-out", out, "-model", model, "-nights", std::to_string(nights), "-start", "2024-02-27"});
  EXPECT_TRUE(o) << o.error();
  return o.value();
}

// Returns the parsed manifest, or a null json when generation fails. The failure is recorded by
// EXPECT_TRUE and the test keeps running, so later lookups on the null json fail visibly.
json generate(const Options& o) {
  auto r = generateCard(o);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? json::parse(r->manifest) : json();
}

// Maps annotation texts to the event codes used as keys in a manifest day's "events". The lookup
// is exact, so "Obstructive Apnea" gives "OA" and never the "UA" of plain "Apnea". Any other text
// gives "", which callers read as a marker rather than an event.
std::string classify(const std::string& text) {
  static const std::map<std::string, std::string> codes{{"Obstructive Apnea", "OA"}, {"Central Apnea", "CA"},
                                                        {"Hypopnea", "H"},           {"Apnea", "UA"},
                                                        {"Arousal", "RERA"}};
  auto it = codes.find(text);
  return it == codes.end() ? "" : it->second;
}

// Parses a "YYYYMMDD_HHMMSS" stem by fixed offsets, skipping the underscore at index 8. For
// example, "20240227_120000" gives tm_year 124, tm_mon 1, tm_mday 27 and tm_hour 12. timegm reads
// the fields as UTC, so stems and header starts become comparable seconds whatever the local zone.
int64_t stemTime(const std::string& stem) {
  std::tm tm{};
  tm.tm_year = std::stoi(stem.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(stem.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(stem.substr(6, 2));
  tm.tm_hour = std::stoi(stem.substr(9, 2));
  tm.tm_min = std::stoi(stem.substr(11, 2));
  tm.tm_sec = std::stoi(stem.substr(13, 2));
  return static_cast<int64_t>(timegm(&tm));
}

// Expectations that differ per model. crcSideFiles says whether every DATALOG .edf has a matching
// .crc file and whether .crc files may appear at all.
struct ModelCase {
  const char* model;
  const char* identification;
  const char* oximetry;
  std::vector<std::string> pldLabels;  // labels the analysis looks up in PLD files
  bool crcSideFiles;
};

// How GoogleTest shows a case in test listings and failure messages.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model; }

class CardTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CardTest, LayoutFilesAndManifestAgree) {
  const ModelCase& mc = GetParam();
  TempDir tmp;
  // Three nights with an oximeter, so oximetry files are among those checked.
  Options o = makeOptions(tmp.sub("card"), mc.model, 3);
  o.oximeter = true;
  const json m = generate(o);
  const auto files = readTree(tmp.sub("card"));

  // The manifest lists exactly the files on the card.
  std::set<std::string> listed(m["paths"].begin(), m["paths"].end());
  std::set<std::string> found;
  for (const auto& [path, bytes] : files) found.insert(path);
  EXPECT_EQ(listed, found);
  // The file count in the totals must match the number of files found on disk, not only the listed
  // paths.
  EXPECT_EQ(m["totals"]["files"], files.size());
  EXPECT_TRUE(files.count(mc.identification));
  EXPECT_TRUE(files.count("STR.edf"));
  EXPECT_TRUE(files.count("Identification.crc"));
  EXPECT_EQ(m["identification"], mc.identification);

  // Group 1 is the folder date, 2 the stem, 3 the three-letter kind and 4 the extension.
  const std::regex datalogName(R"(DATALOG/(\d{8})/(\d{8}_\d{6})_([A-Z0-9]{3})\.(edf|crc))");
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    std::smatch g;
    // Only DATALOG paths fill g. STR.edf and other root files leave it empty, which is why STR.edf
    // leaves the loop before g is read.
    if (path.rfind("DATALOG/", 0) == 0) {
      ASSERT_TRUE(std::regex_match(path, g, datalogName));
      EXPECT_TRUE(std::set<std::string>({"BRP", "PLD", "EVE", "CSL", mc.oximetry}).count(g[3]));
      // A .crc side file is only checked for its .edf partner and is never decoded as EDF.
      if (g[4] == "crc") {
        EXPECT_TRUE(mc.crcSideFiles);
        EXPECT_TRUE(files.count(path.substr(0, path.size() - 4) + ".edf"));
        continue;
      }
      if (mc.crcSideFiles) {
        EXPECT_TRUE(files.count(path.substr(0, path.size() - 4) + ".crc"));
      }
    }
    // Non-EDF files such as the identification files go no further.
    if (path.size() < 4 || path.substr(path.size() - 4) != ".edf") continue;
    std::string why;
    auto p = probeEdf(bytes, &why);
    ASSERT_TRUE(p) << why;
    // Every EDF written ends with a Crc16 signal, the per-record checksum that recordCrcsValid
    // checks.
    EXPECT_EQ(p->labels.back(), "Crc16");
    EXPECT_TRUE(recordCrcsValid(bytes, *p));
    EXPECT_NE(p->recording.find("SRN=" + m["serial"].get<std::string>()), std::string::npos);
    if (path == "STR.edf") continue;
    const std::string kind = g[3];
    // The header start is the stem or a second or two later.
    const int64_t lag = stemTime(p->startStem()) - stemTime(g[2]);
    EXPECT_GE(lag, 0);
    EXPECT_LE(lag, 1);
    // Event and CSL files are EDF+D annotation files. annotations() drops time-keeping entries, so
    // the first entry with text must be "Recording starts".
    if (kind == "EVE" || kind == "CSL") {
      EXPECT_EQ(p->reserved, "EDF+D");
      EXPECT_EQ(p->labels.front(), "EDF Annotations");
      const auto tals = annotations(bytes, *p);
      ASSERT_FALSE(tals.empty());
      EXPECT_EQ(tals.front().text, "Recording starts");
    } else {
      // Data files use 60 s records. BRP holds 1500 samples per record, one every 40 ms (60 / 0.04
      // = 1500), with flow first and pressure second.
      EXPECT_EQ(p->recDuration, 60);
      if (kind == "BRP") {
        EXPECT_EQ(p->find("Flow.40ms"), 0);
        EXPECT_EQ(p->find("Press.40ms"), 1);
        EXPECT_EQ(p->samples[0], 1500);
      } else if (kind == "PLD") {
        // The PLD file only has to contain every label the analysis looks up; their order is not
        // checked.
        for (const std::string& l : mc.pldLabels) EXPECT_GE(p->find(l), 0) << l;
      } else {
        // The remaining kind is the model's oximetry file, since the set check above allows no
        // other kind.
        EXPECT_GE(p->find("SpO2.1s"), 0);
        EXPECT_GE(p->find("Pulse.1s"), 0);
      }
    }
  }

  // Each session as a reader would group it: files whose stems lie within a
  // few seconds, spanning the manifest's start and end, in the folder of the
  // therapy day.
  for (const json& day : m["days"]) {
    // Unused days have no sessions or event files to compare.
    if (!day["used"]) continue;
    // Converts "YYYY-MM-DD" into the folder name, so "2024-02-27" gives "DATALOG/20240227".
    const std::string folder = "DATALOG/" + day["date"].get<std::string>().substr(0, 4) +
                               day["date"].get<std::string>().substr(5, 2) + day["date"].get<std::string>().substr(8, 2);
    std::map<std::string, int> eventCounts;
    for (const json& s : day["sessions"]) {
      ASSERT_EQ(s["files"].size(), 3u);
      // first starts at INT64_MAX so that the first file's start always replaces it.
      int64_t first = INT64_MAX, last = 0;
      for (const json& f : s["files"]) {
        const std::string path = f;
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
        const auto& bytes = files.at(path);
        auto p = probeEdf(bytes, nullptr);
        ASSERT_TRUE(p);
        // The headers set a session's times; the name is only a label.
        first = std::min(first, stemTime(p->startStem()));
        // A file's end is its header start plus numRecords times 60 s, which relies on the 60 s
        // records checked in the loop above.
        last = std::max(last, stemTime(p->startStem()) + p->numRecords * 60);
      }
      EXPECT_EQ(first, s["startUnix"].get<int64_t>());
      EXPECT_EQ(last, s["endUnix"].get<int64_t>());
      // 15 characters is the length of a "YYYYMMDD_HHMMSS" stem (8 + 1 + 6).
      EXPECT_EQ(s["id"].get<std::string>().size(), 15u);
    }
    // The event files hold exactly the manifest's events, all inside a
    // session (readers drop annotations outside the sessions).
    for (const json& f : day["eventFiles"]) {
      const auto& bytes = files.at(f.get<std::string>());
      auto p = probeEdf(bytes, nullptr);
      ASSERT_TRUE(p);
      // Annotation onsets are relative to the event file's header start, so an event's absolute
      // time is start + onset.
      const int64_t start = stemTime(p->startStem());
      for (const Tal& t : annotations(bytes, *p)) {
        const std::string code = classify(t.text);
        // Texts that are not events must be one of the known markers; anything else fails the
        // test.
        if (code.empty()) {
          EXPECT_TRUE(t.text == "Recording starts" || t.text == "CSR Start" || t.text == "CSR End") << t.text;
          continue;
        }
        ++eventCounts[code];
        // Both session ends count as inside, and the event may fall in any session of the day.
        bool inside = false;
        for (const json& s : day["sessions"])
          inside |= start + t.onset >= s["startUnix"].get<int64_t>() && start + t.onset <= s["endUnix"].get<int64_t>();
        EXPECT_TRUE(inside) << t.text << " at +" << t.onset;
      }
    }
    // The map serializes to an object keyed by code. A code that never appears in the files is
    // missing from the object, so the manifest must omit it too rather than list a zero.
    EXPECT_EQ(json(eventCounts), day["events"]) << day["date"];
  }
}

// The name generator makes each model's key the parameter's name in test listings.
INSTANTIATE_TEST_SUITE_P(
    Models, CardTest,
    ::testing::Values(
        ModelCase{"airsense10", "Identification.tgt", "SAD",
                  {"MaskPress.2s", "Press.2s", "EprPress.2s", "Leak.2s", "RespRate.2s", "TidVol.2s", "MinVent.2s",
                   "TgtVent.2s", "Snore.2s", "FlowLim.2s"},
                  true},
        ModelCase{"aircurve10", "Identification.tgt", "SAD",
                  {"MaskPress.2s", "Press.2s", "EprPress.2s", "Leak.2s", "RespRate.2s", "TidVol.2s", "MinVent.2s",
                   "IERatio.2s", "Snore.2s", "FlowLim.2s", "B5ITime.2s", "B5ETime.2s"},
                  true},
        ModelCase{"airsense11", "Identification.json", "SA2",
                  {"MaskPress.2s", "Press.2s", "EprPress.2s", "Leak.2s", "RespRate.2s", "TidVol.2s", "MinVent.2s",
                   "Snore.2s", "FlowLim.2s"},
                  false}),
    [](const auto& info) { return std::string(info.param.model); });

// STR.edf: one record per calendar day from noon of the first day, mask
// pairs and usage that match the sessions, nothing but the date on unused
// days, and device percentiles consistent with the PLD curves.
TEST(StrFile, MatchesTheManifestDayByDay) {
  TempDir tmp;
  Options o = makeOptions(tmp.sub("card"), "airsense10", 40);
  // Detail 2 gives detail files only to the last two nights, which the median check at the end
  // relies on.
  o.detail = 2;
  const json m = generate(o);
  const std::string bytes = readFile(tmp.sub("card/STR.edf"));
  std::string why;
  auto p = probeEdf(bytes, &why);
  ASSERT_TRUE(p) << why;
  // One record per day, each 86400 s long, starting at noon of the first day.
  EXPECT_EQ(p->numRecords, 40);
  EXPECT_EQ(p->recDuration, 86400);
  EXPECT_EQ(p->startStem(), "20240227_120000");
  for (const char* label : {"Date", "MaskOn", "MaskOff", "MaskEvents", "Duration", "Mode", "AHI", "Leak.50",
                            "Leak.95", "Leak.Max", "MaskPress.50", "TgtIPAP.50", "TgtEPAP.50", "RespRate.50",
                            "TidVol.50", "MinVent.50", "S.HumLevel"})
    EXPECT_GE(p->find(label), 0) << label;

  // Converts every digital sample of one signal, across all records, to physical units. Missing
  // values become NaN.
  auto values = [&](const char* label) {
    const int i = p->find(label);
    std::vector<double> v;
    for (int16_t d : digitalSamples(bytes, *p, i)) v.push_back(physical(*p, i, d));
    return v;
  };
  const auto date = values("Date"), on = values("MaskOn"), off = values("MaskOff");
  const auto duration = values("Duration"), events = values("MaskEvents"), leak50 = values("Leak.50");
  // The number of mask-on samples per record is the number of mask slots per day. Slot k of day d
  // sits at index d * slots + k in the flattened vectors.
  const int slots = p->samples[p->find("MaskOn")];
  int unused = 0;
  for (int d = 0; d < 40; ++d) {
    const json& day = m["days"][d];
    SCOPED_TRACE(day["date"].get<std::string>());
    EXPECT_EQ(date[d], 19780 + d);  // 2024-02-27 is day 19780 since 1970
    if (!day["used"]) {
      ++unused;
      EXPECT_TRUE(std::isnan(duration[d]));
      EXPECT_TRUE(std::isnan(on[d * slots]));
      EXPECT_TRUE(std::isnan(leak50[d]));
      continue;
    }
    const size_t n = day["sessions"].size();
    EXPECT_EQ(events[d], 2.0 * n);  // S10 family: one mask-on and one mask-off event per session
    double sum = 0;
    for (size_t k = 0; k < static_cast<size_t>(slots); ++k) {
      const double a = on[d * slots + k], b = off[d * slots + k];
      // Slots beyond the day's session count must be empty, with both times NaN.
      if (k >= n) {
        EXPECT_TRUE(std::isnan(a) && std::isnan(b));
        continue;
      }
      // Minutes after noon of the day, covering the session.
      const std::string ymd = day["date"];
      // Noon of the day's date, the zero point of the mask minutes.
      const int64_t noon = stemTime(ymd.substr(0, 4) + ymd.substr(5, 2) + ymd.substr(8, 2) + "_120000");
      const int64_t st = day["sessions"][k]["startUnix"], en = day["sessions"][k]["endUnix"];
      // Mask-on may be at most 1 s after the session start. Mask-off may be from 2 s before the
      // session end to a full minute after it, which leaves room for minute rounding.
      EXPECT_LE(noon + a * 60, st + 1);
      EXPECT_GE(noon + b * 60, en - 2);
      EXPECT_LE(noon + b * 60, en + 60);
      sum += b - a;
    }
    // Duration is the sum of off minus on minutes over the used slots, and the manifest's
    // durationMin must match it exactly.
    EXPECT_EQ(duration[d], sum);
    EXPECT_EQ(day["durationMin"], sum);
  }
  // With 40 nights at least one day must be unused, or the NaN branch above would go untested.
  EXPECT_GT(unused, 0);

  // The last night has detail files: its device median leak is the median of
  // the PLD leak values of its sessions.
  const json& lastDay = m["days"][39];
  std::vector<double> pool;
  for (const json& s : lastDay["sessions"]) {
    for (const json& f : s["files"]) {
      const std::string path = f;
      if (path.find("_PLD") == std::string::npos) continue;
      const std::string pld = readFile(tmp.sub("card/" + path));
      auto q = probeEdf(pld, nullptr);
      ASSERT_TRUE(q);
      const int li = q->find("Leak.2s");
      for (int16_t d : digitalSamples(pld, *q, li)) pool.push_back(physical(*q, li, d));
    }
  }
  ASSERT_FALSE(pool.empty());
  std::sort(pool.begin(), pool.end());
  // Linear interpolation between the closest ranks, the same rule SampleHistogram uses. With 4
  // values, pos is 1.5 and the median is pool[1] + (pool[2] - pool[1]) * 0.5. With 5 values, pos
  // is 2, floor and ceil agree, and the median is pool[2].
  const double pos = 0.5 * static_cast<double>(pool.size() - 1);
  const double median = pool[static_cast<size_t>(pos)] +
                        (pool[static_cast<size_t>(std::ceil(pos))] - pool[static_cast<size_t>(pos)]) * (pos - std::floor(pos));
  EXPECT_NEAR(leak50[39], median, 0.011);  // within half a step of 0.02 L/s
}

TEST(Detail, OnlyTheLastNightsGetDatalogFolders) {
  TempDir tmp;
  Options o = makeOptions(tmp.sub("card"), "airsense11", 12);
  // Detail 3 of 12 nights covers days 9, 10 and 11.
  o.detail = 3;
  const json m = generate(o);
  std::set<std::string> folders;
  for (const auto& [path, bytes] : readTree(tmp.sub("card")))
    if (path.rfind("DATALOG/", 0) == 0) folders.insert(path.substr(8, 8));
  std::set<std::string> expected;
  for (size_t d = 0; d < 12; ++d) {
    const json& day = m["days"][d];
    EXPECT_EQ(day["detail"], d >= 9);
    // Only used detail days get a folder; an unused detail day has no sessions to write.
    if (d >= 9 && day["used"]) {
      const std::string date = day["date"];
      expected.insert(date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2));
    }
    if (d < 9 && day["used"]) {
      // Earlier nights still have sessions, but their manifest entries list no files.
      for (const json& s : day["sessions"]) EXPECT_TRUE(s["files"].empty());
    }
  }
  EXPECT_EQ(folders, expected);
  // Without this check the test would pass vacuously if all three last nights were unused.
  EXPECT_FALSE(expected.empty());
}

TEST(Determinism, SameSeedSameBytesOtherSeedOtherCard) {
  TempDir tmp;
  Options a = makeOptions(tmp.sub("a"), "aircurve10", 3);
  a.seed = 11;
  // Same seed with 1 and 3 threads: the bytes must not depend on how work is split across threads.
  a.threads = 1;
  Options b = a;
  b.out = tmp.sub("b");
  b.threads = 3;
  Options c = a;
  c.out = tmp.sub("c");
  c.seed = 12;
  generate(a);
  generate(b);
  generate(c);
  const auto fa = readTree(a.out), fb = readTree(b.out), fc = readTree(c.out);
  // Equal counts, plus every path of a found in b, means the two sets of paths are the same.
  EXPECT_EQ(fa.size(), fb.size());
  for (const auto& [path, bytes] : fa) {
    auto it = fb.find(path);
    ASSERT_NE(it, fb.end()) << path;
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing whole file contents.
    EXPECT_TRUE(it->second == bytes) << path;
  }
  // A different seed must change at least STR.edf; no other file is compared.
  EXPECT_NE(fa.at("STR.edf"), fc.at("STR.edf"));
}

// A zip holds the same entries and bytes as the folder, stamped with the
// device's wall-clock times, and does not depend on the local time zone.
TEST(Zip, SameEntriesAsTheFolderWhateverTheTimeZone) {
  TempDir tmp;
  Options folder = makeOptions(tmp.sub("card"), "airsense10", 2);
  const json m = generate(folder);
  Options zip = folder;
  zip.out = tmp.sub("card.zip");
  zip.zip = true;
  generate(zip);

  // Saves TZ so it can be restored exactly. An empty TZ is not the same as an unset one, so an
  // unset variable is restored with unsetenv.
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "Pacific/Chatham", 1);
  // tzset makes the C library reread TZ before the second archive is written.
  tzset();
  Options zip2 = zip;
  zip2.out = tmp.sub("card2.zip");
  generate(zip2);
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // Identical archives under two zones show that entry times come from the device's wall clock,
  // not from local time conversion.
  EXPECT_TRUE(readFile(zip.out) == readFile(zip2.out));

  const auto files = readTree(folder.out);
  const auto entries = readZip(zip.out);
  ASSERT_EQ(entries.size(), files.size());
  for (const auto& [path, bytes] : files) {
    auto it = entries.find(path);
    ASSERT_NE(it, entries.end()) << path;
    EXPECT_TRUE(it->second.bytes == bytes) << path;
  }
  // The first BRP file is closed when its session ends.
  const json& s = m["days"][0]["sessions"][0];
  // The session's first listed file is its BRP file.
  const std::string brp = s["files"][0];
  const std::string end = s["end"];  // YYYY-MM-DDTHH:MM:SS
  const auto& e = entries.at(brp);
  // DOS dates store year minus 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits
  // 0 to 4. DOS times store the hour in bits 11 to 15 and the minute in bits 5 to 10. Seconds are
  // not compared.
  EXPECT_EQ(1980 + (e.dosDate >> 9), std::stoi(end.substr(0, 4)));
  EXPECT_EQ((e.dosDate >> 5) & 15, std::stoi(end.substr(5, 2)));
  EXPECT_EQ(e.dosDate & 31, std::stoi(end.substr(8, 2)));
  EXPECT_EQ(e.dosTime >> 11, std::stoi(end.substr(11, 2)));
  EXPECT_EQ((e.dosTime >> 5) & 63, std::stoi(end.substr(14, 2)));
  // No staging folder is left beside the archive.
  EXPECT_EQ(readTree(tmp.path()).size(), files.size() + 2);
}

TEST(Output, RefusesANonEmptyFolder) {
  TempDir tmp;
  // The output is the test folder itself, which the marker file then makes non-empty.
  Options o = makeOptions(tmp.path(), "airsense10", 1);
  std::string marker = tmp.sub("keep.txt");
  FILE* f = std::fopen(marker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  auto r = generateCard(o);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("not empty"), std::string::npos) << r.error();
  // A refused output folder is a run failure, exit 1, unlike the usage errors that exit with 2.
  EXPECT_EQ(runGencard({"-out", tmp.path(), "-nights", "1"}), 1);
}

// -stretch gives the last breathing file more records of zeros and leaves
// every other file as the same seed writes it.
TEST(Stretch, OnlyTheLastBreathingFileGrows) {
  TempDir tmp;
  // A fixed seed, so every file other than the stretched one must come out identical.
  const std::vector<std::string> args = {"-nights", "3", "-start", "2024-03-01", "-seed", "5"};
  auto run = [&](const std::string& out, std::vector<std::string> extra) {
    std::vector<std::string> a = {"-out", out};
    a.insert(a.end(), args.begin(), args.end());
    a.insert(a.end(), extra.begin(), extra.end());
    return runGencard(a);
  };
  ASSERT_EQ(run(tmp.sub("plain"), {}), 0);
  ASSERT_EQ(run(tmp.sub("long"), {"-stretch", "500"}), 0);
  const auto plain = readTree(tmp.sub("plain"));
  const auto stretched = readTree(tmp.sub("long"));
  std::string last;
  // The map iterates in path order, and dated folders and stems sort by time, so the last matching
  // BRP path is the latest.
  for (const auto& [path, bytes] : plain)
    if (path.ends_with("_BRP.edf")) last = path;
  ASSERT_FALSE(last.empty());
  ASSERT_EQ(plain.size(), stretched.size());
  for (const auto& [path, bytes] : plain) {
    if (path == last) continue;
    ASSERT_TRUE(stretched.count(path)) << path;
    EXPECT_TRUE(stretched.at(path) == bytes) << path;
  }
  const std::string& before = plain.at(last);
  const std::string& after = stretched.at(last);
  // Per the EDF format, the signal count sits at bytes 252 to 255 and the header is 256 bytes plus
  // 256 per signal. The record count sits at bytes 236 to 243.
  const size_t headBytes = 256 * (1 + std::stoul(before.substr(252, 4)));
  const size_t records = std::stoul(before.substr(236, 8));
  ASSERT_GT(records, 0u);
  // Record size comes from the data length divided by the record count.
  const size_t recordBytes = (before.size() - headBytes) / records;
  // The 8-character record count is left-justified and padded with spaces.
  EXPECT_EQ(after.substr(236, 8), "500     ");
  ASSERT_EQ(after.size(), headBytes + 500 * recordBytes);
  // The header is unchanged apart from the record count field.
  EXPECT_EQ(after.substr(0, 236), before.substr(0, 236));
  EXPECT_EQ(after.substr(244, headBytes - 244), before.substr(244, headBytes - 244));
  // The original records stay as the prefix of the stretched file.
  EXPECT_EQ(after.substr(headBytes, before.size() - headBytes), before.substr(headBytes));
  // Everything after the original length must be zero bytes.
  EXPECT_EQ(after.find_first_not_of('\0', before.size()), std::string::npos);
}

// The flow curve breathes at the rate the PLD file reports.
TEST(Physiology, FlowBreathsMatchTheRespiratoryRate) {
  TempDir tmp;
  Options o = makeOptions(tmp.sub("card"), "airsense11", 1);
  const json m = generate(o);
  // The day's last session, whose files hold both the BRP and the PLD data.
  const json& s = m["days"][0]["sessions"].back();
  std::string brpPath, pldPath;
  for (const json& f : s["files"]) {
    const std::string path = f;
    if (path.find("_BRP") != std::string::npos) brpPath = path;
    if (path.find("_PLD") != std::string::npos) pldPath = path;
  }
  const std::string brp = readFile(tmp.sub("card/" + brpPath)), pld = readFile(tmp.sub("card/" + pldPath));
  auto pb = probeEdf(brp, nullptr);
  auto pp = probeEdf(pld, nullptr);
  ASSERT_TRUE(pb && pp);
  int breaths = 0;
  bool inhaling = false;
  // Signal 0 of a BRP file is flow. A breath is counted when flow rises above 0.1 and re-armed
  // only after it falls below -0.05, so noise near zero is not counted twice.
  for (int16_t d : digitalSamples(brp, *pb, 0)) {
    const double f = physical(*pb, 0, d);
    if (!inhaling && f > 0.1) ++breaths, inhaling = true;
    if (inhaling && f < -0.05) inhaling = false;
  }
  std::vector<double> rr;
  const int ri = pp->find("RespRate.2s");
  for (int16_t d : digitalSamples(pld, *pp, ri))
    if (physical(*pp, ri, d) > 0) rr.push_back(physical(*pp, ri, d));
  ASSERT_FALSE(rr.empty());
  std::sort(rr.begin(), rr.end());
  // Records are 60 s long, so breaths divided by records gives breaths per minute; for example, 45
  // breaths over 3 records is 15.
  const double perMinute = breaths / static_cast<double>(pb->numRecords);
  EXPECT_GT(perMinute, 10);
  EXPECT_LT(perMinute, 20);
  // The counted rate must be within 2 breaths per minute of the median PLD rate.
  EXPECT_NEAR(perMinute, rr[rr.size() / 2], 2.0);
}

}  // namespace
}  // namespace plm::gencard
