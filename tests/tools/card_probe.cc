/*
 * Reads and checks the EDF recordings, zip archives and folder trees that the tests produce.
 * probeEdf parses the fixed and per-signal headers into an EdfProbe. The other EDF functions take
 * the same bytes plus that probe to pull one signal's raw samples, scale them, check each record's
 * trailing CRC or split annotation text. readZip returns each entry's bytes with its DOS time and
 * date, and TempDir gives each test a fresh folder.
 */
#include "card_probe.h"

#include <zip.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace plm::gencard::testing {

namespace fs = std::filesystem;

namespace {

// Cuts a fixed-width header field and trims spaces at both ends: "  12    " gives "12", and an
// all-space field gives "". Callers check the buffer length first.
std::string field(const std::string& b, size_t off, size_t width) {
  std::string s = b.substr(off, width);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Succeeds only when the whole string is a number: "12" passes, while "12x" and "" fail.
bool toInt(const std::string& s, int64_t* v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  return ec == std::errc() && p == s.data() + s.size();
}

// A leading '+' is dropped first, because from_chars does not accept one.
bool toDouble(std::string s, double* v) {
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  return ec == std::errc() && p == s.data() + s.size();
}

// Accepts only the 8-character "dd.mm.yy" or "hh.mm.ss" shape, with dots at 2 and 5: "03.04.21"
// gives 3, 4 and 21.
bool scan3(const std::string& s, int* a, int* b, int* c) {
  if (s.size() != 8 || s[2] != '.' || s[5] != '.') return false;
  int64_t x, y, z;
  if (!toInt(s.substr(0, 2), &x) || !toInt(s.substr(3, 2), &y) || !toInt(s.substr(6, 2), &z)) return false;
  *a = static_cast<int>(x);
  *b = static_cast<int>(y);
  *c = static_cast<int>(z);
  return true;
}

// A CRC-16 with start value 0xFFFF and polynomial 0x1021, processed most significant bit first, as
// checked per record by recordCrcsValid.
uint16_t ccitt(const char* p, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(p[i]) << 8);
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

int EdfProbe::find(const std::string& label) const {
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == label) return static_cast<int>(i);
  return -1;
}

// Example: 3 April 2021 at 22:05:09 gives "20210403_220509".
std::string EdfProbe::startStem() const {
  return std::to_string(startYear) + two(startMonth) + two(startDay) + "_" + two(startHour) + two(startMinute) +
         two(startSecond);
}

// Returns nullopt at the first failing check and writes the reason to *why when why is given. The
// fixed 256 bytes are checked before any field in them is read.
std::optional<EdfProbe> probeEdf(const std::string& b, std::string* why) {
  auto fail = [&](const std::string& w) {
    if (why) *why = w;
    return std::optional<EdfProbe>();
  };
  if (b.size() < 256) return fail("shorter than 256 bytes");
  EdfProbe p;
  if (field(b, 0, 8) != "0") return fail("version is not 0");
  p.recording = field(b, 88, 80);
  int yy = 0;
  if (!scan3(field(b, 168, 8), &p.startDay, &p.startMonth, &yy)) return fail("bad start date");
  // Two-digit years below 85 count as 20xx and the rest as 19xx: 21 becomes 2021, 99 becomes 1999.
  p.startYear = yy < 85 ? 2000 + yy : 1900 + yy;
  if (!scan3(field(b, 176, 8), &p.startHour, &p.startMinute, &p.startSecond)) return fail("bad start time");
  int64_t v = 0;
  if (!toInt(field(b, 184, 8), &v)) return fail("bad header size field");
  p.headerBytesField = static_cast<int>(v);
  p.reserved = field(b, 192, 44);
  if (!toInt(field(b, 236, 8), &p.numRecords)) return fail("bad record count");
  if (!toDouble(field(b, 244, 8), &p.recDuration)) return fail("bad record duration");
  if (!toInt(field(b, 252, 4), &v) || v < 1 || v > 512) return fail("bad signal count");
  const size_t ns = static_cast<size_t>(v);
  // Each signal adds 256 header bytes, so 3 signals make a 1024-byte header, and the stored header
  // size must agree.
  p.headerBytes = 256 + 256 * ns;
  if (b.size() < p.headerBytes) return fail("signal headers missing");
  if (p.headerBytesField != static_cast<int>(p.headerBytes)) return fail("header size field disagrees");
  size_t words = 0;
  for (size_t i = 0; i < ns; ++i) {
    // Signal headers are stored field by field: all ns labels of 16 bytes, then all 80-byte
    // transducer fields, and so on. Field f of signal i therefore sits at 256 + (earlier widths) *
    // ns + width * i, so dimensions begin at 256 + 96 * ns.
    p.labels.push_back(field(b, 256 + 16 * i, 16));
    p.dims.push_back(field(b, 256 + 96 * ns + 8 * i, 8));
    double pmin, pmax;
    int64_t dmin, dmax, spr;
    if (!toDouble(field(b, 256 + 104 * ns + 8 * i, 8), &pmin) || !toDouble(field(b, 256 + 112 * ns + 8 * i, 8), &pmax) ||
        !toInt(field(b, 256 + 120 * ns + 8 * i, 8), &dmin) || !toInt(field(b, 256 + 128 * ns + 8 * i, 8), &dmax) ||
        !toInt(field(b, 256 + 216 * ns + 8 * i, 8), &spr))
      return fail("bad field of signal " + p.labels.back());
    // A signal with no samples per record, or an empty digital or physical span, is refused;
    // physical divides by the digital span.
    if (spr < 1 || dmax <= dmin || pmax == pmin) return fail("bad range of signal " + p.labels.back());
    p.physMin.push_back(pmin);
    p.physMax.push_back(pmax);
    p.digMin.push_back(static_cast<int>(dmin));
    p.digMax.push_back(static_cast<int>(dmax));
    p.samples.push_back(static_cast<int>(spr));
    words += static_cast<size_t>(spr);
  }
  // Samples are 2 bytes each, so a record is twice the total samples per record over all signals.
  // The file must hold exactly numRecords such records after the header.
  p.recordBytes = 2 * words;
  if (b.size() != p.headerBytes + p.recordBytes * static_cast<size_t>(p.numRecords))
    return fail("size " + std::to_string(b.size()) + " does not match " + std::to_string(p.numRecords) + " records");
  return p;
}

// Each record holds every signal's samples in turn, so this signal starts after 2 * samples bytes
// for each earlier signal. Its little-endian 16-bit values are gathered across all records in
// order; signal must be a valid index.
std::vector<int16_t> digitalSamples(const std::string& b, const EdfProbe& p, int signal) {
  size_t before = 0;
  for (int i = 0; i < signal; ++i) before += 2 * static_cast<size_t>(p.samples[i]);
  std::vector<int16_t> out;
  for (int64_t r = 0; r < p.numRecords; ++r) {
    const size_t base = p.headerBytes + static_cast<size_t>(r) * p.recordBytes + before;
    for (int k = 0; k < p.samples[signal]; ++k) {
      const auto lo = static_cast<unsigned char>(b[base + 2 * k]);
      const auto hi = static_cast<unsigned char>(b[base + 2 * k + 1]);
      out.push_back(static_cast<int16_t>(lo | (hi << 8)));
    }
  }
  return out;
}

// Values outside the digital range give NaN; the rest scale linearly. With physical -100..100 over
// digital -2048..2047 the gain is 200/4095, so -2048 maps to -100 and 2047 to 100.
double physical(const EdfProbe& p, int signal, int16_t v) {
  if (v < p.digMin[signal] || v > p.digMax[signal]) return std::nan("");
  const double gain = (p.physMax[signal] - p.physMin[signal]) / (p.digMax[signal] - p.digMin[signal]);
  return p.physMin[signal] + gain * (v - p.digMin[signal]);
}

// The last two bytes of each record hold, low byte first, the CRC of the bytes before them, and
// one mismatch fails the file. Each record must be at least two bytes.
bool recordCrcsValid(const std::string& b, const EdfProbe& p) {
  for (int64_t r = 0; r < p.numRecords; ++r) {
    const char* rec = b.data() + p.headerBytes + static_cast<size_t>(r) * p.recordBytes;
    const uint16_t stored = static_cast<uint16_t>(static_cast<unsigned char>(rec[p.recordBytes - 2]) |
                                                  static_cast<unsigned char>(rec[p.recordBytes - 1]) << 8);
    if (ccitt(rec, p.recordBytes - 2) != stored) return false;
  }
  return true;
}

// Treats signal 0 as the annotation signal. In each record its bytes are split at NUL into
// entries, and each entry at 0x14 into parts. The first part is the onset, followed by a duration
// after a 0x15 byte if present. Each further non-empty part becomes its own Tal with that onset
// and duration, and entries whose onset does not parse are skipped. "+30\x14apnea\x14" gives onset
// 30 and text "apnea".
std::vector<Tal> annotations(const std::string& b, const EdfProbe& p) {
  std::vector<Tal> out;
  for (int64_t r = 0; r < p.numRecords; ++r) {
    const std::string rec = b.substr(p.headerBytes + static_cast<size_t>(r) * p.recordBytes, 2 * static_cast<size_t>(p.samples[0]));
    std::stringstream pieces(rec);
    std::string piece;
    while (std::getline(pieces, piece, '\0')) {
      if (piece.empty()) continue;
      std::vector<std::string> parts;
      std::stringstream ps(piece);
      std::string part;
      while (std::getline(ps, part, '\x14')) parts.push_back(part);
      if (parts.size() < 2) continue;
      Tal t;
      std::string onset = parts[0];
      if (auto d = onset.find('\x15'); d != std::string::npos) {
        toDouble(onset.substr(d + 1), &t.duration);
        onset = onset.substr(0, d);
      }
      if (!toDouble(onset, &t.onset)) continue;
      for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        t.text = parts[i];
        out.push_back(t);
      }
    }
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Maps each regular file under dir to its bytes, keyed by its path relative to dir with forward
// slashes; folders themselves get no entry.
std::map<std::string, std::string> readTree(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    out[fs::relative(e.path(), dir).generic_string()] = readFile(e.path().string());
  }
  return out;
}

// An archive that cannot be opened gives an empty map, and entries that cannot be stat-ed or
// opened are left out.
std::map<std::string, ZipEntry> readZip(const std::string& path) {
  std::map<std::string, ZipEntry> out;
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!za) return out;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    ZipEntry e;
    e.bytes.resize(st.size);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) continue;
    zip_fread(f, e.bytes.data(), st.size);
    zip_fclose(f);
    out[st.name] = std::move(e);
  }
  zip_close(za);

  // Entry times from the central directory (libzip has no getter for the
  // raw DOS fields).
  const std::string raw = readFile(path);
  auto u16 = [&](size_t o) {
    return static_cast<uint16_t>(static_cast<unsigned char>(raw[o]) | static_cast<unsigned char>(raw[o + 1]) << 8);
  };
  auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o)) | static_cast<uint32_t>(u16(o + 2)) << 16; };
  // The end record is at least 22 bytes long, so the search starts 22 bytes before the end and
  // steps back until it finds the signature.
  if (raw.size() < 22) return out;
  size_t eocd = raw.size() - 22;
  while (eocd > 0 && u32(eocd) != 0x06054b50) --eocd;
  size_t o = u32(eocd + 16);
  // In the end record, offset 10 holds the entry count and offset 16 the start of the central
  // directory. Each central header is 46 fixed bytes plus its name, extra and comment lengths,
  // which are stored at 28, 30 and 32. Its time is at 12 and its date at 14, both little-endian.
  for (int i = 0; i < u16(eocd + 10) && o + 46 <= raw.size() && u32(o) == 0x02014b50; ++i) {
    const std::string name = raw.substr(o + 46, u16(o + 28));
    if (auto it = out.find(name); it != out.end()) {
      it->second.dosTime = u16(o + 12);
      it->second.dosDate = u16(o + 14);
    }
    o += 46 + u16(o + 28) + u16(o + 30) + u16(o + 32);
  }
  return out;
}

// The process id and a counter make each name unique within a process and across concurrent test
// processes. remove_all first clears a leftover from an earlier process that had the same id.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = (fs::temp_directory_path() /
           ("gencard-test-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1))))
              .string();
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace plm::gencard::testing
