// DeviceInfo: the identity of the device whose card a source holds.
#pragma once

#include <map>
#include <string>

#include "core/json.h"

namespace plm {

struct DeviceInfo {
  std::string Model;   // "model", product name
  std::string Serial;  // "serial", serial number
  std::string Code;    // "productCode", product code
  // "raw": every key and value read from the identification file.
  std::map<std::string, std::string> Raw;

  void toJSON(JsonWriter& w) const;
};

}  // namespace plm
