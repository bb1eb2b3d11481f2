// Reading a cache file. The file holds the summary of every day the device
// has recorded, years of them, and it is read on every open: building a
// generic JSON tree of it first and converting that tree cost more than the
// rest of a warm open together, and the generic parser's own event reading
// still half of it. The reader below takes the events of core/json_events.h
// as they come and fills the tables directly. A known key with a value of
// the wrong type rejects the whole file; unknown keys are skipped whatever
// they hold.
#include "card/cache_read.h"

#include <limits>
#include <vector>

#include "card/day_summary.h"
#include "core/json.h"
#include "core/json_events.h"

namespace plm {

namespace {

// One scalar as the parser reported it.
struct Scalar {
  enum Kind { Null, Bool, Int, Uint, Float, Str } kind = Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string* s = nullptr;

  bool isNumber() const { return kind == Int || kind == Uint || kind == Float; }
  bool isInteger() const { return kind == Int || kind == Uint; }
  double number() const {
    return kind == Int ? static_cast<double>(i) : kind == Uint ? static_cast<double>(u) : d;
  }
  template <typename I>
  I integer() const {
    return kind == Int ? static_cast<I>(i) : static_cast<I>(u);
  }
};

enum class Ctx {
  Top, Days, Day, Sum, Counts, Numbers, Texts, Stats, Stat, Checks, Check, Headers, Header, Skip
};

class CacheReader {
 public:
  CacheReader(std::map<std::string, hdrEntry>& headers, std::map<std::string, dayEntry>& days)
      : headers_(headers), days_(days) {}

  // The version the file names; empty when it names none.
  const std::string& version() const { return ver_; }

  bool null() { return scalar(Scalar{}); }
  bool boolean(bool v) {
    Scalar x{Scalar::Bool};
    x.b = v;
    return scalar(x);
  }
  bool number_integer(int64_t v) {
    Scalar x{Scalar::Int};
    x.i = v;
    return scalar(x);
  }
  bool number_unsigned(uint64_t v) {
    Scalar x{Scalar::Uint};
    x.u = v;
    return scalar(x);
  }
  bool number_float(double v) {
    Scalar x{Scalar::Float};
    x.d = v;
    return scalar(x);
  }
  bool string(std::string& v) {
    Scalar x{Scalar::Str};
    x.s = &v;
    return scalar(x);
  }

  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }

  bool start_object() {
    if (stack_.empty()) return push(Ctx::Top);
    switch (stack_.back()) {
      case Ctx::Skip:
        skip_++;
        return true;
      case Ctx::Top:
        if (key_ == "days") return push(Ctx::Days);
        if (key_ == "headers") return push(Ctx::Headers);
        if (key_ == "ver") return false;
        return push(Ctx::Skip);
      case Ctx::Days:
        name_ = key_;
        day_ = dayEntry{};
        return push(Ctx::Day);
      case Ctx::Day:
        if (key_ == "sum") {
          sum_ = std::make_shared<DaySummary>();
          return push(Ctx::Sum);
        }
        if (key_ == "sig") return false;
        return push(Ctx::Skip);
      case Ctx::Sum:
        if (key_ == "counts") return push(Ctx::Counts);
        if (key_ == "idx") return into(sum_->Indices);
        if (key_ == "str") return into(sum_->STR);
        if (key_ == "statSrc") {
          sum_->StatSrc.emplace();  // present, if empty: the day has a record
          return push(Ctx::Texts);
        }
        if (key_ == "stats") return intoStats(sum_->Stats);
        if (key_ == "curveStats") return intoStats(sum_->CurveStats);
        if (isSumScalar(key_) || key_ == "checks") return false;
        return push(Ctx::Skip);
      case Ctx::Stats:
        statKey_ = key_;
        stat_ = Stat{};
        return push(Ctx::Stat);
      case Ctx::Stat:
        if (isStatKey(key_)) return false;
        return push(Ctx::Skip);
      case Ctx::Headers:
        name_ = key_;
        hdr_ = hdrEntry{};
        return push(Ctx::Header);
      case Ctx::Header:
        if (isHeaderKey(key_)) return false;
        return push(Ctx::Skip);
      case Ctx::Checks:
        check_ = Check{};
        return push(Ctx::Check);
      case Ctx::Check:
        if (isCheckKey(key_)) return false;
        return push(Ctx::Skip);
      default:  // a value of a table of scalars
        return false;
    }
  }

  bool end_object() {
    if (stack_.back() == Ctx::Skip && skip_ > 0) {
      skip_--;
      return true;
    }
    const Ctx done = stack_.back();
    stack_.pop_back();
    switch (done) {
      case Ctx::Day:
        days_[name_] = std::move(day_);
        break;
      case Ctx::Sum:
        day_.Sum = std::move(sum_);
        break;
      case Ctx::Stat:
        stats_->emplace(statKey_, stat_);
        break;
      case Ctx::Header:
        headers_[name_] = hdr_;
        break;
      case Ctx::Check:
        sum_->Checks.push_back(std::move(check_));
        break;
      default:
        break;
    }
    return true;
  }

  bool start_array() {
    if (stack_.empty()) return false;
    switch (stack_.back()) {
      case Ctx::Skip:
        skip_++;
        return true;
      case Ctx::Sum:
        if (key_ == "checks") return push(Ctx::Checks);
        if (isSumScalar(key_) || isSumTable(key_)) return false;
        return push(Ctx::Skip);
      case Ctx::Top:
        if (key_ == "days" || key_ == "headers" || key_ == "ver") return false;
        return push(Ctx::Skip);
      case Ctx::Day:
        if (key_ == "sig" || key_ == "sum") return false;
        return push(Ctx::Skip);
      case Ctx::Stat:
        if (isStatKey(key_)) return false;
        return push(Ctx::Skip);
      case Ctx::Header:
        if (isHeaderKey(key_)) return false;
        return push(Ctx::Skip);
      case Ctx::Check:
        if (isCheckKey(key_)) return false;
        return push(Ctx::Skip);
      default:
        return false;
    }
  }

  bool end_array() {
    if (stack_.back() == Ctx::Skip && skip_ > 0) {
      skip_--;
      return true;
    }
    stack_.pop_back();
    return true;
  }

 private:
  static bool isSumScalar(const std::string& k) {
    return k == "date" || k == "sessions" || k == "hours" || k == "ahi" || k == "csrMin" ||
           k == "source" || k == "mode" || k == "firstOn" || k == "lastOff" || k == "shortOnly";
  }
  static bool isStatKey(const std::string& k) {
    return k == "med" || k == "p95" || k == "max" || k == "min" || k == "mean" || k == "n";
  }
  static bool isHeaderKey(const std::string& k) {
    return k == "z" || k == "m" || k == "s" || k == "d";
  }
  static bool isCheckKey(const std::string& k) {
    return k == "k" || k == "sessions" || k == "device" || k == "deviceAhi";
  }
  static bool isSumTable(const std::string& k) {
    return k == "counts" || k == "idx" || k == "str" || k == "statSrc" || k == "stats" ||
           k == "curveStats";
  }

  bool push(Ctx c) {
    stack_.push_back(c);
    if (c == Ctx::Skip) skip_ = 0;
    return true;
  }
  bool into(std::map<std::string, double>& m) {
    numbers_ = &m;
    return push(Ctx::Numbers);
  }
  bool intoStats(std::map<std::string, Stat>& m) {
    stats_ = &m;
    return push(Ctx::Stats);
  }

  // A header field: absent or null keeps the default; an unsigned value
  // must fit.
  static bool headerInt(const Scalar& v, int64_t& out) {
    if (v.kind == Scalar::Null) return true;
    if (v.kind == Scalar::Uint) {
      if (v.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
      out = static_cast<int64_t>(v.u);
      return true;
    }
    if (v.kind != Scalar::Int) return false;
    out = v.i;
    return true;
  }

  bool sumScalar(const Scalar& v) {
    DaySummary& s = *sum_;
    auto num = [&](double& out) {
      if (!v.isNumber()) return false;
      out = v.number();
      return true;
    };
    auto text = [&](std::string& out) {
      if (v.kind != Scalar::Str) return false;
      out = *v.s;
      return true;
    };
    if (key_ == "date") return text(s.Date);
    if (key_ == "sessions") {
      if (!v.isInteger()) return false;
      s.Sessions = v.integer<int>();
      return true;
    }
    if (key_ == "hours") return num(s.Hours);
    if (key_ == "ahi") return num(s.AHI);
    if (key_ == "csrMin") return num(s.CSRMin);
    if (key_ == "source") return text(s.Source);
    if (key_ == "mode") return text(s.Mode);
    if (key_ == "firstOn" || key_ == "lastOff") {
      if (!v.isInteger()) return false;
      (key_ == "firstOn" ? s.FirstOn : s.LastOff) = v.integer<int64_t>();
      return true;
    }
    if (key_ == "shortOnly") {
      if (v.kind != Scalar::Bool) return false;
      s.ShortOnly = v.b;
      return true;
    }
    // A table or "checks" may be null (absent); any other scalar is wrong.
    if (isSumTable(key_) || key_ == "checks") return v.kind == Scalar::Null;
    return true;  // an unknown key
  }

  bool scalar(const Scalar& v) {
    if (stack_.empty()) return false;  // the file is no object
    switch (stack_.back()) {
      case Ctx::Skip:
        return true;
      case Ctx::Top:
        if (key_ == "ver") {
          if (v.kind != Scalar::Str) return false;
          ver_ = *v.s;
          return true;
        }
        if (key_ == "days" || key_ == "headers") return v.kind == Scalar::Null;
        return true;
      case Ctx::Days:
      case Ctx::Headers:
      case Ctx::Stats:
        return false;  // each entry is an object
      case Ctx::Day:
        if (key_ == "sig") {
          if (v.kind == Scalar::Str) day_.Sig = *v.s;
          return v.kind == Scalar::Str || v.kind == Scalar::Null;
        }
        if (key_ == "sum") return v.kind == Scalar::Null;
        return true;
      case Ctx::Sum:
        return sumScalar(v);
      case Ctx::Counts:
        if (!v.isInteger()) return false;
        sum_->Counts.emplace(key_, v.integer<int>());
        return true;
      case Ctx::Numbers:
        if (!v.isNumber()) return false;
        numbers_->emplace(key_, v.number());
        return true;
      case Ctx::Texts:
        if (v.kind != Scalar::Str) return false;
        sum_->StatSrc->emplace(key_, *v.s);
        return true;
      case Ctx::Stat: {
        double* field = key_ == "med"    ? &stat_.Med
                        : key_ == "p95"  ? &stat_.P95
                        : key_ == "max"  ? &stat_.Max
                        : key_ == "min"  ? &stat_.Min
                        : key_ == "mean" ? &stat_.Mean
                                         : nullptr;
        if (field != nullptr) {
          if (!v.isNumber()) return false;
          *field = v.number();
          return true;
        }
        if (key_ == "n") {
          if (!v.isInteger()) return false;
          stat_.N = v.integer<int64_t>();
        }
        return true;
      }
      case Ctx::Checks:
        return false;  // each finding is an object
      case Ctx::Check: {
        if (key_ == "k") {
          if (v.kind != Scalar::Str) return false;
          check_.Kind = *v.s;
          return true;
        }
        double* field = key_ == "sessions"    ? &check_.Sessions
                        : key_ == "device"    ? &check_.Device
                        : key_ == "deviceAhi" ? &check_.DeviceAHI
                                              : nullptr;
        if (field == nullptr) return true;  // an unknown key
        if (!v.isNumber()) return false;
        *field = v.number();
        return true;
      }
      case Ctx::Header:
        if (key_ == "z") return headerInt(v, hdr_.Size);
        if (key_ == "m") return headerInt(v, hdr_.MTime);
        if (key_ == "s") return headerInt(v, hdr_.Start);
        if (key_ == "d") {
          if (v.kind == Scalar::Null) return true;
          if (!v.isNumber()) return false;
          hdr_.Dur = v.number();
        }
        return true;
    }
    return false;
  }

  std::map<std::string, hdrEntry>& headers_;
  std::map<std::string, dayEntry>& days_;
  std::vector<Ctx> stack_;
  int skip_ = 0;  // objects and arrays open inside the one being skipped
  std::string key_, ver_, name_, statKey_;
  dayEntry day_;
  std::shared_ptr<DaySummary> sum_;
  std::map<std::string, double>* numbers_ = nullptr;
  std::map<std::string, Stat>* stats_ = nullptr;
  Stat stat_;
  Check check_;
  hdrEntry hdr_;
};

}  // namespace

bool readCacheText(std::string_view text, const std::string& version,
                   std::map<std::string, hdrEntry>& headers,
                   std::map<std::string, dayEntry>& days) {
  std::map<std::string, hdrEntry> h;
  std::map<std::string, dayEntry> d;
  CacheReader reader(h, d);
  try {
    if (!readJsonEvents(text, reader)) return false;
  } catch (const std::exception&) {
    return false;  // out of memory on a huge file
  }
  if (reader.version() != version) return false;
  headers = std::move(h);
  days = std::move(d);
  return true;
}

std::string writeCacheText(const std::map<std::string, hdrEntry>& headers,
                           const std::map<std::string, dayEntry>& days, const std::string& version,
                           std::string* problem) {
  JsonWriter w;
  w.beginObject();
  w.key("days");
  w.beginObject();
  for (const auto& [date, e] : days) {
    w.key(date);
    w.beginObject();
    w.field("sig", e.Sig);
    if (e.Sum) {
      w.key("sum");
      e.Sum->toJSON(w);
    }
    w.endObject();
  }
  w.endObject();
  w.key("headers");
  w.beginObject();
  for (const auto& [path, e] : headers) {
    w.key(path);
    w.beginObject();
    w.field("z", e.Size);
    w.field("m", e.MTime);
    w.field("s", e.Start);
    w.field("d", e.Dur);
    w.endObject();
  }
  w.endObject();
  w.field("ver", version);
  w.endObject();
  if (!w.ok()) {
    *problem = w.problem();
    return std::string();
  }
  return w.take();
}

}  // namespace plm
