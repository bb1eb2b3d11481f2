// A night's curves as chart data: the samples of every segment of a
// channel on one time axis, aligned to the group's first channel, in
// large buffers taken over from the night shown before.
(() => {
  'use strict';

  const { num, list } = NightParts;

  // ---------------------------------------------------- sample buffers

  // The large arrays of a night's curves (time points, values and gap
  // flags of a night of flow: 14 MB) are taken from those of the night
  // shown before, once its charts are gone. The page pays for fresh memory
  // with a fault on the first write to every page of it, and on a long
  // night that cost more than the decoding itself. The buffers of one
  // night are kept while another view shows.
  const POOLED = 65536;
  const SPARE_MAX = 24;
  const spare = [];

  // An array of `count` elements of type T (Float64Array or Uint8Array)
  // for the night `night0`; taken from the spare buffers when it is large.
  function nightArray(T, count, night0) {
    if (count < POOLED || !night0) return new T(count);
    return new T(nightBuffer(count * T.BYTES_PER_ELEMENT, night0.buffers), 0, count);
  }

  // A buffer of at least `bytes` bytes, kept in `owned`: the smallest
  // spare one that is large enough, else a new one.
  function nightBuffer(bytes, owned) {
    let best = -1;
    for (let i = 0; i < spare.length; i++) {
      if (spare[i].byteLength >= bytes && (best < 0 || spare[i].byteLength < spare[best].byteLength)) best = i;
    }
    const buf = best >= 0 ? spare.splice(best, 1)[0] : new ArrayBuffer(bytes);
    owned.push(buf);
    return buf;
  }

  // Gives buffers back once nothing reads them any more (the charts that
  // drew from them destroyed), the newest kept first.
  function releaseBuffers(owned) {
    if (!owned.length) return;
    spare.unshift(...owned.splice(0));
    spare.length = Math.min(spare.length, SPARE_MAX);
  }

  // ------------------------------------------------------------ curves

  // One channel as chart data: the time points of all its segments in
  // time order, with a gap point half a sample before every segment but
  // the first, so that lines break between segments. NaN and infinite
  // samples are gaps (null: the chart library skips only null). `gap`
  // flags the inserted gap points.
  function channelSeries(ch, timing, owner) {
    const t0 = performance.now();
    const rate = Number(ch.rate);
    if (!(rate > 0)) return null;
    const segs = list(ch.segments)
      .filter((s) => s && num(s.t0))
      .map((s) => ({ t0: Number(s.t0), data: curveSamples(s) }))
      .sort((p, q) => p.t0 - q.t0);
    let total = 0;
    for (const s of segs) total += s.data.length + 1;
    const x = nightArray(Float64Array, total, owner);
    const f64 = nightArray(Float64Array, total, owner);
    const gap = nightArray(Uint8Array, total, owner).fill(0);
    const step = 1 / rate;
    // lowest, highest, lowest above zero, time of the last point
    const st = new Float64Array([Infinity, -Infinity, Infinity, -Infinity]);
    let k = 0;
    for (let si = 0; si < segs.length; si++) {
      const { t0: s0, data } = segs[si];
      if (si > 0) {
        const g = s0 - step / 2;
        if (g > st[3]) {
          x[k] = g;
          f64[k] = NaN;
          gap[k] = 1;
          st[3] = g;
          k++;
        }
      }
      // Samples that overlap the previous segment are left out, so that
      // time always grows.
      const last = st[3];
      const i = s0 <= last ? Math.floor((last - s0) * rate) + 1 : 0;
      k = appendSamples(data, i, s0, step, x, f64, k, st);
    }
    const [lo, hi, loPos] = st;
    const y = plainSeries(f64.subarray(0, k));
    if (timing) timing.decode += performance.now() - t0;
    return {
      key: ch.key, rate, x: x.subarray(0, k), y, gap: gap.subarray(0, k),
      lo: lo === Infinity ? null : lo, hi: hi === -Infinity ? null : hi, loPos: loPos === Infinity ? null : loPos,
    };
  }

  // A sample rounded to thousandths, as Math.round(v * 1000) / 1000 gives
  // it, sign of zero included. Math.round costs about three times the rest
  // of the decoding loop on this engine (measured on a night of flow), so
  // the common case rounds through an integer: for a float32 sample with
  // |v * 1000| < 1e9 the product is exact, and the floor of y + 0.5 is
  // Math.round's result.
  function milli(v) {
    const y = v * 1000;
    if (!(y > -1e9 && y < 1e9)) return Math.round(y) / 1000;
    const t = y + 0.5;
    let i = t | 0;
    if (t < i) i--;
    return i === 0 ? y * 0 : i / 1000;
  }

  // The samples of one segment from index i on, as points from k on;
  // returns the next free point. Kept apart from channelSeries and free of
  // anything but numbers and typed arrays: a night of flow is most of a
  // million samples, and a loop inside the larger function was left to the
  // interpreter (the engine gave up optimising it after repeated bailouts
  // on the code around it), at several times the cost of the loop itself.
  function appendSamples(data, i, s0, step, x, f64, k, st) {
    let lo = st[0];
    let hi = st[1];
    let loPos = st[2];
    let last = st[3];
    const n = data.length;
    for (; i < n; i++) {
      const tt = s0 + i * step;
      if (tt <= last) continue;
      const v = data[i];
      x[k] = tt;
      if (v - v === 0) {
        const r = milli(v);
        f64[k] = r;
        if (r < lo) lo = r;
        if (r > hi) hi = r;
        if (r > 0 && r < loPos) loPos = r;
      } else {
        f64[k] = NaN;
      }
      last = tt;
      k++;
    }
    st[0] = lo;
    st[1] = hi;
    st[2] = loPos;
    st[3] = last;
    return k;
  }

  // The series as the chart library takes it, with null for every gap (it
  // skips only null), carrying the same values as numbers in `.f64` for
  // the line drawing. Built from the numbers in one pass, which is faster
  // than building the mixed array directly. A long series (a night of flow
  // at 25 samples a second) is not copied at all: an array of most of a
  // million numbers and nulls costs the page more than the rest of the
  // night's build, and the library and the tooltips read only a few of its
  // values. It is a read-only view of the numbers instead, which answers
  // null for a gap like the array would.
  const LONG_SERIES = 100000;
  function plainSeries(f64) {
    const n = f64.length;
    if (n >= LONG_SERIES) return seriesView(f64);
    const y = new Array(n);
    for (let i = 0; i < n; i++) {
      const r = f64[i];
      y[i] = r === r ? r : null;
    }
    y.f64 = f64;
    return y;
  }

  function seriesView(f64) {
    const index = (k) => {
      if (typeof k !== 'string' || k === '') return -1;
      const c = k.charCodeAt(0);
      if (c < 48 || c > 57) return -1;
      const i = Number(k);
      return Number.isInteger(i) && i < f64.length ? i : -1;
    };
    return new Proxy(f64, {
      get(t, k) {
        const i = index(k);
        if (i >= 0) {
          const v = t[i];
          return v === v ? v : null;
        }
        if (k === 'f64') return t;
        if (k === 'length') return t.length;
        if (k === Symbol.iterator) {
          return function* values() {
            for (let j = 0; j < t.length; j++) yield t[j] === t[j] ? t[j] : null;
          };
        }
        return undefined;
      },
      has: (t, k) => index(k) >= 0 || k === 'length' || k === 'f64',
      set: () => false,
    });
  }

  // A further channel of a group on the time points of the group's first
  // channel: each point takes the sample of that channel lying within
  // half a sample interval of it, else a gap. Aligning by time rather than
  // by position keeps values at their moment when one channel misses a
  // file or runs at another rate.
  function alignTo(base, ch, timing, owner) {
    const t0 = performance.now();
    const rate = Number(ch.rate);
    const n = base.x.length;
    const f64 = nightArray(Float64Array, n, owner).fill(NaN);
    // lowest and highest value
    const st = new Float64Array([Infinity, -Infinity]);
    if (rate > 0) {
      const segs = list(ch.segments)
        .filter((s) => s && num(s.t0))
        .map((s) => ({ t0: Number(s.t0), data: curveSamples(s) }))
        .sort((p, q) => p.t0 - q.t0);
      const tol = 0.5 / rate + 1e-6;
      let k = 0;
      for (let s = 0; s < segs.length && k < n; s++) {
        k = alignSegment(base.x, base.gap, k, segs[s].data, segs[s].t0, rate, tol, f64, st);
      }
    }
    const [lo, hi] = st;
    const y = plainSeries(f64);
    if (timing) timing.decode += performance.now() - t0;
    return { key: ch.key, y, lo: lo === Infinity ? null : lo, hi: hi === -Infinity ? null : hi };
  }

  // The points from k on that one segment (starting at t0) serves, until
  // the first point after its last sample; returns that point's index, to
  // be tried against the next segment. A point before the segment's start,
  // or without a sample close enough, stays a gap. A function of its own
  // for the same reason as appendSamples.
  function alignSegment(bx, bgap, k, data, t0, rate, tol, f64, st) {
    const n = bx.length;
    const len = data.length;
    const end = t0 + (len - 0.5) / rate;
    let lo = st[0];
    let hi = st[1];
    for (; k < n; k++) {
      if (bgap[k]) continue;
      const xt = bx[k];
      if (end < xt) break;
      const j = Math.round((xt - t0) * rate);
      if (j < 0 || j >= len || Math.abs(t0 + j / rate - xt) > tol) continue;
      const v = data[j];
      if (v - v !== 0) continue;
      const r = milli(v);
      f64[k] = r;
      if (r < lo) lo = r;
      if (r > hi) hi = r;
    }
    st[0] = lo;
    st[1] = hi;
    return k;
  }

  Object.assign(NightParts, { nightBuffer, releaseBuffers, channelSeries, alignTo });
})();
