/*
 * Builds STR.edf as one 24-hour record per calendar day, starting at noon of the first day. For
 * each record it writes every signal's samples from that day's NightFacts.
 */
#include "str_file.h"

#include <cmath>

namespace plm::gencard {

std::string encodeStr(const DeviceProfile& p, const std::string& serial, int64_t firstDay,
                      const std::vector<NightFacts>& nights) {
  EdfSignalFile f;
  f.header.start = firstDay * 86400 + 12 * 3600;
  f.header.recording = recordingField(p, serial, f.header.start);
  f.header.recDuration = 86400;
  f.header.crcDecimals = p.crcDecimals;
  f.signals = strSignals(p);
  // nights must hold exactly one entry per consecutive day, because the Date of record d is
  // firstDay + d.
  f.numRecords = static_cast<int64_t>(nights.size());
  f.data.resize(f.signals.size());

  double usedMinutes = 0;
  for (size_t d = 0; d < nights.size(); ++d) {
    const NightFacts& n = nights[d];
    // The running total includes the current night, so PatientHours counts all use through that
    // day; for example, nights of 400 and 450 minutes give floor(850/60) = 14 on the second day.
    usedMinutes += n.durationMin;
    for (size_t si = 0; si < f.signals.size(); ++si) {
      const EdfSignal& s = f.signals[si];
      std::vector<int16_t>& out = f.data[si];
      if (s.label == "Date") {
        out.push_back(toDigital(s, static_cast<double>(firstDay + static_cast<int64_t>(d))));
        continue;
      }
      if (s.label == "MaskOn" || s.label == "MaskOff") {
        const std::vector<int>& minutes = s.label == "MaskOn" ? n.maskOn : n.maskOff;
        // Each mask signal has a fixed number of slots; sessions fill them in order, and any slot
        // beyond the list, or every slot on an unused day, is missing.
        for (int k = 0; k < s.samples; ++k)
          out.push_back(n.used && k < static_cast<int>(minutes.size()) ? toDigital(s, minutes[k])
                                                                       : missingValue(s));
        continue;
      }
      // Values stay NaN for unused days and for labels the night does not supply.
      double value = std::nan("");
      if (n.used) {
        if (s.label == "PatientHours") {
          value = std::floor(usedMinutes / 60.0);
        } else if (auto it = n.str.find(s.label); it != n.str.end()) {
          value = it->second;
        }
      }
      out.push_back(toDigital(s, value));
    }
  }
  return encodeSignalFile(f);
}

}  // namespace plm::gencard
