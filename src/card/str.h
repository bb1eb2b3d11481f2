// The daily summary file STR.edf: one data record per calendar day with one
// sample per daily value (usage, mode, settings, indices, percentiles), and
// the mask-on/mask-off minutes of the day's sessions.
#pragma once

#include <map>
#include <string>

#include "card/stat.h"
#include "card/store.h"
#include "core/result.h"

namespace plm {

// Reads STR.edf at `path` in the store's view into strDays and strUnits,
// replacing them. Record i is the date of the file's start + i calendar days.
// Each signal with one sample per record contributes its value (rounded to 3
// decimals; NaN stores nothing) under its label, and its unit without "Â"
// (bytes C3 82). When both MaskOn and MaskOff exist, "_firstOn" and
// "_lastOff" hold the earliest mask-on and latest mask-off of the day as
// wall-clock Unix seconds (0 for none); the signals count minutes after the
// day's noon, one pair per session. Records dated after 9999-12-31 have no
// "YYYY-MM-DD" date and are left out.
// On a read error nothing changes and the reader's error is returned.
Status readSTR(Store& store, const std::string& path);

// The device's own statistics of one day's values: for each of "leak",
// "maskpress", "rr", "vt", "mv", "press", "epap" whose label prefix ("Leak",
// "MaskPress", "RespRate", "TidVol", "MinVent", "TgtIPAP", "TgtEPAP") has a
// ".50" value: Med, P95 and Max from ".50", ".95" and ".Max" (0 when
// missing), converted to the channel's unit (leak L/s -> L/min, tidal volume
// L -> mL) and rounded to 2 decimals. Min, Mean and N are 0.
std::map<std::string, Stat> strStats(const StrValues& values);

}  // namespace plm
