// The pieces both reports share: the period and its figures, the period
// buttons, the report's head and foot, and the charts of one value per
// night. Both reports only show and explain figures; nothing here grades
// a value.
(() => {
  'use strict';

  // ------------------------------------------------------------- figures

  const PERIODS = [7, 30, 90, 365, 'all'];
  const num = (v) => typeof v === 'number' && Number.isFinite(v);
  const leakLimit = () => (typeof KB !== 'undefined' && num(KB.LEAK_LINE) ? KB.LEAK_LINE : 24);
  const { ahiOf } = PERIOD;

  // A from–to range in the address ("#/report/2025-01-01..2025-03-31"),
  // else the stored period, shared by both reports.
  let routeRange = null;
  // Each report's view sets it from its address before it draws.
  const setRoute = (arg) => { routeRange = PERIOD.parseRange(arg); };
  function periodChoice() {
    if (routeRange) return PERIOD.rangeText(routeRange);
    const v = store.get('rp', 30);
    return PERIODS.includes(v) ? v : 30;
  }

  // The period up to the last loaded night (not today), never before the
  // first one; the rules are the period module's, shared with the overview
  // and the statistics.
  function periodDays(choice, days) {
    return PERIOD.period(PERIODS.includes(choice) || PERIOD.parseRange(choice) ? choice : periodChoice(), days);
  }

  // Every figure of a period (an object from periodDays).
  const aggregate = (period) => PERIOD.figures(period);

  // ------------------------------------------------------- shared pieces

  function periodBar(choice) {
    const cur = PERIODS.includes(choice) ? choice : periodChoice();
    return `<div class="seg rpbar noprint" role="group" aria-label="${esc(rt('period'))}">` + PERIODS.map((p) => {
      const on = p === cur;
      const label = p === 'all' ? rt('all') : rt('days_n', { n: p });
      return `<button type="button" class="btn${on ? ' on' : ''}" data-rp="${p}" aria-pressed="${on}">${esc(label)}</button>`;
    }).join('') + '</div>' + RANGE.fields(periodDays()) + RANGE.note(periodDays());
  }

  // A click on a period button stores the choice for both reports and
  // hands it to `onChange`.
  function bindPeriod(root, onChange, life) {
    root.querySelectorAll('[data-rp]').forEach((b) => {
      b.addEventListener('click', () => {
        const v = b.dataset.rp === 'all' ? 'all' : Number(b.dataset.rp);
        if (!PERIODS.includes(v)) return;
        store.set('rp', v);
        // A preset leaves a range of the address behind.
        if (routeRange) go('#/' + $('#main').dataset.view);
        else if (onChange) onChange(v);
      }, life ? { signal: life.signal } : undefined);
    });
    RANGE.bind(root, null, life);
  }

  // The active profile, or null when it cannot be had.
  async function activeProfile(life) {
    try {
      const r = await (life ? life.api('/api/profiles') : api('/api/profiles'));
      const list = Array.isArray(r.profiles) ? r.profiles : [];
      return list.find((p) => p && p.id === r.active) || null;
    } catch (e) {
      if (e && e.name === 'AbortError') throw e;
      return null;
    }
  }

  const today = () => new Date().toISOString().slice(0, 10);
  // Latin words and values inside right-to-left text, kept in their order
  // by markup rather than by invisible characters, which printed text
  // would carry along when copied.
  const ltr = (text, cls) => `<bdi dir="ltr"${cls ? ` class="${cls}"` : ''}>${esc(text)}</bdi>`;
  const dash = (v) => (v === undefined || v === null || v === '' ? '—' : String(v));

  // The head of both reports: the maker's logo, title and subtitle, and
  // who, when, what device and when made.
  function reportHeader(title, sub, period, profile) {
    const st = S.state || {};
    const dev = st.device || {};
    const p = period || { from: '', to: '', days: [], cal: 0 };
    let who = `<bdi>${esc(dash(profile && profile.name))}</bdi>`;
    if (profile && profile.birth) who += ` (${esc(rt('born'))} <span class="num">${esc(profile.birth)}</span>)`;
    const span = p.from ? `<span class="num">${esc(p.from)} – ${esc(p.to)}</span> (${esc(rt('days_n', { n: p.cal }))})` : '—';
    const modes = [];
    for (const d of p.days) if (d.mode && !modes.includes(d.mode)) modes.push(d.mode);
    let device = ltr(dash(dev.model));
    if (dev.serial) device += ` · ${ltr(rt('sn') + ' ' + dev.serial, 'num')}`;
    if (modes.length) device += ` · ${esc(rt('mode'))}: ${ltr(modes.join(', '))}`;
    const line = (key, value, cls) => `<div class="rph-row ${cls}"><dt>${esc(rt(key))}</dt><dd>${value}</dd></div>`;
    return `<header class="card rphead"><div class="rph-top">` +
      `<img class="rph-logo" src="halvoratek-logo.svg" alt="Halvoratek" width="184" height="36">` +
      `<div class="rph-title"><h2>${esc(title)}</h2><p>${esc(sub)}</p></div></div>` +
      '<dl class="rph-meta">' +
      line('profile', who, 'rph-profile') +
      line('period', span, 'rph-period') +
      line('device', device, 'rph-device') +
      line('created', `<span class="num">${esc(today())}</span> · ${ltr('Pellumor v' + dash(st.version))}`, 'rph-created') +
      '</dl></header>';
  }

  // The view's head: title, period buttons and the print button, none of
  // them on paper (the report's own header carries the title there).
  function reportHead(title, choice) {
    return `<div class="vhead noprint"><h1>${esc(title)}</h1><div class="vtools">${periodBar(choice)}` +
      `<button type="button" class="btn" data-act="print">${esc(rt('print'))}</button></div></div>`;
  }

  function footer(text, extra) {
    return `<footer class="rpfoot"><p>${esc(text)}</p><p class="rpmaker">${extra}</p></footer>`;
  }

  const makerLink = () => `<a href="${esc(MAKER.web)}" target="_blank" rel="noopener" dir="ltr">${esc(MAKER.webLabel)}</a>`;

  // The width of a chart's plot in `el`, measured once for all of a
  // report's charts: every chart measuring its own box would lay out the
  // whole report again, nights table and all.
  function chartWidth(el) {
    const probe = document.createElement('div');
    probe.className = 'card bchart';
    probe.innerHTML = '<div class="bc-box"></div>';
    el.appendChild(probe);
    const w = probe.firstChild.clientWidth;
    probe.remove();
    return w;
  }

  // The charts of a report: one value per night over the period.
  function usageChart(el, days, title, opts) {
    return barChart(el, title, days, [
      { label: rt('t_use'), color: '--accent', get: (d) => (PERIOD.used(d) ? d.hours : null), fmt: (d) => fmtH(d.hours) },
    ], Object.assign({ yMin: 8, plugins: refPlugins('usage'), xpl: 'usage' }, opts));
  }

  function ahiChart(el, days, title, opts) {
    return barChart(el, title, days, [
      { label: 'AHI', color: '--accent2', get: (d) => (d.shortOnly ? null : ahiOf(d)), fmt: (d) => (ahiOf(d) === null ? '—' : f1(d.ahi, 2)) },
    ], Object.assign({ yMin: 6, plugins: refPlugins('ahi'), xpl: 'ahi' }, opts));
  }

  // A report text with figures in place of its placeholders: `figs` maps
  // a placeholder to the figure's name.
  function withFigs(key, a, figs) {
    let h = esc(rt(key));
    for (const [ph, name] of Object.entries(figs)) h = h.replace(`{${ph}}`, PERIOD.fig(a, name));
    return h;
  }

  // The period buttons draw the report again; the print button prints.
  function bindCommon(el, life, redraw) {
    bindPeriod(el, () => {
      if (life && !life.alive) return;
      destroyCharts();
      redraw();
    }, life);
    const btn = el.querySelector('[data-act="print"]');
    if (btn) btn.addEventListener('click', () => window.print(), life ? { signal: life.signal } : undefined);
  }

  expose({
    periodDays, aggregate, periodBar, bindPeriod, reportHeader,
    // For the parts of the reports only.
    REPORT: {
      num, leakLimit, periodChoice, setRoute, activeProfile, ltr, dash, reportHead, footer, makerLink,
      chartWidth, usageChart, ahiChart, withFigs, bindCommon,
    },
  });
})();
