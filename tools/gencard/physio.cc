/*
 * Produces the signals of one session in three layers. synthSlow first marks each planned event,
 * CSR period and leak episode on per-tick shaping arrays: breath amplitude, flow limitation,
 * snore, pressure drive and extra leak. It then walks the 2-second ticks and derives pressure,
 * leak and breathing values from those arrays. synthOximetry works the same way at one value per
 * second, using the events alone. synthBreathing needs synthSlow's result, reads it tick by tick
 * to shape each 25 Hz breath, and writes quantised EDF values; each function seeds its own Rng
 * from the session seed, so their outputs do not depend on the order of calls.
 */
#include "physio.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rng.h"

namespace plm::gencard {

namespace {

constexpr double kPi = 3.141592653589793;
// Samples per breath shape. Each array holds one extra entry so that x = 1 is included.
constexpr int kShapeSize = 1024;

// Breath shapes: a half sine for inspiration, and for expiration a curve that
// peaks early and tails off, as passive exhalation does.
struct BreathShapes {
  std::array<float, kShapeSize + 1> insp{}, exp{};
  double expArea = 0;  // integral of the expiratory shape over [0, 1]
  BreathShapes() {
    double area = 0;
    for (int i = 0; i <= kShapeSize; ++i) {
      const double x = static_cast<double>(i) / kShapeSize;
      insp[i] = static_cast<float>(std::sin(kPi * x));
      // Raising x to 0.6 moves the sine's peak from x = 0.5 to about x = 0.31 (0.5^(1/0.6)), so
      // exhalation peaks early.
      exp[i] = static_cast<float>(std::sin(kPi * std::pow(x, 0.6)));
      if (i < kShapeSize) area += exp[i];
    }
    // A left Riemann sum over the 1024 steps. synthBreathing divides by this area so that each
    // exhaled volume matches the inhaled one.
    expArea = area / kShapeSize;
  }
};

const BreathShapes& shapes() {
  // Built once, on first use. C++11 runs a function-local static's initialisation exactly once,
  // even when several threads reach it together.
  static const BreathShapes s;
  return s;
}

// Raises values to a linear ramp that reaches peak on its last tick and never lowers what is
// already there. For len 15 and peak 0.6 the ramp runs 0.04, 0.08, …, 0.6. Indices outside v are
// skipped, so marks near the session edges are clipped.
void addRamp(std::vector<float>& v, int from, int len, float peak) {
  for (int k = 0; k < len; ++k) {
    const int i = from + k;
    if (i < 0 || i >= static_cast<int>(v.size())) continue;
    v[i] = std::max(v[i], peak * static_cast<float>(k + 1) / static_cast<float>(len));
  }
}

void scaleRange(std::vector<float>& v, int from, int len, float factor) {
  // Multiplies in place, so overlapping marks compound: two 0.04 factors on one tick give 0.0016.
  for (int i = std::max(0, from); i < std::min(static_cast<int>(v.size()), from + len); ++i) v[i] *= factor;
}

// Smoothly rising and falling plateau of `len` ticks.
float plateau(int k, int len, int edge) {
  // Example with len 10 and edge 3: k = 0..2 give 0.25, 0.5, 0.75; k = 3..6 give 1; k = 7..9 give
  // 0.75, 0.5, 0.25.
  if (k < edge) return static_cast<float>(k + 1) / static_cast<float>(edge + 1);
  if (k >= len - edge) return static_cast<float>(len - k) / static_cast<float>(edge + 1);
  return 1.0f;
}

}  // namespace

SlowSignals synthSlow(const SessionPlan& s, const Therapy& t, const Patient& pt) {
  Rng r(mixSeed(s.seed, 0x736c6f77));  // "slow"
  SlowSignals o;
  // 30 ticks of 2 s per minute.
  const int n = s.minutes * 30;
  o.ticks = n;
  const WallTime t0 = s.start + s.pldHeader;
  // Integer division of seconds by 2, so an event 5 s after t0 lands on tick 2. Times before t0
  // give negative ticks, which the range checks below skip.
  auto tickOf = [&](WallTime w) { return static_cast<int>((w - t0) / 2); };

  std::vector<float> amp(n, 1.0f), lim(n, 0.0f), snore(n, 0.0f), drive(n, 0.0f), leakExtra(n, 0.0f);

  for (const PlannedEvent& e : s.events) {
    const int i0 = tickOf(e.time);
    switch (e.kind) {
      case EventKind::OA: {
        // Durations are in seconds and are halved into ticks, with a floor of 5 ticks (10 s). Flow
        // limitation, and often snoring, build over the 30 s before the apnea. Breath size then
        // falls to 4% and recovers with an 8 s burst.
        const int d = std::max(5, e.duration / 2);
        addRamp(lim, i0 - 15, 15, static_cast<float>(r.uniform(0.3, 0.7)));
        if (r.chance(0.6)) addRamp(snore, i0 - 15, 15, static_cast<float>(r.uniform(0.2, 1.2)));
        scaleRange(amp, i0 - 15, 15, 0.75f);
        scaleRange(amp, i0, d, 0.04f);
        scaleRange(amp, i0 + d, 4, 1.6f);
        // Drive placed at the event end is released later by the pressure loop at 0.04 per tick,
        // so one unit raises pressure by 1 over 25 ticks.
        if (i0 + d < n && i0 + d >= 0) drive[i0 + d] += 1.0f;
        break;
      }
      case EventKind::H: {
        const int d = std::max(8, e.duration / 2);
        addRamp(lim, i0 - 10, 10, static_cast<float>(r.uniform(0.2, 0.5)));
        scaleRange(amp, i0, d, 0.45f);
        scaleRange(amp, i0 + d, 3, 1.3f);
        if (i0 + d < n && i0 + d >= 0) drive[i0 + d] += 0.6f;
        break;
      }
      case EventKind::CA: {
        const int d = std::max(5, e.duration / 2);
        // Central apneas get no flow limitation, snoring or drive, so the automatic pressure does
        // not respond to them.
        scaleRange(amp, i0, d, 0.03f);
        scaleRange(amp, i0 + d, 3, 1.3f);
        break;
      }
      case EventKind::UA: {
        const int d = std::max(5, e.duration / 2);
        scaleRange(amp, i0, d, 0.05f);
        scaleRange(amp, i0 + d, 3, 1.4f);
        if (i0 + d < n && i0 + d >= 0) drive[i0 + d] += 0.3f;
        break;
      }
      case EventKind::RERA: {
        addRamp(lim, i0 - 8, 8, 0.5f);
        scaleRange(amp, i0 - 8, 8, 0.85f);
        scaleRange(amp, i0, 2, 1.5f);
        if (i0 + 2 < n && i0 >= 0) drive[i0 + 2] += 0.3f;
        break;
      }
    }
  }
  // Cheyne-Stokes: breath size waxes and wanes over a cycle of about a minute.
  for (const CsrPeriod& c : s.csr) {
    // Amplitude is multiplied by 0.1 + 1.1·sin²(πk/30), which swings between 0.1 and 1.2 with a
    // period of 30 ticks, one minute.
    const int i0 = tickOf(c.start), len = c.duration / 2;
    for (int k = 0; k < len; ++k) {
      const int i = i0 + k;
      if (i < 0 || i >= n) continue;
      const double sv = std::sin(kPi * k / 30.0);
      amp[i] *= static_cast<float>(0.1 + 1.1 * sv * sv);
    }
  }
  for (const LeakEpisode& l : s.leaks) {
    const int i0 = tickOf(l.start), len = std::max(1, l.duration / 2);
    for (int k = 0; k < len; ++k) {
      const int i = i0 + k;
      if (i < 0 || i >= n) continue;
      // Plateau edges of 15 ticks (30 s) let the leak rise and fall. Each tick is jittered by ±15%
      // around the episode level.
      leakExtra[i] += static_cast<float>(l.level * plateau(k, len, 15) * (0.85 + 0.3 * r.uniform()));
    }
  }
  // Light snoring now and then, independent of events.
  for (int i = 0; i < n; ++i) {
    // A burst starts on about one tick in 1250 (roughly 42 minutes) and lasts 20 to 100 ticks.
    // Bursts may overlap; the louder value is kept.
    if (r.chance(0.0008)) {
      const int len = static_cast<int>(r.range(20, 100));
      const double level = r.uniform(0.1, 0.6);
      for (int k = 0; k < len && i + k < n; ++k)
        snore[i + k] = std::max(snore[i + k], static_cast<float>(level * r.uniform(0.5, 1.2)));
    }
  }

  o.press.resize(n);
  o.epap.resize(n);
  o.maskPress.resize(n);
  o.leak.resize(n);
  o.respRate.resize(n);
  o.tidalVolume.resize(n);
  o.minuteVent.resize(n);
  o.targetVent.resize(n);
  // snore and flowLimit are copied, not moved, because the pressure loop below still reads the
  // local arrays.
  o.snore = snore;
  o.flowLimit = lim;
  o.ieRatio.resize(n);
  o.tiAvg.resize(n);
  o.teAvg.resize(n);
  o.ti.resize(n);

  // For the first 4 to 8 ticks, rate, volume and ventilation read zero, as the device has not yet
  // measured any breaths.
  const int warmup = static_cast<int>(r.range(4, 8));
  const int rampTicks = t.rampMinutes * 30;
  const double baseLeak = pt.leakiness * 0.04 * r.uniform(0.3, 1.5);
  // The automatic level starts at the minimum pressure. It is not used when therapy is fixed.
  double level = t.fixed ? 0 : t.minPress;
  double pending = 0;
  double rrNoise = 0, vtNoise = 0;
  double emaMv = 0, emaTi = 0, emaTe = 0;
  const double rrPhase = r.uniform(0, 2 * kPi);
  for (int i = 0; i < n; ++i) {
    // Automatic pressure: rises after obstructive events and snoring, falls
    // back slowly while breathing is quiet.
    // `base` is the CPAP/AutoSet pressure, or the EPAP of a bilevel device.
    double base;
    if (t.fixed) {
      base = t.bilevel ? t.fixedEpap : t.fixedPress;
    } else {
      // Drive collects in pending and is released at most 0.04 per tick, so one unit becomes a
      // climb of 25 ticks (50 s). Only while nothing is pending does the level sink, by 0.003 per
      // tick, which is 0.09 per minute.
      pending += drive[i] + 0.02 * lim[i] + 0.01 * snore[i];
      const double step = std::min(pending, 0.04);
      level += step;
      pending -= step;
      if (pending < 1e-9) level -= 0.003;
      level = std::clamp(level, t.minPress, t.maxPress);
      base = level;
    }
    if (i < rampTicks) {
      const double settled = t.fixed ? base : t.minPress;
      // The ramp pulls pressure down linearly toward startPress. It equals startPress at tick 0
      // and reaches full value at rampTicks. Example: settled 10, start 4, a 10-minute ramp (300
      // ticks); tick 150 gives 10 - 6·0.5 = 7. For automatic therapy the offset is taken against
      // minPress, so any rise from events during the ramp still shows.
      base -= (settled - t.startPress) * (1.0 - static_cast<double>(i) / rampTicks);
    }
    double ipap, epap;
    if (t.bilevel) {
      epap = base;
      ipap = base + t.relief;
    } else {
      ipap = base;
      // Relief lowers EPAP by relief, but not below 4 unless base itself is under 4. Base 10 with
      // relief 2 gives 8; base 5 gives 4; base 3.5 stays 3.5.
      epap = std::max(std::min(base, 4.0), base - t.relief);
    }
    o.press[i] = static_cast<float>(ipap);
    o.epap[i] = static_cast<float>(epap);

    // The first two ticks carry an extra 0.14 of leak, as when the mask goes on.
    const double leak = std::max(0.0, baseLeak + r.quickNormal(0, 0.012)) + leakExtra[i] + (i < 2 ? 0.14 : 0.0);
    o.leak[i] = static_cast<float>(leak);

    // Mask pressure sits 40% of the way from EPAP toward IPAP, less a share of any leak episode.
    double mask = epap + 0.4 * (ipap - epap) + r.quickNormal(0, 0.08) - 0.8 * leakExtra[i];
    // Over the first six ticks the value is blended up from 2.5; tick 0 takes only 1/6 of the
    // difference.
    if (i < 6) mask = 2.5 + (mask - 2.5) * (i + 1) / 6.0;
    o.maskPress[i] = static_cast<float>(std::max(0.0, mask));

    // First-order smoothing makes the noise drift over several ticks instead of jumping on each
    // one.
    rrNoise = 0.85 * rrNoise + 0.15 * r.quickNormal(0, 1.6);
    vtNoise = 0.7 * vtNoise + 0.3 * r.quickNormal(0, 0.12);
    // A slow sine of 1350 ticks (45 minutes) moves the rate by up to ±0.9.
    double rr = pt.respRate + 0.9 * std::sin(2 * kPi * i / 1350.0 + rrPhase) + rrNoise;
    // Deep amplitude drops, such as apneas and CSR troughs, also slow the breathing.
    if (amp[i] < 0.3) rr *= 0.7;
    rr = std::clamp(rr, 6.0, 35.0);
    const double vt = std::max(0.0, pt.tidalVolume * amp[i] * (1 + vtNoise));
    const double period = 60.0 / rr;
    // Inspiration takes 25 to 50% of each breath, about 37% on average.
    const double ti = period * std::clamp(0.37 + r.quickNormal(0, 0.03), 0.25, 0.5);
    const double te = period - ti;
    if (i < warmup) {
      o.respRate[i] = o.tidalVolume[i] = o.minuteVent[i] = 0;
      o.ti[i] = static_cast<float>(ti);
      o.tiAvg[i] = o.teAvg[i] = o.ieRatio[i] = 0;
      // Until averages exist, target ventilation is 60% of the patient's nominal minute
      // ventilation.
      o.targetVent[i] = static_cast<float>(0.6 * pt.respRate * pt.tidalVolume);
      continue;
    }
    const double mv = rr * vt;
    // A zero average means "no value yet", so the first tick after warm-up seeds each average
    // directly.
    emaMv = emaMv == 0 ? mv : 0.98 * emaMv + 0.02 * mv;
    emaTi = emaTi == 0 ? ti : 0.6 * emaTi + 0.4 * ti;
    emaTe = emaTe == 0 ? te : 0.6 * emaTe + 0.4 * te;
    o.respRate[i] = static_cast<float>(rr);
    o.tidalVolume[i] = static_cast<float>(vt);
    o.minuteVent[i] = static_cast<float>(mv);
    o.targetVent[i] = static_cast<float>(0.9 * emaMv);
    o.ti[i] = static_cast<float>(ti);
    o.tiAvg[i] = static_cast<float>(emaTi);
    o.teAvg[i] = static_cast<float>(emaTe);
    // Ti/Te as a percentage: Ti 1.5 s and Te 2.5 s give 60.
    o.ieRatio[i] = static_cast<float>(100.0 * emaTi / emaTe);
  }
  o.amplitude = std::move(amp);
  return o;
}

Oximetry synthOximetry(const SessionPlan& s, const Patient& pt, bool sensorPresent) {
  const int n = s.minutes * 60;
  Oximetry o;
  // Every sample starts as NaN, so without a sensor the whole session is missing.
  o.spo2.assign(n, std::nanf(""));
  o.pulse.assign(n, std::nanf(""));
  if (!sensorPresent) return o;
  Rng r(mixSeed(s.seed, 0x6f7869));  // "oxi"
  const WallTime t0 = s.start + s.pldHeader;
  std::vector<float> dip(n, 0.0f), rise(n, 0.0f);
  for (const PlannedEvent& e : s.events) {
    double depth = 0;
    switch (e.kind) {
      case EventKind::OA: depth = r.uniform(3, 7); break;
      case EventKind::H: depth = r.uniform(2, 4); break;
      case EventKind::CA: depth = r.uniform(2, 5); break;
      case EventKind::UA: depth = r.uniform(2, 5); break;
      case EventKind::RERA: depth = 0; break;
    }
    // The event end in seconds from t0. Events shorter than 10 s, including zero-length hypopneas,
    // are treated as 10 s long.
    const int end = static_cast<int>(e.time - t0) + std::max(e.duration, 10);
    // Saturation falls after the event (circulation delay) and recovers.
    for (int k = 0; k < 45; ++k) {
      const int i = end + 8 + k;
      if (i < 0 || i >= n) continue;
      // The dip starts 8 s after the event end, reaches full depth over 12 s, then recovers over
      // 33 s. Where dips overlap, the deeper one is kept.
      const double shape = k < 12 ? (k + 1) / 12.0 : (45.0 - k) / 33.0;
      dip[i] = std::max(dip[i], static_cast<float>(depth * shape));
    }
    const double jump = r.uniform(4, 10);
    for (int k = 0; k < 20; ++k) {
      const int i = end + k;
      // Pulse jumps at the event end and decays linearly over 20 s.
      if (i >= 0 && i < n) rise[i] = std::max(rise[i], static_cast<float>(jump * (20 - k) / 20.0));
    }
  }
  const int settling = static_cast<int>(r.range(5, 20));
  double drift = 0, hr = 0;
  const double phase = r.uniform(0, 2 * kPi);
  // The first 5 to 20 s stay NaN while the probe settles.
  for (int i = settling; i < n; ++i) {
    drift = 0.995 * drift + 0.005 * r.quickNormal(0, 3);
    hr = 0.9 * hr + 0.1 * r.quickNormal(0, 3);
    // Saturation is rounded to whole percent and capped at 100.
    const double spo2 = std::min(100.0, std::round(pt.spo2 + drift + r.quickNormal(0, 0.4) - dip[i]));
    // A 5400 s (90-minute) sine moves the pulse by ±4; the result is clamped to 30..200.
    const double pulse = std::round(pt.pulse + 4 * std::sin(2 * kPi * i / 5400.0 + phase) + hr + rise[i]);
    o.spo2[i] = static_cast<float>(spo2);
    o.pulse[i] = static_cast<float>(std::clamp(pulse, 30.0, 200.0));
  }
  return o;
}

void synthBreathing(const SessionPlan& s, const SlowSignals& slow, const Patient& pt,
                    const EdfSignal& flowSig, const EdfSignal& pressSig, std::vector<int16_t>& flow,
                    std::vector<int16_t>& press, std::vector<int16_t>* trigger) {
  const BreathShapes& sh = shapes();
  Rng r(mixSeed(s.seed, 0x627270));  // "brp"
  // 1500 samples per minute at 25 Hz.
  const int64_t n = static_cast<int64_t>(s.minutes) * 1500;
  flow.resize(static_cast<size_t>(n));
  press.resize(static_cast<size_t>(n));
  if (trigger) trigger->assign(static_cast<size_t>(n), 0);

  // Digital units per physical unit, taken from the signal's EDF ranges.
  const double flowInv = (flowSig.digMax - flowSig.digMin) / (flowSig.physMax - flowSig.physMin);
  const double pressInv = (pressSig.digMax - pressSig.digMin) / (pressSig.physMax - pressSig.physMin);
  // Truncating casts are much cheaper than std::round on every sample.
  auto quantise = [](double v, double pmin, double inv, int dmin, int dmax) {
    // Adding 0.5 and then flooring rounds to the nearest value. The cast truncates toward zero, so
    // negative non-integers are stepped down one to act as a floor: x = -1.3 casts to -1 and
    // becomes -2. Results are clipped to [dmin, dmax].
    const double x = (v - pmin) * inv + 0.5;
    long d = static_cast<long>(x);
    if (x < 0 && static_cast<double>(d) != x) --d;
    d += dmin;
    return static_cast<int16_t>(d < dmin ? dmin : (d > dmax ? dmax : d));
  };

  const double dt = 0.04;
  // BRP starts brpHeader - pldHeader seconds after the 2-second series; walk
  // both together, 50 samples per tick.
  const int64_t lead = static_cast<int64_t>(s.brpHeader - s.pldHeader) * 25;
  int tick = 0;
  int64_t nextTickAt;  // the sample at which the next tick begins
  if (lead >= 0) {
    tick = static_cast<int>(lead / 50);
    nextTickAt = 50 - lead % 50;
  } else {
    nextTickAt = 50 - lead;  // samples before the series hold its first values
  }
  const int lastTick = std::max(0, slow.ticks - 1);
  // Ticks past the end of the series repeat its last values.
  tick = std::min(tick, lastTick);

  double phase = 1.0;  // start a new breath at once
  double dphase = dt / 4, tiFrac = 0.4, invTi = 2.5, invTe = 1 / 0.6, ampIn = 0, ampEx = 0, flat = 1, flatScale = 1;
  // Filter state for mask pressure. It starts at the first slow mask value, or 4 if the series is
  // empty.
  double p = slow.ticks > 0 ? slow.maskPress[0] : 4;
  double pressIn = slow.press[tick], pressEx = slow.epap[tick], leakDrop = 0.5 * slow.leak[tick];
  bool inInspiration = false;
  uint64_t bits = 0;
  int bitsLeft = 0;
  for (int64_t k = 0; k < n; ++k) {
    if (k == nextTickAt) {
      nextTickAt += 50;
      if (tick < lastTick) ++tick;
      pressIn = slow.press[tick];
      pressEx = slow.epap[tick];
      leakDrop = 0.5 * slow.leak[tick];
    }
    phase += dphase;
    if (phase >= 1.0) {
      // A new breath takes its size and timing from the 2-second values.
      phase -= std::floor(phase);
      double rr = slow.respRate[tick];
      // Warm-up ticks have zero rate; the patient's nominal rate is used instead.
      if (rr <= 0) rr = pt.respRate;
      const double period = 60.0 / rr;
      dphase = dt / period;
      const double ti = std::clamp(slow.ti[tick] > 0 ? static_cast<double>(slow.ti[tick]) : period * 0.37,
                                   0.3 * period, 0.6 * period);
      tiFrac = ti / period;
      invTi = 1.0 / tiFrac;
      invTe = 1.0 / (1.0 - tiFrac);
      double vt = slow.tidalVolume[tick];
      // Warm-up ticks have zero volume, so the nominal volume scaled by amplitude is used.
      if (vt <= 0) vt = pt.tidalVolume * slow.amplitude[tick];
      // Sizes each phase to move vt litres. A half sine of peak a over ti integrates to a·2ti/π,
      // so a = vt·π/(2ti). Expiration divides by its own shape's area.
      ampIn = vt * kPi / (2 * ti);
      ampEx = vt / ((period - ti) * sh.expArea);
      flat = 1.0 - 0.5 * slow.flowLimit[tick];
      // Flow limitation cuts the top of the inspiratory sine at flat and rescales it. flowLimit
      // 0.6 gives flat 0.7, and the peak becomes a flat top at 0.85 of normal.
      flatScale = flat < 1 ? 0.85 / flat : 1.0;
      if (trigger) {
        // Marks the first three samples of each breath with 1.
        for (int64_t j = k; j < std::min(n, k + 3); ++j) (*trigger)[static_cast<size_t>(j)] = 1;
      }
    }
    double f;
    const bool insp = phase < tiFrac;
    if (insp) {
      // phase·invTi runs from 0 to 1 across inspiration and indexes the shape table.
      f = ampIn * std::min<double>(sh.insp[static_cast<int>(phase * invTi * kShapeSize)], flat) * flatScale;
    } else {
      f = -ampEx * sh.exp[static_cast<int>((phase - tiFrac) * invTe * kShapeSize)];
      // Marks the three samples at the switch to expiration with 2.
      if (inInspiration && trigger) {
        for (int64_t j = k; j < std::min(n, k + 3); ++j) (*trigger)[static_cast<size_t>(j)] = 2;
      }
    }
    inInspiration = insp;
    // One 64-bit draw gives four 16-bit noise values in [-0.5, 0.5), which cuts generator calls by
    // four.
    if (bitsLeft == 0) {
      bits = r.next();
      bitsLeft = 4;
    }
    const double noise = static_cast<double>(bits & 0xFFFF) * (1.0 / 65536.0) - 0.5;
    bits >>= 16;
    --bitsLeft;
    f += noise * 0.02;
    flow[static_cast<size_t>(k)] = quantise(f, flowSig.physMin, flowInv, flowSig.digMin, flowSig.digMax);

    // Mask pressure follows the set inspiratory or expiratory level with a
    // short lag, minus the drop across the mask while air flows in.
    p += ((insp ? pressIn : pressEx) - p) * 0.18;
    // p closes 18% of the gap on each sample, a lag of about 5.5 samples (0.2 s). Inflow lowers
    // mask pressure by half the flow, outflow raises it, and leak lowers it. Values below 0 are
    // stored as 0.
    const double mp = p - 0.5 * f - leakDrop + noise * 0.06;
    press[static_cast<size_t>(k)] =
        quantise(mp > 0 ? mp : 0.0, pressSig.physMin, pressInv, pressSig.digMin, pressSig.digMax);
  }
}

}  // namespace plm::gencard
