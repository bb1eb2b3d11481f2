/*
 * Holds the channel table as one vector built on first use and handed out as a span, and maps a
 * file kind to the kind it is matched as. Each row gives key, label, file kind and EDF labels in
 * order of preference; only the two BRP rows are marked curve-only.
 */
#include "analysis/channels.h"

namespace plm {

std::span<const ChannelDef> channelTable() {
  // A function-local static is built once, with thread-safe initialisation, and lives for the
  // whole program, so the span returned never dangles.
  static const std::vector<ChannelDef> table = {
      {"flow", "Flow Rate", "BRP", {"Flow.40ms", "Flow"}, true},
      {"press_hi", "Mask Pressure (hi-res)", "BRP", {"Press.40ms"}, true},
      {"press", "Pressure / IPAP", "PLD", {"Press.2s", "Therapy Pres"}},
      {"maskpress", "Mask Pressure", "PLD", {"MaskPress.2s", "Mask Pres"}},
      {"epap", "EPAP / EPR Pressure", "PLD", {"EprPress.2s", "EPRPress.2s", "Exp Pres"}},
      {"leak", "Leak", "PLD", {"Leak.2s", "Leak"}},
      {"rr", "Respiratory Rate", "PLD", {"RespRate.2s", "RR"}},
      {"vt", "Tidal Volume", "PLD", {"TidVol.2s", "Vt"}},
      {"mv", "Minute Ventilation", "PLD", {"MinVent.2s", "MV"}},
      {"snore", "Snore", "PLD", {"Snore.2s", "Snore"}},
      {"flg", "Flow Limitation", "PLD", {"FlowLim.2s", "FFL Index"}},
      {"ie", "I:E Ratio", "PLD", {"IERatio.2s", "I:E"}},
      {"ti", "Inspiratory Time", "PLD", {"B5ITime.2s", "Ti"}},
      {"te", "Expiratory Time", "PLD", {"B5ETime.2s", "Te"}},
      {"tgmv", "Target Ventilation", "PLD", {"TgtVent.2s", "TgMV"}},
      {"spo2", "SpO2", "SA2", {"SpO2.1s", "SpO2"}},
      {"pulse", "Pulse", "SA2", {"Pulse.1s", "Pulse"}},
  };
  return table;
}

std::string_view matchKind(std::string_view fileKind) {
  // Only "SAD" is rewritten; any other kind, "SA2" included, passes through unchanged.
  return fileKind == "SAD" ? std::string_view("SA2") : fileKind;
}

}  // namespace plm
