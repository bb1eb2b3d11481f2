// The scales and axes of the night's charts, and pointer positions as
// times: shared by the building of the charts and the pointer handling.
(() => {
  'use strict';

  const { num } = NightParts;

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

  Object.assign(NightParts, { yRange, autoRange, pxr, baseOpts, timeAt, secsPerPx });
})();
