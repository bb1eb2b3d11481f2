// The line of a long curve (columnPaths), drawn pixel column by pixel
// column, and the block levels of minima and maxima that let a column of
// many samples be summed up from a few blocks.
(() => {
  'use strict';

  const C = ChartParts;

  // Minima and maxima of a long series by blocks, built once per series and
  // kept on its Float64Array: level k holds blocks of 8^k samples, each
  // with its lowest and highest value and whether it holds a gap (NaN).
  // They let a pixel column of many samples be summed up from a few blocks
  // instead of every sample, at any zoom.
  const BLOCK = 8;
  function blockLevels(ys) {
    if (ys.levels) return ys.levels;
    const levels = [];
    let n = ys.length;
    while (n > BLOCK) {
      const m = Math.ceil(n / BLOCK);
      const lv = { min: new Float64Array(m), max: new Float64Array(m), gap: new Uint8Array(m) };
      const src = levels[levels.length - 1];
      if (src) blocksOfBlocks(src.min, src.max, src.gap, n, lv.min, lv.max, lv.gap);
      else blocksOfSamples(ys, n, lv.min, lv.max, lv.gap);
      levels.push(lv);
      n = m;
    }
    ys.levels = levels;
    return levels;
  }

  // The first level, from the samples. The loops of the levels are
  // functions of their own with typed arrays only, which the engine
  // optimises while they run; inside blockLevels they were left to the
  // interpreter and took a tenth of a night's first drawing.
  function blocksOfSamples(ys, n, mn, mx, gp) {
    for (let b = 0, i = 0; i < n; b++) {
      const end = Math.min(n, i + BLOCK);
      let lo = Infinity;
      let hi = -Infinity;
      let gap = 0;
      for (; i < end; i++) {
        const v = ys[i];
        if (v !== v) gap = 1;
        else {
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
      }
      mn[b] = lo;
      mx[b] = hi;
      gp[b] = gap;
    }
  }

  // A further level, from the level below it (n blocks).
  function blocksOfBlocks(srcMin, srcMax, srcGap, n, mn, mx, gp) {
    for (let b = 0, i = 0; i < n; b++) {
      const end = Math.min(n, i + BLOCK);
      let lo = Infinity;
      let hi = -Infinity;
      let gap = 0;
      for (; i < end; i++) {
        gap |= srcGap[i];
        if (srcMin[i] < lo) lo = srcMin[i];
        if (srcMax[i] > hi) hi = srcMax[i];
      }
      mn[b] = lo;
      mx[b] = hi;
      gp[b] = gap;
    }
  }

  // The lowest and highest value of ys[a..b) into out.lo and out.hi, from
  // the blocks where they lie whole; false when the range holds a gap.
  function rangeMinMax(ys, levels, a, b, out) {
    let lo = Infinity;
    let hi = -Infinity;
    const raw = !levels.length;
    while (a < b && (raw || a % BLOCK)) {
      const v = ys[a++];
      if (v !== v) return false;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    while (a < b && b % BLOCK) {
      const v = ys[--b];
      if (v !== v) return false;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    for (let k = 0; k < levels.length && a < b; k++) {
      const { min, max, gap } = levels[k];
      a /= BLOCK;
      b /= BLOCK;
      const whole = k === levels.length - 1;
      while (a < b && (whole || a % BLOCK)) {
        if (gap[a]) return false;
        if (min[a] < lo) lo = min[a];
        if (max[a] > hi) hi = max[a];
        a++;
      }
      while (a < b && b % BLOCK) {
        b--;
        if (gap[b]) return false;
        if (min[b] < lo) lo = min[b];
        if (max[b] > hi) hi = max[b];
      }
    }
    out.lo = lo;
    out.hi = hi;
    return true;
  }

  // Samples a column must hold before it is summed up from the blocks.
  const DENSE = 32;
  // Samples of a column that the line still passes through one by one;
  // in a column of only a few, each turn of the line shows as a join.
  const FEW = 3;

  // The line of a long curve, as a series' `paths`: one pass over the
  // visible points with plain arithmetic, each pixel column drawn as its
  // first, lowest, highest and last value, the line broken at every gap.
  // The library's own builder calls several functions per point, which
  // shows on a night of flow at 25 samples a second. A data array may carry
  // its values as a Float64Array in `.f64` (NaN for a gap), which is read
  // faster than the array of numbers and nulls the library needs. Where
  // columns hold many samples (a whole night of flow), a column without a
  // gap takes its lowest and highest value from the series' blocks, so the
  // work follows the plot's width rather than the number of samples, and
  // the line is the same.
  //
  // In a line wider than a pixel, a column of more than a few samples is
  // drawn as a stroke of its own from its lowest to its highest value,
  // with the lines into its first and out of its last value, rather than
  // as one line doubling back over the column: the same line to the eye
  // (the pieces meet inside the column's stroke; only the shading of
  // single edge pixels differs). A line between two such columns is left
  // out where the two strokes already cover it. The browser fills every
  // edge of such a stroke on every scanline it crosses when it paints the
  // frame, and for the 1.4 px lines that was most of a zoom step: the line
  // doubling back crossed a column's rows up to three times, its own
  // stroke crosses them once. A chart out of view (see offscreenPlugin)
  // draws no curve until it comes back.
  function columnPaths(u, sidx, idx0, idx1) {
    const path = new Path2D();
    const out = { stroke: path, fill: null, clip: null, flags: 0 };
    if (u.offscreen && !C.printing && !u.drawOnce) {
      u.curvesOwed = true;
      C.owing.add(u);
      return out;
    }
    const xs = u.data[0];
    const f64 = u.data[sidx].f64;
    const ys = f64 || u.data[sidx];
    const sx = u.scales.x;
    const sy = u.scales[u.series[sidx].scale];
    if (!(sx.max > sx.min) || !(sy.max > sy.min)) return out;
    const { left, top, width, height } = u.bbox;
    const kx = width / (sx.max - sx.min);
    const ky = height / (sy.max - sy.min);
    const xmin = sx.min;
    const ymax = sy.max;
    const levels = f64 && idx1 - idx0 > DENSE * width ? blockLevels(f64) : null;
    const mm = { lo: 0, hi: 0 };
    const pxOf = (i) => Math.round(left + (xs[i] - xmin) * kx);
    let col = NaN;
    let first = 0;
    let lo = 0;
    let hi = 0;
    let last = 0;
    let count = 0;
    let open = false;
    // The column before: where the line left it, its extremes, whether it
    // was drawn as a stroke of its own, and whether the path still ends
    // where the line left it.
    let pCol = NaN;
    let pLast = 0;
    let pLo = 0;
    let pHi = 0;
    let pBar = false;
    let pen = false;
    // The line's width in device pixels. A line of one pixel or less is
    // drawn segment by segment as it lies, without filling, which is cheap
    // and where overlapping pieces would shade differently: it keeps one
    // line through every column.
    const ratio = uPlot.pxRatio || 1;
    let lw = (u.series[sidx].width ?? 1) * ratio;
    if (lw > 1 && u.rangeGroup && u.rangeGroup.moving && !C.printing) {
      // A step of a running gesture (see xRangeGroup).
      lw = 1;
      out._width = 1 / ratio;
      u.drawnThin = true;
    }
    const wide = lw > 1;
    const half = lw / 2 + 0.25;
    const emit = () => {
      const bar = wide && count > FEW && hi > lo;
      if (open) {
        // The line from the column before. Between two neighbouring
        // columns drawn as strokes it adds no pixel when both its ends lie
        // half a line width inside both columns' spans: the two strokes
        // cover every point within half a width of it.
        const a = Math.max(lo, pLo) + half;
        const b = Math.min(hi, pHi) - half;
        if (!(bar && pBar && col === pCol + 1 && first >= a && first <= b && pLast >= a && pLast <= b)) {
          if (!pen) path.moveTo(pCol, pLast);
          path.lineTo(col, first);
        }
      } else if (!bar) path.moveTo(col, first);
      if (bar) {
        path.moveTo(col, lo);
        path.lineTo(col, hi);
      } else {
        if (lo < first) path.lineTo(col, lo);
        if (hi > lo) path.lineTo(col, hi);
        if (last !== hi) path.lineTo(col, last);
      }
      open = true;
      pen = !bar;
      pCol = col;
      pLast = last;
      pLo = lo;
      pHi = hi;
      pBar = bar;
    };
    for (let i = idx0; i <= idx1; i++) {
      const y = ys[i];
      if (y === null || y === undefined || y !== y) {
        if (col === col) emit();
        col = NaN;
        open = false;
        continue;
      }
      const px = Math.round(left + (xs[i] - xmin) * kx);
      const py = top + (ymax - y) * ky;
      if (px === col) {
        if (py < lo) lo = py;
        else if (py > hi) hi = py;
        last = py;
        count++;
        continue;
      }
      if (col === col) emit();
      col = px;
      first = py;
      lo = py;
      hi = py;
      last = py;
      count = 1;
      if (!levels) continue;
      // The column's end (px never falls as i grows): a guess from the
      // spacing of the samples at its start, which is right but for a
      // step or two unless the column holds a gap; from there a gallop to
      // a point inside (a) and one past it (b), then halving. Searching
      // from the column's start took some twenty steps a column.
      let a = i;
      let b = idx1 + 1;
      const dt = i < idx1 ? xs[i + 1] - xs[i] : 0;
      let g = dt > 0 ? i + Math.floor((xmin + (px + 0.5 - left) / kx - xs[i]) / dt) : i;
      if (!(g > i)) g = i;
      if (g > idx1) g = idx1;
      if (pxOf(g) === px) {
        a = g;
        for (let step = 1; ; step *= 2) {
          const p = a + step;
          if (p > idx1) break;
          if (pxOf(p) !== px) {
            b = p;
            break;
          }
          a = p;
        }
      } else {
        b = g;
        for (let step = 1; ; step *= 2) {
          const p = b - step;
          if (p <= i) break;
          if (pxOf(p) === px) {
            a = p;
            break;
          }
          b = p;
        }
      }
      while (b - a > 1) {
        const m = (a + b) >> 1;
        if (pxOf(m) === px) a = m;
        else b = m;
      }
      if (b - i < DENSE || !rangeMinMax(f64, levels, i, b, mm)) continue;
      // A column without a gap: the same four values from the blocks.
      lo = top + (ymax - mm.hi) * ky;
      hi = top + (ymax - mm.lo) * ky;
      last = top + (ymax - f64[b - 1]) * ky;
      count = b - i;
      i = b - 1;
    }
    if (col === col) emit();
    return out;
  }

  expose({ columnPaths });
})();
