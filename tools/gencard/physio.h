// Plausible physiology for one session: the 2-second signals of the PLD file
// (pressure that an automatic device raises after obstructive events, leak
// episodes, breathing rate and volumes that collapse during apneas), the
// 1-second oximetry, and the 25 Hz flow and mask pressure curves of the BRP
// file, which follow the same breath rate and size.
#pragma once

#include <cstdint>
#include <vector>

#include "edf_writer.h"
#include "plan.h"

namespace plm::gencard {

// One value per 2 s, starting at the PLD header start.
struct SlowSignals {
  int ticks = 0;
  std::vector<float> press, epap, maskPress, leak, respRate, tidalVolume, minuteVent, targetVent;
  std::vector<float> snore, flowLimit, ieRatio, tiAvg, teAvg, ti;
  std::vector<float> amplitude;  // breath size against normal, for the flow curve
};

SlowSignals synthSlow(const SessionPlan& s, const Therapy& t, const Patient& pt);

// One value per second, starting at the PLD header start; NaN where the
// oximeter gives no value (no sensor, or the probe settling).
struct Oximetry {
  std::vector<float> spo2, pulse;
};

Oximetry synthOximetry(const SessionPlan& s, const Patient& pt, bool sensorPresent);

// The BRP curves, written directly as stored values of the given signals:
// flow (L/s) and mask pressure (cmH2O) at 25 Hz from the BRP header start,
// and for bilevel devices the trigger/cycle marks.
void synthBreathing(const SessionPlan& s, const SlowSignals& slow, const Patient& pt,
                    const EdfSignal& flowSig, const EdfSignal& pressSig, std::vector<int16_t>& flow,
                    std::vector<int16_t>& press, std::vector<int16_t>* trigger);

}  // namespace plm::gencard
