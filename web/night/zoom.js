// The night on screen (S.night) and its visible time range. Every chart
// of a night shows the same range: zoomAll, zoomBy and panBy change it and
// set it on every chart, and nothing else ever changes a chart's x-scale.
// Zooming never touches the data: the curves are decoded once per build
// of the charts.
(() => {
  'use strict';

  const { num, list } = NightParts;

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

  Object.assign(NightParts, { night, fullRange, clampRange, zoomAll, scheduleRange, zoomBy,
    panBy });
})();
