#include "edf/decode.h"

#include <bit>
#include <cstring>
#include <limits>

namespace plm::edfdetail {

namespace {

constexpr uint32_t kExpMask = 0x7F800000u;  // all ones: infinity or NaN

inline int16_t load16(const unsigned char* p) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  if constexpr (std::endian::native == std::endian::big) {
    u = static_cast<uint16_t>((u >> 8) | (u << 8));
  }
  return static_cast<int16_t>(u);
}

// The loop, branch-free so that the compiler can vectorise it: the range
// test (and, when asked, the finiteness test) select between the value's bits
// and NaN's bits.
template <bool kCheckFinite>
inline void convert(const unsigned char* src, size_t n, float* dst, double gain,
                    double offset, int32_t lo, int32_t hi) {
  const uint32_t nanBits = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
  // v lies in [lo, hi] exactly when v - lo, taken unsigned, is at most
  // hi - lo: one comparison instead of two. (An empty range, lo > hi, gives
  // a span that no value reaches.)
  const uint32_t span = lo <= hi ? static_cast<uint32_t>(hi - lo) : 0;
  const bool none = lo > hi;
  for (size_t k = 0; k < n; k++) {
    int32_t v = load16(src + 2 * k);
    float f = static_cast<float>(gain * static_cast<double>(v) + offset);
    uint32_t bits = std::bit_cast<uint32_t>(f);
    uint32_t bad = static_cast<uint32_t>(static_cast<uint32_t>(v - lo) > span);
    if constexpr (kCheckFinite) bad |= static_cast<uint32_t>((bits & kExpMask) == kExpMask);
    uint32_t mask = 0u - (bad | static_cast<uint32_t>(none));  // all ones when bad
    dst[k] = std::bit_cast<float>((bits & ~mask) | (nanBits & mask));
  }
}

bool finite(float f) { return (std::bit_cast<uint32_t>(f) & kExpMask) != kExpMask; }

// The conversion is monotone, so when the values at both ends of the
// digital range are finite, so is every value between them and the loop can
// skip that test.
inline void decodeAny(const unsigned char* src, size_t n, float* dst, double gain,
                      double offset, int32_t lo, int32_t hi) {
  float atLo = static_cast<float>(gain * static_cast<double>(lo) + offset);
  float atHi = static_cast<float>(gain * static_cast<double>(hi) + offset);
  if (finite(atLo) && finite(atHi)) {
    convert<false>(src, n, dst, gain, offset, lo, hi);
  } else {
    convert<true>(src, n, dst, gain, offset, lo, hi);
  }
}

}  // namespace

// On x86-64 Linux with GCC, copies of the loop for AVX-512 (with 512-bit
// vectors, which GCC otherwise avoids) and for AVX2 are chosen once where the
// processor has them. The loop is bound by its conversions between integer,
// double and float: AVX2 is about a quarter faster than SSE2 and AVX-512
// again about a tenth faster on a whole file. All copies compute the same
// double expression and round it the same way, so they give the same floats.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
namespace {

__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512")))
void decodeAvx512(const unsigned char* src, size_t n, float* dst, double gain,
                  double offset, int32_t lo, int32_t hi) {
  decodeAny(src, n, dst, gain, offset, lo, hi);
}

__attribute__((target("avx2")))
void decodeAvx2(const unsigned char* src, size_t n, float* dst, double gain,
                double offset, int32_t lo, int32_t hi) {
  decodeAny(src, n, dst, gain, offset, lo, hi);
}

using DecodeFn = void (*)(const unsigned char*, size_t, float*, double, double, int32_t,
                          int32_t);

DecodeFn chooseDecode() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")) {
    return decodeAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return decodeAvx2;
  return decodeAny;
}

}  // namespace

void decodeSamples(const unsigned char* src, size_t n, float* dst, double gain,
                   double offset, int32_t lo, int32_t hi) {
  static const DecodeFn fn = chooseDecode();
  fn(src, n, dst, gain, offset, lo, hi);
}
#else
void decodeSamples(const unsigned char* src, size_t n, float* dst, double gain,
                   double offset, int32_t lo, int32_t hi) {
  decodeAny(src, n, dst, gain, offset, lo, hi);
}
#endif

void copyDigital(const unsigned char* src, size_t n, int16_t* dst) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, src, 2 * n);
  } else {
    for (size_t k = 0; k < n; k++) dst[k] = load16(src + 2 * k);
  }
}

void fillNaN(float* dst, size_t n) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (size_t k = 0; k < n; k++) dst[k] = nan;
}

}  // namespace plm::edfdetail
