#include "server/api_data.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>

#include "analysis/summaries.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/platform.h"
#include "server/answer.h"
#include "server/api_oximetry.h"
#include "server/day_curves.h"
#include "sources/source.h"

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

// Nights whose answers are built and sent at once. Each holds its curves
// (up to twice kMaxNightBytes) until the last byte is sent; further
// requests wait for a turn.
constexpr int kNightsAtOnce = 2;

// Samples per piece of a streamed curve: a multiple of three, so that the
// pieces' Base64 texts join into the text of the whole curve (256 KiB).
constexpr size_t kPieceSamples = 3 * 16384;

class NightTurns {
 public:
  void take() {
    std::unique_lock<std::mutex> g(mu_);
    cv_.wait(g, [&] { return free_ > 0; });
    free_--;
  }
  void give() {
    {
      std::lock_guard<std::mutex> g(mu_);
      free_++;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int free_ = kNightsAtOnce;
};

NightTurns& nightTurns() {
  static NightTurns t;
  return t;
}

// One night's answer from the request to its last byte. The JSON text is
// written first with an empty place for every curve; sending then fills
// each place with the curve's Base64 text, encoded piece by piece, so only
// the curves' samples are ever held whole. Destroyed when the answer is
// done: the turn is given back and the freed memory returned to the
// system (members go in reverse order, the detail first).
struct NightAnswer {
  struct Release {
    ~Release() { platform::returnFreeMemory(); }
  } release;
  struct Turn {
    Turn() { nightTurns().take(); }
    ~Turn() { nightTurns().give(); }
  } turn;
  DayDetail detail;
  std::string text;                   // the JSON, "data" left empty
  std::vector<size_t> holes;          // where each curve's text goes
  std::vector<const Segment*> curves; // in the order of the holes
  size_t next = 0;                    // the next curve to send
  size_t sent = 0;                    // bytes of `text` sent
  size_t offset = 0;                  // bytes of the answer sent
  // The page's binary form: `text` is everything before the samples and
  // every hole lies at its end, so the curves follow it one after another.
  bool binary = false;

  // The answer's length: the text and every curve's Base64 text, four
  // characters for each three bytes begun (four bytes a sample in the
  // binary form).
  size_t length() const {
    size_t n = text.size();
    for (const Segment* c : curves)
      n += binary ? c->samples().size() * 4 : (c->samples().size() * 4 + 2) / 3 * 4;
    return n;
  }

  // Sends the text up to the next curve and that curve; the rest of the
  // text once every curve is out. False when the connection failed (or the
  // library asks for another part than the next).
  bool sendNext(size_t at, httplib::DataSink& sink) {
    if (at != offset) return false;
    auto put = [&](const char* data, size_t n) {
      offset += n;
      return sink.write(data, n);
    };
    if (next == curves.size()) {
      if (!put(text.data() + sent, text.size() - sent)) return false;
      sent = text.size();
      return true;
    }
    if (!put(text.data() + sent, holes[next] - sent)) return false;
    sent = holes[next];
    const std::span<const float> samples = curves[next++]->samples();
    std::string piece;
    for (size_t i = 0; i < samples.size(); i += kPieceSamples) {
      const auto part = samples.subspan(i, std::min(kPieceSamples, samples.size() - i));
      if (binary) {
        piece.clear();
        appendF32(piece, part);
      } else {
        piece = encodeF32(part);
      }
      if (!put(piece.data(), piece.size())) return false;
    }
    return true;
  }
};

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
    httpErr(res, ErrCode::NoData, "no data loaded", 404);
    return;
  }
  writeJSON(res, OverviewAnswer{Summaries(*st)});
}

void apiDay(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, ErrCode::NoData, "no data loaded", 404);
    return;
  }
  std::string date = req.has_param("date") ? req.get_param_value("date") : "";
  auto night = std::make_shared<NightAnswer>();  // waits for a turn
  Result<DayDetail> d = Detail(*st, date);
  if (!d.ok()) {
    httpErr(res, d.err(), 404);
    return;
  }
  night->detail = std::move(d).value();
  // The page names the curves it draws; other callers get every channel.
  if (auto keys = requestedChannels(req)) keepChannels(night->detail, *keys);
  night->binary = wantsNightBinary(req);
  JsonWriter w;
  writeJSONValue(w, night->detail);
  if (!w.ok()) {
    writeJSONText(res, w);
    return;
  }
  night->holes = w.holes();
  night->text = w.take();
  for (const Channel& c : night->detail.Channels)
    for (const Segment& s : c.Segments) night->curves.push_back(&s);
  if (night->curves.size() != night->holes.size()) {
    logf("day %s: %d curves but %d places in the answer", date, night->curves.size(),
         night->holes.size());
    httpErr(res, "night answer could not be built", 500);
    return;
  }
  if (night->binary) {
    night->text = nightBinaryPrefix(night->text, night->curves);
    night->holes.assign(night->curves.size(), night->text.size());
  } else {
    night->text += '\n';
  }
  // The page asks for a night whole; a part of it would have to be
  // encoded from its start anyway.
  const_cast<httplib::Request&>(req).ranges.clear();
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content_provider(night->length(),
                           night->binary ? "application/octet-stream" : "application/json",
                           [night](size_t at, size_t, httplib::DataSink& sink) {
                             return night->sendNext(at, sink);
                           });
}

namespace {

// The export's columns of a night's oximeter figures, in header order.
constexpr size_t kOxiColumns = 8;

template <typename T>
std::string optionalNumber(const std::optional<T>& v) {
  return v ? csvNumber(double(*v)) : std::string();
}

void appendOxiFields(std::vector<std::string>& f, const OxiFigures& x) {
  f.push_back(csvNumber(x.Hours));
  f.push_back(optionalNumber(x.SpO2Median));
  f.push_back(optionalNumber(x.SpO2Min));
  f.push_back(csvNumber(x.Below90Pct));
  f.push_back(csvNumber(x.Below88Pct));
  f.push_back(optionalNumber(x.Desat3PerHour));
  f.push_back(optionalNumber(x.Desat4PerHour));
  f.push_back(optionalNumber(x.PulseMedian));
}

}  // namespace

void apiExport(const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<const Store> st = cur();
  if (!st) {
    httpErr(res, ErrCode::NoData, "no data loaded", 404);
    return;
  }
  // A period's CSV: the days from "from" to "to", both included, either
  // bound left open when absent. Without either, every day, as before.
  std::string from, to;
  if (!dateBounds(req, res, &from, &to)) return;
  std::string out =
      "date,source,mode,sessions,hours,AHI,OA,CA,H,UA,RERA,CSR_min,press_med,press_p95,"
      "epap_med,epap_p95,leak_med_Lmin,leak_p95_Lmin,rr_med,vt_med_mL,mv_med,spo2_min,"
      "spo2_mean,device_AHI,leak_source,leak_p95_curve_Lmin,device_usage_h,spo2_source,"
      "oxi_hours,oxi_spo2_median,oxi_spo2_min,oxi_below90_pct,oxi_below88_pct,"
      "oxi_desat3_per_h,oxi_desat4_per_h,oxi_pulse_median\n";
  // The oximeter's figures of a night stand in only where the device kept
  // no saturation of its own; the source column says whose they are.
  const auto oxi = oximetryNights();
  for (const auto& sp : Summaries(*st)) {
    const DaySummary& d = *sp;
    if ((!from.empty() && d.Date < from) || (!to.empty() && d.Date > to)) continue;
    std::vector<std::string> f;
    f.reserve(36);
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
    auto night = oxi.find(d.Date);
    if (statOf(d, "spo2").N > 0) {
      f.push_back("device");
      f.resize(f.size() + kOxiColumns, "");
    } else if (night != oxi.end()) {
      f.push_back("oximeter");
      appendOxiFields(f, night->second.Figures);
    } else {
      f.resize(f.size() + 1 + kOxiColumns, "");
    }
    for (size_t i = 0; i < f.size(); i++) {
      if (i) out += ',';
      out += csvField(f[i]);
    }
    out += '\n';
  }
  res.status = 200;
  // A period's file names its bounds (dates only, so nothing needs quoting).
  std::string name = "cpap-summary";
  if (!from.empty() || !to.empty()) name += "_" + (from.empty() ? "start" : from) + "_" + (to.empty() ? "end" : to);
  res.set_header("Content-Disposition", "attachment; filename=\"" + name + ".csv\"");
  res.set_content(std::move(out), "text/csv; charset=utf-8");
}

}  // namespace plm
