/*
 * Builds the in-memory material that the analysis tests use: wall-clock times, EDF signal files
 * and EDF+ annotation files written with the EDF writer, sessions, and a Store whose day table and
 * device-record table are filled directly. NightFS wraps MemFS so a test can watch every open and
 * make chosen paths throw. NightStore places sessions, event paths and STR values for a date into
 * one shared Store, which computeDay then reads. cardsDir finds the folder of sample cards.
 */
#include "night_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "edf/edf_writer.h"

namespace plm::anatest {

// The date plus the time of day is taken as an offset from sys_days, with no time-zone step.
WallTime wall(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return WallTime(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s));
}

namespace {

// Writes the start as the EDF header date dd.mm.yy and time hh.mm.ss, with the year taken modulo
// 100; for example, 2024-03-01 22:00 gives "01.03.24" and "22.00.00".
void headerTimes(WallTime start, testing::WFile& f) {
  const auto day = floor<days>(start);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> tod(floor<seconds>(start - day));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%02d", unsigned(ymd.day()), unsigned(ymd.month()),
                int(ymd.year()) % 100);
  f.date = buf;
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", int(tod.hours().count()),
                int(tod.minutes().count()), int(tod.seconds().count()));
  f.time = buf;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string signalFile(WallTime start, double recDur, const std::vector<Sig>& sigs) {
  testing::WFile f;
  headerTimes(start, f);
  f.duration = num(recDur);
  // Only the first signal sets the record count, rounded up; for example, 10 samples at 30 per
  // record give 1 record. Every signal must therefore fill the same number of records.
  int records = sigs.empty() ? 0
                             : static_cast<int>((sigs[0].digital.size() + sigs[0].perRecord - 1) /
                                                sigs[0].perRecord);
  f.records = std::to_string(records);
  f.dataRecords = records;
  for (const Sig& s : sigs) {
    testing::WSignal w;
    w.label = s.label;
    w.dimension = s.dim;
    // With minIsNaN the digital minimum becomes -32767, which leaves -32768 outside the range. The
    // physical limits are the digital ones times scale, so one digit equals scale units, for
    // example 0.1 L/s.
    w.digMin = s.minIsNaN ? "-32767" : "-32768";
    w.digMax = "32767";
    w.physMin = num((s.minIsNaN ? -32767 : -32768) * s.scale);
    w.physMax = num(32767 * s.scale);
    w.samples = std::to_string(s.perRecord);
    w.data = s.digital;
    f.signals.push_back(std::move(w));
  }
  return testing::writeEDF(f);
}

std::string eventFile(WallTime start, const std::vector<Ann>& anns) {
  testing::WFile f;
  headerTimes(start, f);
  f.reserved = "EDF+D";
  f.duration = "0";
  // One record per annotation, each led by its time-keeping entry.
  std::vector<std::string> tal;
  for (const Ann& a : anns) {
    // Each record starts with an empty "+0" time-keeping entry, followed by the annotation: its
    // onset, a duration after \x15 only when dur >= 0, the text between \x14 marks, and a closing
    // NUL.
    std::string t = "+0\x14\x14";
    t += '\0';
    t += "+" + num(a.onset);
    if (a.dur >= 0) t += "\x15" + num(a.dur);
    t += "\x14" + a.text + "\x14";
    t += '\0';
    tal.push_back(std::move(t));
  }
  // With no annotations, a single record holding only the time-keeping entry is written, so the
  // file still has one data record.
  if (tal.empty()) tal.push_back(std::string("+0\x14\x14") + '\0');
  f.records = std::to_string(tal.size());
  f.dataRecords = static_cast<int>(tal.size());
  f.signals.push_back(testing::annotationSignal(tal, 40));
  return testing::writeEDF(f);
}

Result<std::unique_ptr<SourceFile>> NightFS::open(std::string_view path) const {
  if (onOpen) onOpen(path);
  // Paths in faultOn throw std::out_of_range instead of returning an error Result.
  if (faultOn.contains(std::string(path))) throw std::out_of_range("index 70000 out of range");
  return MemFS::open(path);
}

Session session(std::string id, WallTime start, WallTime end,
                std::map<std::string, std::vector<std::string>> files, std::string dir) {
  Session s;
  s.ID = std::move(id);
  s.Start = start;
  s.End = end;
  s.Files = std::move(files);
  s.Dir = std::move(dir);
  return s;
}

std::shared_ptr<Store> NightStore::makeStore(std::shared_ptr<NightFS> fs) {
  auto s = std::make_shared<Store>();
  s->FS = std::move(fs);
  s->Root = ".";
  s->Label = "mem";
  return s;
}

void NightStore::day(const std::string& date, std::vector<Session> sessions,
                     std::vector<std::string> eve) {
  dayFiles d;
  d.date = date;
  d.sessions = std::move(sessions);
  d.eve = std::move(eve);
  store->days[date] = std::move(d);
}

void NightStore::str(const std::string& date, StrValues values) {
  // strDays is optional and is created on the first call, so a store that never receives str()
  // keeps it unset.
  if (!store->strDays) store->strDays.emplace();
  (*store->strDays)[date] = std::move(values);
}

// Uses the environment variable when it is set and non-empty, and otherwise the shared cards
// folder beside the source tree. A missing folder is reported as a non-fatal failure, and the path
// is still returned.
std::string cardsDir() {
  std::string dir;
  if (const char* env = std::getenv("PELLUMOR_CARDS"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    dir = std::string(PLM_SOURCE_DIR) + "/../shared/cards";
  }
  if (!std::filesystem::is_directory(dir)) {
    ADD_FAILURE() << "the sample cards are missing at " << dir
                  << " (set PELLUMOR_CARDS to their folder)";
  }
  return dir;
}

}  // namespace plm::anatest
