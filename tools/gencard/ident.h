// The small files at the card root besides STR.edf: the identification file
// (Identification.tgt with "#KEY value" lines on the S10 family,
// Identification.json on the AirSense 11) with its .crc companion, the
// SETTINGS folder and, on the AirSense 11, the journal file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device.h"

namespace plm::gencard {

struct CardFile {
  std::string path;
  std::string bytes;
};

std::vector<CardFile> identityFiles(const DeviceProfile& p, const std::string& serial, uint64_t seed,
                                    const std::map<std::string, double>& settings);

// The default serial number of a seed: eleven digits that begin with "999",
// a range no real device uses.
std::string syntheticSerial(uint64_t seed);

}  // namespace plm::gencard
