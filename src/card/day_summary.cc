#include "card/day_summary.h"

#include <type_traits>

#include <nlohmann/json.hpp>

namespace plm {

void DaySummary::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("date", Date);
  w.field("sessions", Sessions);
  w.field("hours", Hours);
  w.field("counts", Counts);
  w.field("ahi", AHI);
  w.field("idx", Indices);
  w.field("stats", Stats);
  w.field("csrMin", CSRMin);
  w.field("source", Source);
  w.fieldOmitEmpty("str", STR);
  w.fieldOmitEmpty("mode", Mode);
  w.fieldOmitEmpty("firstOn", FirstOn);
  w.fieldOmitEmpty("lastOff", LastOff);
  // Present but empty is an answer of its own: the day has a record.
  if (StatSrc) w.field("statSrc", *StatSrc);
  w.fieldOmitEmpty("curveStats", CurveStats);
  w.fieldOmitEmpty("checks", Checks);
  w.endObject();
}

namespace {

using json = nlohmann::json;

// Each reader leaves `out` alone when the key is absent and fails when the
// value has the wrong type.
bool get(const json& j, const char* key, double& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return true;
}

template <typename I>
  requires std::is_integral_v<I>
bool get(const json& j, const char* key, I& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (it->is_number_integer()) {
    out = it->get<I>();
    return true;
  }
  return false;
}

bool get(const json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A table of values; `one` reads one value.
template <typename V, typename F>
bool getMap(const json& j, const char* key, std::map<std::string, V>& out, F one) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (auto e = it->begin(); e != it->end(); ++e) {
    V v{};
    if (!one(e.value(), v)) return false;
    out.emplace(e.key(), std::move(v));
  }
  return true;
}

// As getMap, for a table whose absence differs from its being empty.
template <typename V, typename F>
bool getOptMap(const json& j, const char* key, std::optional<std::map<std::string, V>>& out,
               F one) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  out.emplace();
  return getMap(j, key, *out, one);
}

bool number(const json& j, double& v) {
  if (!j.is_number()) return false;
  v = j.get<double>();
  return true;
}

bool integer(const json& j, int& v) {
  if (!j.is_number_integer()) return false;
  v = j.get<int>();
  return true;
}

bool text(const json& j, std::string& v) {
  if (!j.is_string()) return false;
  v = j.get<std::string>();
  return true;
}

}  // namespace

bool statFromJSON(const json& j, Stat& out) {
  if (!j.is_object()) return false;
  return get(j, "med", out.Med) && get(j, "p95", out.P95) && get(j, "max", out.Max) &&
         get(j, "min", out.Min) && get(j, "mean", out.Mean) && get(j, "n", out.N);
}

bool daySummaryFromJSON(const json& j, DaySummary& out) {
  if (!j.is_object()) return false;
  bool ok = get(j, "date", out.Date) && get(j, "sessions", out.Sessions) &&
            get(j, "hours", out.Hours) && getMap(j, "counts", out.Counts, integer) &&
            get(j, "ahi", out.AHI) && getMap(j, "idx", out.Indices, number) &&
            getMap(j, "stats", out.Stats, statFromJSON) && get(j, "csrMin", out.CSRMin) &&
            get(j, "source", out.Source) && getMap(j, "str", out.STR, number) &&
            get(j, "mode", out.Mode) && get(j, "firstOn", out.FirstOn) &&
            get(j, "lastOff", out.LastOff) && getOptMap(j, "statSrc", out.StatSrc, text) &&
            getMap(j, "curveStats", out.CurveStats, statFromJSON);
  if (!ok) return false;
  if (auto it = j.find("checks"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) return false;
    for (const json& c : *it) {
      if (!c.is_string()) return false;
      out.Checks.push_back(c.get<std::string>());
    }
  }
  return true;
}

}  // namespace plm
