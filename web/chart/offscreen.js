// Charts scrolled away from the view: they take a new range without
// drawing and draw their curves when they come back (offscreenPlugin), and
// freshly built charts draw those in view first (drawInViewFirst).
(() => {
  'use strict';

  const C = ChartParts;

  // Charts scrolled away from the view, watched in the scrolling main area
  // with a margin of a tenth of its height on either side: such a chart
  // takes a zoom or pan step's range without drawing (deferRange), and when
  // drawn for another reason draws its axes but not its curves (and its
  // bands), so that a step costs only the charts on screen. The watcher
  // draws one that comes near the view again; and since it learns of that
  // only after the frame, a scroll of the main area (which the browser
  // handles before it paints) draws at once those that owe their curves
  // and show. Printing draws every chart. The margin is small because
  // every chart drawn in a step costs the frame the upload of its canvas,
  // while one that scrolls in is drawn in the scroll's own frame anyway.
  const NEAR = 0.1;
  const watched = new WeakMap();
  const owing = new Set();
  let watcher = null;
  function catchUp(u) {
    u.offscreen = false;
    if (!owing.delete(u)) return;
    u.curvesOwed = false;
    redrawOwed(u, false);
  }

  // A new range for a chart out of view, without drawing it: each chart
  // drawn in a step, even without its curves, cost the frame the upload of
  // its canvas. Its scale shows the range at once (for whoever reads it);
  // what the library last drew with is kept, so that the drawing owed
  // (redrawOwed) is a change of range to the library, which then lays out
  // the axes and the data anew.
  function deferRange(u, min, max) {
    const sc = u.scales.x;
    if (!u.rangeOwed) u.rangeOwed = { min: sc.min, max: sc.max, _min: sc._min, _max: sc._max };
    sc.min = sc._min = min;
    sc.max = sc._max = max;
    u.curvesOwed = true;
    owing.add(u);
  }

  // Draws a chart again, with the range it owes if any; `now` draws at
  // once instead of in the library's next microtask.
  function redrawOwed(u, now) {
    const run = (fn) => (now ? u.batch(fn) : fn());
    const owed = u.rangeOwed;
    if (!owed) {
      run(() => u.redraw());
      return;
    }
    u.rangeOwed = null;
    const sc = u.scales.x;
    const { min, max } = sc;
    Object.assign(sc, owed);
    run(() => u.setScale('x', { min, max }));
  }
  function offscreenWatcher() {
    const root = document.getElementById('main');
    if (watcher && watcher.root === root) return watcher.io;
    if (watcher) {
      watcher.io.disconnect();
      watcher.ctl.abort();
    }
    const io = new IntersectionObserver((entries) => {
      for (const e of entries) {
        const u = watched.get(e.target);
        if (!u) continue;
        if (e.isIntersecting) catchUp(u);
        else u.offscreen = true;
      }
    }, { root, rootMargin: `${NEAR * 100}% 0px` });
    const ctl = new AbortController();
    if (root) {
      root.addEventListener('scroll', () => {
        if (!owing.size) return;
        const view = root.getBoundingClientRect();
        for (const u of [...owing]) {
          const r = u.root.getBoundingClientRect();
          if (r.bottom > view.top && r.top < view.bottom) catchUp(u);
        }
      }, { passive: true, signal: ctl.signal });
    }
    watcher = { root, io, ctl };
    return io;
  }
  function offscreenPlugin() {
    if (typeof IntersectionObserver === 'undefined') return { hooks: {} };
    return {
      hooks: {
        init: [(u) => {
          watched.set(u.root, u);
          offscreenWatcher().observe(u.root);
          // The pointer over another chart moves this chart's cursor too,
          // which needs the chart's range in the library itself.
          const pub = u.pub;
          u.pub = (...args) => {
            if (u.rangeOwed) redrawOwed(u, true);
            return pub(...args);
          };
        }],
        draw: [(u) => { u.drawOnce = false; }],
        destroy: [(u) => {
          watched.delete(u.root);
          owing.delete(u);
          if (watcher) watcher.io.unobserve(u.root);
        }],
      },
    };
  }

  // The first drawing of freshly built charts: those far from the view
  // (as the watcher would judge them) start out of view, so that the frame
  // that shows the view paints only the curves on screen; the others are
  // drawn right after that frame, one chart a task, so that they are ready
  // before the user scrolls to them. Called right after the charts are
  // built, before their first drawing; reads the layout once.
  function drawInViewFirst(charts) {
    if (typeof IntersectionObserver === 'undefined' || C.printing) return;
    const root = document.getElementById('main');
    if (!root) return;
    const view = root.getBoundingClientRect();
    const margin = view.height * NEAR;
    const later = [];
    // The library sizes a chart when it first draws it: until then each
    // chart lies short by its height, and the ones below it move down by
    // as much.
    let below = 0;
    for (const u of charts) {
      const r = u.root.getBoundingClientRect();
      const short = Math.max(0, u.height - r.height);
      const top = r.top + below;
      below += short;
      if (!watched.has(u.root)) continue;
      if (top + r.height + short < view.top - margin || top > view.bottom + margin) {
        u.offscreen = true;
        later.push(u);
      }
    }
    if (!later.length) return;
    // One chart a task, so that input is handled in between.
    const next = () => {
      // Destroyed, drawn on its way into view, or drawn by a zoom meanwhile.
      while (later.length && !owing.has(later[0])) later.shift();
      const u = later.shift();
      if (!u) return;
      owing.delete(u);
      u.curvesOwed = false;
      // Drawn once with its curves, at once; it stays out of view for the
      // next step.
      u.drawOnce = true;
      redrawOwed(u, true);
      if (later.length) setTimeout(next, 0);
    };
    // After the frame that shows the view.
    requestAnimationFrame(() => setTimeout(next, 0));
  }

  Object.assign(C, { owing, redrawOwed, deferRange });
  expose({ offscreenPlugin, drawInViewFirst });
})();
