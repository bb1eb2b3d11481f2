#include <memory>

#include "analysis/channels.h"
#include "analysis/classify.h"
#include "analysis/night_parts.h"
#include "core/format.h"
#include "edf/edf.h"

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
  for (float v : sig.Data) out->push_back(static_cast<float>(v * factor));
  return out;
}

// Appends the samples times `factor` (computed as scaled() does, so that
// both give the same floats); a night's summary needs no curve of them.
void addToPool(std::vector<float>& pool, std::string_view key, std::span<const float> samples,
               double factor = 1) {
  if (key == "spo2" || key == "pulse") {
    // A zero is the oximeter's "no reading", not a value.
    for (float v : samples) {
      const float x = factor == 1 ? v : static_cast<float>(v * factor);
      if (x > 0) pool.push_back(x);
    }
    return;
  }
  if (factor == 1) {
    pool.insert(pool.end(), samples.begin(), samples.end());
    return;
  }
  const size_t at = pool.size();
  pool.resize(at + samples.size());
  for (size_t k = 0; k < samples.size(); k++) {
    pool[at + k] = static_cast<float>(samples[k] * factor);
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
        auto read = ReadEDF(fs, path);
        if (!read.ok()) {
          out.err = read.error();
          continue;
        }
        auto file = std::make_shared<const EDFFile>(std::move(read).value());
        for (size_t row = 0; row < table.size(); row++) {
          const ChannelDef& def = table[row];
          if (def.kind != match) continue;
          const EDFSignal* sig = file->Lookup(std::span<const std::string_view>(def.signals));
          if (sig == nullptr || sig->Data.empty()) continue;
          const UnitNorm unit = normUnit(def.key, sig->Dimension);
          if (!detail) {
            if (!def.curveOnly) {
              addToPool(out.pools[std::string(def.key)], def.key, sig->Data, unit.factor);
            }
            continue;
          }
          auto samples = scaled(file, *sig, unit.factor);
          if (!def.curveOnly) addToPool(out.pools[std::string(def.key)], def.key, *samples);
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
