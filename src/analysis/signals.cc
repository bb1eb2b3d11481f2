#include <memory>

#include "analysis/channels.h"
#include "analysis/classify.h"
#include "analysis/night_parts.h"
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

void addToPool(std::vector<float>& pool, std::string_view key, std::span<const float> samples) {
  if (key == "spo2" || key == "pulse") {
    // A zero is the oximeter's "no reading", not a value.
    for (float v : samples) {
      if (v > 0) pool.push_back(v);
    }
    return;
  }
  pool.insert(pool.end(), samples.begin(), samples.end());
}

}  // namespace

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
          auto samples = scaled(file, *sig, unit.factor);
          if (!def.curveOnly) addToPool(out.pools[std::string(def.key)], def.key, *samples);
          if (!detail) continue;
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
