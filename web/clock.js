// When therapy ran: one row per calendar day of a period, each session of
// the night a bar on a clock axis, so that bedtimes, breaks in the night
// and the mornings can be read across many nights at once. Sessions come
// from /api/sessions; a day known only from the device's daily summary has
// its first mask-on and last mask-off and no sessions, and shows that span
// in a paler colour instead. Drawn with the chart library like every other
// chart, so that it follows the theme and prints in the light colours.
(() => {
  'use strict';

  const HOUR = 3600;
  const DAY = 86400;
  // The clock axis runs from the evening to noon, widened by whole hours
  // when a session lies outside.
  const EVENING = 18 * HOUR;
  const NEXT_NOON = 36 * HOUR;
  const HOUR_STEPS = [1, 2, 3, 6, 12];
  const NIGHT_STEPS = [1, 2, 7, 14, 30, 91, 182, 365];

  const p2 = (n) => String(n).padStart(2, '0');
  const num = (v) => typeof v === 'number' && Number.isFinite(v);

  // The rows of a period: every calendar day from `from` to `to`, with the
  // day's session spans as seconds after the day's midnight, or else the
  // device's span from first mask-on to last mask-off.
  function clockRows(from, to, sessionDays) {
    const byDate = new Map();
    for (const d of Array.isArray(sessionDays) ? sessionDays : []) {
      if (d && typeof d.date === 'string' && Array.isArray(d.sessions)) byDate.set(d.date, d.sessions);
    }
    const rows = [];
    const t0 = dayTs(from);
    const t1 = dayTs(to);
    if (!Number.isFinite(t0) || !Number.isFinite(t1)) return rows;
    for (let ts = t0; ts <= t1; ts += DAY) {
      const date = tsDay(ts);
      const spans = (byDate.get(date) || [])
        .filter((s) => s && num(s.start) && num(s.end) && s.end >= s.start)
        .map((s) => [s.start - ts, s.end - ts]);
      const sum = S.dayMap[date];
      let device = null;
      if (!spans.length && sum && num(sum.firstOn) && num(sum.lastOff) && sum.firstOn > 0 && sum.lastOff > sum.firstOn) {
        device = [sum.firstOn - ts, sum.lastOff - ts];
      }
      rows.push({ date, ts, spans, device, known: !!sum });
    }
    return rows;
  }

  // The clock range: evening to noon, widened to whole hours around every
  // span drawn.
  function clockRange(rows) {
    let lo = EVENING;
    let hi = NEXT_NOON;
    for (const r of rows) {
      for (const [a, b] of r.device ? [r.device] : r.spans) {
        if (a < lo) lo = Math.floor(a / HOUR) * HOUR;
        if (b > hi) hi = Math.ceil(b / HOUR) * HOUR;
      }
    }
    return [lo, hi];
  }

  // "22:00"; hours past midnight wrap around the clock.
  const clockLabel = (secs) => p2(((Math.round(secs / HOUR) % 24) + 24) % 24) + ':00';

  // Row i (0 the first day) stands at n − 1 − i, so the first day is on top.
  const rowY = (n, i) => n - 1 - i;

  // The bars of one kind (sessions, or the device's spans) as one path.
  function rowBars(rows, pick) {
    return (u) => {
      const n = rows.length;
      const path = new Path2D();
      const rowPx = Math.abs(u.valToPos(0, 'y', true) - u.valToPos(1, 'y', true));
      const h = Math.max(1, Math.min(0.7 * rowPx, 12 * uPlot.pxRatio));
      rows.forEach((r, i) => {
        const spans = pick(r);
        if (!spans.length) return;
        const cy = u.valToPos(rowY(n, i), 'y', true);
        for (const [a, b] of spans) {
          const x0 = u.valToPos(a, 'x', true);
          const x1 = u.valToPos(b, 'x', true);
          // A session of seconds still shows; one pixel is the least.
          path.rect(x0, cy - h / 2, Math.max(1, x1 - x0), h);
        }
      });
      return { stroke: null, fill: path, clip: null, band: null, gaps: null, flags: 0 };
    };
  }

  // Labels of the days on the left: a step of days that keeps them apart,
  // on Mondays for weekly steps and on the first of a month for longer ones.
  function daySplits(rows, rowPx) {
    const n = rows.length;
    const step = NIGHT_STEPS.find((s) => s * rowPx >= 16) || NIGHT_STEPS[NIGHT_STEPS.length - 1];
    const out = [];
    rows.forEach((r, i) => {
      const day = Math.round(r.ts / DAY);
      const d = new Date(r.ts * 1000);
      let on;
      if (step === 1) on = true;
      else if (step < 30) on = (((day - 4) % step) + step) % step === 0; // 1970-01-05 was a Monday
      else {
        const months = step < 91 ? 1 : step < 182 ? 3 : step < 365 ? 6 : 12;
        on = d.getUTCDate() === 1 && d.getUTCMonth() % months === 0;
      }
      if (on) out.push(rowY(n, i));
    });
    return { splits: out, long: step >= 30 };
  }

  // The sessions of a row as tooltip lines.
  function rowTip(r) {
    let h = `<b>${esc(r.date)}</b>`;
    const line = (label, a, b, color) => `<div class="bc-row"><i class="bc-mark" style="background:var(${color})"></i>` +
      `${esc(label)}<b dir="ltr">${esc(fmtHM(r.ts + a) + '–' + fmtHM(r.ts + b))}</b> <span dir="ltr">(${esc(fmtH((b - a) / HOUR))})</span></div>`;
    r.spans.forEach(([a, b], i) => { h += line(r.spans.length > 1 ? `${i + 1}: ` : '', a, b, '--accent'); });
    if (r.device) h += line(t('clock_device') + ': ', r.device[0], r.device[1], '--faint');
    if (!r.spans.length && !r.device) h += `<div class="bc-row">${esc(t(r.known ? 'clock_no_times' : 'clock_no_data'))}</div>`;
    return h;
  }

  // Appends the card of the chart to `el` and fills it once the sessions of
  // `from`…`to` have come. Options: life (the view's life, which owns the
  // request and the timer of a click), width (the plot's width when the
  // caller knows it). Returns the card at once; its `ready` promise is done
  // when the chart has been drawn (or its note written).
  function clockChart(el, from, to, options) {
    const o = options || {};
    const card = document.createElement('div');
    card.className = 'card clockchart';
    const key = (color, label) => `<span class="bc-key"><i class="bc-mark" style="background:var(${color})"></i>${esc(label)}</span>`;
    card.innerHTML = `<div class="bc-head"><h3>${esc(t('clock_title'))}</h3><div class="bc-legend">` +
      key('--accent', t('clock_sessions')) + key('--faint', t('clock_device')) + '</div></div>' +
      '<div class="bc-box" dir="ltr"></div>';
    el.appendChild(card);
    const box = card.querySelector('.bc-box');
    const width = (o.width > 0 ? Math.floor(o.width) : Math.floor(box.clientWidth)) || 800;
    const life = o.life && typeof o.life.api === 'function' ? o.life : null;
    const query = `/api/sessions?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
    card.ready = (life ? life.api(query) : api(query)).then((answer) => {
      if (life && !life.alive) return;
      // The rows stay on the card, for a reader that wants the figures.
      card.rows = clockRows(from, to, answer && answer.days);
      draw(card, box, card.rows, width, life);
    }, (e) => {
      if (e && e.name === 'AbortError') return;
      box.innerHTML = `<div class="bc-none">${esc(t('clock_failed'))}</div>`;
    });
    return card;
  }

  function draw(card, box, rows, width, life) {
    if (!rows.some((r) => r.spans.length || r.device)) {
      box.innerHTML = `<div class="bc-none">${esc(t('clock_none'))}</div>`;
      return null;
    }
    const n = rows.length;
    const [lo, hi] = clockRange(rows);
    // Rows of 14 px for a few weeks; longer periods share up to 560 px,
    // down to a fraction of a pixel a day for years.
    const plotH = Math.max(120, Math.min(560, n * 14));
    const height = plotH + 28;
    const rowPx = plotH / n;
    const days = daySplits(rows, rowPx);
    const ax = axisStyle();
    const hourStep = (incr) => HOUR_STEPS.find((s) => s * HOUR >= incr) || 12;
    const u = new uPlot({
      width,
      height,
      legend: { show: false },
      cursor: { drag: { x: false, y: false, setScale: false }, points: { show: false } },
      scales: {
        x: { time: false, range: () => [lo, hi] },
        y: { range: () => [-0.5, n - 0.5] },
      },
      axes: [
        Object.assign({}, ax, {
          size: 28, space: 50, incrs: HOUR_STEPS.map((s) => s * HOUR),
          splits: (self, axisIdx, min, max, incr) => {
            const step = hourStep(incr) * HOUR;
            const out = [];
            for (let v = Math.ceil(min / step) * step; v <= max; v += step) out.push(v);
            return out;
          },
          values: (self, splits) => splits.map(clockLabel),
        }),
        Object.assign({}, ax, {
          size: days.long ? 64 : 46,
          splits: () => days.splits,
          values: (self, splits) => splits.map((y) => {
            const r = rows[n - 1 - Math.round(y)];
            if (!r) return '';
            const [yy, mm, dd] = r.date.split('-');
            return days.long ? `${yy}-${mm}` : `${mm}/${dd}`;
          }),
        }),
      ],
      series: [
        {},
        { label: 'sessions', stroke: tokenStroke('--accent'), fill: tokenStroke('--accent'), width: 0, paths: rowBars(rows, (r) => r.spans), points: { show: false } },
        { label: 'device', stroke: tokenStroke('--faint'), fill: tokenStroke('--faint'), width: 0, paths: rowBars(rows, (r) => (r.device ? [r.device] : [])), points: { show: false } },
      ],
      plugins: [tooltipPlugin(() => {
        const r = rowAt(u);
        return r ? rowTip(r) : '';
      })],
    }, [[lo, hi], [0, 0], [0, 0]], box);
    S.charts.push(u);
    autoSize(u, box);

    function rowAt(chart) {
      const top = chart.cursor.top;
      if (!num(top) || top < 0) return null;
      const i = n - 1 - Math.round(chart.posToVal(top, 'y'));
      return rows[i] || null;
    }

    // A click opens the night, a double click explains the chart.
    clickToNight(u, life, () => {
      const r = rowAt(u);
      return r && r.known ? r.date : null;
    }, (e) => {
      const r = rowAt(u);
      Explain.kpi('clock', e.clientX, e.clientY, r ? esc(r.date + ' · ' + t('clock_title')) : undefined);
    });
    card.chart = u;
    return u;
  }

  expose({ clockChart });
})();
