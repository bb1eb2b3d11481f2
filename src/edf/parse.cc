// ParseEDF: the fixed header, the signal headers and the data records.
//
// Layout: a 256-byte fixed header, then ns signal headers stored field by
// field (all labels, then all transducers, ...), then the data records. Each
// record holds, for every signal in header order, Samples 16-bit
// little-endian values; an annotation signal's share of the record holds
// EDF+ annotation lists instead.
#include <cmath>
#include <stdexcept>

#include "core/format.h"
#include "edf/decode.h"
#include "edf/edf.h"
#include "edf/number.h"
#include "platform/platform.h"

namespace plm {

namespace {

constexpr long long kMaxSignals = 512;
constexpr long long kMaxSamples = 1000000;
constexpr double kMaxRecDuration = 10000000;

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar; the month may lie outside 1..12 and the day outside the month,
// both rolling over as calendar arithmetic does.
long long civilDays(long long y, long long m, long long d) {
  auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : (a - b + 1) / b; };
  long long carry = floorDiv(m - 1, 12);
  y += carry;
  long long mm = m - 12 * carry;  // 1..12
  // Days from civil, counting from March so that the leap day comes last.
  y -= mm <= 2;
  long long era = floorDiv(y, 400);
  long long yoe = y - era * 400;
  long long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (d - 1);
}

// Scans "a.b.c" like a "%d.%d.%d" format: each number may be preceded by
// spaces and a sign; anything after the third number is ignored.
bool scanTriple(std::string_view s, long long out[3]) {
  size_t i = 0;
  for (int k = 0; k < 3; k++) {
    if (k > 0) {
      if (i >= s.size() || s[i] != '.') return false;
      i++;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
    if (!parseInteger(s.substr(start, i - start), &out[k])) return false;
  }
  return true;
}

struct Layout {
  std::string_view bytes;
  long long ns;
  // Field `width` bytes wide of signal i in the block that starts at `base`
  // (in units of ns: the label block starts at 0, the transducers at 16).
  std::string_view sig(long long base, long long width, long long i) const {
    return bytes.substr(static_cast<size_t>(256 + base * ns + i * width),
                        static_cast<size_t>(width));
  }
};

}  // namespace

Result<EDFFile> ParseEDF(std::string_view name, std::string_view bytes, bool headerOnly,
                         EDFSamples samples) {
  const bool digital = samples == EDFSamples::Digital;
  if (bytes.size() < 256) return Err(gofmt("%s: file too small for EDF header", name));
  auto fld = [&](size_t off, size_t width) { return field(bytes.substr(off, width)); };

  EDFFile f;
  f.Name = std::string(name);
  f.Patient = std::string(fld(8, 80));
  f.Recording = std::string(fld(88, 80));

  long long date[3], time[3];
  if (!scanTriple(fld(168, 8), date)) return Err(gofmt("%s: bad start date %q", name, fld(168, 8)));
  if (!scanTriple(fld(176, 8), time)) return Err(gofmt("%s: bad start time %q", name, fld(176, 8)));
  long long year = date[2] < 85 ? 2000 + date[2] : 1900 + date[2];
  long long secs = civilDays(year, date[1], date[0]) * 86400 + time[0] * 3600 + time[1] * 60 + time[2];
  f.Start = std::chrono::sys_seconds(std::chrono::seconds(secs));

  // The header-bytes field is not trusted: the header is always 256 + 256*ns.
  f.Reserved = std::string(fld(192, 44));

  long long records;
  f.NumRecords = parseInteger(fld(236, 8), &records) ? records : 0;

  auto dur = fnum(bytes.substr(244, 8));
  if (!dur.ok() || std::isnan(*dur) || *dur < 0 || *dur > kMaxRecDuration) {
    return Err(gofmt("%s: bad record duration", name));
  }
  f.RecDuration = *dur;

  long long ns;
  if (!parseInteger(fld(252, 4), &ns)) ns = 0;
  if (ns < 1 || ns > kMaxSignals || bytes.size() < static_cast<size_t>(256 + 256 * ns)) {
    return Err(gofmt("%s: bad signal count %d", name, ns));
  }
  const size_t headerLen = static_cast<size_t>(256 + 256 * ns);

  Layout L{bytes, ns};
  f.Signals.resize(static_cast<size_t>(ns));
  long long recordSize = 0;  // bytes per data record
  for (long long i = 0; i < ns; i++) {
    EDFSignal& s = f.Signals[static_cast<size_t>(i)];
    s.Label = std::string(field(L.sig(0, 16, i)));
    s.Transducer = std::string(field(L.sig(16, 80, i)));
    s.Dimension = std::string(field(L.sig(96, 8, i)));
    auto num = [&](long long base) {
      auto r = fnum(L.sig(base, 8, i));
      return r.ok() ? *r : 0.0;
    };
    s.PhysMin = num(104);
    s.PhysMax = num(112);
    s.DigMin = num(120);
    s.DigMax = num(128);
    std::string_view samplesText = field(L.sig(216, 8, i));
    long long samples;
    if (!parseInteger(samplesText, &samples) || samples < 1 || samples > kMaxSamples) {
      return Err(gofmt("%s: signal %d (%q): samples per record %q out of range", name, i,
                       s.Label, samplesText));
    }
    s.Samples = static_cast<int>(samples);
    recordSize += 2 * samples;

    if (isAnnotation(s)) continue;
    if (!(s.DigMax > s.DigMin) || s.DigMin < -32768 || s.DigMax > 32767) {
      s.Invalid = "invalid digital range";
    } else if (s.PhysMax == s.PhysMin) {
      s.Invalid = "zero physical range";
    } else if (!std::isfinite(s.PhysMin) || !std::isfinite(s.PhysMax)) {
      s.Invalid = "invalid physical range";
    } else {
      s.gain = (s.PhysMax - s.PhysMin) / (s.DigMax - s.DigMin);
      s.offset = s.PhysMin - s.gain * s.DigMin;
    }
  }

  long long available = 0;
  if (recordSize > 0 && bytes.size() > headerLen) {
    available = static_cast<long long>((bytes.size() - headerLen) / static_cast<size_t>(recordSize));
  }

  if (headerOnly) {
    if (f.NumRecords < 0) f.NumRecords = 0;
    return f;
  }
  if (f.NumRecords < 0 || f.NumRecords > available) {
    f.Truncated = available != f.NumRecords;
    f.NumRecords = available;
  }
  if (recordSize == 0) return f;

  // Per signal: its byte offset inside a record and its valid digital range
  // as integers (v < DigMin is v < ceil(DigMin) for an integer v).
  struct Plan {
    EDFSignal* s;
    size_t offset;
    bool annotation;
    int32_t lo, hi;
  };
  std::vector<Plan> plan;
  plan.reserve(f.Signals.size());
  size_t pos = 0;
  for (EDFSignal& s : f.Signals) {
    Plan p{&s, pos, isAnnotation(s), 0, 0};
    if (!p.annotation && digital) {
      if (s.Invalid.empty()) {
        s.Digital.resize(static_cast<size_t>(s.Samples) * static_cast<size_t>(f.NumRecords));
      }
    } else if (!p.annotation) {
      // Reserved first, so that a large buffer fresh from the system is
      // backed in one call (see prefaultForWrite), then zero-filled in one pass
      // before decoding: the C library fills a large block with whole-line
      // stores that need not read the memory first, which measured faster
      // than growing the vector record by record to write each value once.
      const size_t count = static_cast<size_t>(s.Samples) * static_cast<size_t>(f.NumRecords);
      s.Data.reserve(count);
      platform::prefaultForWrite(s.Data.data(), count * sizeof(float));
      s.Data.resize(count);
      if (s.Invalid.empty()) {
        p.lo = static_cast<int32_t>(std::ceil(s.DigMin));
        p.hi = static_cast<int32_t>(std::floor(s.DigMax));
      }
    }
    plan.push_back(p);
    pos += 2 * static_cast<size_t>(s.Samples);
  }

  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (long long r = 0; r < f.NumRecords; r++) {
    size_t recStart = headerLen + static_cast<size_t>(r) * static_cast<size_t>(recordSize);
    for (const Plan& p : plan) {
      size_t n = static_cast<size_t>(p.s->Samples);
      size_t at = recStart + p.offset;
      if (at + 2 * n > bytes.size()) {
        // Cannot happen with the record count derived above; checked so that
        // a mistake can only fault, never read past the buffer.
        throw std::out_of_range("EDF record beyond the data");
      }
      if (p.annotation) {
        appendTAL(bytes.substr(at, 2 * n), f.Annotations);
        continue;
      }
      if (digital) {
        if (p.s->Invalid.empty()) {
          edfdetail::copyDigital(data + at, n, p.s->Digital.data() + static_cast<size_t>(r) * n);
        }
        continue;
      }
      float* dst = p.s->Data.data() + static_cast<size_t>(r) * n;
      if (p.s->Invalid.empty()) {
        edfdetail::decodeSamples(data + at, n, dst, p.s->gain, p.s->offset, p.lo, p.hi);
      } else {
        edfdetail::fillNaN(dst, n);
      }
    }
  }
  return f;
}

void physicalValues(const EDFSignal& s, std::span<const int16_t> digital, float* out) {
  if (!s.Invalid.empty() || isAnnotation(s)) {
    edfdetail::fillNaN(out, digital.size());
    return;
  }
  // Through the reader's own conversion, as stored bytes, so that a value
  // comes out with the very bits a whole read gives it.
  std::vector<unsigned char> bytes(2 * digital.size());
  for (size_t k = 0; k < digital.size(); k++) {
    const auto u = static_cast<uint16_t>(digital[k]);
    bytes[2 * k] = static_cast<unsigned char>(u & 0xff);
    bytes[2 * k + 1] = static_cast<unsigned char>(u >> 8);
  }
  edfdetail::decodeSamples(bytes.data(), digital.size(), out, s.gain, s.offset,
                           static_cast<int32_t>(std::ceil(s.DigMin)),
                           static_cast<int32_t>(std::floor(s.DigMax)));
}

}  // namespace plm
