// One visible x-range for a group of charts (a night's curves), and the
// gestures it recognises: steps of a running zoom or pan draw thin lines,
// the end of a gesture draws the charts again as they stand.
(() => {
  'use strict';

  const C = ChartParts;

  // One visible x-range for a group of charts. A chart's own change of its
  // x-scale (its setScale hook) is carried to the others; followers are
  // set inside u.batch(), so that their hooks run at once and find the
  // range they already show, instead of echoing it back a microtask later.
  // `onChange(min, max)` hears every new range.
  //
  // A range that follows the one before within GESTURE ms is a step of a
  // running zoom or pan: while it runs, the group's wide lines are drawn
  // one device pixel wide (see columnPaths), and REST ms after its last
  // step the charts that showed them are drawn again as they stand. The
  // browser paints a line wider than a pixel at several times the cost of
  // a one-pixel line; at the frame rate of a gesture that was most of a
  // step. A single change of range (a jump to an event, a reset) is drawn
  // as it stands at once.
  function xRangeGroup(onChange) {
    const g = {
      charts: [],
      min: NaN,
      max: NaN,
      syncing: false,
      moving: false,
      last: -Infinity,
      rest: 0,
      // Sets the range on every chart of the group that does not show it.
      set(min, max, from) {
        const now = performance.now();
        g.moving = now - g.last < GESTURE;
        g.last = now;
        if (g.moving) {
          clearTimeout(g.rest);
          g.rest = setTimeout(() => settle(g), REST);
        }
        g.min = min;
        g.max = max;
        g.syncing = true;
        try {
          for (const c of g.charts) {
            if (c === from || shows(c, min, max)) continue;
            // A chart out of view only takes the range (deferRange).
            if (c.offscreen && !C.printing && !c.drawOnce) C.deferRange(c, min, max);
            else c.batch(() => c.setScale('x', { min, max }));
          }
        } finally {
          g.syncing = false;
        }
        if (onChange) onChange(min, max);
      },
      // The plugin that puts a chart into the group.
      plugin() {
        return {
          hooks: {
            init: [(u) => {
              g.charts.push(u);
              u.rangeGroup = g;
            }],
            setScale: [(u, key) => {
              if (key !== 'x' || g.syncing) return;
              const { min, max } = u.scales.x;
              if (min == null || max == null || (near(min, g.min) && near(max, g.max))) return;
              g.set(min, max, u);
            }],
            destroy: [(u) => {
              const i = g.charts.indexOf(u);
              if (i >= 0) g.charts.splice(i, 1);
              if (!g.charts.length) clearTimeout(g.rest);
            }],
          },
        };
      },
    };
    return g;
  }
  const GESTURE = 250;
  const REST = 200;

  // The end of a gesture: every chart drawn with thin lines is drawn again
  // (one out of view when it comes back).
  function settle(g) {
    g.moving = false;
    for (const u of g.charts) {
      if (!u.drawnThin) continue;
      u.drawnThin = false;
      if (u.offscreen) {
        u.curvesOwed = true;
        C.owing.add(u);
      } else C.redrawOwed(u, false);
    }
  }

  // Ranges closer than a millisecond are the same range.
  const near = (a, b) => Math.abs(a - b) < 1e-3;
  const shows = (c, min, max) => near(c.scales.x.min, min) && near(c.scales.x.max, max);

  expose({ xRangeGroup });
})();
