// Bar and line charts of many nights, one value per night (the overview
// and the reports): the night axis with its ticks and labels, the bars,
// and barChart, which builds such a chart into a card.
(() => {
  'use strict';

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

    const life = o.life && typeof o.life.timeout === 'function' ? o.life : null;
    const at = () => {
      const idx = u.cursor.idx;
      return idx === null || idx === undefined ? null : list[idx] || null;
    };
    clickToNight(u, life, () => (at() ? at().date : null), (e) => {
      if (o.xpl && at()) Explain.kpi(o.xpl, e.clientX, e.clientY, esc(at().date + ' · ' + title));
    });
    return u;
  }

  // A click on a chart of nights opens the night under the pointer, after a
  // pause in which a second click may still make it a double click, which
  // calls onDouble(event) instead (the charts explain themselves there).
  // `dateAt()` is the night under the pointer, or null. `life` (may be null)
  // owns the pause; it ends with the chart in any case.
  function clickToNight(u, life, dateAt, onDouble) {
    let timer = 0;
    const cancel = () => {
      if (!timer) return;
      if (life) life.clear(timer);
      else clearTimeout(timer);
      timer = 0;
    };
    u.over.addEventListener('click', (e) => {
      if (e.detail > 1) return;
      cancel();
      const date = dateAt();
      if (!date) return;
      const fire = () => {
        timer = 0;
        go('#/daily/' + date);
      };
      timer = life ? life.timeout(fire, 300) : setTimeout(fire, 300);
    });
    u.over.addEventListener('dblclick', (e) => {
      cancel();
      onDouble(e);
    });
    const destroy = u.destroy.bind(u);
    u.destroy = () => {
      cancel();
      destroy();
    };
  }

  expose({ barChart, clickToNight });
})();
