// Test-side readers for generated cards: an EDF header and record decoder
// written independently of the generator's writer, and helpers that load a
// card folder or zip into memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plm::gencard::testing {

struct EdfProbe {
  std::string recording, reserved;
  int startYear = 0, startMonth = 0, startDay = 0, startHour = 0, startMinute = 0, startSecond = 0;
  int headerBytesField = 0;
  int64_t numRecords = 0;
  double recDuration = 0;
  std::vector<std::string> labels, dims;
  std::vector<double> physMin, physMax;
  std::vector<int> digMin, digMax, samples;
  size_t headerBytes = 0, recordBytes = 0;

  int find(const std::string& label) const;
  // Start as "YYYYMMDD_HHMMSS", comparable with file name stems.
  std::string startStem() const;
};

// Parses the fixed and signal headers; nullopt with a reason when invalid.
std::optional<EdfProbe> probeEdf(const std::string& bytes, std::string* why);

// Digital samples of one signal over all records.
std::vector<int16_t> digitalSamples(const std::string& bytes, const EdfProbe& p, int signal);

// Physical value of a stored sample; NaN outside the digital range.
double physical(const EdfProbe& p, int signal, int16_t v);

// Whether every record's last two bytes hold the CRC-16/CCITT-FALSE of the
// record's other bytes.
bool recordCrcsValid(const std::string& bytes, const EdfProbe& p);

struct Tal {
  double onset = 0, duration = -1;
  std::string text;
};
// Annotations of the first signal of an EDF+ file (time-keeping entries
// without text are left out).
std::vector<Tal> annotations(const std::string& bytes, const EdfProbe& p);

// Every file below `dir`, keyed by its slash-separated relative path.
std::map<std::string, std::string> readTree(const std::string& dir);

struct ZipEntry {
  std::string bytes;
  uint16_t dosTime = 0, dosDate = 0;
};
std::map<std::string, ZipEntry> readZip(const std::string& path);

std::string readFile(const std::string& path);

// A fresh, empty folder for one test, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace plm::gencard::testing
