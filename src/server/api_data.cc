#include "server/api_data.h"

#include <cmath>

#include "analysis/summaries.h"
#include "sources/source.h"
#include "core/format.h"
#include "core/number_text.h"
#include "server/answer.h"

namespace plm {

namespace {

struct OverviewAnswer {
  std::vector<std::shared_ptr<const DaySummary>> days;
  void toJSON(JsonWriter& w) const {
    w.beginObject();
    w.key("days");
    w.beginArray();
    for (const auto& d : days) d->toJSON(w);
    w.endArray();
    w.endObject();
  }
};

const Stat& statOf(const DaySummary& d, const std::string& key) {
  static const Stat zero;
  auto it = d.Stats.find(key);
  return it == d.Stats.end() ? zero : it->second;
}

int countOf(const DaySummary& d, const std::string& code) {
  auto it = d.Counts.find(code);
  return it == d.Counts.end() ? 0 : it->second;
}

// The 95th percentile of a curve statistic, shortest form; "" when absent.
std::string curveP95(const DaySummary& d, const std::string& key) {
  auto it = d.CurveStats.find(key);
  return it == d.CurveStats.end() ? std::string() : shortestPlain(it->second.P95);
}

// The device's usage in hours from STR.edf's "Duration" minutes; "" when absent.
std::string devUsage(const DaySummary& d) {
  auto it = d.STR.find("Duration");
  if (it == d.STR.end()) return "";
  double h = it->second / 60.0;
  return shortestPlain(std::round(h * 1000.0) / 1000.0);
}

}  // namespace

std::string csvNumber(double v) { return roundedText(v, 3); }

std::string shortestPlain(double v) { return numberText(v, Notation::Plain); }

std::string csvField(std::string_view s) {
  bool quote = !s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' ||
                              s.front() == '\n' || s.front() == '\v' || s.front() == '\f');
  for (char c : s) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  }
  if (!quote) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void apiOverview(const httplib::Request&, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, "no data loaded", 404);
    return;
  }
  writeJSON(res, OverviewAnswer{Summaries(*st)});
}

void apiDay(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, "no data loaded", 404);
    return;
  }
  std::string date = req.has_param("date") ? req.get_param_value("date") : "";
  Result<DayDetail> d = Detail(*st, date);
  if (!d.ok()) {
    httpErr(res, d.err(), 404);
    return;
  }
  encodeCurves(d.value());
  // The curves are nearly the whole answer: room for them at once spares
  // copying megabytes each time the text grows.
  size_t curves = 0;
  for (const Channel& c : d->Channels)
    for (const Segment& s : c.Segments) curves += s.B64.size() + 64;
  JsonWriter w;
  w.reserve(curves + 64 * 1024);
  writeJSONValue(w, d.value());
  writeJSONText(res, w);
}

void apiExport(const httplib::Request&, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, "no data loaded", 404);
    return;
  }
  std::string out =
      "date,source,mode,sessions,hours,AHI,OA,CA,H,UA,RERA,CSR_min,press_med,press_p95,"
      "epap_med,epap_p95,leak_med_Lmin,leak_p95_Lmin,rr_med,vt_med_mL,mv_med,spo2_min,"
      "spo2_mean,device_AHI,leak_source,leak_p95_curve_Lmin,device_usage_h\n";
  for (const auto& sp : Summaries(*st)) {
    const DaySummary& d = *sp;
    std::vector<std::string> f;
    f.reserve(27);
    f.push_back(d.Date);
    f.push_back(d.Source);
    f.push_back(d.Mode);
    f.push_back(std::to_string(d.Sessions));
    f.push_back(csvNumber(d.Hours));
    f.push_back(csvNumber(d.AHI));
    for (const char* code : {"OA", "CA", "H", "UA", "RERA"})
      f.push_back(std::to_string(countOf(d, code)));
    f.push_back(csvNumber(d.CSRMin));
    f.push_back(csvNumber(statOf(d, "press").Med));
    f.push_back(csvNumber(statOf(d, "press").P95));
    f.push_back(csvNumber(statOf(d, "epap").Med));
    f.push_back(csvNumber(statOf(d, "epap").P95));
    f.push_back(csvNumber(statOf(d, "leak").Med));
    f.push_back(csvNumber(statOf(d, "leak").P95));
    f.push_back(csvNumber(statOf(d, "rr").Med));
    f.push_back(csvNumber(statOf(d, "vt").Med));
    f.push_back(csvNumber(statOf(d, "mv").Med));
    f.push_back(csvNumber(statOf(d, "spo2").Min));
    f.push_back(csvNumber(statOf(d, "spo2").Mean));
    auto ahi = d.STR.find("AHI");
    f.push_back(ahi == d.STR.end() ? "" : csvNumber(ahi->second));
    std::string leakSource;
    if (d.StatSrc) {
      if (auto src = d.StatSrc->find("leak"); src != d.StatSrc->end()) leakSource = src->second;
    }
    f.push_back(leakSource);
    f.push_back(curveP95(d, "leak"));
    f.push_back(devUsage(d));
    for (size_t i = 0; i < f.size(); i++) {
      if (i) out += ',';
      out += csvField(f[i]);
    }
    out += '\n';
  }
  res.status = 200;
  res.set_header("Content-Disposition", "attachment; filename=\"cpap-summary.csv\"");
  res.set_content(std::move(out), "text/csv; charset=utf-8");
}

}  // namespace plm
