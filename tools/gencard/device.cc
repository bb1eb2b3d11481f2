/*
 * Describes each imitated device family and builds, per family, the ordered signal lists that go
 * into its EDF files. Callers look a profile up by model or option key, then pass it to the list
 * builders, which branch only on the profile's model. The order of pushes is the order in which
 * signals appear in the header and in every data record. The physical and digital ranges of each
 * signal fix its resolution, and the Crc16 signal is left out of these lists.
 */
#include "device.h"

namespace plm::gencard {

namespace {

// This is the dimension text for temperatures in the two S10-family STR tables; the AirSense 11
// table writes "Celsius" instead.
const std::string kDegC = "\xC2\xB0" "C";

// Fields follow DeviceProfile's declaration order. Only the AirSense 11 entry has JSON identity,
// per-session event files, no CRC side files, two-decimal Crc16 limits and a full signed 16-bit
// annotation range. Only the AirCurve 10 entry is bilevel.
const DeviceProfile kProfiles[] = {
    {Model::AirSense10, "airsense10", "AirSense_10_AutoSet", "37028", false, false, 10, false, false,
     true, "SAD", false, 0, 19, 0, 86400, 36, 19, "AutoSet"},
    {Model::AirCurve10, "aircurve10", "AirCurve_10_VAuto", "37211", false, true, 10, false, false,
     true, "SAD", false, 0, 19, 0, 86400, 36, 9, "VAuto"},
    {Model::AirSense11, "airsense11", "AirSense 11 AutoSet", "39485", true, false, 20, true, true,
     false, "SA2", true, 2, 31, -32768, 32767, 46, 3, "AutoSet"},
};

// By default a signal has one sample per record and prints its physical limits with two decimals.
// Its gain is (pmax - pmin) / (dmax - dmin).
EdfSignal sig(std::string label, std::string dim, double pmin, double pmax, int dmin, int dmax,
              int samples = 1, int decimals = 2) {
  return EdfSignal{std::move(label), std::move(dim), pmin, pmax, dmin, dmax, samples, decimals};
}

// An on/off or choice setting: 0..16 printed without decimals.
EdfSignal sw(std::string label) { return sig(std::move(label), "", 0, 16, 0, 16, 1, 0); }

// Appends prefix.50, prefix.95 and prefix.Max in that order, all with the same ranges, so each
// call adds exactly three header entries.
void add3(std::vector<EdfSignal>& v, const std::string& prefix, const std::string& dim, double pmin,
          double pmax, int dmin, int dmax) {
  for (const char* suffix : {".50", ".95", ".Max"}) v.push_back(sig(prefix + suffix, dim, pmin, pmax, dmin, dmax));
}

// Labels shared by the start of every STR.edf.
void strHead(std::vector<EdfSignal>& v, const DeviceProfile& p) {
  // The AirSense 11 spells the mask-time unit differently. It also carries maskSlots samples of
  // MaskOn and MaskOff per record: 20 there, 10 on the S10 family.
  const std::string maskDim = p.model == Model::AirSense11 ? "MINUTES" : "min.";
  v.push_back(sig("Date", "", 0, 24836, 0, 24836));
  v.push_back(sig("MaskOn", maskDim, 0, 1440, 0, 1440, p.maskSlots));
  v.push_back(sig("MaskOff", maskDim, 0, 1440, 0, 1440, p.maskSlots));
  v.push_back(sig("MaskEvents", "", 0, 255, 0, 255));
  v.push_back(sig("Duration", "min.", 0, 1440, 0, 1440));
  // OnDuration and PatientHours exist only in the S10-family tables. Every later STR signal
  // therefore sits two places earlier on an AirSense 11.
  if (p.model != Model::AirSense11) {
    v.push_back(sig("OnDuration", "min.", 0, 1440, 0, 1440));
    v.push_back(sig("PatientHours", "hrs", 0, 65534, 0, 65534));
  }
  v.push_back(sw("Mode"));
}

// The AirSense 10 table holds the shared head, three pressure-setting groups (S.C, S.AV, S.AA),
// humidifier and temperature settings, then percentile statistics, indices and fault flags.
std::vector<EdfSignal> strAirSense10() {
  std::vector<EdfSignal> v;
  strHead(v, profileFor(Model::AirSense10));
  v.push_back(sw("S.RampEnable"));
  v.push_back(sig("S.RampTime", "min.", 5, 45, 5, 45));
  // Pressure settings use 50 counts per cmH2O: physical 4..20 maps onto digital 200..1000, so 10
  // cmH2O is stored as 500.
  v.push_back(sig("S.C.StartPress", "cmH2O", 4, 20, 200, 1000));
  v.push_back(sig("S.C.Press", "cmH2O", 4, 20, 200, 1000));
  v.push_back(sig("S.AV.StartPress", "cmH2O", 4, 15, 200, 750));
  v.push_back(sig("S.AV.EPAP", "cmH2O", 4, 15, 200, 750));
  v.push_back(sig("S.AV.MaxPS", "cmH2O", 5, 20, 250, 1000));
  v.push_back(sig("S.AV.MinPS", "cmH2O", 0, 6, 0, 300));
  v.push_back(sig("S.AA.StartPress", "cmH2O", 4, 15, 200, 750));
  v.push_back(sig("S.AA.MaxEPAP", "cmH2O", 4, 15, 200, 750));
  v.push_back(sig("S.AA.MinEPAP", "cmH2O", 4, 15, 200, 750));
  v.push_back(sig("S.AA.MaxPS", "cmH2O", 5, 20, 250, 1000));
  v.push_back(sig("S.AA.MinPS", "cmH2O", 0, 6, 0, 300));
  // These switches share sw's 0..16 range. The list differs per model; for example, S.LeakAlert is
  // absent from the AirSense 11 table.
  for (const char* s : {"S.SmartStart", "S.PtAccess", "S.ABFilter", "S.LeakAlert", "S.Mask", "S.Tube",
                        "S.ClimateControl", "S.HumEnable"})
    v.push_back(sw(s));
  v.push_back(sig("S.HumLevel", "", 1, 8, 1, 8));
  v.push_back(sw("S.TempEnable"));
  // Temperatures are stored in tenths of a degree, with 16..30 mapping onto 160..300.
  v.push_back(sig("S.Temp", kDegC, 16, 30, 160, 300));
  v.push_back(sw("S.ExternalHum"));
  v.push_back(sw("HeatedTube"));
  v.push_back(sw("Humidifier"));
  v.push_back(sig("BlowPress.95", "cmH2O", 0, 45, 0, 2250));
  v.push_back(sig("BlowPress.5", "cmH2O", 0, 45, 0, 2250));
  v.push_back(sig("Flow.95", "L/s", 0, 3, 0, 1500));
  v.push_back(sig("Flow.5", "L/s", 0, 3, 0, 1500));
  v.push_back(sig("BlowFlow.50", "L/min", 0, 250, 0, 25000));
  v.push_back(sig("AmbHumidity.50", "mg/L", 0, 100, 0, 100));
  v.push_back(sig("HumTemp.50", kDegC, 0, 95, 0, 950));
  v.push_back(sig("HTubeTemp.50", kDegC, 0, 40, 0, 400));
  v.push_back(sig("HTubePow.50", "", 0, 100, 0, 100));
  v.push_back(sig("HumPow.50", "", 0, 100, 0, 100));
  add3(v, "SpO2", "%", 0, 100, 0, 100);
  v.push_back(sig("SpO2Thresh", "min.", 0, 1440, 0, 1440));
  add3(v, "MaskPress", "cmH2O", 0, 30, 0, 1500);
  add3(v, "TgtIPAP", "cmH2O", 0, 30, 0, 1500);
  add3(v, "TgtEPAP", "cmH2O", 0, 30, 0, 1500);
  // The four leak statistics are pushed in the order 50, 95, 70, Max, unlike add3's order.
  for (const char* s : {"Leak.50", "Leak.95", "Leak.70", "Leak.Max"}) v.push_back(sig(s, "L/s", 0, 2, 0, 100));
  add3(v, "MinVent", "L/min", 0, 30, 0, 240);
  add3(v, "RespRate", "bpm", 0, 50, 0, 250);
  add3(v, "TidVol", "L", 0, 4, 0, 200);
  add3(v, "TgtVent", "L/min", 0, 30, 0, 240);
  // Indices are stored in tenths, with 0..240 mapping onto 0..2400.
  for (const char* s : {"AHI", "HI", "AI"}) v.push_back(sig(s, "", 0, 240, 0, 2400));
  for (const char* s : {"Fault.Device", "Fault.Alarm", "Fault.Humidifier", "Fault.HeatedTube"}) v.push_back(sw(s));
  return v;
}

// The AirCurve 10 table has the same head, then EPR, S.BL and S.VA pressure groups and rise,
// cycle, trigger and Ti limits. Among its statistics it adds SpontCyc%, IERatio, Ti and three more
// indices, and it has no S.ExternalHum or TgtVent.
std::vector<EdfSignal> strAirCurve10() {
  std::vector<EdfSignal> v;
  strHead(v, profileFor(Model::AirCurve10));
  v.push_back(sw("S.RampEnable"));
  v.push_back(sig("S.RampTime", "min.", 5, 45, 5, 45));
  v.push_back(sig("S.C.StartPress", "cmH2O", 4, 20, 200, 1000));
  v.push_back(sig("S.C.Press", "cmH2O", 4, 20, 200, 1000));
  v.push_back(sw("S.EPR.ClinEnable"));
  v.push_back(sw("S.EPR.EPREnable"));
  v.push_back(sig("S.EPR.Level", "cmH2O", 1, 3, 50, 150));
  v.push_back(sw("S.EPR.EPRType"));
  v.push_back(sig("S.BL.StartPress", "cmH2O", 3, 25, 150, 1250));
  v.push_back(sig("S.BL.IPAP", "cmH2O", 4, 25, 200, 1250));
  v.push_back(sig("S.BL.EPAP", "cmH2O", 3, 25, 150, 1250));
  v.push_back(sw("S.EasyBreathe"));
  v.push_back(sig("S.VA.StartPress", "cmH2O", 4, 25, 200, 1250));
  v.push_back(sig("S.VA.MaxIPAP", "cmH2O", 4, 25, 200, 1250));
  v.push_back(sig("S.VA.MinEPAP", "cmH2O", 4, 25, 200, 1250));
  v.push_back(sig("S.VA.PS", "cmH2O", 0, 10, 0, 500));
  v.push_back(sw("S.RiseEnable"));
  v.push_back(sig("S.RiseTime", "ms", 150, 900, 150, 900));
  v.push_back(sw("S.Cycle"));
  v.push_back(sw("S.Trigger"));
  // The Ti limits have offset ranges: (4 - 0.3) / (200 - 15) gives 0.02 s per count, so physical
  // 0.3 is digital 15.
  v.push_back(sig("S.TiMax", "s", 0.3, 4, 15, 200));
  v.push_back(sig("S.TiMin", "s", 0.1, 4, 5, 200));
  for (const char* s : {"S.SmartStart", "S.PtAccess", "S.ABFilter", "S.LeakAlert", "S.Mask", "S.Tube",
                        "S.ClimateControl", "S.HumEnable"})
    v.push_back(sw(s));
  v.push_back(sig("S.HumLevel", "", 1, 8, 1, 8));
  v.push_back(sw("S.TempEnable"));
  v.push_back(sig("S.Temp", kDegC, 16, 30, 160, 300));
  v.push_back(sw("HeatedTube"));
  v.push_back(sw("Humidifier"));
  v.push_back(sig("BlowPress.95", "cmH2O", 0, 45, 0, 2250));
  v.push_back(sig("BlowPress.5", "cmH2O", 0, 45, 0, 2250));
  v.push_back(sig("Flow.95", "L/s", 0, 3, 0, 1500));
  v.push_back(sig("Flow.5", "L/s", 0, 3, 0, 1500));
  v.push_back(sig("BlowFlow.50", "L/min", 0, 250, 0, 25000));
  v.push_back(sig("AmbHumidity.50", "mg/L", 0, 100, 0, 100));
  v.push_back(sig("HumTemp.50", kDegC, 0, 95, 0, 950));
  v.push_back(sig("HTubeTemp.50", kDegC, 0, 40, 0, 400));
  v.push_back(sig("HTubePow.50", "", 0, 100, 0, 100));
  v.push_back(sig("HumPow.50", "", 0, 100, 0, 100));
  add3(v, "SpO2", "%", 0, 100, 0, 100);
  v.push_back(sig("SpO2Thresh", "min.", 0, 1440, 0, 1440));
  v.push_back(sig("SpontCyc%", "%", 0, 100, 0, 200));
  add3(v, "MaskPress", "cmH2O", 0, 30, 0, 1500);
  add3(v, "TgtIPAP", "cmH2O", 0, 30, 0, 1500);
  add3(v, "TgtEPAP", "cmH2O", 0, 30, 0, 1500);
  for (const char* s : {"Leak.50", "Leak.95", "Leak.70", "Leak.Max"}) v.push_back(sig(s, "L/s", 0, 2, 0, 100));
  add3(v, "MinVent", "L/min", 0, 30, 0, 240);
  add3(v, "RespRate", "bpm", 0, 50, 0, 250);
  add3(v, "TidVol", "L", 0, 4, 0, 200);
  add3(v, "IERatio", "%", 0, 200, 0, 200);
  add3(v, "Ti", "s", 0, 10, 0, 500);
  for (const char* s : {"AHI", "HI", "AI", "OAI", "CAI", "UAI"}) v.push_back(sig(s, "", 0, 240, 0, 2400));
  for (const char* s : {"Fault.Device", "Fault.Alarm", "Fault.Humidifier", "Fault.HeatedTube"}) v.push_back(sw(s));
  return v;
}

// The AirSense 11 table sets up its eight pressure settings in one loop, then comfort and EPR
// settings. It gives blower pressure and flow signed ranges and widens MaskPress, TgtIPAP and
// RespRate. It adds RIN and CSR and has no fault flags.
std::vector<EdfSignal> strAirSense11() {
  std::vector<EdfSignal> v;
  strHead(v, profileFor(Model::AirSense11));
  for (const char* s : {"S.C.StartPress", "S.C.Press", "S.A.StartPress", "S.A.MaxPress", "S.A.MinPress",
                        "S.AFH.StartPress", "S.AFH.MaxPress", "S.AFH.MinPress"})
    v.push_back(sig(s, "cmH2O", 4, 20, 200, 1000));
  v.push_back(sw("S.AS.Comfort"));
  v.push_back(sw("S.RampEnable"));
  v.push_back(sig("S.RampTime", "min.", 5, 45, 5, 45));
  v.push_back(sw("S.EPR.ClinEnable"));
  v.push_back(sw("S.EPR.EPREnable"));
  v.push_back(sig("S.EPR.Level", "cmH2O", 1, 3, 50, 150));
  v.push_back(sw("S.EPR.EPRType"));
  for (const char* s : {"S.SmartStart", "S.PtAccess", "S.ABFilter", "S.Mask", "S.Tube", "S.ClimateControl",
                        "S.HumEnable"})
    v.push_back(sw(s));
  v.push_back(sig("S.HumLevel", "", 1, 8, 1, 8));
  v.push_back(sw("S.TempEnable"));
  // Physical 15.6..30 over digital 156..300 keeps the 0.1-degree step of the S10 tables but starts
  // lower.
  v.push_back(sig("S.Temp", "Celsius", 15.6, 30, 156, 300));
  v.push_back(sw("HeatedTube"));
  v.push_back(sw("Humidifier"));
  // A negative digMin makes missingValue choose digMin - 1, so a missing sample here is written as
  // -501 rather than -1.
  v.push_back(sig("BlowPress.95", "cmH2O", -10, 45, -500, 2250));
  v.push_back(sig("BlowPress.5", "cmH2O", -10, 45, -500, 2250));
  v.push_back(sig("Flow.95", "L/s", -2, 3, -1000, 1500));
  v.push_back(sig("Flow.5", "L/s", -2, 3, -1000, 1500));
  v.push_back(sig("BlowFlow.50", "L/s", -4, 4, -2000, 2000));
  v.push_back(sig("AmbHumidity.50", "mg/L", 0, 100, 0, 1000));
  v.push_back(sig("HumTemp.50", "Celsius", 0, 100, 0, 1000));
  v.push_back(sig("HTubeTemp.50", "Celsius", 0, 40, 0, 400));
  v.push_back(sig("HTubePow.50", "%", 0, 100, 0, 1000));
  v.push_back(sig("HumPow.50", "%", 0, 100, 0, 1000));
  add3(v, "SpO2", "%", 0, 100, 0, 100);
  v.push_back(sig("SpO2Thresh", "min.", 0, 1440, 0, 1440));
  add3(v, "MaskPress", "cmH2O", 0, 40, 0, 2000);
  add3(v, "TgtIPAP", "cmH2O", 0, 50, 0, 2500);
  add3(v, "TgtEPAP", "cmH2O", 0, 30, 0, 1500);
  for (const char* s : {"Leak.50", "Leak.95", "Leak.70", "Leak.Max"}) v.push_back(sig(s, "L/s", 0, 2, 0, 100));
  add3(v, "MinVent", "L/min", 0, 30, 0, 240);
  add3(v, "RespRate", "bpm", 0, 90, 0, 450);
  add3(v, "TidVol", "L", 0, 4, 0, 200);
  for (const char* s : {"AHI", "HI", "AI", "OAI", "CAI", "UAI", "RIN"}) v.push_back(sig(s, "", 0, 240, 0, 2400));
  // CSR is the last signal pushed; the writer appends Crc16 after it.
  v.push_back(sig("CSR", "", 0, 1440, 0, 1440));
  return v;
}

}  // namespace

// Searches the three entries in order; an unlisted model falls back to the first profile instead
// of failing.
const DeviceProfile& profileFor(Model m) {
  for (const DeviceProfile& p : kProfiles)
    if (p.model == m) return p;
  return kProfiles[0];
}

// Matches the key exactly and case-sensitively. Unlike profileFor, an unknown key yields nullptr.
const DeviceProfile* findProfile(std::string_view key) {
  for (const DeviceProfile& p : kProfiles)
    if (p.key == key) return &p;
  return nullptr;
}

std::string recordingField(const DeviceProfile& p, const std::string& serial, WallTime start) {
  // The S10 family separates MID and VID with two spaces, the AirSense 11
  // with one.
  const std::string gap = p.model == Model::AirSense11 ? " " : "  ";
  // The result reads "Startdate ... X X X SRN=" plus the serial. For an AirSense 10 the tail is
  // "MID=36  VID=19".
  return startdateText(start) + " X X X SRN=" + serial + gap + "MID=" + std::to_string(p.machineId) + gap +
         "VID=" + std::to_string(p.variantId);
}

std::vector<EdfSignal> brpSignals(const DeviceProfile& p) {
  // Each breath signal has 1500 samples per record. The AirCurve 10 adds TrigCycEvt.40ms, with
  // range 0..16 and no decimals.
  std::vector<EdfSignal> v{sig("Flow.40ms", "L/s", -2, 3, -1000, 1500, 1500),
                           sig("Press.40ms", "cmH2O", 0, 40, 0, 2000, 1500)};
  if (p.model == Model::AirCurve10) v.push_back(sig("TrigCycEvt.40ms", "", 0, 16, 0, 16, 1500, 0));
  return v;
}

std::vector<EdfSignal> pldSignals(const DeviceProfile& p) {
  const bool s11 = p.model == Model::AirSense11;
  // Every signal here has 30 samples per record. On the AirSense 11, Press.2s and RespRate.2s take
  // wider ranges, 0..50 and 0..90.
  std::vector<EdfSignal> v{
      sig("MaskPress.2s", "cmH2O", 0, 40, 0, 2000, 30),
      s11 ? sig("Press.2s", "cmH2O", 0, 50, 0, 2500, 30) : sig("Press.2s", "cmH2O", 0, 30, 0, 1500, 30),
      sig("EprPress.2s", "cmH2O", 0, 30, 0, 1500, 30),
      sig("Leak.2s", "L/s", 0, 2, 0, 100, 30),
      s11 ? sig("RespRate.2s", "bpm", 0, 90, 0, 450, 30) : sig("RespRate.2s", "bpm", 0, 50, 0, 250, 30),
      sig("TidVol.2s", "L", 0, 4, 0, 200, 30),
      sig("MinVent.2s", "L/min", 0, 30, 0, 240, 30),
  };
  // Model-specific entries go in mid-list, so the positions of Snore.2s and FlowLim.2s differ by
  // model. The AirSense 11 gets none of these entries.
  if (p.model == Model::AirSense10) v.push_back(sig("TgtVent.2s", "L/min", 0, 30, 0, 240, 30));
  if (p.model == Model::AirCurve10) v.push_back(sig("IERatio.2s", "%", 0, 200, 0, 200, 30));
  v.push_back(sig("Snore.2s", "", 0, 5, 0, 250, 30));
  v.push_back(sig("FlowLim.2s", "", 0, 1, 0, 100, 30));
  if (p.model == Model::AirCurve10) {
    v.push_back(sig("B5ITime.2s", "s", 0, 10, 0, 500, 30));
    v.push_back(sig("B5ETime.2s", "s", 0, 10, 0, 500, 30));
    v.push_back(sig("Ti.2s", "s", 0, 10, 0, 500, 30));
  }
  return v;
}

std::vector<EdfSignal> oximetrySignals(const DeviceProfile& p) {
  // Both signals have 60 samples per record; only the lower Pulse limit differs, 0 on the AirSense
  // 11 and 18 on the S10 family.
  if (p.model == Model::AirSense11)
    return {sig("Pulse.1s", "bpm", 0, 300, 0, 300, 60), sig("SpO2.1s", "%", 0, 100, 0, 100, 60)};
  return {sig("Pulse.1s", "bpm", 18, 300, 18, 300, 60), sig("SpO2.1s", "%", 0, 100, 0, 100, 60)};
}

std::vector<EdfSignal> strSignals(const DeviceProfile& p) {
  switch (p.model) {
    case Model::AirSense10:
      return strAirSense10();
    case Model::AirCurve10:
      return strAirCurve10();
    case Model::AirSense11:
      return strAirSense11();
  }
  // This is reached only for a Model value outside the three enumerators, and it yields an empty
  // list.
  return {};
}

// The digital range is the full signed 16-bit span, while the physical limits and sample count
// come from the profile. encodeAnnotationFile may raise the count to fit its longest annotation.
EdfSignal annotationSignal(const DeviceProfile& p) {
  return sig("EDF Annotations", "", p.annotationPhysMin, p.annotationPhysMax, -32768, 32767,
             p.annotationSamples);
}

}  // namespace plm::gencard
