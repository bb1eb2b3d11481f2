// The chart helpers that every view with charts shares: UTC times, the axis
// style of the design tokens, width following, the one floating tooltip and
// the destruction of the charts on screen. Charts live in S.charts while
// they are shown; leaving a view destroys them.
(() => {
  'use strict';

  // Shows chart times with the UTC fields, like fmtT.
  const tzDate = (ts) => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC');

  function axisStyle() {
    return {
      stroke: css('--muted'),
      grid: { stroke: css('--grid'), width: 1 },
      ticks: { stroke: css('--grid'), width: 1 },
      font: '11px "Segoe UI", Vazirmatn, sans-serif',
      labelFont: '11px Barlow, "Segoe UI", sans-serif',
    };
  }

  // Keeps a chart as wide as its container until the chart is destroyed.
  function autoSize(chart, el) {
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => {
      const w = Math.floor(el.clientWidth);
      if (w > 0 && Math.abs(w - chart.width) > 1) chart.setSize({ width: w, height: chart.height });
    });
    ro.observe(el);
    const destroy = chart.destroy.bind(chart);
    chart.destroy = () => {
      ro.disconnect();
      destroy();
    };
  }

  // One floating tooltip shared by all charts. Synchronised charts all get
  // cursor updates; only the chart under the pointer owns the tooltip.
  let tipOwner = null;

  function chartTip() {
    let el = document.getElementById('ctip');
    if (!el) {
      el = document.createElement('div');
      el.id = 'ctip';
      el.className = 'ctip';
      document.body.appendChild(el);
    }
    return el;
  }

  function hideTip() {
    const el = document.getElementById('ctip');
    if (el) el.style.display = 'none';
  }

  function tooltipPlugin(format) {
    return {
      hooks: {
        ready: [(u) => {
          u.over.addEventListener('mouseenter', () => { tipOwner = u; });
          u.over.addEventListener('mouseleave', () => {
            if (tipOwner === u) tipOwner = null;
            hideTip();
          });
        }],
        setCursor: [(u) => {
          if (tipOwner !== u) return;
          const { idx, left, top } = u.cursor;
          if (idx === null || idx === undefined || left === undefined || left < 0) {
            hideTip();
            return;
          }
          const html = format(idx, u);
          if (!html) {
            hideTip();
            return;
          }
          const tip = chartTip();
          tip.innerHTML = html;
          tip.style.display = 'block';
          const r = u.over.getBoundingClientRect();
          const px = r.left + left;
          const py = r.top + top;
          const w = tip.offsetWidth;
          const h = tip.offsetHeight;
          let x = px + 14;
          let y = py + 14;
          if (x + w > window.innerWidth - 8) x = px - 14 - w;
          if (y + h > window.innerHeight - 8) y = window.innerHeight - 8 - h;
          tip.style.left = Math.max(0, x) + 'px';
          tip.style.top = Math.max(0, y) + 'px';
        }],
        destroy: [(u) => {
          if (tipOwner === u) {
            tipOwner = null;
            hideTip();
          }
        }],
      },
    };
  }

  // A dashed horizontal line across the plot at `value` (dashes and gaps of
  // 5 px, one device pixel wide) in the colour of a design token. The plugin
  // carries its value as `hline`, so that a chart can widen its y-range to
  // show the line.
  function hlinePlugin(value, token) {
    return {
      hline: value,
      hooks: {
        draw: [(u) => {
          const y = u.valToPos(value, 'y', true);
          if (!Number.isFinite(y)) return;
          const { ctx, bbox } = u;
          const dash = 5 * uPlot.pxRatio;
          const yy = Math.round(y) + 0.5;
          ctx.save();
          ctx.strokeStyle = css(token);
          ctx.lineWidth = 1;
          ctx.setLineDash([dash, dash]);
          ctx.beginPath();
          ctx.moveTo(bbox.left, yy);
          ctx.lineTo(bbox.left + bbox.width, yy);
          ctx.stroke();
          ctx.restore();
        }],
      },
    };
  }

  // The user's marker line "ahi", "usage" or "leak" as plugins: none while
  // it is switched off, else its line in the neutral --muted.
  function refPlugins(key) {
    const v = PURPOSE.ref(key);
    return v === undefined ? [] : [hlinePlugin(v, '--muted')];
  }

  // The values of the marker lines among a chart's plugins.
  const hlineValues = (plugins) => (plugins || []).filter((p) => p && Number.isFinite(p.hline)).map((p) => p.hline);

  function destroyCharts() {
    for (const c of S.charts) {
      try { c.destroy(); } catch (e) { /* already gone */ }
    }
    S.charts = [];
    tipOwner = null;
    hideTip();
  }

  expose({ tzDate, axisStyle, autoSize, tooltipPlugin, hlinePlugin, refPlugins, hlineValues, destroyCharts });

  // ------------------------------------------------ curves of a night
  // Shared by the night view and the views that draw a night's curves:
  // the decoder of the curve text, event bands and one x-range for a group
  // of charts.

  const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

  // The bytes of a Base64 text. Uint8Array.fromBase64 is several times
  // faster than a loop over atob where the browser has it.
  function base64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // A curve's samples from their text form: little-endian 32-bit floats in
  // Base64. A text that is not Base64, or whose length is no whole number
  // of samples, yields the samples it holds (none for a broken text).
  // decodeF32.calls counts the decoded texts, so that a benchmark can tell
  // that zooming never decodes again.
  function decodeF32(text) {
    decodeF32.calls++;
    if (typeof text !== 'string' || text === '') return new Float32Array(0);
    let bytes;
    try {
      bytes = base64Bytes(text);
    } catch (e) {
      return new Float32Array(0);
    }
    const n = bytes.length >> 2;
    if (littleEndian && bytes.byteOffset % 4 === 0) return new Float32Array(bytes.buffer, bytes.byteOffset, n);
    const out = new Float32Array(n);
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let i = 0; i < n; i++) out[i] = dv.getFloat32(i * 4, true);
    return out;
  }
  decodeF32.calls = 0;

  // Event periods as bands behind the curves, over the full plot height:
  // each from its start to its end, at least one device pixel wide, in the
  // event's colour; `alpha(code)` gives the opacity, `want(code)` which
  // events a chart shows. Only bands that overlap the visible range are
  // drawn. Events are {t, d, k} as the night detail sends them.
  function bandsPlugin(events, want, alpha) {
    const list = (events || []).filter((e) => e && Number.isFinite(e.t) && want(e.k));
    return {
      hooks: {
        drawClear: [(u) => {
          if (!list.length) return;
          const { ctx, bbox } = u;
          const xmin = u.scales.x.min;
          const xmax = u.scales.x.max;
          const colors = {};
          ctx.save();
          ctx.beginPath();
          ctx.rect(bbox.left, bbox.top, bbox.width, bbox.height);
          ctx.clip();
          for (const e of list) {
            const end = e.t + (Number(e.d) > 0 ? Number(e.d) : 0);
            if (end < xmin || e.t > xmax) continue;
            const x0 = u.valToPos(e.t, 'x', true);
            const x1 = u.valToPos(end, 'x', true);
            if (!(e.k in colors)) colors[e.k] = css('--c-' + e.k);
            ctx.fillStyle = colors[e.k];
            ctx.globalAlpha = alpha(e.k);
            ctx.fillRect(x0, bbox.top, Math.max(1, x1 - x0), bbox.height);
          }
          ctx.restore();
        }],
      },
    };
  }

  // One visible x-range for a group of charts. A chart's own change of its
  // x-scale (its setScale hook) is carried to the others; followers are
  // set inside u.batch(), so that their hooks run at once and find the
  // range they already show, instead of echoing it back a microtask later.
  // `onChange(min, max)` hears every new range.
  function xRangeGroup(onChange) {
    const g = {
      charts: [],
      min: NaN,
      max: NaN,
      syncing: false,
      // Sets the range on every chart of the group that does not show it.
      set(min, max, from) {
        g.min = min;
        g.max = max;
        g.syncing = true;
        try {
          for (const c of g.charts) {
            if (c === from || shows(c, min, max)) continue;
            c.batch(() => c.setScale('x', { min, max }));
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
            init: [(u) => { g.charts.push(u); }],
            setScale: [(u, key) => {
              if (key !== 'x' || g.syncing) return;
              const { min, max } = u.scales.x;
              if (min == null || max == null || (near(min, g.min) && near(max, g.max))) return;
              g.set(min, max, u);
            }],
            destroy: [(u) => {
              const i = g.charts.indexOf(u);
              if (i >= 0) g.charts.splice(i, 1);
            }],
          },
        };
      },
    };
    return g;
  }

  // The line of a long curve, as a series' `paths`: one pass over the
  // visible points with plain arithmetic, each pixel column drawn as its
  // first, lowest, highest and last value, the line broken at every gap.
  // The library's own builder calls several functions per point, which
  // shows on a night of flow at 25 samples a second. A data array may carry
  // its values as a Float64Array in `.f64` (NaN for a gap), which is read
  // faster than the array of numbers and nulls the library needs.
  function columnPaths(u, sidx, idx0, idx1) {
    const path = new Path2D();
    const out = { stroke: path, fill: null, clip: null, flags: 0 };
    const xs = u.data[0];
    const ys = u.data[sidx].f64 || u.data[sidx];
    const sx = u.scales.x;
    const sy = u.scales[u.series[sidx].scale];
    if (!(sx.max > sx.min) || !(sy.max > sy.min)) return out;
    const { left, top, width, height } = u.bbox;
    const kx = width / (sx.max - sx.min);
    const ky = height / (sy.max - sy.min);
    const xmin = sx.min;
    const ymax = sy.max;
    let col = NaN;
    let first = 0;
    let lo = 0;
    let hi = 0;
    let last = 0;
    let open = false;
    const emit = () => {
      if (open) path.lineTo(col, first);
      else {
        path.moveTo(col, first);
        open = true;
      }
      if (lo < first) path.lineTo(col, lo);
      if (hi > lo) path.lineTo(col, hi);
      if (last !== hi) path.lineTo(col, last);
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
        continue;
      }
      if (col === col) emit();
      col = px;
      first = py;
      lo = py;
      hi = py;
      last = py;
    }
    if (col === col) emit();
    return out;
  }

  // Ranges closer than a millisecond are the same range.
  const near = (a, b) => Math.abs(a - b) < 1e-3;
  const shows = (c, min, max) => near(c.scales.x.min, min) && near(c.scales.x.max, max);

  expose({ decodeF32, bandsPlugin, xRangeGroup, columnPaths });
})();
