/*
 * Renders the manifest JSON from the nights the builders returned. It writes identity and options
 * first, then card totals summed over used nights. Next comes one entry per day in plan order,
 * with sessions and the time-sorted event list for used days, and last the card's paths. Event
 * counts list only the kinds whose count is non-zero.
 */
#include "manifest.h"

#include <cmath>

#include "core/json.h"

namespace plm::gencard {

namespace {

void eventCounts(JsonWriter& w, const std::array<int, kEventKinds>& counts) {
  w.beginObject();
  for (int k = 0; k < kEventKinds; ++k) {
    if (counts[k] == 0) continue;
    w.field(eventCode(static_cast<EventKind>(k)), counts[k]);
  }
  w.endObject();
}

double round2(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::string manifestJSON(const ManifestInput& in) {
  const Options& o = *in.options;
  const std::vector<NightFacts>& nights = *in.nights;
  JsonWriter w;
  w.beginObject();
  w.field("model", o.device->key);
  w.field("productName", o.device->productName);
  w.field("productCode", o.device->productCode);
  w.field("serial", in.serial);
  w.field("identification", in.identificationFile);
  w.field("seed", static_cast<unsigned long long>(o.seed));
  w.field("start", dateText(o.startDay));
  w.field("nights", o.nights);
  w.field("oximeter", o.oximeter);
  // A negative detail option means every night is a detail night, so it is reported as the night
  // count.
  w.field("detailNights", o.detail < 0 ? o.nights : o.detail);

  std::array<int, kEventKinds> total{};
  int used = 0, sessions = 0, csr = 0;
  for (const NightFacts& n : nights) {
    if (!n.used) continue;
    ++used;
    sessions += static_cast<int>(n.sessions.size());
    csr += n.csrPeriods;
    for (int k = 0; k < kEventKinds; ++k) total[k] += n.counts[k];
  }
  w.key("totals");
  w.beginObject();
  w.field("daysUsed", used);
  w.field("sessions", sessions);
  w.key("events");
  eventCounts(w, total);
  w.field("csrPeriods", csr);
  w.field("files", static_cast<long long>(in.paths.size()));
  w.field("bytes", static_cast<long long>(in.bytes));
  w.endObject();

  w.key("days");
  w.beginArray();
  for (const NightFacts& n : nights) {
    w.beginObject();
    w.field("date", dateText(n.day));
    w.field("used", n.used);
    w.field("detail", n.detail);
    if (n.used) {
      const double hours = n.durationMin / 60.0;
      int apneas = 0;
      // The first four event kinds make up the AHI: 12 such events over 360 minutes give 2.00,
      // rounded to two decimals by round2.
      for (int k = 0; k < 4; ++k) apneas += n.counts[k];
      // Mode is reported as −1 when the day's STR values hold no Mode entry.
      w.field("mode", static_cast<int>(n.str.count("Mode") ? n.str.at("Mode") : -1));
      w.field("durationMin", n.durationMin);
      w.field("ahi", hours > 0 ? round2(apneas / hours) : 0.0);
      w.key("events");
      eventCounts(w, n.counts);
      w.field("csrPeriods", n.csrPeriods);
      // CSR time in minutes with one decimal: 754 seconds gives round(125.67) / 10 = 12.6.
      w.field("csrMin", std::round(n.csrSeconds / 6.0) / 10);
      w.key("sessions");
      w.beginArray();
      for (const SessionFacts& s : n.sessions) {
        w.beginObject();
        w.field("id", s.id);
        w.field("start", isoTime(s.start));
        w.field("end", isoTime(s.end));
        w.field("startUnix", static_cast<long long>(s.start));
        w.field("endUnix", static_cast<long long>(s.end));
        w.field("files", s.files);
        w.endObject();
      }
      w.endArray();
      w.field("eventFiles", n.eventFiles);
      w.key("eventList");
      w.beginArray();
      for (const PlannedEvent& e : n.events) {
        w.beginObject();
        w.field("t", isoTime(e.time));
        w.field("code", eventCode(e.kind));
        w.field("dur", e.duration);
        w.endObject();
      }
      w.endArray();
    }
    w.endObject();
  }
  w.endArray();
  w.field("paths", in.paths);
  w.endObject();
  return w.take();
}

}  // namespace plm::gencard
