/*
 * Reads the two request headers that choose the compact form of a night, and builds its binary
 * body. requestedChannels and keepChannels narrow a day's channels to the keys named.
 * nightBinaryPrefix writes the head length, the head, the padding and one sample count per
 * segment. appendF32 then appends the samples, which callers must add in the same segment order as
 * the curves given to the prefix.
 */
#include "server/day_curves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace plm {

namespace {

// Shifting out each byte gives little-endian bytes whatever the host's byte order.
void appendU32(std::string& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                     static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
  out.append(b, 4);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool wantsNightBinary(const httplib::Request& req) {
  return req.get_header_value("Accept").find(kNightBinaryType) != std::string::npos;
}

std::optional<std::vector<std::string>> requestedChannels(const httplib::Request& req) {
  if (!req.has_header(kChannelsHeader)) return std::nullopt;
  std::vector<std::string> keys;
  const std::string value = req.get_header_value(kChannelsHeader);
  std::string_view rest = value;
  // Only spaces and tabs are trimmed: "a, b,,c " yields "a", "b", "c".
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view key = trimmed(rest.substr(0, comma));
    if (!key.empty()) keys.emplace_back(key);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return keys;
}

void keepChannels(DayDetail& d, const std::vector<std::string>& keys) {
  std::erase_if(d.Channels, [&](const Channel& c) {
    return std::find(keys.begin(), keys.end(), c.Key) == keys.end();
  });
}

std::string nightBinaryPrefix(std::string_view head, std::span<const Segment* const> curves) {
  std::string out;
  out.reserve(4 + head.size() + 3 + 4 * curves.size());
  appendU32(out, static_cast<uint32_t>(head.size()));
  out.append(head);
  // The outer modulo turns a length that is already a multiple of four into zero padding instead
  // of four; a 10-byte head gives size 14, and 2 zeros bring it to 16.
  out.append((4 - out.size() % 4) % 4, '\0');
  for (const Segment* s : curves) appendU32(out, static_cast<uint32_t>(s->samples().size()));
  return out;
}

void appendF32(std::string& out, std::span<const float> samples) {
  const size_t at = out.size();
  // Growing once and writing in place avoids an append per sample.
  out.resize(at + 4 * samples.size());
  char* p = out.data() + at;
  for (float f : samples) {
    // Every NaN, whatever its sign or payload, is written as the same bit pattern.
    const uint32_t v = std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f);
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>((v >> 8) & 0xff);
    p[2] = static_cast<char>((v >> 16) & 0xff);
    p[3] = static_cast<char>((v >> 24) & 0xff);
    p += 4;
  }
}

}  // namespace plm
