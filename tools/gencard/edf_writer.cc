/*
 * Turns signal tables and sample arrays into in-memory EDF byte images. Both file encoders append
 * a Crc16 signal and checksum each record into its last 16-bit word. They then chain those words
 * into a file checksum, which goes into the header from encodeHeader when no patient text is
 * given. toDigital, toPhysical and missingValue share one linear mapping per signal.
 */
#include "edf_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "crc.h"

namespace plm::gencard {

namespace {

// Decides whether int16 samples can be copied byte for byte, since EDF samples are little-endian.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Copies at most width bytes and writes no padding. Callers rely on the buffer being filled with
// spaces first; longer text is cut off silently.
void putField(std::string& out, size_t offset, size_t width, const std::string& text) {
  const size_t n = std::min(width, text.size());
  std::memcpy(&out[offset], text.data(), n);
}

std::string twoDigits(int v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + (v / 10) % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

void putLE16(char* p, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>(u >> 8);
}

std::string hex4(uint16_t v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) {
    s[i] = digits[v & 0xF];
    v >>= 4;
  }
  return s;
}

EdfSignal crcSignal(int decimals) {
  return EdfSignal{"Crc16", "", -32768, 32767, -32768, 32767, 1, decimals};
}

}  // namespace

// A sample with no data is written as -1 when the digital range is non-negative. Otherwise it is
// one below digMin, clamped to -32768.
int16_t missingValue(const EdfSignal& s) {
  if (s.digMin >= 0) return -1;
  return static_cast<int16_t>(std::max(-32768, s.digMin - 1));
}

// NaN becomes the missing marker, and other values are clamped and rounded half up. For example,
// 10 cmH2O on a 4..20 over 200..1000 signal gives 6 * 800 / 16 = 300 steps, stored as 500.
int16_t toDigital(const EdfSignal& s, double physical) {
  if (std::isnan(physical)) return missingValue(s);
  const double steps = (physical - s.physMin) * (s.digMax - s.digMin) / (s.physMax - s.physMin);
  if (steps <= -0.5) return static_cast<int16_t>(s.digMin);
  if (steps >= static_cast<double>(s.digMax - s.digMin)) return static_cast<int16_t>(s.digMax);
  // Half up; a truncating cast is exact here because steps + 0.5 > 0.
  return static_cast<int16_t>(static_cast<long>(steps + 0.5) + s.digMin);
}

double toPhysical(const EdfSignal& s, int16_t digital) {
  // Any value outside digMin..digMax reads back as NaN, including a missing marker of -1 on a
  // range starting at 0.
  if (digital < s.digMin || digital > s.digMax) return std::nan("");
  const double gain = (s.physMax - s.physMin) / (s.digMax - s.digMin);
  return gain * digital + (s.physMin - gain * s.digMin);
}

// Drops one decimal at a time until the text fits 8 characters. For example, -32768 with 2
// decimals gives "-32768.00" (9 characters), then "-32768.0". With no decimals left, the text is
// returned even if it is longer. A value that rounds to zero gets no minus sign.
std::string edfNumber(double v, int decimals) {
  for (int d = decimals; d >= 0; --d) {
    double scale = 1;
    for (int i = 0; i < d; ++i) scale *= 10;
    const double scaled = std::round(std::fabs(v) * scale);
    auto whole = static_cast<long long>(scaled);
    std::string frac;
    for (int i = 0; i < d; ++i) {
      frac.insert(frac.begin(), static_cast<char>('0' + whole % 10));
      whole /= 10;
    }
    std::string text = std::to_string(whole);
    if (d > 0) text += "." + frac;
    if (v < 0 && scaled != 0) text.insert(text.begin(), '-');
    if (text.size() <= 8 || d == 0) return text;
  }
  return "0";
}

std::string encodeHeader(const EdfHeader& h, const std::vector<EdfSignal>& signals,
                         int64_t numRecords) {
  const size_t ns = signals.size();
  // The header is 256 fixed bytes plus 256 per signal, all spaces, so transducer, prefiltering and
  // reserved fields stay blank.
  std::string out(256 + 256 * ns, ' ');
  const Civil c = civilFromTime(h.start);
  putField(out, 0, 8, "0");
  putField(out, 8, 80, h.patient);
  putField(out, 88, 80, h.recording);
  putField(out, 168, 8, twoDigits(c.day) + "." + twoDigits(c.month) + "." + twoDigits(c.year % 100));
  putField(out, 176, 8, twoDigits(c.hour) + "." + twoDigits(c.minute) + "." + twoDigits(c.second));
  putField(out, 184, 8, std::to_string(256 + 256 * ns));
  putField(out, 192, 44, h.reserved);
  putField(out, 236, 8, std::to_string(numRecords));
  putField(out, 244, 8, edfNumber(h.recDuration, h.recDurationDecimals));
  putField(out, 252, 4, std::to_string(ns));
  // Per-signal fields are stored column by column, so each offset is a multiple of ns plus the
  // field width times the signal's index.
  for (size_t i = 0; i < ns; ++i) {
    const EdfSignal& s = signals[i];
    putField(out, 256 + 16 * i, 16, s.label);
    putField(out, 256 + 96 * ns + 8 * i, 8, s.dim);
    putField(out, 256 + 104 * ns + 8 * i, 8, edfNumber(s.physMin, s.physDecimals));
    putField(out, 256 + 112 * ns + 8 * i, 8, edfNumber(s.physMax, s.physDecimals));
    putField(out, 256 + 120 * ns + 8 * i, 8, std::to_string(s.digMin));
    putField(out, 256 + 128 * ns + 8 * i, 8, std::to_string(s.digMax));
    putField(out, 256 + 216 * ns + 8 * i, 8, std::to_string(s.samples));
  }
  return out;
}

std::string startdateText(WallTime t) {
  const Civil c = civilFromTime(t);
  return "Startdate " + twoDigits(c.day) + "-" + kMonths[c.month - 1] + "-" + std::to_string(c.year);
}

// f.data needs one sample vector per entry of f.signals, in order. Record r reads samples from r *
// samples onward, and samples past a vector's end are written as that signal's missing marker.
std::string encodeSignalFile(const EdfSignalFile& f) {
  std::vector<EdfSignal> all = f.signals;
  all.push_back(crcSignal(f.header.crcDecimals));
  size_t words = 0;
  for (const EdfSignal& s : all) words += static_cast<size_t>(s.samples);
  const size_t recBytes = 2 * words;
  const size_t headerBytes = 256 + 256 * all.size();

  std::string body(recBytes * static_cast<size_t>(f.numRecords), '\0');
  uint16_t fileCrc = 0xFFFF;
  for (int64_t r = 0; r < f.numRecords; ++r) {
    char* rec = &body[recBytes * static_cast<size_t>(r)];
    char* p = rec;
    for (size_t si = 0; si < f.signals.size(); ++si) {
      const EdfSignal& s = f.signals[si];
      const std::vector<int16_t>& d = f.data[si];
      const size_t base = static_cast<size_t>(r) * static_cast<size_t>(s.samples);
      const auto count = static_cast<size_t>(s.samples);
      // The fast path needs a little-endian host and the whole slice present; a short vector takes
      // the per-sample path.
      if (kLittleEndian && base + count <= d.size()) {
        std::memcpy(p, d.data() + base, 2 * count);
        p += 2 * count;
        continue;
      }
      const int16_t missing = missingValue(s);
      for (size_t k = 0; k < count; ++k) {
        putLE16(p, base + k < d.size() ? d[base + k] : missing);
        p += 2;
      }
    }
    // The checksum covers every byte before the Crc16 word, which is the record's last two bytes
    // because crcSignal has one sample.
    const uint16_t c = crc16(std::string_view(rec, recBytes - 2));
    putLE16(p, static_cast<int16_t>(c));
    // The file checksum is chained over the stored record checksums only, so with zero records it
    // stays 0xFFFF.
    fileCrc = crc16(std::string_view(p, 2), fileCrc);
  }

  EdfHeader h = f.header;
  if (h.patient.empty()) {
    std::string labels;
    for (const EdfSignal& s : all) labels += s.label;
    h.patient = "X X X X " + hex4(fileCrc) + " " + hex4(crc16(labels));
  }
  std::string out = encodeHeader(h, all, f.numRecords);
  out.reserve(headerBytes + body.size());
  out += body;
  return out;
}

std::string encodeAnnotationFile(const EdfHeader& header, const EdfSignal& annotationSignal,
                                 const std::vector<EdfAnnotation>& annotations) {
  std::vector<std::string> tals;
  tals.reserve(annotations.size());
  size_t need = 0;
  for (const EdfAnnotation& a : annotations) {
    // Each record starts with the EDF+ time-keeping TAL at +0, then one TAL with onset, duration
    // and text. Each TAL is NUL-terminated, and zero bytes fill the rest of the record.
    std::string t = "+0\x14\x14";
    t.push_back('\0');
    t += "+" + std::to_string(a.onset) + "\x15" + std::to_string(a.duration) + "\x14" + a.text + "\x14";
    t.push_back('\0');
    need = std::max(need, t.size());
    tals.push_back(std::move(t));
  }
  EdfSignal sig = annotationSignal;
  // The sample count grows to fit the longest record: 40 bytes need 20 words, and 37 bytes need
  // 19.
  sig.samples = std::max(sig.samples, static_cast<int>((need + 1) / 2));
  std::vector<EdfSignal> all{sig, crcSignal(header.crcDecimals)};
  const size_t annBytes = 2 * static_cast<size_t>(sig.samples);
  const size_t recBytes = annBytes + 2;

  std::string body(recBytes * tals.size(), '\0');
  uint16_t fileCrc = 0xFFFF;
  for (size_t r = 0; r < tals.size(); ++r) {
    char* rec = &body[recBytes * r];
    std::memcpy(rec, tals[r].data(), tals[r].size());
    const uint16_t c = crc16(std::string_view(rec, annBytes));
    putLE16(rec + annBytes, static_cast<int16_t>(c));
    fileCrc = crc16(std::string_view(rec + annBytes, 2), fileCrc);
  }
  EdfHeader h = header;
  // Unlike encodeSignalFile, the label checksum here covers only the annotation label.
  if (h.patient.empty()) h.patient = "X X X X " + hex4(fileCrc) + " " + hex4(crc16(sig.label));
  std::string out = encodeHeader(h, all, static_cast<int64_t>(tals.size()));
  out += body;
  return out;
}

}  // namespace plm::gencard
