// A small pseudo-random generator with every step defined here. The standard
// library's distributions are implementation defined, so a card generated
// from a seed would differ between library versions; everything here is our
// own arithmetic (xoshiro256** seeded through splitmix64).
#pragma once

#include <cmath>
#include <cstdint>

namespace plm::gencard {

inline uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Mixes several numbers into one seed, so that every night and session has
// its own stream that does not depend on how many values other streams drew.
inline uint64_t mixSeed(uint64_t a, uint64_t b, uint64_t c = 0) {
  uint64_t s = a;
  uint64_t x = splitmix64(s);
  s = x ^ (b * 0xD6E8FEB86659FD93ULL);
  x = splitmix64(s);
  s = x ^ (c * 0xA0761D6478BD642FULL);
  return splitmix64(s);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) {
    uint64_t s = seed;
    for (auto& w : s_) w = splitmix64(s);
  }

  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform integer in [lo, hi].
  int64_t range(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(next() % span);
  }
  bool chance(double p) { return uniform() < p; }

  // Standard normal value (Box-Muller; the second value of each pair is
  // kept for the next call).
  double normal() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    double u1 = uniform();
    if (u1 < 1e-300) u1 = 1e-300;
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    spare_ = radius * std::sin(6.283185307179586 * u2);
    hasSpare_ = true;
    return radius * std::cos(6.283185307179586 * u2);
  }
  double normal(double mean, double sd) { return mean + sd * normal(); }

  // Approximately normal value, cheap enough for per-sample noise: the sum of
  // four uniform values (from one draw) scaled to unit variance.
  double quickNormal() {
    uint64_t b = next();
    double sum = 0;
    for (int i = 0; i < 4; ++i, b >>= 16) sum += static_cast<double>(b & 0xFFFF) * (1.0 / 65536.0);
    return (sum - 2.0) * 1.7320508075688772;
  }
  double quickNormal(double mean, double sd) { return mean + sd * quickNormal(); }

  // Poisson-distributed count (Knuth for small means, normal approximation
  // above 30, which is plenty for event counts per session).
  int poisson(double mean) {
    if (mean <= 0) return 0;
    if (mean > 30) {
      const double v = std::round(normal(mean, std::sqrt(mean)));
      return v < 0 ? 0 : static_cast<int>(v);
    }
    const double limit = std::exp(-mean);
    double p = uniform();
    int k = 0;
    while (p > limit) {
      p *= uniform();
      ++k;
    }
    return k;
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
  bool hasSpare_ = false;
  double spare_ = 0;
};

}  // namespace plm::gencard
