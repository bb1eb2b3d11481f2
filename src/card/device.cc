/*
 * Writes the device identity as one JSON object, with Code under the key "productCode".
 */
#include "card/device.h"

namespace plm {

void DeviceInfo::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("model", Model);
  w.field("serial", Serial);
  w.field("productCode", Code);
  w.field("raw", Raw);
  w.endObject();
}

}  // namespace plm
