// A tiny EDF writer for tests: every header field is given as the text to
// store (padded with spaces to its width, cut when longer), so a test can
// write exactly the oddity it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm::testing {

struct WSignal {
  std::string label = "Flow";
  std::string transducer;
  std::string dimension = "L/s";
  std::string physMin = "-100";
  std::string physMax = "100";
  std::string digMin = "-1000";
  std::string digMax = "1000";
  std::string samples = "2";
  // Digital values of all records in order (samples per record each); for
  // an annotation signal use `tal` instead, one text per record.
  std::vector<int16_t> data;
  std::vector<std::string> tal;
};

struct WFile {
  std::string version = "0";
  std::string patient = "X X X X";
  std::string recording = "Startdate 01-FEB-2024";
  std::string date = "01.02.24";
  std::string time = "22.15.00";
  std::string headerBytes;  // filled in when empty
  std::string reserved;
  std::string records = "1";
  std::string duration = "60";
  std::string signalCount;  // filled in when empty
  std::vector<WSignal> signals;
  int dataRecords = 1;      // records actually written
};

inline void put(std::string& out, const std::string& text, size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  out += f;
}

inline int samplesOf(const WSignal& s) {
  try {
    return std::stoi(s.samples);
  } catch (...) {
    return 0;
  }
}

inline std::string writeEDF(const WFile& f) {
  const size_t ns = f.signals.size();
  std::string out;
  put(out, f.version, 8);
  put(out, f.patient, 80);
  put(out, f.recording, 80);
  put(out, f.date, 8);
  put(out, f.time, 8);
  put(out, f.headerBytes.empty() ? std::to_string(256 + 256 * ns) : f.headerBytes, 8);
  put(out, f.reserved, 44);
  put(out, f.records, 8);
  put(out, f.duration, 8);
  put(out, f.signalCount.empty() ? std::to_string(ns) : f.signalCount, 4);
  for (const auto& s : f.signals) put(out, s.label, 16);
  for (const auto& s : f.signals) put(out, s.transducer, 80);
  for (const auto& s : f.signals) put(out, s.dimension, 8);
  for (const auto& s : f.signals) put(out, s.physMin, 8);
  for (const auto& s : f.signals) put(out, s.physMax, 8);
  for (const auto& s : f.signals) put(out, s.digMin, 8);
  for (const auto& s : f.signals) put(out, s.digMax, 8);
  for (size_t i = 0; i < ns; i++) put(out, "", 80);
  for (const auto& s : f.signals) put(out, s.samples, 8);
  for (size_t i = 0; i < ns; i++) put(out, "", 32);
  for (int r = 0; r < f.dataRecords; r++) {
    for (const auto& s : f.signals) {
      size_t n = static_cast<size_t>(samplesOf(s));
      if (!s.tal.empty()) {
        std::string t = r < static_cast<int>(s.tal.size()) ? s.tal[r] : "";
        t.resize(2 * n, '\0');
        out += t;
        continue;
      }
      for (size_t k = 0; k < n; k++) {
        size_t at = static_cast<size_t>(r) * n + k;
        int16_t v = at < s.data.size() ? s.data[at] : 0;
        auto u = static_cast<uint16_t>(v);
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
      }
    }
  }
  return out;
}

// An EDF+ annotation signal of `samples` samples per record.
inline WSignal annotationSignal(std::vector<std::string> tal, int samples = 30) {
  WSignal s;
  s.label = "EDF Annotations";
  s.dimension = "";
  s.physMin = "-1";
  s.physMax = "1";
  s.digMin = "-32768";
  s.digMax = "32767";
  s.samples = std::to_string(samples);
  s.tal = std::move(tal);
  return s;
}

}  // namespace plm::testing
