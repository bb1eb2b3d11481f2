/*
 * Builds one day of the card. For each planned session, NightBuilder synthesises slow and oximetry
 * signals, and on detail days also breathing. On detail days it writes BRP, PLD and oximetry files
 * plus EVE and CSL annotation files; on other used days the signals are made only for the
 * statistics. Per-prefix histograms take the same digital samples that go into the PLD and
 * oximetry files, so the STR.edf percentiles match what a reader of those files would compute. On
 * devices with crcSideFiles, each written file is followed by a .crc companion.
 */
#include "night.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "crc.h"
#include "histogram.h"
#include "physio.h"
#include "rng.h"

namespace plm::gencard {

namespace {

// Converts through toDigital, so NaN samples become the signal's missing value.
std::vector<int16_t> digitize(const EdfSignal& s, const std::vector<float>& v) {
  std::vector<int16_t> d(v.size());
  for (size_t i = 0; i < v.size(); ++i) d[i] = toDigital(s, v[i]);
  return d;
}

// The .crc companion of a DATALOG file on the S10 family. The devices'
// checksum algorithm is their own; we store a CRC-32 and the length, which
// keeps the companion files as deterministic and as sized as on a card.
std::string sideCrc(std::string_view bytes) {
  // Eight bytes: the CRC-32, then the file length, each little-endian.
  const uint32_t c = crc32(bytes);
  const auto len = static_cast<uint32_t>(bytes.size());
  std::string out(8, '\0');
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    out[4 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
  }
  return out;
}

// The PLD signals by label, pointing into the synthesised series.
const std::vector<float>* slowSeries(const SlowSignals& s, const std::string& label) {
  // A label with no series here yields nullptr, and that signal then gets an empty sample vector.
  if (label == "MaskPress.2s") return &s.maskPress;
  if (label == "Press.2s") return &s.press;
  if (label == "EprPress.2s") return &s.epap;
  if (label == "Leak.2s") return &s.leak;
  if (label == "RespRate.2s") return &s.respRate;
  if (label == "TidVol.2s") return &s.tidalVolume;
  if (label == "MinVent.2s") return &s.minuteVent;
  if (label == "TgtVent.2s") return &s.targetVent;
  if (label == "Snore.2s") return &s.snore;
  if (label == "FlowLim.2s") return &s.flowLimit;
  if (label == "IERatio.2s") return &s.ieRatio;
  if (label == "B5ITime.2s") return &s.tiAvg;
  if (label == "B5ETime.2s") return &s.teAvg;
  if (label == "Ti.2s") return &s.ti;
  return nullptr;
}

// "Leak.2s" gives "Leak"; a label without a dot is kept whole.
std::string prefixOf(const std::string& label) { return label.substr(0, label.find('.')); }

class NightBuilder {
 public:
  NightBuilder(const CardContext& ctx, const DayPlan& day, const FileOut& out)
      : ctx_(ctx), p_(*ctx.device), day_(day), out_(out) {
    folder_ = "DATALOG/" + compactDate(day.day * 86400);
  }

  Result<NightFacts> run() {
    NightFacts f;
    f.day = day_.day;
    f.used = day_.used;
    // Detail applies only to used days; an unused day returns with no sessions, events or files.
    f.detail = day_.detail && day_.used;
    if (!day_.used) return f;

    for (const SessionPlan& s : day_.sessions) {
      Status st = session(s, f);
      if (!st) return st.err();
    }
    Status st = eventFiles(f);
    if (!st) return st.err();
    // Events are gathered session by session, then sorted by time for the manifest; std::sort does
    // not keep the order of events with equal times.
    std::sort(f.events.begin(), f.events.end(),
              [](const PlannedEvent& a, const PlannedEvent& b) { return a.time < b.time; });
    dailyValues(f);
    return f;
  }

 private:
  // Adds the size of the file, and of its companion, to f.bytes only after each put succeeded. The
  // companion path drops the last four characters, so "X_PLD.edf" gives "X_PLD.crc".
  Status write(NightFacts& f, const std::string& path, const std::string& bytes, WallTime mtime) {
    Status st = out_(path, bytes, mtime);
    if (!st) return st;
    f.bytes += static_cast<int64_t>(bytes.size());
    if (p_.crcSideFiles) {
      const std::string crcPath = path.substr(0, path.size() - 4) + ".crc";
      const std::string c = sideCrc(bytes);
      st = out_(crcPath, c, mtime);
      if (!st) return st;
      f.bytes += static_cast<int64_t>(c.size());
    }
    return okStatus();
  }

  // Only recording, start and crcDecimals differ from the EdfHeader defaults. The patient field
  // stays empty, so encodeSignalFile fills it from the content.
  EdfHeader header(WallTime start) const {
    EdfHeader h;
    h.recording = recordingField(p_, ctx_.serial, start);
    h.start = start;
    h.crcDecimals = p_.crcDecimals;
    return h;
  }

  Status session(const SessionPlan& s, NightFacts& f) {
    // Both syntheses run for every session, detail or not, because the STR.edf percentiles need
    // their samples.
    const SlowSignals slow = synthSlow(s, day_.therapy, ctx_.patient);
    const Oximetry oxi = synthOximetry(s, ctx_.patient, ctx_.oximeter);

    EdfSignalFile pld;
    pld.header = header(s.start + s.pldHeader);
    pld.signals = pldSignals(p_);
    // One data record per minute of the session.
    pld.numRecords = s.minutes;
    for (const EdfSignal& sig : pld.signals) {
      const std::vector<float>* series = slowSeries(slow, sig.label);
      pld.data.push_back(series ? digitize(sig, *series) : std::vector<int16_t>());
      // Histograms are keyed by label prefix and created on first sight from that signal's digital
      // range. Later sessions add to the same histogram, so the day's percentiles span all its
      // sessions.
      SampleHistogram& pool = pools_.try_emplace(prefixOf(sig.label), sig).first->second;
      for (int16_t d : pld.data.back()) pool.add(d);
    }

    EdfSignalFile ox;
    ox.header = header(s.start + s.pldHeader);
    ox.signals = oximetrySignals(p_);
    ox.numRecords = s.minutes;
    for (const EdfSignal& sig : ox.signals) {
      // A signal whose label starts with "Pulse" takes the pulse series. Every other oximetry
      // signal is treated as SpO2 and counted with positiveOnly, which keeps values of 0 or below
      // out of the percentiles.
      const bool isPulse = sig.label.rfind("Pulse", 0) == 0;
      ox.data.push_back(digitize(sig, isPulse ? oxi.pulse : oxi.spo2));
      if (!isPulse) {
        if (!spo2_) spo2_.emplace(sig);
        for (int16_t d : ox.data.back()) spo2_->add(d, true);
      }
    }

    SessionFacts sf;
    sf.id = stemOf(s.idStem());
    sf.start = s.fileStart();
    sf.end = s.fileEnd();
    const WallTime closed = s.fileEnd();

    // Only detail days write signal files, so sf.files stays empty otherwise. The BRP name comes
    // from the session start, while PLD and oximetry share a stem offset by pldStem.
    if (f.detail) {
      EdfSignalFile brp;
      brp.header = header(s.start + s.brpHeader);
      brp.signals = brpSignals(p_);
      brp.numRecords = s.minutes;
      brp.data.resize(brp.signals.size());
      synthBreathing(s, slow, ctx_.patient, brp.signals[0], brp.signals[1], brp.data[0],
                     brp.data[1], brp.signals.size() > 2 ? &brp.data[2] : nullptr);
      const std::string brpPath = folder_ + "/" + stemOf(s.start) + "_BRP.edf";
      const std::string pldPath = folder_ + "/" + stemOf(s.start + s.pldStem) + "_PLD.edf";
      const std::string oxPath = folder_ + "/" + stemOf(s.start + s.pldStem) + "_" + p_.oximetryKind + ".edf";
      // Writing stops at the first failure; all three files take the session's closing time as
      // mtime.
      Status st = write(f, brpPath, encodeSignalFile(brp), closed);
      if (st) st = write(f, pldPath, encodeSignalFile(pld), closed);
      if (st) st = write(f, oxPath, encodeSignalFile(ox), closed);
      if (!st) return st;
      sf.files = {brpPath, pldPath, oxPath};
      std::sort(sf.files.begin(), sf.files.end());
    }
    f.sessions.push_back(std::move(sf));

    // The day's duration is the sum, over its sessions, of mask-off minute minus mask-on minute.
    const int on = s.maskOnMinute(day_.day), off = s.maskOffMinute(day_.day);
    f.maskOn.push_back(on);
    f.maskOff.push_back(off);
    f.durationMin += off - on;
    for (const PlannedEvent& e : s.events) {
      f.events.push_back(e);
      ++f.counts[static_cast<int>(e.kind)];
    }
    for (const CsrPeriod& c : s.csr) {
      ++f.csrPeriods;
      f.csrSeconds += c.duration;
    }
    return okStatus();
  }

  // Event files: the AirSense 11 writes EVE and CSL per session; the S10
  // family one pair per day folder, starting just before its first session
  // and covering all of them.
  Status eventFiles(NightFacts& f) {
    const auto& sessions = day_.sessions;
    std::vector<std::pair<size_t, size_t>> groups;  // [first, last] session of each pair of files
    if (p_.eventFilesPerSession) {
      for (size_t i = 0; i < sessions.size(); ++i) groups.push_back({i, i});
    } else {
      // A single group that spans every session of the day.
      groups.push_back({0, sessions.size() - 1});
    }
    for (const auto& [first, last] : groups) {
      const WallTime stem = sessions[first].start - sessions[first].eventStem;
      // On per-session devices, onsets count from the stem; on the others, from one second after
      // it. An event at stem + 100 s therefore gets onset 100 or 99.
      const WallTime start = p_.eventFilesPerSession ? stem : stem + 1;
      // Each list begins with "Recording starts" at onset 0. Each CSR period becomes a start and
      // an end annotation, both of zero duration.
      std::vector<EdfAnnotation> eve{{0, 0, "Recording starts"}};
      std::vector<EdfAnnotation> csl{{0, 0, "Recording starts"}};
      for (size_t i = first; i <= last; ++i) {
        for (const PlannedEvent& e : sessions[i].events)
          eve.push_back({e.time - start, e.duration, eventText(e.kind)});
        for (const CsrPeriod& c : sessions[i].csr) {
          csl.push_back({c.start - start, 0, "CSR Start"});
          csl.push_back({c.start + c.duration - start, 0, "CSR End"});
        }
      }
      // On non-detail days the lists are built but never written.
      if (!f.detail) continue;
      EdfHeader h = header(start);
      h.reserved = "EDF+D";
      // A record duration of 0, which EDF+ allows for files that hold only annotations.
      h.recDuration = 0;
      // Both files take the closing time of the last session in the group.
      const WallTime closed = sessions[last].fileEnd();
      const std::string base = folder_ + "/" + stemOf(stem);
      const std::string cslPath = base + "_CSL.edf", evePath = base + "_EVE.edf";
      Status st = write(f, cslPath, encodeAnnotationFile(h, annotationSignal(p_), csl), closed);
      if (st) st = write(f, evePath, encodeAnnotationFile(h, annotationSignal(p_), eve), closed);
      if (!st) return st;
      f.eventFiles.push_back(cslPath);
      f.eventFiles.push_back(evePath);
    }
    return okStatus();
  }

  // The day's record in STR.edf: settings, usage, indices and the device's
  // percentiles, taken from the same 2-second values the PLD files hold.
  void dailyValues(NightFacts& f) {
    // A separate random stream, seeded from the day's seed, supplies the values that do not come
    // from samples, so they stay fixed for a given day.
    Rng r(mixSeed(day_.seed, 0x737472));  // "str"
    auto& v = f.str;
    for (const auto& [label, value] : day_.settings) v[label] = value;

    // Returns 0 for a prefix that has no histogram, and quantile also returns 0 for an empty one.
    auto pct = [&](const std::string& name, double q) {
      auto it = pools_.find(name);
      return it == pools_.end() ? 0.0 : it->second.quantile(q);
    };
    // Each pair maps an STR name to the PLD prefix whose samples give its .50, .95 and .Max
    // values, the last being quantile 1.0, the largest counted value. TgtIPAP comes from Press and
    // TgtEPAP from EprPress. Pairs whose histogram is absent or empty are skipped and leave no
    // keys.
    const std::pair<const char*, const char*> trio[] = {
        {"MaskPress", "MaskPress"}, {"TgtIPAP", "Press"}, {"TgtEPAP", "EprPress"}, {"MinVent", "MinVent"},
        {"RespRate", "RespRate"},   {"TidVol", "TidVol"}, {"TgtVent", "TgtVent"},   {"IERatio", "IERatio"},
        {"Ti", "Ti"}};
    for (const auto& [strName, pldName] : trio) {
      if (!pools_.count(pldName) || pools_.at(pldName).count() == 0) continue;
      v[std::string(strName) + ".50"] = pct(pldName, 0.5);
      v[std::string(strName) + ".95"] = pct(pldName, 0.95);
      v[std::string(strName) + ".Max"] = pct(pldName, 1.0);
    }
    // Leak keys are written even without Leak samples, with the value 0.
    v["Leak.50"] = pct("Leak", 0.5);
    v["Leak.95"] = pct("Leak", 0.95);
    v["Leak.70"] = pct("Leak", 0.7);
    v["Leak.Max"] = pct("Leak", 1.0);
    // These are derived from other percentiles by fixed offsets: a Press 95th percentile of 11.3
    // gives BlowPress.95 = 11.7.
    v["BlowPress.95"] = pct("Press", 0.95) + 0.4;
    v["BlowPress.5"] = pct("EprPress", 0.05) + 0.2;
    v["Flow.95"] = pct("TidVol", 0.95) * 1.2 + v["Leak.50"];
    v["Flow.5"] = 0.2 + pct("Leak", 0.05);
    // The two branches use different scales. With Leak.50 = 0.3, the AirSense 11 branch gives 0.75
    // to 0.85 and the other models give 48 to 54.
    v["BlowFlow.50"] = p_.model == Model::AirSense11 ? 0.45 + v["Leak.50"] + r.uniform(0, 0.1)
                                                     : 30 + 60 * v["Leak.50"] + r.uniform(0, 6);
    const double humLevel = day_.settings.count("S.HumLevel") ? day_.settings.at("S.HumLevel") : 4;
    const double temp = day_.settings.count("S.Temp") ? day_.settings.at("S.Temp") : 27;
    v["AmbHumidity.50"] = std::round(r.uniform(7, 14));
    v["HumTemp.50"] = 20 + 6 * humLevel + r.uniform(-3, 3);
    v["HTubeTemp.50"] = temp - 3 + r.uniform(-1, 1);
    v["HTubePow.50"] = r.uniform(12, 30);
    v["HumPow.50"] = 7 * humLevel + r.uniform(-4, 4);
    // Only the AirCurve 10 gets SpontCyc%; with fixed therapy the lower bound is 80 instead of 88.
    if (p_.model == Model::AirCurve10) v["SpontCyc%"] = r.uniform(day_.therapy.fixed ? 80 : 88, 100);
    if (spo2_ && spo2_->count() > 0) {
      v["SpO2.50"] = spo2_->quantile(0.5);
      v["SpO2.95"] = spo2_->quantile(0.95);
      v["SpO2.Max"] = spo2_->quantile(1.0);
      // The number of counted SpO2 samples below 90, divided by 60 and rounded: 150 samples give
      // 3.
      v["SpO2Thresh"] = std::round(static_cast<double>(spo2_->countBelow(90)) / 60.0);
    }

    const auto sessions = static_cast<double>(day_.sessions.size());
    // With maskEventsCountSessions the value equals the number of sessions; otherwise it is two
    // per session.
    v["MaskEvents"] = p_.maskEventsCountSessions ? sessions : 2 * sessions;
    v["Duration"] = f.durationMin;
    // OnDuration equals Duration or, with probability 0.3, one minute more.
    v["OnDuration"] = f.durationMin + (r.chance(0.3) ? 1 : 0);
    const double hours = f.durationMin / 60.0;
    const auto& c = f.counts;
    // Kinds 0 to 3 make up AHI, kind 2 alone gives HI, kinds 0, 1 and 3 give AI, and kind 4 gives
    // RIN. For example, 3 events of kind 0 and 2 of kind 2 over 7.5 hours give AHI ≈ 0.67.
    const double oa = c[0], ca = c[1], h = c[2], ua = c[3], rera = c[4];
    // A day with zero duration gets none of the index keys.
    if (hours > 0) {
      v["AHI"] = (oa + ca + h + ua) / hours;
      v["HI"] = h / hours;
      v["AI"] = (oa + ca + ua) / hours;
      v["OAI"] = oa / hours;
      v["CAI"] = ca / hours;
      v["UAI"] = ua / hours;
      v["RIN"] = rera / hours;
    }
    // CSR is stored in whole minutes: 754 seconds gives 13.
    v["CSR"] = std::round(f.csrSeconds / 60.0);
    // Every fault value is written as 0.
    for (const char* fault : {"Fault.Device", "Fault.Alarm", "Fault.Humidifier", "Fault.HeatedTube"}) v[fault] = 0;
  }

  // These members are references; the builder lives only inside buildNight, so the context, plan
  // and callback outlive it.
  const CardContext& ctx_;
  const DeviceProfile& p_;
  const DayPlan& day_;
  const FileOut& out_;
  std::string folder_;
  std::map<std::string, SampleHistogram> pools_;  // by PLD label prefix ("Leak", ...)
  // Created from the first SpO2 signal seen and shared by all sessions. It stays empty when the
  // profile has no such signal, and then STR.edf gets no SpO2 keys.
  std::optional<SampleHistogram> spo2_;
};

}  // namespace

Result<NightFacts> buildNight(const CardContext& ctx, const DayPlan& day, const FileOut& out) {
  NightBuilder b(ctx, day, out);
  return b.run();
}

}  // namespace plm::gencard
