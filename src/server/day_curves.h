// The page's form of a night: only the channels it draws, and the samples
// as raw little-endian 32-bit floats behind a JSON head instead of Base64
// inside the JSON. Both are asked for with request headers, so that
// "/api/day?date=" without them answers exactly as it always has.
//
// The binary body, every number little-endian:
//   u32          length H of the head
//   H bytes      the night's JSON, every segment's "data" an empty text
//   0-3 bytes    zero, up to a multiple of four
//   u32 x N      the sample count of each of the N segments, in the order
//                in which the head lists channels and their segments
//   f32 ...      the samples of every segment in the same order, NaN
//                always as 0x7FC00000
// so that the page views the samples in place, without a copy.
#pragma once

#include <httplib.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detail.h"

namespace plm {

// The media type that asks for the binary body (in "Accept").
inline constexpr std::string_view kNightBinaryType = "application/vnd.pellumor.night";
// The header that names the channels wanted, comma-separated keys.
inline constexpr const char* kChannelsHeader = "X-Pellumor-Channels";

bool wantsNightBinary(const httplib::Request& req);

// The channel keys the request names; nullopt without the header (every
// channel is sent; the server library drops a header with an empty value,
// so that counts as absent too). Blanks around keys are ignored, empty keys
// and unknown ones match nothing.
std::optional<std::vector<std::string>> requestedChannels(const httplib::Request& req);

// Drops the channels whose key is not in `keys`; the others keep their order.
void keepChannels(DayDetail& d, const std::vector<std::string>& keys);

// Everything of the binary body before the samples: the head's length, the
// head, the padding and the sample counts.
std::string nightBinaryPrefix(std::string_view head, std::span<const Segment* const> curves);

// Appends the samples as little-endian floats, NaN as 0x7FC00000.
void appendF32(std::string& out, std::span<const float> samples);

}  // namespace plm
