// Building a night's charts: the event lane, then one chart per channel
// group in the layout's order, all in one range group; and the rebuild
// after a change of layout.
(() => {
  'use strict';

  const { GROUPS, OXIMETRY, LANE, COLOR, LANE_CODES, num, list, evName, explain,
    chanTitle, loadLayout, effectiveOrder, night, fullRange, clampRange,
    releaseBuffers, channelSeries, alignTo, yRange, autoRange, pxr, baseOpts,
    timeAt, secsPerPx, bindPointer, bindResize, addBookmark, eventExtra } = NightParts;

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

  // Rebuilds the charts after a change of layout or marker line, keeping
  // the visible range.
  function rebuild() {
    const n = night();
    if (!n || !n.detail) return;
    buildDayCharts(n.detail, n.view ? n.view.slice() : null);
  }

  Object.assign(NightParts, { buildDayCharts, rebuild });
})();
