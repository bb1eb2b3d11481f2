// encodeF32 (declared in detail.h).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "analysis/detail.h"

namespace plm {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The bit pattern sent for a sample: NaN always as the quiet NaN, whatever
// payload and sign the sample had.
inline uint32_t bits(float f) {
  return std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f);
}

// Writes the four characters of 24 bits (the first byte highest) at o.
inline void group(uint32_t v, char* o) {
  o[0] = kAlphabet[(v >> 18) & 63];
  o[1] = kAlphabet[(v >> 12) & 63];
  o[2] = kAlphabet[(v >> 6) & 63];
  o[3] = kAlphabet[v & 63];
}

// Encodes the bytes of `n` samples (n a multiple of 3: twelve bytes, four
// whole groups, per three samples) at o; returns the end of the text.
char* encodeTriples(const float* s, size_t n, char* o) {
  for (size_t i = 0; i < n; i += 3, o += 16) {
    const uint32_t a = bits(s[i]), b = bits(s[i + 1]), c = bits(s[i + 2]);
    // Bytes a0 a1 a2 | a3 b0 b1 | b2 b3 c0 | c1 c2 c3 (x0 the lowest byte).
    group(((a & 0xFF) << 16) | (a & 0xFF00) | ((a >> 16) & 0xFF), o);
    group(((a >> 24) << 16) | ((b & 0xFF) << 8) | ((b >> 8) & 0xFF), o + 4);
    group((((b >> 16) & 0xFF) << 16) | ((b >> 24) << 8) | (c & 0xFF), o + 8);
    group((((c >> 8) & 0xFF) << 16) | (((c >> 16) & 0xFF) << 8) | (c >> 24), o + 12);
  }
  return o;
}

}  // namespace

// A curve is the bulk of a night's answer (megabytes of text), so the
// samples are encoded in one pass, with no intermediate byte buffer.
std::string encodeF32(std::span<const float> samples) {
  const size_t whole = samples.size() / 3 * 3;
  std::string out;
  // GCC 12 hands the callback the capacity rather than the size asked for,
  // so the length written is counted, never taken from the argument.
  out.resize_and_overwrite((samples.size() * 4 + 2) / 3 * 4, [&](char* p, size_t) {
    char* o = encodeTriples(samples.data(), whole, p);
    // The last one or two samples: 4 or 8 bytes, the final group padded.
    unsigned char rest[9] = {};  // 8 bytes at most, and the pad byte of the last group
    const size_t nrest = (samples.size() - whole) * 4;
    for (size_t k = whole; k < samples.size(); k++) {
      const uint32_t u = bits(samples[k]);
      for (int j = 0; j < 4; j++) rest[(k - whole) * 4 + j] = static_cast<unsigned char>(u >> (8 * j));
    }
    for (size_t b = 0; b < nrest; b += 3, o += 4) {
      group((uint32_t{rest[b]} << 16) | (uint32_t{rest[b + 1]} << 8) | rest[b + 2], o);
      if (b + 1 >= nrest) o[2] = '=';
      if (b + 2 >= nrest) o[3] = '=';
    }
    return static_cast<size_t>(o - p);
  });
  return out;
}

}  // namespace plm
