// The patient report ("My report"): the period's figures as tiles that
// explain themselves, charts of usage and AHI, and general information,
// laid out for the screen and for A4 paper.
(() => {
  'use strict';

  const { periodChoice, setRoute, activeProfile, reportHead, footer, makerLink, chartWidth, usageChart, ahiChart, withFigs, bindCommon } = REPORT;

  // A tile: the value is a figure of the period (by name), the sub-line
  // ready markup.
  function tile(id, title, a, key, unit, sub) {
    return `<div class="tile rptile" data-xpl="${id}" role="button" tabindex="0">` +
      '<span class="rpq" aria-hidden="true">?</span>' +
      `<div class="l">${esc(title)}</div>` +
      `<div class="v">${PERIOD.fig(a, key)}${a[key] !== null && unit ? `<small>${esc(unit)}</small>` : ''}</div>` +
      `<div class="s">${sub}</div></div>`;
  }

  function patientTiles(a) {
    // The share counts calendar days, and says so: "4 of 17 days".
    const useSub = withFigs('use_s', a, { n: 'comp', d: 'cal' }) + ' · ' + withFigs('use_avg', a, { h: 'avgUsed' });
    return '<div class="tiles rptiles">' +
      tile('compliance', rt('t_use'), a, 'compliance', '%', useSub) +
      tile('ahi', rt('t_ahi'), a, 'ahi', '/h', esc(rt('ahi_s'))) +
      tile('leak95', rt('t_leak'), a, 'leakP95', 'L/min', esc(rt('leak_s'))) +
      tile('press', rt('t_press'), a, 'pMed', 'cmH₂O', withFigs('press_s', a, { p: 'pP95' })) +
      oxiTile(a) + '</div>';
  }

  // The oximeter's saturation, on a period with nights where it stands in
  // for the device.
  function oxiTile(a) {
    if (!(a.oxN > 0)) return '';
    const sub = esc(t('oxs_tile_s')).replace('{m}', PERIOD.fig(a, 'oxMin')).replace('{n}', PERIOD.fig(a, 'oxN'));
    return tile('oxi_med', t('oxs_tile'), a, 'oxMed', '%', sub).replace('<div class="tile rptile"', '<div class="tile rptile" data-source="oximeter"');
  }

  // A click or a right click on a tile explains its figure; so do Enter
  // and the space bar.
  function bindTiles(root, life) {
    const open = (el, x, y) => {
      try { Explain.kpi(el.dataset.xpl, x, y); } catch (e) { /* no explanation to show */ }
    };
    const opts = life ? { signal: life.signal } : undefined;
    root.querySelectorAll('.rptile').forEach((el) => {
      el.addEventListener('click', (e) => open(el, e.clientX, e.clientY), opts);
      el.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        open(el, e.clientX, e.clientY);
      }, opts);
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        const r = el.getBoundingClientRect();
        open(el, r.left + r.width / 2, r.bottom);
      }, opts);
    });
  }

  function generalInfo() {
    const pairs = rt('gi');
    const list = Array.isArray(pairs) ? pairs : [];
    return `<div class="card rpgi"><h3>${esc(PURPOSE.tx('gen_title'))}</h3>` +
      `<p class="rpnote">${esc(PURPOSE.tx('gen_note'))}</p><dl>` +
      list.map(([term, text]) => `<dt>${esc(term)}</dt><dd>${esc(text)}</dd>`).join('') + '</dl></div>';
  }

  function drawPatient(el, life, profile) {
    const p = periodDays(periodChoice());
    const a = aggregate(p);
    el.innerHTML = `<div class="rp rp-patient">${reportHead(rt('nav_report'), p.choice)}` +
      reportHeader(rt('p_title'), rt('p_sub'), p, profile) + patientTiles(a) +
      '<div class="rpcharts"></div>' + generalInfo() +
      footer(rt('p_foot'), `${esc(MAKER.name)} · ${makerLink()}`) + '</div>';
    if (p.days.length) {
      const box = el.querySelector('.rpcharts');
      const common = { life, h: 170, width: chartWidth(box) };
      usageChart(box, p.days, rt('p_chart_use'), common);
      ahiChart(box, p.days, rt('p_chart_ahi'), common);
    }
    bindTiles(el, life);
    bindCommon(el, life, () => drawPatient(el, life, profile));
  }

  async function renderPatientReport(main, life) {
    const profile = await activeProfile(life);
    await PERIOD.loadOxi(life);
    if (life && !life.alive) return;
    drawPatient(main, life, profile);
  }

  defineView({
    name: 'report',
    nav: { key: 'nav_report', icon: '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>' },
    draw: (el, arg, life) => {
      setRoute(arg);
      return renderPatientReport(el, life);
    },
  });

  expose({ renderPatientReport });
})();
