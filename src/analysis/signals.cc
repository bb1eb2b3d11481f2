#include <memory>
#include <vector>

#include "analysis/channels.h"
#include "analysis/classify.h"
#include "analysis/night_parts.h"
#include "core/format.h"
#include "edf/edf.h"
#include "platform/platform.h"

namespace plm {

namespace {

// File kinds in reading order; BRP (40 ms curves) only for a night's detail.
constexpr std::string_view kKinds[] = {"PLD", "SAD", "SA2", "BRP"};

// The samples of a signal in the channel's unit: the signal's own array
// when the factor is 1, else a scaled copy.
std::shared_ptr<const std::vector<float>> scaled(const std::shared_ptr<const EDFFile>& file,
                                                 const EDFSignal& sig, double factor) {
  if (factor == 1) return std::shared_ptr<const std::vector<float>>(file, &sig.Data);
  auto out = std::make_shared<std::vector<float>>();
  out->reserve(sig.Data.size());
  platform::prefaultForWrite(out->data(), sig.Data.size() * sizeof(float));
  for (float v : sig.Data) out->push_back(static_cast<float>(v * factor));
  return out;
}

// A zero is the oximeter's "no reading", not a value.
bool onlyAboveZero(std::string_view key) { return key == "spo2" || key == "pulse"; }

// Counts samples already in the channel's unit.
void tallySamples(Tally& tally, std::string_view key, std::span<const float> samples) {
  if (!onlyAboveZero(key)) {
    tally.add(samples);
    return;
  }
  thread_local std::vector<float> above;
  above.clear();
  for (float x : samples) {
    if (x > 0) above.push_back(x);
  }
  tally.add(above);
}

// Counts a signal's stored values, each distinct value converted once: to
// the float a whole read gives it, times `factor` as scaled() computes it.
void tallyDigital(Tally& tally, std::string_view key, const EDFSignal& sig, double factor) {
  thread_local std::vector<std::pair<int16_t, uint32_t>> distinct;
  thread_local std::vector<int16_t> values;
  thread_local std::vector<float> physical;
  countDigital(sig.Digital, distinct);
  values.resize(distinct.size());
  physical.resize(distinct.size());
  for (size_t i = 0; i < distinct.size(); i++) values[i] = distinct[i].first;
  physicalValues(sig, values, physical.data());
  const bool aboveZero = onlyAboveZero(key);
  for (size_t i = 0; i < distinct.size(); i++) {
    const float v = physical[i];
    const float x = factor == 1 ? v : static_cast<float>(v * factor);
    if (aboveZero && !(x > 0)) continue;
    tally.add(x, distinct[i].second);
  }
}

}  // namespace

Status checkNightSize(const SourceFS& fs, const std::vector<Session>& sessions, uint64_t maxBytes) {
  uint64_t total = 0;
  for (const Session& s : sessions) {
    for (std::string_view kind : kKinds) {
      auto files = s.Files.find(std::string(kind));
      if (files == s.Files.end()) continue;
      for (const std::string& path : files->second) {
        auto info = fs.stat(path);
        if (!info.ok() || info->Size <= 0) continue;  // reading it will fail or find nothing
        total += static_cast<uint64_t>(info->Size);
        if (total > maxBytes) {
          return Err(gofmt("%s: too large to show - the night's recordings exceed %d MB", path,
                           maxBytes >> 20));
        }
      }
    }
  }
  return okStatus();
}

NightSignals collectSignals(const SourceFS& fs, const std::vector<Session>& sessions,
                            bool detail) {
  const std::span<const ChannelDef> table = channelTable();
  NightSignals out;
  if (detail) out.channels.resize(table.size());
  for (const Session& s : sessions) {
    for (std::string_view kind : kKinds) {
      if (kind == "BRP" && !detail) continue;
      auto files = s.Files.find(std::string(kind));
      if (files == s.Files.end()) continue;
      const std::string_view match = matchKind(kind);
      for (const std::string& path : files->second) {
        // A night's figures need only how often each value came: without
        // its curves the file's stored values are counted as they are.
        auto read = ReadEDF(fs, path, false, detail ? EDFSamples::Physical : EDFSamples::Digital);
        if (!read.ok()) {
          out.err = read.error();
          continue;
        }
        auto file = std::make_shared<const EDFFile>(std::move(read).value());
        for (size_t row = 0; row < table.size(); row++) {
          const ChannelDef& def = table[row];
          if (def.kind != match) continue;
          const EDFSignal* sig = file->Lookup(std::span<const std::string_view>(def.signals));
          if (sig == nullptr || (detail ? sig->Data.empty() : sig->Digital.empty())) continue;
          const UnitNorm unit = normUnit(def.key, sig->Dimension);
          if (!detail) {
            if (!def.curveOnly) {
              tallyDigital(out.tallies[std::string(def.key)], def.key, *sig, unit.factor);
            }
            continue;
          }
          auto samples = scaled(file, *sig, unit.factor);
          if (!def.curveOnly) tallySamples(out.tallies[std::string(def.key)], def.key, *samples);
          std::optional<Channel>& ch = out.channels[row];
          if (!ch) {
            ch.emplace();
            ch->Key = def.key;
            ch->Label = def.label;
            ch->Unit = unit.unit;
            ch->Rate = file->RecDuration > 0 ? sig->Samples / file->RecDuration : 0;
          }
          ch->Segments.push_back(
              Segment{static_cast<double>(file->Start.time_since_epoch().count()),
                      std::move(samples), {}});
        }
      }
    }
  }
  return out;
}

}  // namespace plm
