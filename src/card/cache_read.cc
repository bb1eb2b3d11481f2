// Reading and writing the cache file's binary form (layout in
// cache_read.h). Every type the file holds has one writer in Out and one
// reader in In; the records (a summary, a statistic, a finding, a header,
// a day) list their fields once, in cacheFields below, for both directions.
// A field added to DaySummary gets one line there and nothing else here.
#include "card/cache_read.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "card/day_summary.h"
#include "card/stat.h"
#include "core/value_table.h"

namespace plm {

namespace {

constexpr std::string_view kMagic = "PLMCACHE";

// ---- the records' fields, in file order -----------------------------------------
// `S` is the record or the const record: the same list writes and reads.

template <typename IO, typename S>
  requires std::same_as<std::remove_const_t<S>, Stat>
void cacheFields(IO& io, S& s) {
  io(s.Med);
  io(s.P95);
  io(s.Max);
  io(s.Min);
  io(s.Mean);
  io(s.N);
}

template <typename IO, typename S>
  requires std::same_as<std::remove_const_t<S>, Check>
void cacheFields(IO& io, S& c) {
  io(c.Kind);
  io(c.Sessions);
  io(c.Device);
  io(c.DeviceAHI);
}

// detailErr is not here: a summary with a read error is never kept.
template <typename IO, typename S>
  requires std::same_as<std::remove_const_t<S>, DaySummary>
void cacheFields(IO& io, S& s) {
  io(s.Date);
  io(s.Sessions);
  io(s.Hours);
  io(s.Counts);
  io(s.AHI);
  io(s.Indices);
  io(s.Stats);
  io(s.CSRMin);
  io(s.Source);
  io(s.STR);
  io(s.Mode);
  io(s.FirstOn);
  io(s.LastOff);
  io(s.StatSrc);
  io(s.CurveStats);
  io(s.Checks);
  io(s.ShortOnly);
}

template <typename IO, typename S>
  requires std::same_as<std::remove_const_t<S>, hdrEntry>
void cacheFields(IO& io, S& h) {
  io(h.Size);
  io(h.MTime);
  io(h.Start);
  io(h.Dur);
}

template <typename IO, typename S>
  requires std::same_as<std::remove_const_t<S>, dayEntry>
void cacheFields(IO& io, S& d) {
  io(d.Sig);
  io(d.Sum);
}

// ---- the digest -------------------------------------------------------------------

// FNV-1a over 8-byte words, then the odd bytes: it is there to notice
// damage, not to resist forgery, and word steps keep it a small part of a
// warm open.
uint64_t digest(std::string_view b) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t h = 0xcbf29ce484222325ULL;
  size_t i = 0;
  for (; i + 8 <= b.size(); i += 8) {
    uint64_t w = 0;
    for (int k = 7; k >= 0; k--) w = (w << 8) | static_cast<unsigned char>(b[i + k]);
    h = (h ^ w) * kPrime;
    h ^= h >> 29;
  }
  for (; i < b.size(); i++) h = (h ^ static_cast<unsigned char>(b[i])) * kPrime;
  return h;
}

// ---- writing ----------------------------------------------------------------------

template <typename T>
concept Number = std::is_arithmetic_v<T>;

// A table of keys to values, kept in key order: std::map or ValueTable.
template <typename T>
concept Table = requires(T t, typename T::key_type k, typename T::mapped_type v) {
  t.emplace(std::move(k), std::move(v));
  t.clear();
};

// A record of the cache (a summary, a statistic, a header ...): it lists
// its fields in cacheFields.
template <typename T>
concept Record = std::is_class_v<T> && !Table<T>;

class Out {
 public:
  std::string bytes;

  template <Number T>
  void operator()(T v) {
    if constexpr (std::same_as<T, bool>) {
      bytes += static_cast<char>(v ? 1 : 0);
    } else if constexpr (std::floating_point<T>) {
      uint64_t bits;
      const double d = v;
      std::memcpy(&bits, &d, sizeof bits);
      word(bits, 8);
    } else {
      word(static_cast<uint64_t>(v), sizeof(T));
    }
  }
  void operator()(const std::string& s) {
    count(s.size());
    bytes += s;
  }
  template <typename T>
  void operator()(const std::vector<T>& v) {
    count(v.size());
    for (const T& x : v) (*this)(x);
  }
  // Both kinds of table are written alike: the same rows read back into
  // either.
  template <Table T>
  void operator()(const T& t) {
    count(t.size());
    for (const auto& [k, v] : t) {
      (*this)(k);
      (*this)(v);
    }
  }
  template <typename T>
  void operator()(const std::optional<T>& o) {
    (*this)(o.has_value());
    if (o) (*this)(*o);
  }
  template <typename T>
  void operator()(const std::shared_ptr<const T>& p) {
    (*this)(p != nullptr);
    if (p) (*this)(*p);
  }
  template <typename A, typename B>
  void operator()(const std::pair<A, B>& p) {
    (*this)(p.first);
    (*this)(p.second);
  }
  // A record: its fields.
  template <Record T>
  void operator()(const T& r) {
    cacheFields(*this, r);
  }

  // Little-endian, whatever the machine's order; appended at once, as a
  // cache of years holds a few hundred thousand numbers.
  void word(uint64_t v, size_t width) {
    char b[8];
    for (size_t i = 0; i < width; i++) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    bytes.append(b, width);
  }

 private:
  void count(size_t n) { word(n, 4); }
};

// ---- reading ----------------------------------------------------------------------

class In {
 public:
  explicit In(std::string_view bytes) : rest_(bytes) {}

  bool ok() const { return ok_; }
  bool done() const { return rest_.empty(); }

  template <Number T>
  void operator()(T& v) {
    if constexpr (std::same_as<T, bool>) {
      uint64_t b = 0;
      if (!word(b, 1) || b > 1) return fail();
      v = b == 1;
    } else if constexpr (std::floating_point<T>) {
      uint64_t bits = 0;
      if (!word(bits, 8)) return;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) return fail();
      v = static_cast<T>(d);
    } else {
      uint64_t u = 0;
      if (!word(u, sizeof(T))) return;
      v = static_cast<T>(u);
    }
  }
  void operator()(std::string& s) {
    size_t n = 0;
    if (!count(n)) return;
    s.assign(rest_.data(), n);
    rest_.remove_prefix(n);
  }
  template <typename T>
  void operator()(std::vector<T>& v) {
    size_t n = 0;
    if (!count(n)) return;
    v.clear();
    for (size_t i = 0; i < n && ok_; i++) (*this)(v.emplace_back());
  }
  // Keys come sorted from the writer, so each lands at the end at once; a
  // repeated key keeps its first value, as a table can hold only one.
  template <Table T>
  void operator()(T& t) {
    size_t n = 0;
    if (!count(n)) return;
    t.clear();
    // A row takes a key's length and a value, 5 bytes at least: a damaged
    // count sets no more aside than the bytes left can fill.
    if constexpr (requires { t.reserve(n); }) t.reserve(std::min(n, rest_.size() / 5));
    for (size_t i = 0; i < n && ok_; i++) {
      typename T::key_type k{};
      (*this)(k);
      typename T::mapped_type v{};
      (*this)(v);
      if (!ok_) break;
      if constexpr (requires { t.emplace_hint(t.end(), std::move(k), std::move(v)); }) {
        t.emplace_hint(t.end(), std::move(k), std::move(v));
      } else {
        t.emplace(std::move(k), std::move(v));
      }
    }
  }
  template <typename T>
  void operator()(std::optional<T>& o) {
    bool has = false;
    (*this)(has);
    if (!ok_) return;
    if (!has) {
      o.reset();
      return;
    }
    (*this)(o.emplace());
  }
  template <typename T>
  void operator()(std::shared_ptr<const T>& p) {
    bool has = false;
    (*this)(has);
    if (!ok_ || !has) return;
    auto made = std::make_shared<T>();
    (*this)(*made);
    if (ok_) p = std::move(made);
  }
  template <typename A, typename B>
  void operator()(std::pair<A, B>& p) {
    (*this)(p.first);
    (*this)(p.second);
  }
  template <Record T>
  void operator()(T& r) {
    cacheFields(*this, r);
  }

  bool word(uint64_t& v, size_t width) {
    if (!ok_ || rest_.size() < width) {
      fail();
      return false;
    }
    v = 0;
    for (size_t i = width; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(rest_[i]);
    rest_.remove_prefix(width);
    return true;
  }

 private:
  void fail() { ok_ = false; }
  // A count or length. Every element takes at least one byte, so a count
  // beyond the bytes left is damage: it never makes the reader loop or
  // allocate for nothing.
  bool count(size_t& n) {
    uint64_t v = 0;
    if (!word(v, 4)) return false;
    if (v > rest_.size()) {
      fail();
      return false;
    }
    n = static_cast<size_t>(v);
    return true;
  }

  std::string_view rest_;
  bool ok_ = true;
};

// Whether every real number of a record is finite; integers, texts and
// flags are always fine.
class FiniteCheck {
 public:
  bool ok = true;
  template <Number T>
  void operator()(T v) {
    if constexpr (std::floating_point<T>) ok = ok && std::isfinite(v);
  }
  void operator()(const std::string&) {}
  template <typename T>
  void operator()(const std::vector<T>& v) {
    for (const T& x : v) (*this)(x);
  }
  template <Table T>
  void operator()(const T& t) {
    for (const auto& [k, v] : t) (*this)(v);
  }
  template <typename T>
  void operator()(const std::optional<T>& o) {
    if (o) (*this)(*o);
  }
  template <typename A, typename B>
  void operator()(const std::pair<A, B>& p) {
    (*this)(p.first);
    (*this)(p.second);
  }
  template <Record T>
  void operator()(const T& r) {
    cacheFields(*this, r);
  }
};

}  // namespace

bool readCacheBytes(std::string_view bytes, const std::string& version,
                    std::map<std::string, hdrEntry>& headers,
                    std::map<std::string, dayEntry>& days) {
  if (bytes.size() < kMagic.size() + 8 || bytes.substr(0, kMagic.size()) != kMagic) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  In check(bytes.substr(body.size()));
  uint64_t stored = 0;
  check.word(stored, 8);
  if (stored != digest(body)) return false;

  In in(body.substr(kMagic.size()));
  std::string ver;
  in(ver);
  if (!in.ok() || ver != version) return false;
  std::map<std::string, hdrEntry> h;
  std::map<std::string, dayEntry> d;
  try {
    in(d);
    in(h);
  } catch (const std::exception&) {
    return false;  // out of memory on a huge file
  }
  if (!in.ok() || !in.done()) return false;
  headers = std::move(h);
  days = std::move(d);
  return true;
}

std::string writeCacheBytes(const std::map<std::string, hdrEntry>& headers,
                            const std::map<std::string, dayEntry>& days,
                            const std::string& version) {
  Out out;
  out.bytes.reserve(1024 + days.size() * 2048 + headers.size() * 96);
  out.bytes += kMagic;
  out(version);
  out(days);
  out(headers);
  return sealCacheBytes(std::move(out.bytes));
}

std::string sealCacheBytes(std::string body) {
  Out out;
  out.bytes = std::move(body);
  out.word(digest(out.bytes), 8);
  return std::move(out.bytes);
}

bool cacheCanKeep(const DaySummary& sum) {
  FiniteCheck c;
  c(sum);
  return c.ok;
}

}  // namespace plm
