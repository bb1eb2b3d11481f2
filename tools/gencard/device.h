// The three device families the generator imitates, with everything that
// differs between them on the card: identity, file kinds, signal tables of
// the detail files and of STR.edf, and small layout habits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "edf_writer.h"

namespace plm::gencard {

enum class Model { AirSense10, AirCurve10, AirSense11 };

struct DeviceProfile {
  Model model;
  std::string key;          // option value: "airsense10", ...
  std::string productName;  // as written in the identification file
  std::string productCode;
  bool jsonIdentity;             // Identification.json instead of .tgt
  bool bilevel;                  // IPAP/EPAP device (AirCurve)
  int maskSlots;                 // MaskOn/MaskOff samples per STR record
  bool maskEventsCountSessions;  // MaskEvents = sessions (else 2 per session)
  bool eventFilesPerSession;     // EVE/CSL per session (else one per day folder)
  bool crcSideFiles;             // DATALOG files come with a .crc file
  std::string oximetryKind;      // "SAD" or "SA2"
  bool hypopneaDuration;         // hypopneas carry a duration (else 0)
  int crcDecimals;               // how the Crc16 limits are printed
  int annotationSamples;         // 16-bit words per annotation record
  double annotationPhysMin, annotationPhysMax;
  int machineId, variantId;      // MID and VID of the recording field
  std::string mainMode;          // name of the usual therapy mode
};

const DeviceProfile& profileFor(Model m);
// Looks a model up by its option value; nullptr when unknown.
const DeviceProfile* findProfile(std::string_view key);

// Recording identification field of every EDF file of a device.
std::string recordingField(const DeviceProfile& p, const std::string& serial, WallTime start);

// Signal tables (without the trailing Crc16 signal, which the writer adds).
std::vector<EdfSignal> brpSignals(const DeviceProfile& p);
std::vector<EdfSignal> pldSignals(const DeviceProfile& p);
std::vector<EdfSignal> oximetrySignals(const DeviceProfile& p);
std::vector<EdfSignal> strSignals(const DeviceProfile& p);
EdfSignal annotationSignal(const DeviceProfile& p);

}  // namespace plm::gencard
