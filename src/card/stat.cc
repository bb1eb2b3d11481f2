/*
 * Serialises a Stat as one JSON object keyed med, p95, max, min, mean, n.
 */
#include "card/stat.h"

namespace plm {

void Stat::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("med", Med);
  w.field("p95", P95);
  w.field("max", Max);
  w.field("min", Min);
  w.field("mean", Mean);
  w.field("n", N);
  w.endObject();
}

}  // namespace plm
