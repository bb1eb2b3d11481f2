// The night view: one therapy night with its figures, its synchronised
// curves with the events as bands, the event list, the sessions, the
// device settings and the user's note and bookmarks.
//
// Every chart of a night shows the same time range. The range lives in
// S.night.view; zoomAll, zoomBy and panBy change it and set it on every
// chart, and nothing else ever changes a chart's x-scale. Zooming never
// touches the data: the curves are decoded once per build of the charts.
(() => {
  'use strict';

  // The chart groups in their default order: channel keys (the first gives
  // the time axis) and default height in pixels.
  const GROUPS = [
    { id: 'flow', keys: ['flow'], h: 170 },
    { id: 'press', keys: ['press', 'epap', 'maskpress'], h: 140 },
    { id: 'leak', keys: ['leak'], h: 105 },
    { id: 'rr', keys: ['rr'], h: 95 },
    { id: 'vt', keys: ['vt'], h: 95 },
    { id: 'mv', keys: ['mv', 'tgmv'], h: 95 },
    { id: 'ie', keys: ['ie'], h: 85 },
    { id: 'ti', keys: ['ti', 'te'], h: 85 },
    { id: 'snore', keys: ['snore'], h: 80 },
    { id: 'flg', keys: ['flg'], h: 80 },
    { id: 'spo2', keys: ['spo2', 'oxi_spo2'], h: 105 },
    { id: 'pulse', keys: ['pulse', 'oxi_pulse'], h: 90 },
  ];
  const OXIMETRY = ['spo2', 'pulse'];
  // The channels a night is asked for: those the groups draw from the
  // card (an oximeter's curves come from its own recordings).
  const CURVE_KEYS = GROUPS.flatMap((g) => g.keys).filter((k) => !k.startsWith('oxi_'));
  const GROUP_IDS = GROUPS.map((g) => g.id);
  const LANE = 'events';

  const COLOR = {
    flow: '--c-flow', press: '--c-press', epap: '--c-epap', maskpress: '--c-mask', leak: '--c-leak',
    rr: '--c-rr', vt: '--c-vt', mv: '--c-mv', tgmv: '--c-epap', ie: '--c-mv', ti: '--c-rr', te: '--c-vt',
    snore: '--c-snore', flg: '--c-flg', spo2: '--c-spo2', pulse: '--c-pulse',
    oxi_spo2: '--c-oxi-spo2', oxi_pulse: '--c-oxi-pulse',
  };
  // The event lane also carries the desaturation marks of an oximeter
  // recording (night_oximetry.js).
  const LANE_CODES = [...EVENT_CODES, 'DESAT'];

  const COUNTED = ['OA', 'CA', 'H', 'UA', 'RERA'];
  const MIN_H = 50;
  const MAX_H = 700;
  const BOOKMARKS_MAX = 500;
  const LABEL_MAX = 200;
  const NOTE_MAX = 20000;

  const num = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));
  const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const list = (v) => (Array.isArray(v) ? v : []);
  const evName = (code) => t('ev_' + code);

  // Opens (or hides) an explanation panel. A fault in the panel must not
  // break the view's own handling of the same gesture.
  function explain(what, ...args) {
    try {
      Explain[what](...args);
    } catch (e) {
      console.error(e);
    }
  }

  // A channel's title in the current language from the knowledge base,
  // else German, else the fallback.
  function chanTitle(key, fallback) {
    const e = KB.ch && KB.ch[key];
    const rec = e && (e[S.lang] || e.de);
    return (rec && rec.t) || fallback;
  }

  // ------------------------------------------------------------- layout

  // The stored chart layout, with everything that no longer fits dropped.
  function loadLayout() {
    const raw = store.get('layout', null);
    const out = { order: [], hidden: [], heights: {} };
    if (!isObj(raw)) return out;
    for (const id of list(raw.order)) {
      if (GROUP_IDS.includes(id) && !out.order.includes(id)) out.order.push(id);
    }
    for (const id of list(raw.hidden)) {
      if ((GROUP_IDS.includes(id) || id === LANE) && !out.hidden.includes(id)) out.hidden.push(id);
    }
    if (isObj(raw.heights)) {
      for (const [id, h] of Object.entries(raw.heights)) {
        if (GROUP_IDS.includes(id) && num(h)) out.heights[id] = Math.round(Math.min(MAX_H, Math.max(MIN_H, Number(h))));
      }
    }
    return out;
  }

  const saveLayout = (layout) => store.set('layout', layout);

  // The stored order (groups that still exist), then the rest in default order.
  function effectiveOrder(layout) {
    return [...layout.order, ...GROUP_IDS.filter((id) => !layout.order.includes(id))];
  }

  // ------------------------------------------------------- night record

  // The night on screen (S.night): its date and detail, the full range
  // [T0, T1], the visible range, the charts with their shared x-range,
  // the note, and the timings of the last build.
  const night = () => S.night || null;

  function fullRange(detail) {
    const sess = list(detail.sessions).filter((s) => s && num(s.start) && num(s.end));
    const long = sess.filter((s) => !s.short);
    const use = long.length ? long : sess;
    let a = Infinity;
    let b = -Infinity;
    for (const s of use) {
      a = Math.min(a, Number(s.start));
      b = Math.max(b, Number(s.end));
    }
    if (!(b > a)) {
      // No usable sessions: the curves' own extent, else an hour from
      // the first session start, so that the charts still get a range.
      for (const ch of list(detail.channels)) {
        for (const seg of list(ch.segments)) {
          if (num(seg.t0)) {
            a = Math.min(a, Number(seg.t0));
            b = Math.max(b, Number(seg.t0));
          }
        }
      }
      if (!Number.isFinite(a)) return null;
      if (!(b > a)) b = a + 3600;
    }
    if (detail.oxiSpan) {
      a = Math.min(a, detail.oxiSpan[0]);
      b = Math.max(b, detail.oxiSpan[1]);
    }
    return [a, b];
  }

  // [from, to] clamped to the night: the span at least min(30 s, full) and
  // at most the whole night, the start moved into the night. A span
  // widened to the minimum keeps the centre of the request, so that
  // zooming in at the limit does not walk the view sideways.
  function clampRange(from, to) {
    const n = night();
    if (!n || !n.full) return [from, to];
    const [T0, T1] = n.full;
    const full = T1 - T0;
    let a = Number(from);
    let b = Number(to);
    if (!Number.isFinite(a) || !Number.isFinite(b)) return [T0, T1];
    if (b < a) [a, b] = [b, a];
    let span = b - a;
    const min = Math.min(30, full);
    if (span < min) {
      a = (a + b) / 2 - min / 2;
      span = min;
    }
    span = Math.min(span, full);
    const start = Math.min(Math.max(a, T0), T1 - span);
    return [start, start + span];
  }

  // Sets the x-range of every chart of the night. A range set directly
  // wins over one still waiting for its frame.
  function zoomAll(from, to) {
    const n = night();
    if (!n || !n.full) return;
    n.pending = null;
    const [a, b] = clampRange(from, to);
    n.view = [a, b];
    if (n.group) n.group.set(a, b, null);
  }

  // Drags and wheels move the range many times a frame: the charts take
  // the last range once, in the next frame.
  function scheduleRange(n, a, b) {
    n.pending = clampRange(a, b);
    if (n.frame) return;
    n.frame = n.life.frame(() => {
      n.frame = 0;
      const p = n.pending;
      if (p && S.night === n) zoomAll(p[0], p[1]);
    });
  }

  function zoomBy(factor, centre) {
    const n = night();
    if (!n || !n.view) return;
    const [from, to] = n.view;
    const c = num(centre) ? Number(centre) : (from + to) / 2;
    const f = Number(factor);
    zoomAll(c - (c - from) * f, c + (to - c) * f);
  }

  function panBy(fraction) {
    const n = night();
    if (!n || !n.view) return;
    const [from, to] = n.view;
    const d = (to - from) * Number(fraction);
    zoomAll(from + d, to + d);
  }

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

  // The y-range of a group: fixed for flow, spo2 and leak, automatic for
  // the others (undefined).
  function yRange(id, lo, hi, loPos) {
    if (id === 'flow') {
      const h = Math.max(Math.abs(lo ?? 0), Math.abs(hi ?? 0), 10);
      return [-h, h];
    }
    if (id === 'spo2') {
      // Zero samples are the oximeter's "no reading": the scale follows
      // the readings, so that a dropout does not flatten the curve.
      const low = loPos ?? 90;
      return [Math.min(85, Math.floor(low - 2)), 100];
    }
    if (id === 'leak') {
      const ref = PURPOSE.ref('leak');
      return [0, Math.max((hi ?? 0) * 1.1, (num(ref) ? Number(ref) : 0) * 1.25, 10)];
    }
    return undefined;
  }

  // The automatic y-range: the visible values with some room; a flat line
  // gets a range around it, and a view without values one of 0 to 1.
  function autoRange(u, min, max) {
    if (!Number.isFinite(min) || !Number.isFinite(max)) return [0, 1];
    if (min === max) {
      const d = Math.abs(min) * 0.1 || 1;
      return [min - d, max + d];
    }
    return uPlot.rangeNum(min, max, 0.1, true);
  }

  // ------------------------------------------------------ chart options

  const pxr = () => (typeof uPlot !== 'undefined' && uPlot.pxRatio) || 1;

  // Time ticks as HH:MM; with ticks less than a minute apart, as HH:MM:SS.
  const timeValues = (u, splits, ai, space, incr) => splits.map((v) => (incr < 60 ? fmtT(v) : fmtHM(v)));

  // Value ticks in the language's decimal sign, with as many decimals as
  // the tick step needs.
  function numValues(u, splits, ai, space, incr) {
    const d = incr > 0 ? Math.max(0, Math.min(3, Math.ceil(-Math.log10(incr) - 1e-9))) : 0;
    return splits.map((v) => f1(v, d));
  }

  function baseOpts(n, width, height) {
    const ax = axisStyle();
    return {
      width,
      height,
      tzDate,
      legend: { show: false },
      padding: [8, 16, 0, 0],
      cursor: {
        sync: { key: n.syncKey, setSeries: false },
        drag: { x: false, y: false, setScale: false },
        // The library's own double-click autoscale would travel to every
        // synchronised chart.
        bind: { dblclick: () => null },
        points: { size: 5 },
      },
      select: { show: false },
      scales: {
        x: { time: true, auto: false, min: n.view[0], max: n.view[1], range: (u, a, b) => [a, b] },
      },
      axes: [
        { ...ax, size: 26, space: 70, values: timeValues },
        { ...ax, size: 54, values: numValues },
      ],
    };
  }

  // Time of a pointer position over a chart's plot area.
  function timeAt(u, clientX) {
    const r = u.over.getBoundingClientRect();
    return u.posToVal(Math.min(Math.max(clientX - r.left, 0), r.width), 'x');
  }

  // Seconds that `px` CSS pixels of the plot stand for.
  function secsPerPx(u, px) {
    const w = u.over.clientWidth || u.bbox.width / pxr();
    return (px * (u.scales.x.max - u.scales.x.min)) / Math.max(1, w);
  }

  // ----------------------------------------------------- building charts

  // Builds every chart of the night into the charts box: the event lane,
  // then each group in the effective order that the night has and the
  // layout does not hide. All charts start with `keep` (the visible range
  // to restore after a rebuild), else the whole night.
  function buildDayCharts(detail, keep) {
    const n = night();
    if (!n || !n.box || !detail) return;
    const box = n.box;
    const life = n.life;
    const tStart = performance.now();
    const timing = { decode: 0, build: 0 };

    for (const c of n.charts) {
      const i = S.charts.indexOf(c);
      if (i >= 0) S.charts.splice(i, 1);
      try { c.destroy(); } catch (e) { /* already gone */ }
    }
    n.charts = [];
    n.chartInfo = [];
    n.empty = new Set();
    releaseBuffers(n.buffers);
    box.textContent = '';
    // The listeners of one build end with it, or with the view.
    if (n.chartsCtl) n.chartsCtl.abort();
    const ctl = new AbortController();
    n.chartsCtl = ctl;
    life.onLeave(() => ctl.abort());
    const signal = ctl.signal;

    n.full = n.full || fullRange(detail);
    if (!n.full) return;
    n.view = keep && num(keep[0]) ? clampRange(keep[0], keep[1]) : [n.full[0], n.full[1]];
    n.syncKey = 'night' + (++buildSeq);
    n.group = xRangeGroup((a, b) => { n.view = [a, b]; });

    const layout = loadLayout();
    const width = Math.max(200, Math.floor(box.clientWidth || box.getBoundingClientRect().width || 800));
    const events = list(detail.events).filter((e) => e && num(e.t) && LANE_CODES.includes(e.k));

    if (events.length && !layout.hidden.includes(LANE)) buildLane(n, events, width, signal);

    const chans = {};
    for (const ch of list(detail.channels)) if (ch && typeof ch.key === 'string') chans[ch.key] = ch;
    for (const id of effectiveOrder(layout)) {
      if (layout.hidden.includes(id)) continue;
      const g = GROUPS.find((x) => x.id === id);
      const have = g.keys.filter((k) => chans[k]);
      if (!have.length) continue;
      buildGroup(n, g, have.map((k) => chans[k]), events, layout, width, signal, timing);
    }
    drawInViewFirst(n.charts);
    timing.build = performance.now() - tStart - timing.decode;
    n.timing = Object.assign(n.timing || {}, timing);
  }
  let buildSeq = 0;

  // Wraps a chart into the night: kept in S.charts (destroyed on every
  // view change) and in the night's own list, width following the box.
  function adopt(n, u, el) {
    S.charts.push(u);
    n.charts.push(u);
    autoSize(u, el);
  }

  // The title row over a chart: a colour mark, title and unit per channel,
  // then a "?" mark.
  function titleRow(items, qTitle) {
    const parts = items.map((it) =>
      `<button type="button" class="nc-ch" data-key="${esc(it.key)}"><i style="background:var(${it.color})"></i>` +
      `<span>${esc(it.title)}</span>${it.unit ? ` <small dir="ltr">${esc(it.unit)}</small>` : ''}` +
      `${it.badge ? ` <span class="srcb">${esc(it.badge)}</span>` : ''}</button>`);
    return `<div class="nc-t">${parts.join('')}<button type="button" class="nc-q" title="${esc(qTitle)}"` +
      ` aria-label="${esc(qTitle)}">?</button></div>`;
  }

  function buildLane(n, events, width, signal) {
    const codes = LANE_CODES.filter((c) => events.some((e) => e.k === c));
    const rows = codes.length;
    const rowOf = {};
    codes.forEach((c, i) => { rowOf[c] = rows - 1 - i; });
    const title = chanTitle(LANE, t('events'));
    const wrap = document.createElement('div');
    wrap.className = 'nchart nlane';
    wrap.dataset.group = LANE;
    wrap.dataset.codes = codes.join(' ');
    wrap.innerHTML = `<div class="nc-t"><button type="button" class="nc-ch nc-lane">${esc(title)}</button>` +
      `<button type="button" class="nc-q" title="${esc(title)}" aria-label="${esc(title)}">?</button></div>` +
      '<div class="nc-plot" dir="ltr"></div>';
    n.box.appendChild(wrap);
    const plot = wrap.querySelector('.nc-plot');
    const openLane = (e) => explain('lane', e.clientX, e.clientY);
    wrap.querySelector('.nc-lane').addEventListener('click', openLane, { signal });
    wrap.querySelector('.nc-q').addEventListener('click', openLane, { signal });

    const opts = baseOpts(n, width, 6 + 16 * rows);
    opts.padding = [3, 16, 3, 0];
    opts.scales.y = { range: [-0.6, rows - 0.4] };
    opts.axes[0] = { show: false };
    opts.axes[1] = {
      ...axisStyle(),
      size: 54,
      grid: { show: false },
      ticks: { show: false },
      splits: () => codes.map((c) => rowOf[c]),
      values: (u, splits) => splits.map((r) => codes[rows - 1 - r] || ''),
    };
    opts.cursor.points = { show: false };
    opts.series = [{}, { show: true, stroke: 'transparent', points: { show: false } }];

    // Events within 20 s of the pointer's time.
    const near = (tm, pad) => events.filter((e) => tm >= e.t - pad && tm <= e.t + (Number(e.d) || 0) + pad);
    const tip = (idx, u) => {
      if (u.cursor.left == null || u.cursor.left < 0) return '';
      const tm = u.posToVal(u.cursor.left, 'x');
      const hits = near(tm, 20);
      if (!hits.length) return '';
      return `<b>${fmtT(tm)}</b>` + hits.map((e) =>
        `<div><i class="tdot" style="background:var(--c-${e.k})"></i>${esc(evName(e.k))} · ${fmtT(e.t)} · ` +
        `${Math.round(Number(e.d) || 0)} s</div>`).join('');
    };
    const drawBars = (u) => {
      const { ctx, bbox } = u;
      const xmin = u.scales.x.min;
      const xmax = u.scales.x.max;
      const h = 10 * pxr();
      const colors = {};
      ctx.save();
      ctx.beginPath();
      ctx.rect(bbox.left, bbox.top, bbox.width, bbox.height);
      ctx.clip();
      for (const e of events) {
        const end = e.t + (Number(e.d) || 0);
        if (end < xmin || e.t > xmax) continue;
        const x0 = u.valToPos(e.t, 'x', true);
        const x1 = u.valToPos(end, 'x', true);
        const yc = u.valToPos(rowOf[e.k], 'y', true);
        if (!(e.k in colors)) colors[e.k] = tokenColor('--c-' + e.k);
        ctx.fillStyle = colors[e.k];
        ctx.fillRect(x0, yc - h / 2, Math.max(2 * pxr(), x1 - x0), h);
      }
      ctx.restore();
    };
    opts.plugins = [tooltipPlugin(tip), n.group.plugin(), offscreenPlugin(), { hooks: { draw: [drawBars] } }];
    const tx = [n.full[0], n.full[1]];
    const u = new uPlot(opts, [tx, [null, null]], plot);
    adopt(n, u, plot);
    bindPointer(n, u, signal);

    // Double click: an event of the row under the pointer within 6 px,
    // else of any row, else the lane's own explanation.
    u.over.addEventListener('dblclick', (e) => {
      const tm = timeAt(u, e.clientX);
      const pad = secsPerPx(u, 6);
      const r = u.over.getBoundingClientRect();
      const row = Math.round(u.posToVal(e.clientY - r.top, 'y'));
      const hits = near(tm, pad);
      const hit = hits.find((ev) => rowOf[ev.k] === row) || hits[0];
      if (hit) explain('event', hit.k, e.clientX, e.clientY, eventExtra(hit));
      else explain('lane', e.clientX, e.clientY);
    }, { signal });
  }

  function buildGroup(n, g, chans, events, layout, width, signal, timing) {
    const base = channelSeries(chans[0], timing, n);
    if (!base) return;
    const series = [base];
    for (const ch of chans.slice(1)) series.push(alignTo(base, ch, timing, n));
    // A device without an oximeter attached still writes its oximetry
    // channels, filled with zeros: 0 % and 0 /min are no measurements, so
    // such a night has no oximetry chart.
    if (OXIMETRY.includes(g.id) && !series.some((s) => s.hi !== null && s.hi > 0)) {
      n.empty.add(g.id);
      return;
    }

    const items = chans.map((ch) => ({
      key: ch.key,
      title: chanTitle(ch.key, ch.label || ch.key),
      unit: ch.unit || '',
      color: COLOR[ch.key] || '--muted',
      badge: ch.badge || '',
    }));
    const wrap = document.createElement('div');
    wrap.className = 'nchart';
    wrap.dataset.group = g.id;
    wrap.innerHTML = titleRow(items, items[0].title) + '<div class="nc-plot" dir="ltr"></div>' +
      `<div class="nc-resize noprint" title="${esc(t('resize_hint'))}" role="separator" aria-orientation="horizontal"></div>`;
    n.box.appendChild(wrap);
    const plot = wrap.querySelector('.nc-plot');

    const labels = {};
    const units = {};
    for (const it of items) {
      labels[it.key] = it.title;
      units[it.key] = it.unit;
    }
    const general = (key, e) => explain('chart', {
      keys: [key], labels: { [key]: labels[key] }, units: { [key]: units[key] }, t: null,
      values: {}, series: {}, events: [], fmtT, f1,
    }, e.clientX, e.clientY);
    wrap.querySelectorAll('.nc-ch').forEach((b) => b.addEventListener('click', (e) => general(b.dataset.key, e), { signal }));
    wrap.querySelector('.nc-q').addEventListener('click', (e) => general(items[0].key, e), { signal });

    let lo = null;
    let hi = null;
    for (const s of series) {
      if (s.lo !== null) lo = lo === null ? s.lo : Math.min(lo, s.lo);
      if (s.hi !== null) hi = hi === null ? s.hi : Math.max(hi, s.hi);
    }
    const height = layout.heights[g.id] || g.h;
    const opts = baseOpts(n, width, height);
    const range = yRange(g.id, lo, hi, base.loPos);
    opts.scales.y = range ? { range } : { auto: true, range: autoRange };
    opts.series = [{}, ...items.map((it) => ({
      label: it.title,
      stroke: tokenStroke(it.color),
      width: g.id === 'flow' ? 1 : 1.4,
      points: { show: false },
      spanGaps: false,
      paths: columnPaths,
    }))];
    const all = g.id === 'flow' || g.id === 'spo2';
    const tip = (idx, u) => {
      const x = u.data[0][idx];
      if (!num(x)) return '';
      return `<b>${fmtT(x)}</b>` + items.map((it, i) => {
        const v = u.data[i + 1][idx];
        return `<div><i class="tdot" style="background:var(${it.color})"></i>${esc(it.title)}: ` +
          `<b>${esc(f1(v, 2))}</b>${it.unit ? ' ' + esc(it.unit) : ''}</div>`;
      }).join('');
    };
    opts.plugins = [
      tooltipPlugin(tip),
      n.group.plugin(),
      offscreenPlugin(),
      bevelJoinsPlugin(),
      bandsPlugin(events, (k) => (all && (k !== 'DESAT' || g.id === 'spo2')) || k === 'CSR', (k) => (k === 'CSR' ? 0.10 : 0.22)),
      ...(g.id === 'leak' ? refPlugins('leak') : []),
    ];
    const data = [base.x, ...series.map((s) => s.y)];
    const u = new uPlot(opts, data, plot);
    adopt(n, u, plot);
    n.chartInfo.push({ id: g.id, u, items, data });
    bindPointer(n, u, signal);
    bindResize(n, g, u, wrap.querySelector('.nc-resize'), signal);

    // Double click: the explanation of this chart at the pointer's time.
    u.over.addEventListener('dblclick', (e) => {
      const ctx = pointContext(u, items, data, base.rate, events, e.clientX);
      const tm = ctx.t;
      ctx.bookmark = () => addBookmark(n.detail, tm);
      explain('chart', ctx, e.clientX, e.clientY);
    }, { signal });
  }

  // The explanation context of a point: the values of the data point
  // nearest to the pointer's time, counted only within one sample
  // interval of it, so that a point inside a gap between sessions has no
  // value; the events within 4 px of the pointer.
  function pointContext(u, items, data, rate, events, clientX) {
    const tm = timeAt(u, clientX);
    const xs = data[0];
    const idx = nearestIdx(xs, tm);
    const at = idx >= 0 && Math.abs(xs[idx] - tm) <= 1 / rate + 1e-6 ? idx : -1;
    const values = {};
    const series = {};
    const labels = {};
    const units = {};
    items.forEach((it, i) => {
      const v = at >= 0 ? data[i + 1][at] : null;
      values[it.key] = v === undefined ? null : v;
      series[it.key] = data[i + 1];
      labels[it.key] = it.title;
      units[it.key] = it.unit;
    });
    const pad = secsPerPx(u, 4);
    const evs = events.filter((e) => tm >= e.t - pad && tm <= e.t + (Number(e.d) || 0) + pad)
      .map((e) => ({ k: e.k, t: e.t, d: Number(e.d) || 0 }));
    return {
      keys: items.map((it) => it.key), labels, units,
      t: at >= 0 ? Math.round(xs[at]) : Math.round(tm),
      values, series, events: evs, fmtT, f1,
    };
  }

  function nearestIdx(xs, v) {
    let lo = 0;
    let hi = xs.length - 1;
    if (hi < 0) return -1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (xs[mid] < v) lo = mid;
      else hi = mid;
    }
    return Math.abs(xs[lo] - v) <= Math.abs(xs[hi] - v) ? lo : hi;
  }

  // ------------------------------------------------ pointer on a chart

  // Left drag zooms around the time under the press (e^(−dx/180) of the
  // range at the press: right zooms in), right or middle drag pans, a
  // middle click shows the whole night; Ctrl + wheel zooms at the pointer,
  // Shift + wheel or a mainly horizontal wheel pans. A plain vertical wheel
  // is left to the page. Drag steps are drawn once per frame.
  function bindPointer(n, u, signal) {
    const over = u.over;
    let drag = null;
    const schedule = (a, b) => scheduleRange(n, a, b);
    const ahead = () => n.pending || n.view;

    const move = (e) => {
      if (!drag) return;
      const dx = e.clientX - drag.x;
      if (!drag.moved) {
        if (Math.abs(dx) <= 2) return;
        drag.moved = true;
        document.body.classList.add(drag.mode === 'zoom' ? 'ndrag-zoom' : 'ndrag-pan');
      }
      e.preventDefault();
      const [a, b] = drag.range;
      if (drag.mode === 'zoom') {
        const f = Math.exp(-dx / 180);
        schedule(drag.tc - (drag.tc - a) * f, drag.tc + (b - drag.tc) * f);
      } else {
        const d = (-dx * (b - a)) / Math.max(1, drag.w);
        schedule(a + d, b + d);
      }
    };
    const up = (e) => {
      if (!drag) return;
      const d = drag;
      drag = null;
      document.body.classList.remove('ndrag-zoom', 'ndrag-pan');
      window.removeEventListener('mousemove', move, true);
      window.removeEventListener('mouseup', up, true);
      if (!d.moved && d.button === 1 && e.button === 1 && n.full) zoomAll(n.full[0], n.full[1]);
    };
    // A view left in the middle of a drag leaves no drag cursor behind.
    signal.addEventListener('abort', () => document.body.classList.remove('ndrag-zoom', 'ndrag-pan'));
    over.addEventListener('mousedown', (e) => {
      if (e.button > 2 || !n.view) return;
      if (e.button === 1) e.preventDefault();
      drag = {
        mode: e.button === 0 ? 'zoom' : 'pan',
        button: e.button,
        x: e.clientX,
        tc: timeAt(u, e.clientX),
        range: n.view.slice(),
        w: over.clientWidth,
        moved: false,
      };
      window.addEventListener('mousemove', move, { capture: true, signal });
      window.addEventListener('mouseup', up, { capture: true, signal });
    }, { signal });
    // No text selection or image drag while the button is down.
    over.addEventListener('selectstart', (e) => e.preventDefault(), { signal });
    over.addEventListener('contextmenu', (e) => e.preventDefault(), { signal });
    over.addEventListener('auxclick', (e) => { if (e.button === 1) e.preventDefault(); }, { signal });

    // Wheel steps build on the range still to be drawn, several in one frame.
    u.root.addEventListener('wheel', (e) => {
      if (!n.view) return;
      const horiz = Math.abs(e.deltaX) > Math.abs(e.deltaY);
      if (e.ctrlKey) {
        e.preventDefault();
        if (e.deltaY === 0) return;
        const f = e.deltaY < 0 ? 0.8 : 1.25;
        const c = timeAt(u, e.clientX);
        const [a, b] = ahead();
        schedule(c - (c - a) * f, c + (b - c) * f);
      } else if (e.shiftKey || horiz) {
        const d = e.deltaX !== 0 ? e.deltaX : e.deltaY;
        if (d === 0) return;
        e.preventDefault();
        const [a, b] = ahead();
        const shift = (d > 0 ? 0.15 : -0.15) * (b - a);
        schedule(a + shift, b + shift);
      }
    }, { passive: false, signal });
  }

  // The handle under a chart: drag to set the height live (50 to 700 px);
  // the height is stored on release.
  function bindResize(n, g, u, handle, signal) {
    if (!handle) return;
    handle.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      const y0 = e.clientY;
      const h0 = u.height;
      const ctl = new AbortController();
      const opt = { signal: ctl.signal };
      signal.addEventListener('abort', () => {
        ctl.abort();
        document.body.classList.remove('nresizing');
      }, opt);
      try { handle.setPointerCapture(e.pointerId); } catch (err) { /* a synthetic pointer */ }
      document.body.classList.add('nresizing');
      handle.addEventListener('pointermove', (m) => {
        const h = Math.round(Math.min(MAX_H, Math.max(MIN_H, h0 + m.clientY - y0)));
        if (h !== u.height) u.setSize({ width: u.width, height: h });
      }, opt);
      const end = () => {
        ctl.abort();
        document.body.classList.remove('nresizing');
        const layout = loadLayout();
        layout.heights[g.id] = u.height;
        saveLayout(layout);
      };
      handle.addEventListener('pointerup', end, opt);
      handle.addEventListener('pointercancel', end, opt);
    }, { signal });
  }

  // Rebuilds the charts after a change of layout or marker line, keeping
  // the visible range.
  function rebuild() {
    const n = night();
    if (!n || !n.detail) return;
    buildDayCharts(n.detail, n.view ? n.view.slice() : null);
  }

  // --------------------------------------------------- chart settings

  // The lane and the groups this night has, in the effective order, each
  // with a check box and, for groups, ▲/▼. A move swaps the group with the
  // next group shown in the list, passing over the groups this night lacks.
  function chartSettings(btn) {
    const n = night();
    if (!n) return;
    document.querySelectorAll('.pop.ncfg').forEach((p) => p.close());
    const pop = document.createElement('div');
    pop.className = 'pop ncfg';
    pop.dir = document.documentElement.dir || 'ltr';
    document.body.appendChild(pop);
    const have = new Set(list(n.detail.channels).map((c) => c && c.key));
    for (const id of n.empty) for (const k of GROUPS.find((g) => g.id === id).keys) have.delete(k);
    const chanOf = {};
    for (const c of list(n.detail.channels)) if (c) chanOf[c.key] = c;

    const draw = () => {
      const layout = loadLayout();
      const order = effectiveOrder(layout).filter((id) => GROUPS.find((g) => g.id === id).keys.some((k) => have.has(k)));
      const name = (id) => {
        if (id === LANE) return chanTitle(LANE, t('events'));
        const key = GROUPS.find((g) => g.id === id).keys[0];
        return chanTitle(key, (chanOf[key] && chanOf[key].label) || id);
      };
      const rows = [LANE, ...order].map((id, i, all) => {
        const on = !layout.hidden.includes(id);
        const grp = id !== LANE;
        return `<li data-id="${id}"><label><input type="checkbox"${on ? ' checked' : ''}> <span>${esc(name(id))}</span></label>` +
          (grp ? `<span class="ncfg-mv"><button type="button" class="btn sm" data-mv="-1"${i === 1 ? ' disabled' : ''}` +
            ` aria-label="▲">▲</button><button type="button" class="btn sm" data-mv="1"${i === all.length - 1 ? ' disabled' : ''}` +
            ' aria-label="▼">▼</button></span>' : '') + '</li>';
      });
      pop.innerHTML = `<h4>${esc(t('charts_btn'))}</h4><ul>${rows.join('')}</ul>`;
      return order;
    };
    let shown = draw();

    pop.addEventListener('change', (e) => {
      const li = e.target.closest('li[data-id]');
      if (!li) return;
      const layout = loadLayout();
      const id = li.dataset.id;
      layout.hidden = layout.hidden.filter((h) => h !== id);
      if (!e.target.checked) layout.hidden.push(id);
      saveLayout(layout);
      rebuild();
    });
    pop.addEventListener('click', (e) => {
      const b = e.target.closest('button[data-mv]');
      if (!b) return;
      const id = b.closest('li').dataset.id;
      const dir = Number(b.dataset.mv);
      const pos = shown.indexOf(id);
      const other = shown[pos + dir];
      if (!other) return;
      const layout = loadLayout();
      const order = effectiveOrder(layout).filter((x) => x !== id);
      const at = order.indexOf(other);
      order.splice(dir < 0 ? at : at + 1, 0, id);
      layout.order = order;
      saveLayout(layout);
      shown = draw();
      rebuild();
    });

    place(pop, btn);
    const ctl = new AbortController();
    pop.close = () => {
      ctl.abort();
      pop.remove();
    };
    document.addEventListener('mousedown', (ev) => {
      if (!pop.contains(ev.target) && ev.target !== btn && !btn.contains(ev.target)) pop.close();
    }, { capture: true, signal: ctl.signal });
    n.life.popover(pop);
  }

  // 6 px below the anchor, right edges aligned, 8 px inside the window.
  function place(pop, anchor) {
    const a = anchor.getBoundingClientRect();
    const w = pop.offsetWidth;
    const h = pop.offsetHeight;
    let left = Math.min(a.right - w, window.innerWidth - 8 - w);
    let top = Math.min(a.bottom + 6, window.innerHeight - 8 - h);
    left = Math.max(left, 8);
    top = Math.max(top, 8);
    pop.style.left = left + 'px';
    pop.style.top = top + 'px';
  }

  // ------------------------------------------------------------- notes

  const clip = (s, max) => {
    const cps = Array.from(String(s));
    return cps.length > max ? cps.slice(0, max).join('') : String(s);
  };
  const byTime = (a, b) => a.t - b.t;

  function cleanBookmarks(v) {
    return list(v).filter((b) => b && num(b.t))
      .map((b) => ({ t: Math.round(Number(b.t)), label: typeof b.label === 'string' ? b.label : '' }))
      .sort(byTime);
  }

  // Reads the night's note. A failed read shows an empty note, but the
  // note remembers that it was not read: before anything is stored, it
  // is read again, so that a note the page never saw is not overwritten.
  async function loadNote(n) {
    const note = { text: '', bookmarks: [], loaded: false, chain: Promise.resolve() };
    n.note = note;
    try {
      const r = await n.life.api('/api/notes?date=' + encodeURIComponent(n.date));
      note.text = typeof r.text === 'string' ? r.text : '';
      note.bookmarks = cleanBookmarks(r.bookmarks);
      note.loaded = true;
    } catch (e) {
      if (!n.life.alive) throw e;
    }
    return note;
  }

  // Stores the note through one queue, so that quick changes reach the
  // program in order, each built on the one before. `change(note)` gives
  // {text, bookmarks} to store; the note takes them only once stored. A
  // failure leaves the note as it was and rejects.
  function storeNote(n, change) {
    const note = n.note;
    const job = note.chain.then(async () => {
      if (!note.loaded) {
        // The earlier read failed: read the stored note now and build on it.
        const r = await api('/api/notes?date=' + encodeURIComponent(n.date));
        const stored = cleanBookmarks(r.bookmarks);
        const seen = new Set(stored.map((b) => b.t + '\u0000' + b.label));
        note.bookmarks = stored.concat(note.bookmarks.filter((b) => !seen.has(b.t + '\u0000' + b.label))).sort(byTime);
        if (!note.textChanged) note.text = typeof r.text === 'string' ? r.text : '';
        note.loaded = true;
      }
      const next = change(note);
      if (next.bookmarks.length > BOOKMARKS_MAX) throw new Error(t('bookmark_full'));
      await api('/api/notes', {
        method: 'POST',
        body: JSON.stringify({ date: n.date, text: next.text, bookmarks: next.bookmarks }),
      });
      note.text = next.text;
      note.bookmarks = next.bookmarks.slice().sort(byTime);
    });
    note.chain = job.catch(() => {});
    return job;
  }

  function drawNote(n) {
    const slot = n.el && n.el.querySelector('.nnote-slot');
    if (!slot || !n.note) return;
    const note = n.note;
    // Text typed but not yet saved stays in the field across redraws.
    const old = slot.querySelector('textarea');
    const text = old && note.textChanged ? old.value : note.text;
    const bms = note.bookmarks;
    slot.innerHTML = `<div class="card nnote"><h3>${esc(t('notes'))}</h3>` +
      `<textarea rows="3" maxlength="${NOTE_MAX}" placeholder="${esc(t('note_ph'))}" dir="auto"></textarea>` +
      `<div class="nn-act"><button type="button" class="btn primary nn-save">${esc(t('save'))}</button>` +
      `<span class="small">${esc(t('bookmark_hint'))}</span></div>` +
      (bms.length ? `<h4>${esc(t('bookmarks'))}</h4><div class="tscroll nn-bms"><table class="tbl"><tbody>` +
        bms.map((b, i) => `<tr class="nn-bm" data-i="${i}" tabindex="0"><td class="num">${fmtT(b.t)}</td>` +
          `<td class="nn-label">${esc(b.label)}</td><td class="nn-del"><button type="button" class="xbtn" data-del="${i}"` +
          ` title="${esc(t('delete'))}" aria-label="${esc(t('delete'))}">×</button></td></tr>`).join('') +
        '</tbody></table></div>' : '') + '</div>';
    const ta = slot.querySelector('textarea');
    ta.value = text;
    const signal = n.life.signal;
    ta.addEventListener('input', () => { note.textChanged = true; }, { signal });
    slot.querySelector('.nn-save').addEventListener('click', async () => {
      const value = ta.value;
      try {
        await storeNote(n, (cur) => ({ text: value, bookmarks: cur.bookmarks }));
        note.textChanged = false;
        if (n.life.alive) toast('✓ ' + t('saved'));
      } catch (e) {
        if (n.life.alive) toastErr(e);
      }
    }, { signal });
    slot.querySelectorAll('tr.nn-bm').forEach((tr) => {
      const b = bms[Number(tr.dataset.i)];
      const go = (e) => {
        if (e.target.closest('button')) return;
        zoomAll(b.t - 120, b.t + 120);
        const box = n.el.querySelector('.ncharts');
        if (box) box.scrollIntoView({ behavior: 'smooth', block: 'start' });
      };
      tr.addEventListener('click', go, { signal });
      tr.addEventListener('keydown', (e) => { if (e.key === 'Enter') go(e); }, { signal });
    });
    slot.querySelectorAll('button[data-del]').forEach((btn) => {
      const b = bms[Number(btn.dataset.del)];
      btn.addEventListener('click', async () => {
        try {
          await storeNote(n, (cur) => {
            const i = cur.bookmarks.findIndex((x) => x.t === b.t && x.label === b.label);
            return { text: cur.text, bookmarks: cur.bookmarks.filter((x, j) => j !== i) };
          });
          if (n.life.alive) drawNote(n);
        } catch (e) {
          if (n.life.alive) toastErr(e);
        }
      }, { signal });
    });
  }

  // Asks for a label and stores a bookmark at `time` of the night on
  // screen. The label is trimmed; an empty one becomes the time.
  async function addBookmark(detail, time) {
    explain('hide');
    const n = night();
    if (!n || !n.life.alive || !num(time)) return false;
    const date = detail && detail.summary && detail.summary.date;
    if (date && date !== n.date) return false;
    const at = Math.round(Number(time));
    const def = fmtT(at);
    // eslint-disable-next-line no-alert
    const answer = window.prompt(t('bookmark_label'), def);
    if (answer === null) return false;
    const label = clip(String(answer).trim() || def, LABEL_MAX);
    try {
      await n.noteReady;
      await storeNote(n, (cur) => ({ text: cur.text, bookmarks: [...cur.bookmarks, { t: at, label }] }));
    } catch (e) {
      if (n.life.alive) toastErr(e);
      return false;
    }
    if (n.life.alive) {
      drawNote(n);
      toast('✓ ' + t('bookmark_saved'));
    }
    return true;
  }

  // ----------------------------------------------------- figure tiles

  // A statistic that holds a value (every field 0 means no valid sample).
  function hasStat(s) {
    if (!isObj(s)) return false;
    return ['med', 'p95', 'max', 'min', 'mean'].some((k) => num(s[k]) && Number(s[k]) !== 0) || Number(s.n) > 0;
  }

  // A device percentile that the daily values lack arrives as 0; one
  // below the median cannot be real and shows as a dash.
  const upper = (v, med) => (num(v) && !(Number(v) < Number(med)) ? v : null);

  function srcBadge(src) {
    if (src !== 'device' && src !== 'curve') return '';
    return ` <span class="srcb" title="${esc(t('src_' + src + '_hint'))}">${esc(t('src_' + src))}</span>`;
  }

  const badge = (summary, key) => srcBadge(isObj(summary.statSrc) ? summary.statSrc[key] : undefined);

  // The findings of the night's comparison with the device's daily values
  // that the page knows how to say, each with its values as numbers.
  function checksOf(summary) {
    const list = summary && Array.isArray(summary.checks) ? summary.checks : [];
    return list.filter((c) => isObj(c) && ((c.k === 'usage' && num(c.sessions) && num(c.device)) ||
      (c.k === 'noEvents' && num(c.deviceAhi))));
  }

  // The notice beside the tiles: one sentence per finding, with both values.
  function checkNotice(summary) {
    const found = checksOf(summary);
    if (!found.length) return '';
    const lines = found.map((c) => (c.k === 'usage'
      ? t('check_usage', { s: bd(fmtH(c.sessions)), d: bd(fmtH(c.device)) })
      : t('check_noevents', { a: bd(f1(c.deviceAhi, 2) + '/h') })));
    return `<div class="nwarn ncheck" role="note" tabindex="0" data-xpl="check" data-checks="${esc(found.map((c) => c.k).join(' '))}">` +
      '<span class="nwarn-i" aria-hidden="true">!</span><div>' +
      `<b>${esc(t('check_title'))}</b>` + lines.map((l) => `<div>${esc(l)}</div>`).join('') + '</div></div>';
  }

  // Modes by how the device names its pressures: one therapy pressure,
  // lowered during exhalation only by the expiratory relief, or two set
  // pressures (bilevel and ventilation modes). The names are the mode names
  // the program sends; an unknown mode gives null.
  const ONE_PRESSURE = ['CPAP', 'AutoSet', 'AutoSet for Her'];
  const TWO_PRESSURES = ['S', 'ST', 'VAuto', 'ASV', 'ASV Auto', 'iVAPS', 'PAC'];
  function modeBilevel(mode) {
    if (ONE_PRESSURE.includes(mode)) return false;
    if (TWO_PRESSURES.includes(mode)) return true;
    return null;
  }

  // The names of the two pressures of a night: by its mode, and for a night
  // without a known mode by its medians (inspiratory and expiratory
  // pressure more than 0.5 cmH2O apart).
  function pressureNames(summary) {
    let bilevel = modeBilevel(summary && summary.mode);
    const known = bilevel !== null;
    if (!known) {
      const stats = summary && isObj(summary.stats) ? summary.stats : {};
      bilevel = hasStat(stats.press) && hasStat(stats.epap) && Math.abs(Number(stats.press.med) - Number(stats.epap.med)) > 0.5;
    }
    return { known, bilevel, press: bilevel ? 'IPAP' : t('press'), epap: bilevel ? 'EPAP' : t('epap_relief') };
  }

  // The names for a list of nights: those of their mode when every night
  // with a known mode has the same kind, else both at once.
  function periodPressureNames(days) {
    const kinds = new Set((days || []).map((d) => modeBilevel(d && d.mode)).filter((k) => k !== null));
    if (kinds.size === 1) {
      const bilevel = kinds.has(true);
      return { bilevel, press: bilevel ? 'IPAP' : t('press'), epap: bilevel ? 'EPAP' : t('epap_relief') };
    }
    return { bilevel: null, press: t('press') + ' / IPAP', epap: 'EPAP' };
  }

  const unitHTML = (u) => (u ? `<small>${esc(u)}</small>` : '');

  function tile(id, label, value, unit, sub) {
    return `<div class="tile ntile" data-xpl="${id}" tabindex="0" role="button">` +
      `<div class="l">${esc(label)} <span class="q" aria-hidden="true">?</span></div>` +
      `<div class="v">${esc(value)}${unitHTML(unit)}</div>` +
      (sub ? `<div class="s">${sub}</div>` : '') + '</div>';
  }

  const pair = (label, value) => `${esc(label)} <span class="num">${esc(value)}</span>`;

  function tiles(summary) {
    const stats = isObj(summary.stats) ? summary.stats : {};
    const idx = isObj(summary.idx) ? summary.idx : {};
    const counts = isObj(summary.counts) ? summary.counts : {};
    const str = isObj(summary.str) ? summary.str : {};
    const sessionDay = summary.source !== 'str';
    const out = [];

    let sub = '';
    if (num(summary.firstOn) && num(summary.lastOff)) sub = `<span class="num">${fmtHM(summary.firstOn)} → ${fmtHM(summary.lastOff)}</span>`;
    out.push(tile('usage', t('usage'), fmtH(summary.hours), '', sub));

    // Without an event file the night's own count is no count at all: the
    // device's index stands in, marked as the device's.
    const noEvents = checksOf(summary).find((c) => c.k === 'noEvents');
    if (noEvents) {
      out.push(tile('ahi', t('ahi'), f1(noEvents.deviceAhi, 2), '/h', esc(t('device_ahi')) + srcBadge('device')));
    } else {
      const known = num(summary.ahi) && Number(summary.ahi) >= 0;
      sub = '';
      if (!sessionDay) sub = esc(t('device_ahi'));
      else if (num(str.AHI)) sub = pair(t('device_ahi'), f1(str.AHI, 1));
      out.push(tile('ahi', t('ahi'), known ? f1(summary.ahi, 2) : '—', known ? '/h' : '', sub));
    }

    if (sessionDay) {
      const total = COUNTED.reduce((a, c) => a + (num(counts[c]) ? Number(counts[c]) : 0), 0);
      out.push(tile('events', t('events'), String(total), '', num(idx.RERAI) ? pair('RERA', String(Number(counts.RERA) || 0)) : ''));
    }

    if (hasStat(stats.leak)) {
      const s = stats.leak;
      let line = pair(t('median'), f1(s.med, 1)) + badge(summary, 'leak');
      if (isObj(summary.curveStats) && hasStat(summary.curveStats.leak)) {
        line += `<br>${pair(t('src_curve'), f1(summary.curveStats.leak.p95, 1))}`;
      }
      out.push(tile('leak95', t('leak95'), f1(upper(s.p95, s.med), 1), 'L/min', line));
    }

    // A known mode shows the expiratory pressure whenever it was recorded
    // (for a CPAP or APAP as the relief); a night without one only when
    // its medians make it a bilevel night.
    const names = pressureNames(summary);
    if (hasStat(stats.press)) {
      const s = stats.press;
      out.push(tile('press', names.press, f1(s.med, 1), 'cmH2O',
        `${pair(t('p95'), f1(upper(s.p95, s.med), 1))} · ${pair(t('max'), f1(upper(s.max, s.med), 1))}${badge(summary, 'press')}`));
    }
    if (hasStat(stats.epap) && (names.known || names.bilevel)) {
      const s = stats.epap;
      out.push(tile('epap', names.epap, f1(s.med, 1), 'cmH2O', pair(t('p95'), f1(upper(s.p95, s.med), 1)) + badge(summary, 'epap')));
    }
    if (isObj(stats.spo2) && Number(stats.spo2.n) > 0) {
      const s = stats.spo2;
      let line = pair(t('mean'), f1(s.mean, 1));
      if (num(idx['SpO2<90%'])) line += ` · <span class="num">${esc('<90 %: ' + f1(idx['SpO2<90%'], 1) + ' %')}</span>`;
      out.push(tile('spo2min', t('spo2min'), f1(s.min, 0), '%', line));
    }
    if (hasStat(stats.rr)) {
      const s = stats.rr;
      out.push(tile('rr', chanTitle('rr', t('rr')), f1(s.med, 1), 'bpm', pair(t('p95'), f1(upper(s.p95, s.med), 1)) + badge(summary, 'rr')));
    }
    if (hasStat(stats.vt)) {
      const s = stats.vt;
      out.push(tile('vt', chanTitle('vt', t('vt')), f1(s.med, 0), 'mL', pair(t('p95'), f1(upper(s.p95, s.med), 0)) + badge(summary, 'vt')));
    }
    return `<div class="tiles ntiles">${out.join('')}</div>`;
  }

  function chips(summary) {
    const counts = isObj(summary.counts) ? summary.counts : {};
    const hours = Number(summary.hours) || 0;
    const codes = [...COUNTED];
    if (Number(summary.csrMin) > 0) codes.push('CSR');
    return '<div class="nchips">' + codes.map((c) => {
      let value;
      let rate = '';
      if (c === 'CSR') {
        value = `${f1(summary.csrMin, 1)} ${t('min_short')}`;
      } else {
        const k = num(counts[c]) ? Number(counts[c]) : 0;
        value = String(k);
        if (hours > 0) rate = `${f1(k / hours, 2)}/h`;
      }
      return `<button type="button" class="nchip" data-ev="${c}"><i style="background:var(--c-${c})"></i>` +
        `<span class="nchip-n">${esc(evName(c))}</span> <b class="num">${esc(value)}</b>` +
        (rate ? ` <span class="num nchip-r">${esc(rate)}</span>` : '') + '</button>';
    }).join('') + '</div>';
  }

  // Time and duration of one event, for its explanation.
  const eventExtra = (e) => `<span class="num">${fmtT(e.t)} · ${Math.round(Number(e.d) || 0)} s</span>`;

  // ------------------------------------------------------------ the view

  // The date of the list nearest to `date` (on a tie the earlier one).
  function nearestDate(dates, date) {
    const ts = dayTs(date);
    if (!Number.isFinite(ts) || !dates.length) return null;
    let best = null;
    let bestD = Infinity;
    for (const d of dates) {
      const dist = Math.abs(dayTs(d) - ts);
      if (dist < bestD) {
        best = d;
        bestD = dist;
      }
    }
    return best;
  }

  // The named night, else the latest night with use (a last night of a
  // few seconds' mask-on is not the one to open).
  function pickDate(date) {
    if (date && S.dayMap[date]) return date;
    // A recording placed on a date the card has no day for opens too.
    if (date && S.oxiNights && S.oxiNights[date]) return date;
    return PERIOD.latestUsed(S.days);
  }

  // The argument of the address, when it names the night view.
  function addressDate() {
    const h = location.hash || '';
    if (h === '' || h === '#' || h === '#/') return undefined;
    const m = /^#\/daily(?:\/(.*))?$/.exec(h);
    if (!m) return null;
    if (m[1] === undefined) return undefined;
    try { return decodeURIComponent(m[1]); } catch (e) { return m[1]; }
  }

  const CHEV = '<svg viewBox="0 0 24 24"><path d="M15 5l-7 7 7 7"/></svg>';
  const PRINT = '<svg viewBox="0 0 24 24"><path d="M7 9V3h10v6M7 17H4v-6a2 2 0 0 1 2-2h12a2 2 0 0 1 2 2v6h-3"/><rect x="7" y="14" width="10" height="7"/></svg>';

  function renderDaily(main, date, life) {
    const el = main;
    if (!S.days.length) {
      el.innerHTML = viewHead(t('nav_daily')) +
        `<div class="empty"><h2>${esc(t('no_data_title'))}</h2><p>${esc(t('no_data_text'))}</p></div>`;
      return undefined;
    }
    const d = pickDate(date);
    const dates = S.days.map((x) => x.date);
    // The card's nights before and after; a date off the card lies between.
    const prev = dates.filter((x) => x < d).pop() || null;
    const next = dates.find((x) => x > d) || null;
    const n = {
      date: d, life, el, detail: null, full: null, view: null, charts: [], chartInfo: [], group: null,
      note: null, pending: null, frame: 0, timing: { start: performance.now() }, buffers: [], body: [],
    };
    S.night = n;
    life.onLeave(() => {
      if (S.night === n) S.night = null;
      // The charts, and with them every reader of the samples, go with
      // the view.
      releaseBuffers(n.buffers);
      releaseBuffers(n.body);
    });

    el.innerHTML = `<div class="vhead nhead">` +
      `<button type="button" class="btn nnav nprev" title="${esc(t('prev'))}" aria-label="${esc(t('prev'))}"${prev ? '' : ' disabled'}>${CHEV}</button>` +
      `<div class="ntitle"><h1>${esc(fmtDateLong(d))}</h1><div class="nsub">${esc(t('loading'))}</div></div>` +
      `<button type="button" class="btn nnav nnext" title="${esc(t('next'))}" aria-label="${esc(t('next'))}"${next ? '' : ' disabled'}>${CHEV}</button>` +
      `<div class="vtools">${DATEF.html({ name: 'night', cls: 'ndate', value: d, min: dates[0], max: dates[dates.length - 1], label: t('date') })}` +
      `<button type="button" class="btn nprint" title="${esc(t('print'))}">${PRINT}<span>${esc(t('print'))}</span></button></div></div>` +
      '<div class="nbody"></div>';
    const signal = life.signal;
    const step = (to) => { if (to) go('#/daily/' + to); };
    el.querySelector('.nprev').addEventListener('click', () => step(prev), { signal });
    el.querySelector('.nnext').addEventListener('click', () => step(next), { signal });
    el.querySelector('.nprint').addEventListener('click', () => window.print(), { signal });
    // A whole date, typed or picked, opens its night or the nearest one, as
    // soon as it stands in the field; what is left unfinished goes back to
    // the night shown when the field is left.
    const dateField = el.querySelector('.ndate');
    DATEF.bind(el.querySelector('.vtools'), life);
    const openTyped = (final) => {
      const typed = dateField.value.trim();
      const to = DATEF.valid(typed) ? nearestDate(dates, typed) : null;
      if (!to) {
        if (final) dateField.value = d;
        return;
      }
      if (to === d) {
        if (final || typed !== d) dateField.value = d;
        return;
      }
      go('#/daily/' + to);
    };
    dateField.addEventListener('input', () => openTyped(false), { signal });
    dateField.addEventListener('change', () => openTyped(true), { signal });

    // The mouse's side buttons step through the nights; the browser's own
    // history step is suppressed.
    const side = (e) => {
      if (e.button !== 3 && e.button !== 4) return;
      e.preventDefault();
      e.stopPropagation();
      if (e.type === 'mouseup') step(e.button === 3 ? prev : next);
    };
    for (const type of ['mousedown', 'mouseup', 'auxclick', 'click']) {
      window.addEventListener(type, side, { capture: true, signal });
    }

    return load(n, date);
  }

  async function load(n, asked) {
    const { life, el } = n;
    const t0 = performance.now();
    const oximetry = NightOxi.fetchNight(n.date, life);
    // A date the card has no day for holds only the oximeter's recording.
    const onCard = !!S.dayMap[n.date];
    // The answer's samples stay in their buffer while the night shows (a
    // rebuild decodes them again), so it is one of the night's buffers.
    const alloc = (bytes) => nightBuffer(bytes, n.body);
    const detail = onCard ? await fetchNight(n.date, CURVE_KEYS, life.signal, alloc) : { summary: { date: n.date, noCard: true } };
    n.timing.request = performance.now() - t0;
    // Left for another night or view while the answer was on its way.
    if (!life.alive || S.night !== n || addressDate() !== asked) return;
    for (const k of ['sessions', 'events', 'channels', 'otherAnnotations']) {
      if (!Array.isArray(detail[k])) detail[k] = [];
    }
    // Events as numbers, known codes only.
    detail.events = detail.events.filter((e) => e && num(e.t) && EVENT_CODES.includes(e.k))
      .map((e) => ({ t: Number(e.t), d: num(e.d) && Number(e.d) > 0 ? Number(e.d) : 0, k: e.k }));
    // An answer the program could not write arrives empty: the overview's
    // summary of the night stands in.
    if (!isObj(detail.summary)) detail.summary = S.dayMap[n.date] || { date: n.date };
    NightOxi.merge(detail, await oximetry);
    if (!life.alive || S.night !== n || addressDate() !== asked) return;
    n.detail = detail;
    const summary = detail.summary;
    drawBody(n, detail, summary);
    buildDayCharts(detail);
    life.frame(() => {
      n.timing.drawn = performance.now();
      n.timing.total = n.timing.drawn - n.timing.start;
    });
    n.noteReady = loadNote(n).then(() => {
      if (life.alive) drawNote(n);
    }, () => {});
    await n.noteReady;
    el.dataset.ready = '1';
  }

  function drawBody(n, detail, summary) {
    const { el, life } = n;
    const signal = life.signal;
    const sessionDay = summary.source !== 'str';
    const subs = [];
    if (summary.mode) subs.push(summary.mode);
    if (summary.noCard) subs.push(t('oxi_rec'));
    else if (!sessionDay) subs.push(t('summary_only'));
    else {
      const k = num(summary.sessions) ? Number(summary.sessions) : detail.sessions.length;
      subs.push(`${k} ${t(k === 1 ? 'session' : 'sessions')}`);
    }
    el.querySelector('.nsub').textContent = subs.join(' · ');

    let h = summary.noCard ? NightOxi.tilesHTML(detail) : tiles(summary) + NightOxi.tilesHTML(detail) + checkNotice(summary);
    if (summary.noCard) {
      h += `<div class="nwarn oxi-nocard" role="note"><span class="nwarn-i" aria-hidden="true">!</span><div>${esc(t('oxs_nocard'))}</div></div>`;
    } else if (!sessionDay) {
      h += `<div class="nwarn" role="note"><span class="nwarn-i" aria-hidden="true">!</span><div>${esc(t('str_only'))}` +
        (Number(summary.hours) > 0 ? '' : ` ${esc(t('no_usage'))}`) + '</div></div>';
    } else {
      h += chips(summary);
    }
    // Without an event file the night's own index is no figure to narrate.
    const story = summary.noCard ? '' : storyOf(checksOf(summary).some((c) => c.k === 'noEvents') ? { ...summary, ahi: -1 } : summary);
    if (story) h += story;
    if (detail.channels.length) {
      h += `<div class="card ncharts"><div class="nc-head"><h3>${esc(t('curves'))}</h3><div class="nc-tools noprint">` +
        // Like the charts, the zoom and pan buttons run left to right.
        `<span class="nc-zoom" dir="ltr">` +
        `<button type="button" class="btn sm" data-z="out" title="${esc(t('zoom_out'))}" aria-label="${esc(t('zoom_out'))}">−</button>` +
        `<button type="button" class="btn sm" data-z="in" title="${esc(t('zoom_in'))}" aria-label="${esc(t('zoom_in'))}">+</button>` +
        `<button type="button" class="btn sm" data-z="left" title="${esc(t('pan_left'))}" aria-label="${esc(t('pan_left'))}">◀</button>` +
        `<button type="button" class="btn sm" data-z="right" title="${esc(t('pan_right'))}" aria-label="${esc(t('pan_right'))}">▶</button></span>` +
        `<button type="button" class="btn sm" data-z="all">${esc(t('reset_zoom'))}</button>` +
        `<button type="button" class="btn sm" data-z="reset" title="${esc(t('reset_view_hint'))}">${esc(t('reset_view'))}</button>` +
        `<button type="button" class="btn sm" data-z="cfg">${esc(t('charts_btn'))}</button>` +
        `<button type="button" class="btn sm" data-z="ref">${esc(PURPOSE.tx('ref_btn'))}</button>` +
        `</div></div><div class="nc-hint noprint">${esc(t('chart_hint'))}</div><div class="nc-box"></div></div>`;
    }
    const evs = detail.events.filter((e) => e && num(e.t) && EVENT_CODES.includes(e.k));
    let left = '';
    if (evs.length) {
      left = `<div class="card nevents"><h3>${esc(t('event_list'))} <span class="num muted">(${evs.length})</span></h3>` +
        `<div class="tscroll" style="max-height:360px"><table class="tbl"><thead><tr><th>${esc(t('time'))}</th>` +
        `<th>${esc(t('type'))}</th><th>${esc(t('duration'))}</th></tr></thead><tbody>` +
        evs.map((e, i) => `<tr data-i="${i}" tabindex="0"><td class="num">${fmtT(e.t)}</td>` +
          `<td><i class="tdot" style="background:var(--c-${e.k})"></i>${esc(evName(e.k))}</td>` +
          `<td class="num">${Math.round(Number(e.d) || 0)} s</td></tr>`).join('') + '</tbody></table></div></div>';
    }
    let right = '<div class="nnote-slot"></div>';
    if (detail.sessions.length) {
      right += `<div class="card nsess"><h3>${esc(t('sessions_head'))}</h3><table class="tbl"><tbody>` +
        detail.sessions.map((s) => {
          const len = num(s.hours) ? Number(s.hours) : (Number(s.end) - Number(s.start)) / 3600;
          return `<tr><td class="num">${fmtT(s.start)} → ${fmtT(s.end)}</td><td class="num">${fmtH(len)}` +
            `${s.short ? ` <span class="muted">(${esc(t('short_session'))})</span>` : ''}</td></tr>`;
        }).join('') + '</tbody></table></div>';
    }
    if (isObj(summary.str) && Object.keys(summary.str).length) right += settingsCard(summary);
    if (detail.otherAnnotations.length) {
      right += `<div class="card nother"><h3>${esc(t('other_ann'))}</h3><p>${esc(detail.otherAnnotations.join(', '))}</p></div>`;
    }
    // Without an event list the cards share the whole width.
    h += left ? `<div class="grid2 ncols"><div class="ncol">${left}</div><div class="ncol">${right}</div></div>`
      : `<div class="ncards">${right}</div>`;
    const body = el.querySelector('.nbody');
    body.innerHTML = h;
    n.box = body.querySelector('.nc-box');

    body.querySelectorAll('.ntile').forEach((tl) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        const v = tl.querySelector('.v');
        explain('kpi', tl.dataset.xpl, e.clientX, e.clientY, v ? `<b>${esc(v.textContent)}</b>` : '');
      };
      for (const type of ['click', 'dblclick', 'contextmenu']) tl.addEventListener(type, open, { signal });
      tl.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') open(atElement(e, tl)); }, { signal });
    });
    // The notice of the comparison with the device explains itself like a tile.
    body.querySelectorAll('.ncheck').forEach((nc) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        explain('kpi', 'check', e.clientX, e.clientY);
      };
      for (const type of ['click', 'contextmenu']) nc.addEventListener(type, open, { signal });
      nc.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') open(atElement(e, nc)); }, { signal });
    });
    body.querySelectorAll('.nchip').forEach((c) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        explain('event', c.dataset.ev, e.clientX, e.clientY);
      };
      c.addEventListener('click', open, { signal });
      c.addEventListener('contextmenu', open, { signal });
    });
    body.querySelectorAll('.nevents tr[data-i]').forEach((tr) => {
      const e0 = evs[Number(tr.dataset.i)];
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        if (n.charts.length) zoomAll(e0.t - 90, e0.t + (Number(e0.d) || 0) + 90);
        explain('event', e0.k, e.clientX, e.clientY, eventExtra(e0));
      };
      tr.addEventListener('click', open, { signal });
      tr.addEventListener('contextmenu', open, { signal });
      tr.addEventListener('keydown', (e) => { if (e.key === 'Enter') open(atElement(e, tr)); }, { signal });
    });
    const tools = body.querySelector('.nc-tools');
    if (tools) {
      tools.addEventListener('click', (e) => {
        const b = e.target.closest('button[data-z]');
        if (!b) return;
        const z = b.dataset.z;
        if (z === 'in') zoomBy(0.5);
        else if (z === 'out') zoomBy(2);
        else if (z === 'left') panBy(-0.5);
        else if (z === 'right') panBy(0.5);
        else if (z === 'all' && n.full) zoomAll(n.full[0], n.full[1]);
        else if (z === 'reset') {
          saveLayout({ order: [], hidden: [], heights: {} });
          rebuild();
          toast('✓ ' + t('reset_view'));
        } else if (z === 'cfg') {
          const open = document.querySelector('.pop.ncfg');
          if (open) open.close();
          else chartSettings(b);
        } else if (z === 'ref') {
          life.popover(PURPOSE.refPop(b, () => { if (life.alive) rebuild(); }));
        }
      }, { signal });
    }
  }

  // A key press on an element, placed like a click at the element's corner.
  function atElement(e, el) {
    e.preventDefault();
    const r = el.getBoundingClientRect();
    return { type: 'key', clientX: r.left + 12, clientY: r.bottom - 4, preventDefault() {} };
  }

  function storyOf(summary) {
    let s = null;
    try {
      s = Story(summary, S.lang, f1, fmtH, evName);
    } catch (e) {
      return '';
    }
    if (!s || !Array.isArray(s.items) || !s.items.length) return '';
    return `<div class="card nstory">${s.title ? `<h3>${esc(s.title)}</h3>` : ''}<ul>` +
      s.items.map((it) => `<li>${it}</li>`).join('') + '</ul></div>';
  }

  defineView({
    name: 'daily',
    nav: { key: 'nav_daily', icon: '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"/>' },
    draw: async (el, date, life) => {
      // Whether a date off the card has a recording is known from the
      // oximeter's nights.
      if (date && !S.dayMap[date] && PERIOD.parseRange(`${date}..${date}`)) {
        await PERIOD.loadOxi(life);
        if (!life.alive) return undefined;
      }
      return renderDaily(el, date, life);
    },
  });

  expose({
    renderDaily, chanTitle, buildDayCharts, zoomAll, zoomBy, panBy, clampRange, addBookmark, checksOf,
    pressureNames, periodPressureNames,
  });
})();
