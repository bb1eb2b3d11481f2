#include "analysis/detail.h"

namespace plm {

void SessInfo::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("id", ID);
  w.field("start", Start);
  w.field("end", End);
  w.field("hours", Hours);
  w.fieldOmitEmpty("short", Short);
  w.endObject();
}

void Event::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("t", T);
  w.field("d", Dur);
  w.field("k", Type);
  w.endObject();
}

std::span<const float> Segment::samples() const {
  if (!Data) return {};
  return *Data;
}

void Segment::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("t0", T0);
  w.key("data");
  // Without its text the segment leaves a place for it: the night's answer
  // is sent with each curve encoded as it goes (server/api_data.cc).
  if (B64.empty()) {
    w.hole();
    w.endObject();
    return;
  }
  // Base64 never needs escaping; writing it raw spares a pass over what is
  // by far the largest part of a night's answer.
  std::string quoted;
  quoted.reserve(B64.size() + 2);
  quoted += '"';
  quoted += B64;
  quoted += '"';
  w.raw(quoted);
  w.endObject();
}

void Channel::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.field("key", Key);
  w.field("label", Label);
  w.field("unit", Unit);
  w.field("rate", Rate);
  w.field("segments", Segments);
  w.endObject();
}

void DayDetail::toJSON(JsonWriter& w) const {
  w.beginObject();
  w.key("summary");
  if (Summary)
    Summary->toJSON(w);
  else
    w.null();
  w.field("sessions", Sessions);
  w.field("events", Events);
  w.field("channels", Channels);
  w.field("otherAnnotations", Other);
  w.endObject();
}

void encodeCurves(DayDetail& detail) {
  for (Channel& c : detail.Channels) {
    for (Segment& s : c.Segments) s.B64 = encodeF32(s.samples());
  }
}

}  // namespace plm
