// The overview of many nights (figure tiles, a chart per figure and a
// calendar) and the statistics table that a patient takes to the physician.
// Their periods and period figures come from the period module, which the
// reports share, so that a label means the same figure in every view.
(() => {
  'use strict';

  const num = (v) => typeof v === 'number' && Number.isFinite(v);

  const isUsed = PERIOD.used;
  const isSession = (d) => d.source === 'detail';
  // A day of short sessions only has no figure worth a bar: its few seconds
  // would give an AHI of hundreds.
  const charted = (d) => (isUsed(d) || isSession(d)) && d.shortOnly !== true;
  const stat = PERIOD.stat;
  const statVal = PERIOD.statVal;
  const spo2 = (d) => PERIOD.sampled(d, 'spo2');
  const count = PERIOD.count;

  // ------------------------------------------------------------- period

  // The chosen period, counted back from the latest night in the data (not
  // from today): a card read weeks later still shows its last nights.
  // A from–to range in the address wins over the stored preset.
  let routeRange = null;
  const rangePeriod = () => PERIOD.period(routeRange || (S.range === 'all' || Number(S.range) > 0 ? S.range : 90));
  const rangeDays = () => rangePeriod().days;

  function rangeSel() {
    return `<div class="seg rangesel" role="group" aria-label="${esc(t('range'))}">` + RANGES.map((r) => {
      const on = !routeRange && r === S.range;
      const label = r === 'all' ? t('all') : `${r} ${t('days')}`;
      return `<button type="button" class="btn${on ? ' on' : ''}" data-range="${r}" aria-pressed="${on}">${esc(label)}</button>`;
    }).join('') + '</div>';
  }

  function bindRange(main, callback) {
    main.querySelectorAll('[data-range]').forEach((b) => {
      b.addEventListener('click', () => {
        const v = b.dataset.range === 'all' ? 'all' : Number(b.dataset.range);
        if (!RANGES.includes(v)) return;
        S.range = v;
        store.set('range', v);
        // A preset leaves a range of the address behind.
        if (routeRange) go('#/' + $('#main').dataset.view);
        else if (callback) callback(v);
      });
    });
  }

  // For each night the mean of `get` over it and the n − 1 nights before it
  // in the list; missing and negative values are left out.
  function movAvg(days, get, n = 7) {
    const vals = days.map((d) => {
      const v = get(d);
      return num(v) && v >= 0 ? v : null;
    });
    const out = new Array(days.length);
    let sum = 0;
    let cnt = 0;
    for (let i = 0; i < vals.length; i++) {
      if (vals[i] !== null) {
        sum += vals[i];
        cnt++;
      }
      const drop = i - n;
      if (drop >= 0 && vals[drop] !== null) {
        sum -= vals[drop];
        cnt--;
      }
      out[i] = cnt > 0 ? sum / cnt : null;
    }
    return out;
  }

  // ------------------------------------------------------ period figures

  // The figures of a list of nights whose calendar days run from its first
  // to its last date.
  const periodStats = (days) => PERIOD.figures(PERIOD.period('all', days || []));

  // A tile: its label, the value as markup, its unit, an optional line
  // below, and the explanation a click opens.
  function tile(label, valueHtml, unit, sub, xpl) {
    return `<div class="tile${xpl ? ' ovxpl' : ''}"${xpl ? ` data-xpl="${xpl}" role="button" tabindex="0"` : ''}>` +
      `<div class="l">${esc(label)}</div>` +
      `<div class="v">${valueHtml}${unit ? `<small>${esc(unit)}</small>` : ''}</div>` +
      (sub ? `<div class="s">${sub}</div>` : '') + '</div>';
  }

  // The tiles of a period (an object of the period module, or a list of
  // nights as periodStats takes it).
  function statKPIs(period) {
    const p = Array.isArray(period) ? PERIOD.period('all', period) : period;
    const a = PERIOD.figures(p);
    const fig = (k) => PERIOD.fig(a, k);
    const unit = (k, u) => (a[k] === null ? '' : u);
    return '<div class="tiles ovtiles">' +
      tile(t('nights_used'), `${fig('used')} / ${fig('cal')}`, t('days'), '', 'nights') +
      tile(t('compliance'), fig('compliance'), unit('compliance', '%'), PERIOD.ofDays(t('n_of_days'), a, 'comp'), 'compliance') +
      tile(t('avg_usage'), fig('avgUsed'), '', '', 'usage') +
      tile(t('avg_ahi'), fig('ahi'), unit('ahi', '/h'), '', 'ahi') +
      tile(t('med_ahi'), fig('ahiMed'), unit('ahiMed', '/h'), '', 'ahi') +
      '</div>';
  }

  // A click, a right click, Enter or the space bar on a tile explains it.
  function bindTiles(root) {
    const open = (el, x, y) => {
      try { Explain.kpi(el.dataset.xpl, x, y); } catch (e) { /* no explanation to show */ }
    };
    root.querySelectorAll('.ovxpl').forEach((el) => {
      el.addEventListener('click', (e) => open(el, e.clientX, e.clientY));
      el.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        open(el, e.clientX, e.clientY);
      });
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        const r = el.getBoundingClientRect();
        open(el, r.left + r.width / 2, r.bottom);
      });
    });
  }

  // ------------------------------------------------------------ overview

  const perHour = (d, codes) => {
    if (!isSession(d) || !(d.hours > 0)) return null;
    return codes.reduce((a, c) => a + count(d, c), 0) / d.hours;
  };

  function ahiChart(el, nights, common) {
    const ma = movAvg(nights, (d) => d.ahi);
    const maOf = new Map(nights.map((d, i) => [d.date, ma[i]]));
    const deviceAhi = (d) => (!isSession(d) && num(d.ahi) && d.ahi >= 0 ? d.ahi : null);
    // Drawn in this order, each bar covering the ones before it, so that
    // the bars look stacked: the lowest is OA alone.
    barChart(el, t('ahi_per_night'), nights, [
      { label: t('ev_UA'), color: '--c-UA', get: (d) => perHour(d, ['OA', 'CA', 'H', 'UA']), raw: (d) => perHour(d, ['UA']) },
      { label: t('ev_H'), color: '--c-H', get: (d) => perHour(d, ['OA', 'CA', 'H']), raw: (d) => perHour(d, ['H']) },
      { label: t('ev_CA'), color: '--c-CA', get: (d) => perHour(d, ['OA', 'CA']), raw: (d) => perHour(d, ['CA']) },
      { label: t('ev_OA'), color: '--c-OA', get: (d) => perHour(d, ['OA']) },
      { label: t('device_ahi'), color: '--faint', get: deviceAhi },
      {
        label: 'AHI', color: '--text', legend: false, get: () => null,
        fmt: (d) => (num(d.ahi) && d.ahi >= 0 ? f1(d.ahi, 2) : '—'),
      },
      { label: t('mov_avg'), color: '--accent', line: true, get: (d) => maOf.get(d.date) },
    ], Object.assign({ xpl: 'ahi', plugins: refPlugins('ahi'), yMin: 6 }, common));
  }

  function drawCharts(el, days, life, p) {
    const usedOrSession = days.filter(charted);
    // Every chart is as wide as the first one's box: measured once, not
    // once per chart.
    const probe = document.createElement('div');
    probe.className = 'card bchart';
    probe.innerHTML = '<div class="bc-box"></div>';
    el.appendChild(probe);
    const common = { life, width: probe.firstChild.clientWidth };
    probe.remove();
    ahiChart(el, usedOrSession, common);

    barChart(el, t('usage_per_night'), days, [
      { label: t('usage'), color: '--accent', get: (d) => (isUsed(d) ? d.hours : null), fmt: (d) => fmtH(d.hours) },
    ], Object.assign({ xpl: 'usage', plugins: refPlugins('usage'), yMin: 8 }, common));

    // When the sessions ran, beside how long: the nights' spans come from
    // the server after the other charts are drawn.
    if (p && p.from) clockChart(el, p.from, p.to, common);

    if (usedOrSession.some((d) => stat(d, 'leak'))) {
      barChart(el, t('leak_trend') + ' (L/min)', usedOrSession, [
        { label: '95%', color: '--c-leak', get: (d) => statVal(d, 'leak', 'p95') },
        { label: t('median'), color: '--c-mv', line: true, get: (d) => statVal(d, 'leak', 'med') },
      ], Object.assign({ xpl: 'leak95', plugins: refPlugins('leak'), h: 170 }, common));
    }

    if (usedOrSession.some((d) => stat(d, 'press') || stat(d, 'epap'))) {
      // The pressures are named by the nights' modes.
      const pn = periodPressureNames(usedOrSession);
      const lines = [
        { label: pn.press + ' 95%', color: '--c-press', line: true, get: (d) => statVal(d, 'press', 'p95') },
        { label: pn.press + ' ' + t('median'), color: '--c-mask', line: true, get: (d) => statVal(d, 'press', 'med') },
        { label: pn.epap + ' ' + t('median'), color: '--c-epap', line: true, get: (d) => statVal(d, 'epap', 'med') },
      ];
      let lo = Infinity;
      let hi = -Infinity;
      for (const d of usedOrSession) {
        for (const s of lines) {
          const v = s.get(d);
          if (v === null) continue;
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
      }
      const yRange = lo <= hi ? [Math.max(0, Math.floor(lo - 1)), Math.ceil(hi + 1)] : [4, 20];
      barChart(el, t('press_trend') + ' (cmH2O)', usedOrSession, lines, Object.assign({ xpl: 'press', yRange, h: 170 }, common));
    }

    if (usedOrSession.some((d) => spo2(d))) {
      const withSpo2 = usedOrSession.filter((d) => spo2(d));
      barChart(el, 'SpO2 (%)', withSpo2, [
        { label: t('min'), color: '--c-pulse', line: true, get: (d) => spo2(d).min },
        { label: t('mean'), color: '--c-spo2', line: true, get: (d) => spo2(d).mean },
      ], Object.assign({ xpl: 'spo2min', yRange: [80, 100], h: 160 }, common));
    }
    OverviewOxi.draw(el, days, (d) => !!spo2(d), common);
  }

  // The CSV of the days of a period.
  const csvLink = (p) => `<a class="btn" href="${esc(PERIOD.csvHref(p))}" download="${esc(csvName(p))}">${esc(t('export_csv'))}</a>`;
  const csvName = (p) => (p && p.from ? `cpap-summary_${p.from}_${p.to}.csv` : 'cpap-summary.csv');

  function renderOverview(main, life) {
    const p = rangePeriod();
    const days = p.days;
    const span = days.length ? bd(`${p.from} → ${p.to}`) : '';
    main.innerHTML = viewHead(t('nav_overview'),
      `<span class="ovspan">${esc(span)}</span>` +
      `<div class="vtools">${rangeSel()}${RANGE.fields(p)}` +
      `<button type="button" class="btn" data-act="refs">${esc(PURPOSE.tx('ref_btn'))}</button>` +
      `${csvLink(p)}</div>`);
    const redraw = () => {
      if (life && !life.alive) return;
      destroyCharts();
      renderOverview(main, life);
    };
    bindRange(main, redraw);
    RANGE.bind(main, null, life);
    main.insertAdjacentHTML('beforeend', RANGE.note(p));
    main.querySelector('[data-act="refs"]').addEventListener('click', (e) => {
      const pop = PURPOSE.refPop(e.currentTarget, redraw);
      if (life) life.popover(pop);
    });
    if (!days.length) {
      main.insertAdjacentHTML('beforeend', `<div class="empty"><p>${esc(t('no_nights'))}</p></div>`);
      return;
    }
    main.insertAdjacentHTML('beforeend', statKPIs(p) + `<p class="small ovhint">${esc(t('ov_hint'))}</p>`);
    bindTiles(main);
    const charts = document.createElement('div');
    charts.className = 'ovcharts';
    main.appendChild(charts);
    drawCharts(charts, days, life, p);
    const cal = document.createElement('div');
    cal.className = 'card calcard';
    main.appendChild(cal);
    renderCalendar(cal, days);
  }

  // ------------------------------------------------------------ calendar

  const MONTH_FMT = {
    de: ['de-DE', {}],
    en: ['en-GB', {}],
    // Gregorian months with Latin digits: the Persian default would be the
    // Persian calendar with Persian digits.
    fa: ['fa', { calendar: 'gregory', numberingSystem: 'latn' }],
  };

  function monthFormat() {
    const [loc, extra] = MONTH_FMT[S.lang] || MONTH_FMT.de;
    try {
      return new Intl.DateTimeFormat(loc, Object.assign({ month: 'short', year: 'numeric', timeZone: 'UTC' }, extra));
    } catch (e) {
      return new Intl.DateTimeFormat('en-GB', { month: 'short', year: 'numeric', timeZone: 'UTC' });
    }
  }

  const mix = (p) => (p >= 100 ? 'var(--accent)' : `color-mix(in srgb, var(--accent) ${p}%, var(--panel2))`);

  // One hue, its strength in proportion to the value; no thresholds.
  function renderCalendar(card, days) {
    const metric = S.calMetric === 'usage' ? 'usage' : 'ahi';
    const value = (d) => (metric === 'usage' ? d.hours : d.ahi);
    let vmax = 1e-9;
    for (const d of days) {
      const v = value(d);
      if (isUsed(d) && num(v) && v >= 0 && v > vmax) vmax = v;
    }
    const sw = (m) => `<button type="button" class="btn${metric === m ? ' on' : ''}" data-cal="${m}"` +
      ` aria-pressed="${metric === m}">${esc(m === 'ahi' ? 'AHI' : t('usage'))}</button>`;
    let h = `<div class="calhead"><h3>${esc(t('calendar'))}</h3>` +
      `<div class="seg calsw" role="group" aria-label="${esc(t('metric'))}">${sw('ahi')}${sw('usage')}</div></div>`;

    if (days.length) {
      const fmt = monthFormat();
      const first = new Date(dayTs(days[0].date) * 1000);
      const last = new Date(dayTs(days[days.length - 1].date) * 1000);
      const usageLabel = t('usage');
      h += '<div class="calmonths" dir="ltr">';
      for (let y = first.getUTCFullYear(), m = first.getUTCMonth();
        y < last.getUTCFullYear() || (y === last.getUTCFullYear() && m <= last.getUTCMonth());) {
        const start = Date.UTC(y, m, 1);
        const n = new Date(Date.UTC(y, m + 1, 0)).getUTCDate();
        const blank = (new Date(start).getUTCDay() + 6) % 7;
        const prefix = `${y}-${m < 9 ? '0' : ''}${m + 1}-`;
        h += `<div class="calm"><div class="calt" dir="auto">${esc(fmt.format(new Date(start)))}</div><div class="calg">`;
        h += '<i class="cb"></i>'.repeat(blank);
        for (let day = 1; day <= n; day++) {
          const date = prefix + (day < 10 ? '0' : '') + day;
          const d = S.dayMap[date];
          if (!d) {
            h += '<i class="ce"></i>';
            continue;
          }
          const v = value(d);
          let bg;
          if (!isUsed(d)) bg = 'var(--panel2)';
          else if (!num(v) || v < 0) bg = 'var(--faint)';
          // Days of the first month that lie before the period may exceed
          // its largest value: they show at full strength.
          else bg = mix(Math.min(100, Math.round(15 + (85 * v) / vmax)));
          const tip = `${date}\n${usageLabel}: ${fmtH(d.hours)}\nAHI: ${num(d.ahi) && d.ahi >= 0 ? f1(d.ahi, 2) : '—'}`;
          h += `<i class="cd" data-date="${date}" style="background:${bg}" title="${esc(tip)}"></i>`;
        }
        h += '</div></div>';
        if (++m > 11) {
          m = 0;
          y++;
        }
      }
      h += '</div>';
    }
    h += `<div class="callg"><span><i style="background:${mix(15)}"></i><span class="num">0</span></span>` +
      `<span><i style="background:${mix(100)}"></i><span class="num">${esc(f1(vmax, 1) + ' ' + (metric === 'usage' ? 'h' : '/h'))}</span></span>` +
      '<span><i style="background:var(--faint)"></i>?</span>' +
      `<span class="muted">${esc(PURPOSE.tx('scale'))}</span></div>`;
    card.innerHTML = h;
    // Properties, not listeners: drawing the card again replaces them.
    card.onclick = (e) => {
      const sw = e.target.closest('[data-cal]');
      if (sw) {
        if (S.calMetric !== sw.dataset.cal) {
          S.calMetric = sw.dataset.cal;
          renderCalendar(card, days);
        }
        return;
      }
      const cell = e.target.closest('.cd[data-date]');
      if (cell && !dragged) go('#/daily/' + cell.dataset.date);
    };
    calendarDrag(card);
  }

  // A drag across the calendar's days chooses them as the range: from the
  // day pressed to the day released, in either direction. A press and
  // release on one day stays a click that opens its night.
  let dragged = false;
  function calendarDrag(card) {
    let start = null;
    const dayAt = (e) => {
      const cell = e.target.closest && e.target.closest('.cd[data-date]');
      return cell ? cell.dataset.date : null;
    };
    const mark = (end) => card.querySelectorAll('.cd[data-date]').forEach((c) => {
      const d = c.dataset.date;
      c.classList.toggle('caldrag', !!end && d >= (start < end ? start : end) && d <= (start < end ? end : start));
    });
    card.onmousedown = (e) => {
      dragged = false;
      start = e.button === 0 ? dayAt(e) : null;
      if (start) e.preventDefault();
    };
    card.onmouseover = (e) => {
      const d = start && dayAt(e);
      if (d) mark(d);
    };
    card.onmouseup = (e) => {
      const end = start && dayAt(e);
      const from = start;
      start = null;
      mark(null);
      if (!end || end === from) return;
      dragged = true;
      go(`#/overview/${PERIOD.rangeText(PERIOD.parseRange(`${from}..${end}`))}`);
    };
  }

  // ---------------------------------------------------------- statistics

  // The columns: the latest night, the last n calendar days up to it (from
  // the first day of the data on), and everything.
  function statPeriods() {
    return [
      Object.assign(PERIOD.period(1), { label: t('last_night') }),
      ...[7, 30, 90, 365].map((n) => Object.assign(PERIOD.period(n), { label: t('last_n', { n }) })),
      Object.assign(PERIOD.period('all'), { label: t('all') }),
    ];
  }

  // The columns by calendar month: the last 12 months of the data, newest
  // first, each clamped to the data like the periods above.
  function monthPeriods() {
    const fmt = monthFormat();
    return PERIOD.months(12).map((p) => {
      const start = new Date(dayTs(p.choice + '-01') * 1000);
      const length = new Date(Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 0)).getUTCDate();
      // Only a month that the data cut short names its days. The heading
      // keeps the month's name and its year as parts, so that twelve
      // columns can stack them and stay narrow.
      const parts = fmt.formatToParts(start);
      const head = parts.map((x) => (x.type === 'literal' ? esc(x.value) : `<span class="stm-${x.type === 'year' ? 'y' : 'm'}">${esc(x.value)}</span>`)).join('');
      return Object.assign(p, { label: fmt.format(start), head: `<span class="stm">${head}</span>`, whole: p.cal === length });
    });
  }

  // The switch between the periods and the months; kept while the page lives.
  function statColsSel() {
    const b = (v, key) => `<button type="button" class="btn${(S.statCols === 'months') === (v === 'months') ? ' on' : ''}"` +
      ` data-cols="${v}" aria-pressed="${(S.statCols === 'months') === (v === 'months')}">${esc(t(key))}</button>`;
    return `<div class="seg stcols" role="group" aria-label="${esc(t('st_cols'))}">${b('periods', 'st_cols_periods')}${b('months', 'st_cols_months')}</div>`;
  }

  // The rows: a label and the value's markup from the period's figures.
  function statRows() {
    // One label for every column: the pressures named by the modes of all
    // loaded nights.
    const pn = periodPressureNames(S.days);
    // A value's `units` name the unit of each figure it shows, for the
    // comparison, whose differences carry them too.
    const fig = (k, unit) => Object.assign((a) => PERIOD.fig(a, k) + (unit && a[k] !== null ? esc(unit) : ''),
      { units: unit ? { [k]: unit } : {} });
    return [
      [t('nights_used'), (a) => PERIOD.ofDays(t('n_of_days'), a, 'used')],
      // The separator gives way to a line of its own in narrow month columns.
      [t('compliance'), Object.assign((a) => PERIOD.inLang(`${PERIOD.ofDays(t('n_of_days'), a, 'comp')}<span class="stsep"> · </span>${PERIOD.figUnit(a, 'compliance', ' %')}`),
        { units: { compliance: ' %' } })],
      [t('avg_usage'), fig('avgUsed')],
      [t('usage') + ' Σ', fig('H', ' h')],
      ['AHI'],
      [t('avg_ahi'), fig('ahi')],
      [t('med_ahi'), fig('ahiMed')],
      ['OAI', fig('oai')], ['CAI', fig('cai')], ['HI', fig('hi')], ['UAI', fig('uai')], ['RERA/h', fig('rerai')],
      [t('press') + ' · ' + t('leak95')],
      [pn.press + ' ' + t('median'), fig('pMed')],
      [pn.press + ' 95%', fig('pP95')],
      [pn.epap + ' ' + t('median'), fig('eMed')],
      [t('leak95') + ' (L/min)', fig('leakP95')],
      [t('st_leak_med'), fig('leakMed')],
      [t('st_respiration')],
      [t('st_rr'), fig('rr')],
      [t('st_vt'), fig('vt')],
      [t('st_mv'), fig('mv')],
      [t('oxs_group')],
      [t('oxs_dev_min'), fig('spo2Min')],
      ...(S.oxiNights && Object.keys(S.oxiNights).length ? oxiStatRows(fig) : []),
    ];
  }

  // The oximeter's rows, each naming its source: the nights where the
  // device kept no saturation of its own.
  function oxiStatRows(fig) {
    const src = ' · ' + t('oxi_badge');
    const range = (a) => (a.oxPulseMin === null ? PERIOD.fig(a, 'oxPulseMin')
      : `<bdi dir="ltr">${PERIOD.fig(a, 'oxPulseMin')}–${PERIOD.fig(a, 'oxPulseMax')}</bdi>`);
    return [
      [t('oxs_nights') + src, fig('oxN')],
      [t('oxs_hours') + src, fig('oxH', ' h')],
      [t('oxs_med') + src, fig('oxMed')],
      [t('oxs_min') + src, fig('oxMin')],
      [t('oxs_t90') + src, fig('oxT90')],
      [t('oxs_t88') + src, fig('oxT88')],
      [t('oxs_odi3') + src, fig('oxOdi3')],
      [t('oxs_odi4') + src, fig('oxOdi4')],
      [t('oxs_pulse') + src, fig('oxPulse')],
      [t('oxs_pulse_range') + src, range],
    ];
  }

  function renderStats(main, life) {
    const rp = routeRange ? Object.assign(PERIOD.period(routeRange), { label: t('range_label') }) : null;
    main.innerHTML = viewHead(t('nav_stats'),
      `<div class="vtools">${RANGE.fields(rp)}${rp ? '' : statColsSel()}<a class="btn" href="#/compare">${esc(t('cmp_btn'))}</a>${csvLink(rp)}` +
      `<button type="button" class="btn" data-act="print">${esc(t('print'))}</button></div>`);
    main.querySelector('[data-act="print"]').addEventListener('click', () => window.print());
    main.querySelectorAll('[data-cols]').forEach((b) => b.addEventListener('click', () => {
      if ((S.statCols === 'months') === (b.dataset.cols === 'months')) return;
      S.statCols = b.dataset.cols === 'months' ? 'months' : 'periods';
      renderStats(main, life);
    }));
    RANGE.bind(main, null, life);
    main.insertAdjacentHTML('beforeend', RANGE.note(rp));
    if (!(S.days || []).length) {
      main.insertAdjacentHTML('beforeend', `<div class="empty"><p>${esc(t('no_nights'))}</p></div>`);
      return;
    }
    // A chosen range is one column of its own: the months wait for the presets.
    const months = !rp && S.statCols === 'months';
    const periods = (rp ? [rp] : months ? monthPeriods() : statPeriods()).map((p) => Object.assign(p, { stats: PERIOD.figures(p) }));
    const cols = periods.length;
    let h = `<div class="card stcard"><div class="tscroll"><table class="tbl sttab${months ? ' stmonths' : ''}"><thead><tr><th></th>`;
    for (const p of periods) {
      // Each date stays whole when a narrow heading wraps at the arrow.
      const range = p.from && !p.whole ? `<span>${esc(p.from)}</span>` + (p.to !== p.from ? ` → <span>${esc(p.to)}</span>` : '') : '';
      // A month's heading explains the columns by month.
      const xpl = p.whole !== undefined ? ' class="ovxpl" data-xpl="months" role="button" tabindex="0"' : '';
      h += `<th scope="col"${xpl}>${p.head || esc(p.label)}<small>${bd(range)}</small></th>`;
    }
    h += '</tr></thead><tbody>';
    for (const [label, value] of statRows()) {
      if (!value) {
        h += `<tr class="stgroup"><th colspan="${cols + 1}" scope="rowgroup"><span>${esc(label)}</span></th></tr>`;
        continue;
      }
      h += `<tr><th scope="row">${esc(label)}</th>` +
        periods.map((p) => `<td class="num" data-period="${esc(String(p.choice))}">${value(p.stats)}</td>`).join('') + '</tr>';
    }
    h += `</tbody></table></div><p class="small stnote">${esc(t('stats_note', { m: PERIOD.minUseMin() }))}</p>` +
      (periods.some((p) => p.stats.oxN > 0) ? `<p class="small stnote stoxnote">${esc(t('oxs_note'))}</p>` : '') + '</div>';
    main.insertAdjacentHTML('beforeend', h);
    bindTiles(main);
  }

  defineView({
    name: 'overview',
    nav: { key: 'nav_overview', icon: '<path d="M4 20h16M7 16v-5M12 16V6M17 16v-8"/>' },
    draw: (el, arg, life) => {
      routeRange = PERIOD.parseRange(arg);
      return renderOverview(el, life);
    },
  });
  defineView({
    name: 'stats',
    nav: { key: 'nav_stats', icon: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 10h18M9 10v10"/>' },
    draw: (el, arg, life) => {
      routeRange = PERIOD.parseRange(arg);
      // The table stands at once with the oximeter's nights known so far,
      // and is drawn again only when they turn out to have changed.
      const known = JSON.stringify(S.oxiNights || {});
      const drawn = renderStats(el, life);
      PERIOD.loadOxi(life).then((nights) => {
        if (life.alive && JSON.stringify(nights) !== known) renderStats(el, life);
      });
      return drawn;
    },
  });

  expose({ renderOverview, renderStats, statRows, rangeDays, rangeSel, bindRange, movAvg, periodStats, statKPIs, renderCalendar });
})();
