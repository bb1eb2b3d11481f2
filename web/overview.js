// The overview of many nights (figure tiles, a chart per figure and a
// calendar) and the statistics table that a patient takes to the physician.
// Both are computed here from the day summaries the shell already holds.
(() => {
  'use strict';

  const DAY = 86400;
  const num = (v) => typeof v === 'number' && Number.isFinite(v);

  const isUsed = (d) => d.hours > 0;
  const isSession = (d) => d.source === 'detail';
  // The date n days after `date`; an unreadable date gives '' (before every
  // date), so that a bad entry widens a period rather than breaking the view.
  const dayAfter = (date, n) => {
    const ts = dayTs(date);
    return Number.isFinite(ts) ? tsDay(ts + n * DAY) : '';
  };

  // A night's statistic of a channel, or nothing. An all-zero record stands
  // for a channel without one valid sample, not for values of zero.
  function stat(d, key) {
    const s = d.stats && d.stats[key];
    if (!s || typeof s !== 'object') return null;
    if (!(s.n > 0) && !s.med && !s.p95 && !s.max && !s.min && !s.mean) return null;
    return s;
  }

  function statVal(d, key, field) {
    const s = stat(d, key);
    return s && num(s[field]) ? s[field] : null;
  }

  // SpO2 needs samples: its minimum of an empty pool would read 0 %.
  function spo2(d) {
    const s = d.stats && d.stats.spo2;
    return s && s.n > 0 ? s : null;
  }

  const count = (d, code) => (d.counts && num(d.counts[code]) ? d.counts[code] : 0);

  // The middle value, or the mean of the two middle values for an even
  // count; nothing for an empty list.
  function median(list) {
    const v = list.filter(num).sort((a, b) => a - b);
    if (!v.length) return null;
    const m = v.length >> 1;
    return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  }

  // ------------------------------------------------------------- period

  // The nights of the chosen period, counted back from the latest night in
  // the data (not from today): a card read weeks later still shows its
  // last nights.
  function rangeDays() {
    const days = S.days || [];
    if (S.range === 'all' || !days.length) return days.slice();
    const n = Number(S.range) > 0 ? Number(S.range) : 90;
    const from = dayAfter(days[days.length - 1].date, -(n - 1));
    return days.filter((d) => d.date >= from);
  }

  function rangeSel() {
    return `<div class="seg rangesel" role="group" aria-label="${esc(t('range'))}">` + RANGES.map((r) => {
      const on = r === S.range;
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
        if (callback) callback(v);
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

  const RATE_CODES = [['oai', 'OA'], ['cai', 'CA'], ['hi', 'H'], ['uai', 'UA'], ['rera', 'RERA']];
  const MEDIANS = [
    ['pressMed', 'press', 'med'], ['pressP95', 'press', 'p95'], ['epapMed', 'epap', 'med'],
    ['leakP95', 'leak', 'p95'], ['leakMed', 'leak', 'med'], ['rr', 'rr', 'med'], ['vt', 'vt', 'med'],
    ['mv', 'mv', 'med'],
  ];

  function periodStats(days) {
    const list = days || [];
    const span = list.length ? Math.round((dayTs(list[list.length - 1].date) - dayTs(list[0].date)) / DAY) + 1 : 0;
    const used = list.filter(isUsed);
    const total = used.reduce((a, d) => a + d.hours, 0);
    const r = {
      span,
      used: used.length,
      compliance: span > 0 ? (100 * list.filter((d) => d.hours >= 4).length) / span : 0,
      avgUsage: used.length ? total / used.length : 0,
      total,
    };
    const withAhi = used.filter((d) => num(d.ahi) && d.ahi >= 0);
    const ahiHours = withAhi.reduce((a, d) => a + d.hours, 0);
    r.ahi = ahiHours > 0 ? withAhi.reduce((a, d) => a + d.ahi * d.hours, 0) / ahiHours : null;
    r.medAhi = median(withAhi.map((d) => d.ahi));
    const sess = used.filter(isSession);
    const sessHours = sess.reduce((a, d) => a + d.hours, 0);
    for (const [k, code] of RATE_CODES) {
      r[k] = sessHours > 0 ? sess.reduce((a, d) => a + count(d, code), 0) / sessHours : null;
    }
    for (const [k, key, field] of MEDIANS) r[k] = median(used.map((d) => statVal(d, key, field)));
    const mins = used.map((d) => spo2(d)).filter((s) => s && num(s.min)).map((s) => s.min);
    r.spo2Min = mins.length ? Math.min(...mins) : null;
    return r;
  }

  function tile(label, value, unit) {
    return `<div class="tile"><div class="l">${esc(label)}</div>` +
      `<div class="v">${esc(value)}${unit ? `<small>${esc(unit)}</small>` : ''}</div></div>`;
  }

  function statKPIs(days) {
    const p = periodStats(days);
    return '<div class="tiles ovtiles">' +
      tile(t('nights_used'), `${p.used} / ${p.span}`) +
      tile(t('compliance'), f1(p.compliance, 0), '%') +
      tile(t('avg_usage'), fmtH(p.avgUsage)) +
      tile(t('avg_ahi'), f1(p.ahi, 2), p.ahi === null ? '' : '/h') +
      tile(t('med_ahi'), f1(p.medAhi, 2), p.medAhi === null ? '' : '/h') +
      '</div>';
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

  function drawCharts(el, days, life) {
    const usedOrSession = days.filter((d) => isUsed(d) || isSession(d));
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
      { label: t('usage'), color: '--accent', get: (d) => (d.hours > 0 ? d.hours : null), fmt: (d) => fmtH(d.hours) },
    ], Object.assign({ xpl: 'usage', plugins: refPlugins('usage'), yMin: 8 }, common));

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
  }

  function renderOverview(main, life) {
    const days = rangeDays();
    const span = days.length ? bd(`${days[0].date} → ${days[days.length - 1].date}`) : '';
    main.innerHTML = viewHead(t('nav_overview'),
      `<span class="ovspan">${esc(span)}</span>` +
      `<div class="vtools">${rangeSel()}` +
      `<button type="button" class="btn" data-act="refs">${esc(PURPOSE.tx('ref_btn'))}</button>` +
      `<a class="btn" href="/api/export.csv" download="cpap-summary.csv">${esc(t('export_csv'))}</a></div>`);
    const redraw = () => {
      if (life && !life.alive) return;
      destroyCharts();
      renderOverview(main, life);
    };
    bindRange(main, redraw);
    main.querySelector('[data-act="refs"]').addEventListener('click', (e) => {
      const pop = PURPOSE.refPop(e.currentTarget, redraw);
      if (life) life.popover(pop);
    });
    if (!days.length) {
      main.insertAdjacentHTML('beforeend', `<div class="empty"><p>${esc(t('no_nights'))}</p></div>`);
      return;
    }
    main.insertAdjacentHTML('beforeend', statKPIs(days) + `<p class="small ovhint">${esc(t('ov_hint'))}</p>`);
    const charts = document.createElement('div');
    charts.className = 'ovcharts';
    main.appendChild(charts);
    drawCharts(charts, days, life);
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
      if (d.hours > 0 && num(v) && v >= 0 && v > vmax) vmax = v;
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
          if (!(d.hours > 0)) bg = 'var(--panel2)';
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
      if (cell) go('#/daily/' + cell.dataset.date);
    };
  }

  // ---------------------------------------------------------- statistics

  // The columns: the latest night, the last n calendar days up to it, and
  // everything.
  function statPeriods() {
    const days = S.days || [];
    const latest = days.length ? days[days.length - 1].date : '';
    const last = (n) => {
      const from = dayAfter(latest, -(n - 1));
      return days.filter((d) => d.date >= from);
    };
    return [
      { label: t('last_night'), days: last(1) },
      ...[7, 30, 90, 365].map((n) => ({ label: t('last_n', { n }), days: last(n) })),
      { label: t('all'), days: days.slice() },
    ];
  }

  function statRows() {
    // One label for every column: the pressures named by the modes of all
    // loaded nights.
    const pn = periodPressureNames(S.days);
    const d2 = (k) => (p) => f1(p[k], 2);
    const d1 = (k) => (p) => f1(p[k], 1);
    return [
      [t('nights_used'), (p) => `${p.used} / ${p.span}`],
      [t('compliance'), (p) => f1(p.compliance, 1) + ' %'],
      [t('avg_usage'), (p) => fmtH(p.avgUsage)],
      [t('usage') + ' Σ', (p) => f1(p.total, 1) + ' h'],
      ['AHI'],
      [t('avg_ahi'), d2('ahi')],
      [t('med_ahi'), d2('medAhi')],
      ['OAI', d2('oai')], ['CAI', d2('cai')], ['HI', d2('hi')], ['UAI', d2('uai')], ['RERA/h', d2('rera')],
      [t('press') + ' · ' + t('leak95')],
      [pn.press + ' ' + t('median'), d1('pressMed')],
      [pn.press + ' 95%', d1('pressP95')],
      [pn.epap + ' ' + t('median'), d1('epapMed')],
      [t('leak95') + ' (L/min)', d1('leakP95')],
      [t('st_leak_med'), d1('leakMed')],
      [t('st_respiration')],
      [t('st_rr'), d1('rr')],
      [t('st_vt'), (p) => f1(p.vt, 0)],
      [t('st_mv'), d1('mv')],
      [t('spo2min') + ' (%)', (p) => f1(p.spo2Min, 0)],
    ];
  }

  function renderStats(main) {
    main.innerHTML = viewHead(t('nav_stats'),
      `<div class="vtools"><a class="btn" href="/api/export.csv" download="cpap-summary.csv">${esc(t('export_csv'))}</a>` +
      `<button type="button" class="btn" data-act="print">${esc(t('print'))}</button></div>`);
    main.querySelector('[data-act="print"]').addEventListener('click', () => window.print());
    if (!(S.days || []).length) {
      main.insertAdjacentHTML('beforeend', `<div class="empty"><p>${esc(t('no_nights'))}</p></div>`);
      return;
    }
    const periods = statPeriods().map((p) => Object.assign(p, { stats: periodStats(p.days) }));
    const cols = periods.length;
    let h = '<div class="card stcard"><div class="tscroll"><table class="tbl sttab"><thead><tr><th></th>';
    for (const p of periods) {
      const range = p.days.length ? p.days[0].date + (p.days.length > 1 ? ' → ' + p.days[p.days.length - 1].date : '') : '';
      h += `<th scope="col">${esc(p.label)}<small>${esc(bd(range))}</small></th>`;
    }
    h += '</tr></thead><tbody>';
    for (const [label, value] of statRows()) {
      if (!value) {
        h += `<tr class="stgroup"><th colspan="${cols + 1}" scope="rowgroup">${esc(label)}</th></tr>`;
        continue;
      }
      h += `<tr><th scope="row">${esc(label)}</th>` + periods.map((p) => `<td class="num">${esc(value(p.stats))}</td>`).join('') + '</tr>';
    }
    h += `</tbody></table></div><p class="small stnote">${esc(t('median') + ': ' + t('stats_note'))}</p></div>`;
    main.insertAdjacentHTML('beforeend', h);
  }

  defineView({
    name: 'overview',
    nav: { key: 'nav_overview', icon: '<path d="M4 20h16M7 16v-5M12 16V6M17 16v-8"/>' },
    draw: (el, arg, life) => renderOverview(el, life),
  });
  defineView({
    name: 'stats',
    nav: { key: 'nav_stats', icon: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 10h18M9 10v10"/>' },
    draw: (el, arg, life) => renderStats(el, life),
  });

  expose({ renderOverview, renderStats, rangeDays, rangeSel, bindRange, movAvg, periodStats, statKPIs, renderCalendar });
})();
