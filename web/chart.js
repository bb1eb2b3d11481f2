// The chart helpers that every view with charts shares: UTC times, the axis
// style of the design tokens, width following, the one floating tooltip and
// the destruction of the charts on screen. Charts live in S.charts while
// they are shown; leaving a view destroys them.
(() => {
  'use strict';

  // Shows chart times with the UTC fields, like fmtT.
  const tzDate = (ts) => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC');

  // The tokens as the charts draw them, read once per theme: reading a
  // computed style after the page changed would lay out the page again for
  // every series of every drawing. Printing switches the theme attribute
  // too, so paper gets its own reading.
  const tokens = { theme: null, map: new Map() };
  function tokenColor(c) {
    if (typeof c !== 'string' || !c.startsWith('--')) return c;
    const theme = document.documentElement.dataset.theme;
    if (tokens.theme !== theme) {
      tokens.theme = theme;
      tokens.map.clear();
    }
    if (!tokens.map.has(c)) tokens.map.set(c, css(c));
    return tokens.map.get(c);
  }
  // A colour for the chart library that follows the theme: a design token
  // ("--accent") is looked up at each drawing, any other colour stays.
  const tokenStroke = (c) => (typeof c === 'string' && c.startsWith('--') ? () => tokenColor(c) : c);

  // Colours are functions of the design tokens, read at every drawing, so
  // that a chart drawn again for paper takes the light ones (see printing
  // below) and the screen's again afterwards.
  function axisStyle() {
    return {
      stroke: tokenStroke('--muted'),
      grid: { stroke: tokenStroke('--grid'), width: 1 },
      ticks: { stroke: tokenStroke('--grid'), width: 1 },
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

  // ------------------------------------------------------------------
  // Bar and line charts of many nights, one value per night (the overview
  // and the reports).

  const DAY = 86400;
  const NOON = 43200;

  // Tick steps of the night axis in days, the smallest that keeps labels
  // 60 px apart wins. Steps of a month and more fall on the first of a
  // month; the half-year and year steps only serve when even a quarter is
  // too dense (a decade on a narrow window), so that the axis never goes
  // without labels.
  const NIGHT_STEPS = [1, 2, 7, 14, 30, 91, 182, 365];

  // Ticks at the noon of nights, where the bars stand. Short steps count
  // from a Monday, so that weekly ticks fall on Mondays and stay in place
  // when the chart is redrawn.
  function nightSplits(u, axisIdx, min, max, incr) {
    const step = Math.round(incr / DAY);
    const out = [];
    if (!(step > 0) || !Number.isFinite(min) || !Number.isFinite(max)) return out;
    if (step < 30) {
      const MONDAY = 4; // 1970-01-05
      let d = Math.ceil((min - NOON) / DAY);
      d += (((MONDAY - d) % step) + step) % step;
      for (; d * DAY + NOON <= max; d += step) out.push(d * DAY + NOON);
      return out;
    }
    const months = step < 91 ? 1 : step < 182 ? 3 : step < 365 ? 6 : 12;
    const first = new Date(min * 1000);
    let y = first.getUTCFullYear();
    let m = Math.floor(first.getUTCMonth() / months) * months;
    for (;;) {
      const ts = Date.UTC(y, m, 1) / 1000 + NOON;
      if (ts > max) break;
      if (ts >= min) out.push(ts);
      m += months;
      if (m > 11) {
        y += Math.floor(m / 12);
        m %= 12;
      }
    }
    return out;
  }

  // "03/14", and on the first of January "01/01 2025".
  function nightLabels(u, splits) {
    const p2 = (n) => String(n).padStart(2, '0');
    return splits.map((ts) => {
      const d = new Date(ts * 1000);
      const mo = d.getUTCMonth();
      const day = d.getUTCDate();
      return p2(mo + 1) + '/' + p2(day) + (mo === 0 && day === 1 ? ' ' + d.getUTCFullYear() : '');
    });
  }

  // Decimals that show an axis step exactly (0.5 → 1, 0.25 → 2).
  function stepDecimals(incr) {
    for (let d = 0; d < 4; d++) {
      const v = incr * 10 ** d;
      if (Math.abs(v - Math.round(v)) < 1e-6) return d;
    }
    return 4;
  }

  // Bars of one night each: 78 % of the width of a day, at most 26 px,
  // centred on the night. The width comes from the day, not from the
  // distance to the neighbour, so nights that lie apart keep slim bars.
  function nightBars(u, sidx, i0, i1) {
    const xs = u.data[0];
    const ys = u.data[sidx];
    const slot = Math.abs(u.valToPos(DAY, 'x', true) - u.valToPos(0, 'x', true));
    const w = Math.max(1, Math.min(0.78 * slot, 26 * uPlot.pxRatio));
    const base = u.valToPos(Math.max(0, u.scales.y.min || 0), 'y', true);
    const path = new Path2D();
    for (let i = i0; i <= i1; i++) {
      const v = ys[i];
      if (v === null || v === undefined) continue;
      const cx = u.valToPos(xs[i], 'x', true);
      const top = u.valToPos(v, 'y', true);
      path.rect(cx - w / 2, Math.min(top, base), w, Math.abs(base - top));
    }
    return { stroke: null, fill: path, clip: null, band: null, gaps: null, flags: 0 };
  }

  const colorOf = (c) => (typeof c === 'string' && c.startsWith('--') ? css(c) : c);
  const cssColor = (c) => (typeof c === 'string' && c.startsWith('--') ? `var(${c})` : c);
  const finiteOr = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

  // Appends a card with a chart of one value per night to `el` and returns
  // the chart. A series: label, color (a design token or a colour), get
  // (night → value), and optionally line (a line instead of bars), legend
  // false, tip false, fmt (night → tooltip text) and raw (night → the value
  // the tooltip shows instead of get). Options: h (height, 200), yRange,
  // yMin (the y-axis reaches at least this value, 1), plugins (marker lines
  // and other drawing), xpl (the explanation of a double click), life (the
  // view's life, which owns the timer of a click) and width (the plot's
  // width when the caller knows it; else the card's).
  //
  // A click opens the night after 300 ms; a double click within that time
  // cancels the opening and explains the chart's figure instead.
  function barChart(el, title, nights, series, options) {
    const o = Object.assign({ h: 200, yMin: 1, plugins: [] }, options || {});
    const list = Array.isArray(nights) ? nights : [];
    const card = document.createElement('div');
    card.className = 'card bchart';
    // A token stays a CSS variable in the legend, so that paper shows the
    // light colours whatever the screen's theme.
    const legend = series.filter((s) => s.legend !== false).map((s) =>
      `<span class="bc-key"><i class="bc-mark${s.line ? ' bc-line' : ''}" style="background:${esc(cssColor(s.color))}"></i>` +
      `${esc(s.label)}</span>`).join('');
    card.innerHTML = `<div class="bc-head"><h3>${esc(title)}</h3><div class="bc-legend">${legend}</div></div>` +
      '<div class="bc-box" dir="ltr"></div>';
    el.appendChild(card);
    const box = card.querySelector('.bc-box');
    if (!list.length) {
      box.innerHTML = `<div class="bc-none">${esc(t('no_nights'))}</div>`;
      return null;
    }

    const xs = list.map((d) => dayTs(d.date) + NOON);
    const data = [xs, ...series.map((s) => list.map((d) => finiteOr(s.get(d))))];
    const x0 = xs[0] - 1.2 * NOON;
    const x1 = xs[xs.length - 1] + 1.2 * NOON;

    let yRange = Array.isArray(o.yRange) ? o.yRange.slice(0, 2) : null;
    if (!yRange) {
      let hi = Number.isFinite(o.yMin) ? o.yMin : 1;
      for (let i = 1; i < data.length; i++) {
        for (const v of data[i]) if (v !== null && v > hi) hi = v;
      }
      for (const v of hlineValues(o.plugins)) if (v > hi) hi = v;
      yRange = [0, 1.1 * hi];
    }

    const points = list.length < 60;
    const useries = [{}, ...series.map((s) => {
      const c = tokenStroke(s.color);
      if (s.line) {
        return {
          label: s.label, stroke: c, width: 2, spanGaps: true,
          points: { show: points, size: 4, width: 1, stroke: c, fill: c },
        };
      }
      return { label: s.label, stroke: c, fill: c, width: 0, paths: nightBars, points: { show: false } };
    })];

    const ax = axisStyle();
    const tip = (idx) => {
      const d = list[idx];
      if (!d) return '';
      let h = `<b>${esc(d.date)}</b>`;
      series.forEach((s) => {
        if (s.tip === false) return;
        const v = s.fmt ? s.fmt(d) : f1(s.raw ? s.raw(d) : s.get(d), 2);
        h += `<div class="bc-row"><i class="bc-mark" style="background:${esc(colorOf(s.color))}"></i>` +
          `${esc(s.label)}: <b>${esc(v)}</b></div>`;
      });
      return h;
    };

    // A caller that draws several charts into one column may pass their
    // width, which spares a layout of the page per chart.
    const width = (o.width > 0 ? Math.floor(o.width) : Math.floor(box.clientWidth)) || 800;
    const u = new uPlot({
      width,
      height: o.h,
      legend: { show: false },
      cursor: { drag: { x: false, y: false, setScale: false }, points: { show: false }, y: false },
      scales: {
        x: { time: false, range: () => [x0, x1] },
        y: { range: () => yRange },
      },
      axes: [
        Object.assign({}, ax, {
          size: 28, space: 60, incrs: NIGHT_STEPS.map((n) => n * DAY), splits: nightSplits, values: nightLabels,
        }),
        Object.assign({}, ax, {
          size: 46,
          values: (self, splits, axisIdx, space, incr) => splits.map((v) => f1(v, stepDecimals(incr))),
        }),
      ],
      series: useries,
      plugins: [tooltipPlugin(tip), ...(o.plugins || [])],
    }, data, box);
    S.charts.push(u);
    autoSize(u, box);

    // One click opens the night, after a pause in which a second click
    // may still make it a double click.
    const life = o.life && typeof o.life.timeout === 'function' ? o.life : null;
    let timer = 0;
    const cancel = () => {
      if (!timer) return;
      if (life) life.clear(timer);
      else clearTimeout(timer);
      timer = 0;
    };
    u.over.addEventListener('click', (e) => {
      if (e.detail > 1) return;
      const idx = u.cursor.idx;
      cancel();
      if (idx === null || idx === undefined || !list[idx]) return;
      const date = list[idx].date;
      const fire = () => {
        timer = 0;
        go('#/daily/' + date);
      };
      timer = life ? life.timeout(fire, 300) : setTimeout(fire, 300);
    });
    u.over.addEventListener('dblclick', (e) => {
      cancel();
      const idx = u.cursor.idx;
      if (!o.xpl || idx === null || idx === undefined || !list[idx]) return;
      Explain.kpi(o.xpl, e.clientX, e.clientY, esc(list[idx].date + ' · ' + title));
    });
    const destroy = u.destroy.bind(u);
    u.destroy = () => {
      cancel();
      destroy();
    };
    return u;
  }

  expose({ barChart });

  function destroyCharts() {
    for (const c of S.charts) {
      try { c.destroy(); } catch (e) { /* already gone */ }
    }
    S.charts = [];
    tipOwner = null;
    hideTip();
  }

  // ------------------------------------------------------------------
  // Printing. A chart is a picture of its screen size and colours, and
  // paper is narrower than a screen and always light. So before the
  // browser lays the page out for print, the main area takes the width of
  // an A4 page less the 12 mm margins of the print style sheet, the light
  // tokens apply whatever the theme, and every chart is drawn again at
  // once as wide as its box; afterwards the screen is put back.
  const PAPER_WIDTH = '186mm';
  let printing = null;

  function printCharts(on) {
    if (!!printing === on) return;
    const root = document.documentElement;
    const main = document.getElementById('main');
    if (on) {
      printing = { theme: root.dataset.theme, style: main && main.getAttribute('style'), top: main ? main.scrollTop : 0 };
      root.dataset.theme = 'light';
      if (main) Object.assign(main.style, { width: PAPER_WIDTH, padding: '0', overflow: 'visible' });
    } else {
      // The theme may have been switched meanwhile: S knows the current one.
      root.dataset.theme = S.theme || printing.theme;
      if (main) {
        if (printing.style === null) main.removeAttribute('style');
        else main.setAttribute('style', printing.style);
      }
    }
    // Paper shows every chart, also those scrolled away from the screen.
    if (on) {
      for (const u of [...owing]) {
        owing.delete(u);
        u.curvesOwed = false;
        redrawOwed(u, false);
      }
    }
    for (const u of S.charts) {
      const box = u.root && u.root.parentElement;
      const w = box ? Math.floor(box.clientWidth) : 0;
      try {
        u.batch(() => u.setSize({ width: w > 0 ? w : u.width, height: u.height }));
      } catch (e) { /* a chart already gone */ }
    }
    if (!on) {
      if (main) main.scrollTop = printing.top;
      printing = null;
    }
  }

  window.addEventListener('beforeprint', () => printCharts(true));
  window.addEventListener('afterprint', () => printCharts(false));

  expose({ tzDate, tokenColor, tokenStroke, axisStyle, autoSize, tooltipPlugin, hlinePlugin, refPlugins, hlineValues, destroyCharts });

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

  // A segment's samples: the Float32Array the binary night answer carries
  // (fetchNight), else its Base64 text decoded. Counted with decodeF32.
  function curveSamples(seg) {
    if (seg && seg.f32 instanceof Float32Array) {
      decodeF32.calls++;
      return seg.f32;
    }
    return decodeF32(seg && seg.data);
  }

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
          if (!list.length || (u.offscreen && !printing && !u.drawOnce)) return;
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
            if (!(e.k in colors)) colors[e.k] = tokenColor('--c-' + e.k);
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
            if (c.offscreen && !printing && !c.drawOnce) deferRange(c, min, max);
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
        owing.add(u);
      } else redrawOwed(u, false);
    }
  }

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
    if (u.offscreen && !printing && !u.drawOnce) {
      u.curvesOwed = true;
      owing.add(u);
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
    if (lw > 1 && u.rangeGroup && u.rangeGroup.moving && !printing) {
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
    if (typeof IntersectionObserver === 'undefined' || printing) return;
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

  // Bevelled line joins for a chart drawn with columnPaths. The library sets
  // round joins before every line it strokes; a dense curve is a zigzag of
  // thousands of short segments, and rounding every corner made up about a
  // third of the time the browser took to paint a night's charts after a
  // zoom step. At these line widths a bevel and a round corner differ by
  // less than a pixel.
  function bevelJoinsPlugin() {
    const join = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'lineJoin');
    return {
      hooks: {
        // Every setting becomes a bevel, also the library's first one after
        // a resize has reset the canvas.
        init: [(u) => {
          const bevel = () => join.set.call(u.ctx, 'bevel');
          bevel();
          Object.defineProperty(u.ctx, 'lineJoin', { get: () => 'bevel', set: bevel, configurable: true });
        }],
      },
    };
  }

  // Ranges closer than a millisecond are the same range.
  const near = (a, b) => Math.abs(a - b) < 1e-3;
  const shows = (c, min, max) => near(c.scales.x.min, min) && near(c.scales.x.max, max);

  expose({ decodeF32, curveSamples, bandsPlugin, xRangeGroup, columnPaths, bevelJoinsPlugin, offscreenPlugin, drawInViewFirst });
})();
