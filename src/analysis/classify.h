// Event codes and the naming of annotations and units.
#pragma once

#include <string>
#include <string_view>

namespace plm {

// Respiratory event codes counted per day, and the Cheyne-Stokes period,
// which is listed among a night's events but never counted.
inline constexpr std::string_view kCodeOA = "OA";      // obstructive apnea
inline constexpr std::string_view kCodeCA = "CA";      // central apnea
inline constexpr std::string_view kCodeH = "H";        // hypopnea
inline constexpr std::string_view kCodeUA = "UA";      // unclassified apnea
inline constexpr std::string_view kCodeRERA = "RERA";  // arousal
inline constexpr std::string_view kCodeCSR = "CSR";    // Cheyne-Stokes period

// The event code of an annotation text (trimmed, compared in lower case):
// "obstructive apnea" OA, "central apnea" CA, "hypopnea" H, "apnea" UA,
// "arousal" RERA; "" for any other text.
std::string_view classify(std::string_view text);

// The unit to show for a channel and the factor its samples are multiplied
// by. The unit is cleaned first (every "Â", bytes C3 82, removed, white
// space trimmed). Flow and leak in "L/s" become "L/min" (x60), tidal volume
// in "L" becomes "mL" (x1000), units compared regardless of ASCII case;
// everything else keeps its cleaned unit and factor 1.
struct UnitNorm {
  std::string unit;
  double factor = 1;
};
UnitNorm normUnit(std::string_view key, std::string_view unit);

}  // namespace plm
