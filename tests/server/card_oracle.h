// A card's therapy days worked out by the test itself from the bytes of its
// files, with a decoder of its own (tests/tools/card_probe), never through
// the program's reader: the sessions from the EDF headers, the events of the
// event files within a minute of a session, the samples of the signal files
// and the daily values of STR.edf. What the program answers is compared
// with this.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plm::test {

struct OracleStat {
  double med = 0, p95 = 0, max = 0, min = 0, mean = 0;
};

struct OracleDay {
  std::string date;  // "YYYY-MM-DD"
  int sessions = 0;
  double unionSecs = 0;
  std::map<std::string, int> counts;  // OA, CA, H, UA, RERA
  double csrSecs = 0;
  // Samples of the day per channel key, in the channel's shown unit.
  std::map<std::string, std::vector<float>> pools;
  // The day's STR.edf record: each value rounded to 3 decimals, missing
  // values left out.
  std::optional<std::map<std::string, double>> str;
  // The card is an AirSense 11's (its Identification.json names one): its
  // mode numbers are its own.
  bool airSense11 = false;
};

// Every therapy day of the card folder: the days with sessions and the
// STR.edf days that show use.
std::map<std::string, OracleDay> workOutDays(const std::string& cardDir);

// Statistics of samples as the summaries give them (NaN dropped, linear
// interpolation between ranks, rounded to 2 decimals).
OracleStat statOf(std::vector<float> samples);

// Rounding half away from zero to the given decimals.
double roundTo(int digits, double x);

// The fields of the day's CSV row, in column order, as the export must
// write them.
std::vector<std::string> expectedCsvRow(const OracleDay& day);

// One signal of an EDF file decoded from its bytes: the records hold every
// signal's samples in turn, each a 16-bit little-endian number scaled from
// the header's digital range onto its physical range (NaN outside the
// digital range).
struct DecodedSignal {
  long long start = 0;  // the file's start, seconds since 1970 as if UTC
  std::string unit;
  std::vector<float> samples;
};
// `label` must name a signal of the file.
DecodedSignal decodeSignal(const std::string& path, const std::string& label);

// Overwrites one sample of a one-sample-per-record signal (an STR.edf daily
// value) in the file: with the digital value nearest to `value`, or with
// one below the digital range (a missing value) when there is none.
void patchDailyValue(const std::string& path, const std::string& label, int record,
                     std::optional<double> value);

}  // namespace plm::test
