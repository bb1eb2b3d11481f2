/*
 * Writes a plausibility check and a day summary as JSON objects. A check writes its kind and then
 * only that kind's values, so a kind other than the two named ones writes "k" alone.
 */
#include "card/day_summary.h"

namespace plm {

void Check::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("k", Kind);
  if (Kind == kCheckUsage) {
    w.field("sessions", Sessions);
    w.field("device", Device);
  } else if (Kind == kCheckNoEvents) {
    w.field("deviceAhi", DeviceAHI);
  }
  w.endObject();
}

void DaySummary::toJSON(JsonWriter& w) const {
  w.beginObject();
  // Date through Source are written on every summary, whatever their value; each key after them
  // only when set.
  w.field("date", Date);
  w.field("sessions", Sessions);
  w.field("hours", Hours);
  w.field("counts", Counts);
  w.field("ahi", AHI);
  w.field("idx", Indices);
  w.field("stats", Stats);
  w.field("csrMin", CSRMin);
  w.field("source", Source);
  w.fieldOmitEmpty("str", STR);
  w.fieldOmitEmpty("mode", Mode);
  w.fieldOmitEmpty("firstOn", FirstOn);
  w.fieldOmitEmpty("lastOff", LastOff);
  // Present but empty is an answer of its own: the day has a record.
  if (StatSrc) w.field("statSrc", *StatSrc);
  w.fieldOmitEmpty("curveStats", CurveStats);
  w.fieldOmitEmpty("checks", Checks);
  if (ShortOnly) w.field("shortOnly", true);
  w.endObject();
}

}  // namespace plm
