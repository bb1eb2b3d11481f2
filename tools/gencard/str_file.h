// STR.edf: one data record per calendar day from the first day of the card,
// one sample per daily value (several for the mask-on and mask-off minutes).
// Days without use hold only their date; every other value is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device.h"
#include "night.h"

namespace plm::gencard {

// `nights` in day order, one per calendar day starting at `firstDay`.
// PatientHours, the device's running total of use, is derived here.
std::string encodeStr(const DeviceProfile& p, const std::string& serial, int64_t firstDay,
                      const std::vector<NightFacts>& nights);

}  // namespace plm::gencard
