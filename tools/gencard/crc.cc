/*
 * Computes the two checksums the card generator writes: an unreflected CRC-16 and the reflected
 * CRC-32. Each has a byte table built at compile time, plus slicing tables built on first use. The
 * main loops therefore take four or eight bytes per step, and only the leftover tail falls back to
 * one lookup per byte.
 */
#include "crc.h"

#include <array>
#include <memory>

namespace plm::gencard {

namespace {

// Entry i is the register after byte i passes through the top of a 16-bit register for eight
// shifts. The byte-at-a-time tail of crc16 uses this table.
constexpr std::array<uint16_t, 256> makeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
    t[i] = c;
  }
  return t;
}

// This is the reflected form: bits leave at the low end, so bit 0 decides whether the polynomial
// is folded in.
constexpr std::array<uint32_t, 256> makeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr auto kCrc16 = makeCrc16Table();

// Slicing by four for CRC-16: slice[k][b] is the register after byte b
// followed by k zero bytes, so four input bytes take four lookups in 2 KiB.
const std::array<std::array<uint16_t, 256>, 4>& crc16Slices() {
  static const auto tables = [] {
    auto t = std::make_unique<std::array<std::array<uint16_t, 256>, 4>>();
    (*t)[0] = makeCrc16Table();
    for (int k = 1; k < 4; ++k)
      for (int i = 0; i < 256; ++i) {
        // Row k follows row k-1 by one more zero byte. The register shifts left by a byte, and its
        // old high byte folds back in through row 0.
        const uint16_t prev = (*t)[k - 1][i];
        (*t)[k][i] = static_cast<uint16_t>((prev << 8) ^ (*t)[0][prev >> 8]);
      }
    return t;
  }();
  return *tables;
}

// Slicing by eight for CRC-32: eight tables, eight bytes per step.
const std::array<std::array<uint32_t, 256>, 8>& crc32Slices() {
  static const auto tables = [] {
    auto t = std::make_unique<std::array<std::array<uint32_t, 256>, 8>>();
    (*t)[0] = makeCrc32Table();
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) (*t)[k][i] = ((*t)[k - 1][i] >> 8) ^ (*t)[0][(*t)[k - 1][i] & 0xFF];
    return t;
  }();
  return *tables;
}

}  // namespace

// The default start of 0xFFFF begins a fresh checksum. Passing an earlier result instead continues
// it over more bytes, which is how the writer chains record checksums into a file checksum.
uint16_t crc16(std::string_view bytes, uint16_t crc) {
  const auto& t = crc16Slices();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= 4; n -= 4, p += 4) {
    // The first two input bytes meet the register's high and low bytes. The last two enter with
    // nothing to combine, so they index the shorter slices directly.
    crc = static_cast<uint16_t>(t[3][(crc >> 8) ^ p[0]] ^ t[2][(crc & 0xFF) ^ p[1]] ^ t[1][p[2]] ^ t[0][p[3]]);
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc << 8) ^ kCrc16[((crc >> 8) ^ *p) & 0xFF]);
  return crc;
}

uint32_t crc32(std::string_view bytes) {
  const auto& t = crc32Slices();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  uint32_t c = 0xFFFFFFFFu;
  for (; n >= 8; n -= 8, p += 8) {
    // The first four bytes are read little-endian and folded into the register, while bytes 4 to 7
    // index the lower four slices unchanged.
    const uint32_t lo = c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace plm::gencard
