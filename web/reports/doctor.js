// The professional report: a summary page a physician can file alone (the
// period's figures by section, device, settings and their changes, data
// quality), then the therapy periods, the trends, every night and the
// methods, laid out for the screen and for A4 paper.
(() => {
  'use strict';

  const {
    num, leakLimit, periodChoice, setRoute, activeProfile, ltr, dash, reportHead, footer, makerLink,
    chartWidth, usageChart, ahiChart, withFigs, bindCommon,
  } = REPORT;
  const { statVal, sampled, ahiOf } = PERIOD;

  function section(title, rows, cls) {
    return `<section class="card rpsec ${cls || ''}"><h3>${esc(title)}</h3>` +
      `<table class="tbl kv">${rows.join('')}</table></section>`;
  }

  const row = (label, value, bold) => `<tr><th scope="row">${esc(label)}</th>` +
    `<td class="num">${bold ? `<b>${esc(value)}</b>` : esc(value)}</td></tr>`;

  // The names of the pressures in the labels, by the modes of the nights.
  function pressureVars(days) {
    const pn = periodPressureNames(days);
    return { p: pn.press, e: pn.epap };
  }

  // A row whose value is a figure of the period, with its unit.
  const figRow = (label, a, key, unit, bold) => {
    const v = PERIOD.fig(a, key) + (unit && a[key] !== null ? ' ' + esc(unit) : '');
    return `<tr><th scope="row">${esc(label)}</th><td class="num">${bold ? `<b>${v}</b>` : v}</td></tr>`;
  };

  // The sections of the period's figures, by name.
  function figureSections(a, days) {
    const pv = pressureVars(days);
    // "4 of 17 days = 23.5 %", read in the language's direction.
    const comp = `<tr><th scope="row">${esc(rt('k_comp'))}</th><td class="num">` +
      PERIOD.inLang(`${PERIOD.inLang(withFigs('k_comp_v', a, { n: 'comp', d: 'cal' }))} = ` +
        `<b>${PERIOD.figUnit(a, 'compliance', ' %')}</b>`) + '</td></tr>';
    // Each row names its source: the device's own saturation, and the
    // oximeter's on the nights where the device kept none.
    const dev = ' · ' + t('src_device');
    const oxi = ' · ' + t('oxi_badge');
    const devRows = a.spo2Mean === null ? ''
      : figRow(rt('k_spo2_mean') + dev, a, 'spo2Mean', '%') + figRow(rt('k_spo2_min') + dev, a, 'spo2Min', '%') +
        figRow(rt('k_t90') + dev, a, 't90', '%') + figRow(rt('k_pulse') + dev, a, 'pulse', '/min');
    const oxiRows = !(a.oxN > 0) ? ''
      : figRow(t('oxs_nights') + oxi, a, 'oxN') + figRow(t('oxs_hours') + oxi, a, 'oxH', 'h') +
        figRow(t('oxs_med') + oxi, a, 'oxMed') + figRow(t('oxs_min') + oxi, a, 'oxMin') +
        figRow(t('oxs_t90') + oxi, a, 'oxT90') + figRow(t('oxs_t88') + oxi, a, 'oxT88') +
        figRow(t('oxs_odi3') + oxi, a, 'oxOdi3') + figRow(t('oxs_odi4') + oxi, a, 'oxOdi4') +
        figRow(t('oxs_pulse') + oxi, a, 'oxPulse') +
        `<tr><td colspan="2" class="rpnote small">${esc(t('oxs_note'))}</td></tr>`;
    const ox = devRows || oxiRows ? devRows + oxiRows
      : `<tr><td colspan="2" class="rpnone">${esc(rt('no_ox'))}</td></tr>`;
    return {
      comp: section(rt('s_comp'), [
      figRow(rt('k_days'), a, 'cal'),
      figRow(rt('k_used'), a, 'used'),
      comp,
      figRow(rt('k_avg_all'), a, 'avgAll'),
      figRow(rt('k_avg_used'), a, 'avgUsed'),
      figRow(rt('k_med'), a, 'medUsed'),
      figRow(rt('k_total'), a, 'H', 'h'),
    ], 'rs-comp'),
      eff: section(rt('s_eff'), [
      figRow(rt('k_ahi'), a, 'ahi', '/h', true),
      figRow(rt('k_ahi_med'), a, 'ahiMed', '/h'),
      figRow(rt('k_ahi_max'), a, 'ahiMax', '/h'),
      figRow(rt('k_oai'), a, 'oai', '/h'),
      figRow(rt('k_cai'), a, 'cai', '/h'),
      figRow(rt('k_hi'), a, 'hi', '/h'),
      figRow(rt('k_uai'), a, 'uai', '/h'),
      figRow(rt('k_rerai'), a, 'rerai', '/h'),
      a.csr === null ? row(rt('k_csr'), '—')
        : `<tr><th scope="row">${esc(rt('k_csr'))}</th><td class="num">${PERIOD.fig(a, 'csr')} min / ${PERIOD.fig(a, 'csrN')}</td></tr>`,
    ], 'rs-eff'),
      leak: section(rt('s_leak'), [
      figRow(rt('k_leak_med'), a, 'leakMed', 'L/min'),
      figRow(rt('k_leak_p95'), a, 'leakP95', 'L/min'),
      figRow(rt('k_leak_max'), a, 'leakMax', 'L/min'),
      figRow(rt('k_leak_over', { l: leakLimit() }), a, 'leakOver', '%'),
    ], 'rs-leak'),
      press: section(rt('s_press'), [
      figRow(rt('k_p_med', pv), a, 'pMed', 'cmH₂O'),
      figRow(rt('k_p_p95', pv), a, 'pP95', 'cmH₂O'),
      figRow(rt('k_p_max', pv), a, 'pMax', 'cmH₂O'),
      figRow(rt('k_e_med', pv), a, 'eMed', 'cmH₂O'),
      figRow(rt('k_e_p95', pv), a, 'eP95', 'cmH₂O'),
    ], 'rs-press'),
      resp: section(rt('s_resp'), [
      figRow(rt('k_rr'), a, 'rr', '/min'),
      figRow(rt('k_vt'), a, 'vt', 'mL'),
      figRow(rt('k_mv'), a, 'mv', 'L/min'),
    ], 'rs-resp'),
      ox: section(rt('s_ox'), [ox], 'rs-ox'),
    };
  }

  // The latest night of the period that has any device setting.
  function settingsDayOf(p) {
    for (let i = p.days.length - 1; i >= 0; i--) {
      const str = p.days[i].str;
      if (str && typeof str === 'object' && Object.keys(str).some((k) => k.startsWith('S.'))) return p.days[i];
    }
    return null;
  }

  // The device, and the settings of the latest night of the period that
  // has any, drawn by the device view's own card.
  function deviceSection(p) {
    const dev = (S.state && S.state.device) || {};
    const rows = [
      row(rt('device'), dash(dev.model)),
      row(rt('sn'), dash(dev.serial)),
      row('PCD', dash(dev.productCode)),
    ];
    const sday = settingsDayOf(p);
    return `<section class="card rpsec rs-dev"><h3>${esc(rt('s_dev'))}</h3><table class="tbl kv">${rows.join('')}</table>` +
      (sday ? `<div class="rpset" data-date="${esc(sday.date)}">${settingsCard(sday)}</div>` : '') + '</section>';
  }

  // Within a day the mode first, then the settings by name.
  const settingOrder = (a, b) => (a === 'Mode' ? -1 : b === 'Mode' ? 1 : a < b ? -1 : a > b ? 1 : 0);

  // The changes of the period, by setting: where it stood before its first
  // change in the period, where it stands after the last, how often and
  // when it last changed. A titration can change a setting every few
  // nights; this keeps the summary page to one line per setting, while
  // the nights table lists every change under the night it took effect.
  // Names and values are worded as in the device view.
  function changesSection(changes) {
    const by = new Map();
    for (const c of changes) {
      const s = by.get(c.name);
      if (s) Object.assign(s, { new: c.new, n: s.n + 1, date: c.date });
      else by.set(c.name, { name: c.name, old: c.old, new: c.new, n: 1, date: c.date });
    }
    const list = [...by.values()].sort((a, b) => settingOrder(a.name, b.name));
    const when = (s) => {
      const date = `<span class="num">${esc(s.date)}</span>`;
      const text = s.n === 1 ? t('rp_chg_once') : t('rp_chg_times', { n: s.n });
      return esc(text).replace('{date}', date);
    };
    const rows = list.length ? list.map((s) => {
      const w = settingChangeParts(s, S.days || []);
      return `<tr class="rpchg" data-name="${esc(s.name)}" title="${esc(w.raw)}"><td>${esc(w.name)}</td>` +
        `<td class="num">${esc(w.old)} → <b>${esc(w.new)}</b></td><td class="rpwhen">${when(s)}</td></tr>`;
    }) : [`<tr><td colspan="3" class="rpnone">${esc(rt('none'))}</td></tr>`];
    return `<section class="card rpsec rs-chg"><h3>${esc(rt('s_chg'))} <span class="count num">${changes.length}</span></h3>` +
      `<table class="tbl">${rows.join('')}</table></section>`;
  }

  // The changes that took effect on each night, as one line under the
  // night's row: setting, previous value and new value.
  function changeLines(changes) {
    const byDate = new Map();
    for (const c of changes) {
      const w = settingChangeParts(c, S.days || []);
      const item = `<span class="rpci" title="${esc(w.raw)}">${esc(w.name)} <span class="num">${esc(w.old)} → <b>${esc(w.new)}</b></span></span>`;
      byDate.set(c.date, (byDate.get(c.date) || []).concat(item));
    }
    return byDate;
  }

  // The nights whose own figures the device's daily values contradict,
  // counted and listed by date with what differs.
  function qualitySection(a, p) {
    const warnings = S.state && Array.isArray(S.state.warnings) ? S.state.warnings.length : 0;
    const found = p.days.map((d) => ({ date: d.date, checks: checksOf(d) })).filter((x) => x.checks.length);
    const hm = (v) => (num(v) ? fmtH(v) : '—');
    const say = (c) => (c.k === 'usage'
      ? rt('q_usage', { s: bd(hm(c.sessions)), d: bd(hm(c.device)) })
      : rt('q_noev', { a: bd(f1(c.deviceAhi, 2) + '/h') }));
    const list = found.map((x) => `<tr class="rpcheck" data-date="${esc(x.date)}"><td colspan="2">` +
      `<a class="num" href="#/daily/${esc(x.date)}">${esc(x.date)}</a> ${esc(x.checks.map(say).join(' · '))}</td></tr>`);
    return section(rt('s_quality'), [
      row(rt('q_detail'), String(a.nDet)),
      row(rt('q_str'), String(a.nStr)),
      row(rt('q_checks'), String(found.length)),
      ...list,
      row(rt('q_warn'), String(warnings)),
    ], 'rs-quality');
  }

  // The lowest saturation of a night: the device's own, or else the
  // oximeter's on the nights where it stands in for the device, by the
  // same rule (and the same nightly figures) as the summary's oximetry.
  function nightSpo2(d, oxi) {
    const dev = sampled(d, 'spo2');
    if (dev) return num(dev.min) ? { min: dev.min } : null;
    const f = oxi.get(d.date);
    return f && num(f.spo2Min) ? { min: f.spo2Min, oximeter: true } : null;
  }

  // `lines` holds the setting changes by date (from changeLines).
  function nightsTable(p, lines) {
    const cnt = (d, c) => (d.counts && num(d.counts[c]) ? String(d.counts[c]) : '');
    const p95 = (d, k) => f1(statVal(d, k, 'p95'), 1);
    const oxi = new Map(PERIOD.oxiNights(p).map((f) => [f.date, f]));
    // A recording on a date the card has no day for is a night of the
    // period too: the summary counts it, so the table lists it.
    const known = new Set(p.days.map((d) => d.date));
    const nights = p.days.concat([...oxi.keys()].filter((date) => !known.has(date)).map((date) => ({ date, oxiOnly: true })))
      .sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
    const rows = nights.map((d) => {
      const ox = nightSpo2(d, oxi);
      const spo2 = ox ? `<td${ox.oximeter ? ' data-source="oximeter"' : ''}>${esc(f1(ox.min, 0))}</td>` : '<td></td>';
      const src = d.oxiOnly ? t('oxi_badge')
        : (d.source === 'detail' ? 'DATALOG' : 'STR') + (ox && ox.oximeter ? ' · ' + t('oxi_badge') : '');
      const figures = d.oxiOnly ? '<td></td>'.repeat(10)
        : `<td>${esc(fmtH(d.hours))}</td><td>${esc(ahiOf(d) === null ? '—' : f1(d.ahi, 2))}</td>` +
          ['OA', 'CA', 'H', 'UA', 'RERA'].map((c) => `<td>${cnt(d, c)}</td>`).join('') +
          `<td>${esc(p95(d, 'leak'))}</td><td>${esc(p95(d, 'press'))}</td><td>${esc(p95(d, 'epap'))}</td>`;
      return `<tr class="rpnight" data-date="${esc(d.date)}"><td>${esc(d.date)}</td>${figures}${spo2}` +
        `<td>${esc(src)}</td></tr>` +
        (lines && lines.has(d.date) ? `<tr class="rpnchg" data-date="${esc(d.date)}"><td></td>` +
          `<td colspan="12">${lines.get(d.date).join(' · ')}</td></tr>` : '');
    }).join('');
    const th = (text) => `<th scope="col">${esc(text)}</th>`;
    return `<section class="card rpsec rpnights"><h3>${esc(rt('s_night'))}</h3>` +
      '<table class="tbl rpntab"><thead><tr>' +
      th(rt('th_date')) + th(rt('th_h')) + th(rt('th_ahi')) + ['OA', 'CA', 'H', 'UA', 'RERA'].map(th).join('') +
      th(rt('th_leak')) + th(rt('th_p')) + th(rt('th_e')) + th(rt('th_spo2')) + th(rt('th_src')) +
      `</tr></thead><tbody>${rows}</tbody></table></section>`;
  }

  function methods(sday) {
    const list = rt('method');
    const items = (Array.isArray(list) ? list : [])
      .map((m) => `<li>${esc(String(m).replace(/\{l\}/g, leakLimit()).replace(/\{m\}/g, PERIOD.minUseMin()))}</li>`);
    // The settings above in words, here as the device stores them.
    if (sday) items.push(`<li class="rpsetraw">${esc(t('sw_raw_line', { d: sday.date }))} ${ltr(settingRawLine(sday), 'mono')}</li>`);
    return `<section class="card rpsec rpmethod"><h3>${esc(rt('s_method'))}</h3><ol>${items.join('')}</ol></section>`;
  }

  function trendCharts(el, days, life) {
    const common = { life, h: 150, width: chartWidth(el) };
    ahiChart(el, days, bd('AHI (/h)'), Object.assign({}, common, { h: 170 }));
    usageChart(el, days, rt('p_chart_use'), common);
    // A day of short sessions only has no figure of its own here.
    const val = (d, key) => (d.shortOnly ? null : statVal(d, key, 'p95'));
    barChart(el, rt('k_leak_p95') + ' ' + bd('(L/min)'), days, [
      { label: rt('k_leak_p95'), color: '--c-leak', get: (d) => val(d, 'leak') },
    ], Object.assign({ plugins: refPlugins('leak'), xpl: 'leak95' }, common));
    const pv = pressureVars(days);
    barChart(el, rt('k_p_p95', pv) + ' ' + bd('(cmH₂O)'), days, [
      { label: rt('k_p_p95', pv), color: '--c-press', get: (d) => val(d, 'press') },
    ], Object.assign({ yMin: 10, xpl: 'press' }, common));
  }

  function drawDoctor(el, life, profile) {
    const p = periodDays(periodChoice());
    const a = aggregate(p);
    const st = S.state || {};
    // The walk of the device view, over every loaded day, so that the
    // first day of the period is compared with the last one before it.
    const changes = p.from ? settingChanges(S.days || [], p.from) : [];
    const f = figureSections(a, p.days);
    // The summary comes first and is a page of its own on paper, one a
    // physician can file alone; the nights and their trends follow.
    el.innerHTML = `<div class="rp rp-doctor">${reportHead(rt('nav_doctor'), p.choice)}` +
      '<div class="rpsummary">' + reportHeader(rt('d_title'), rt('d_sub'), p, profile) +
      `<div class="rpgrid"><div class="rpcol">${f.comp}${f.leak}${f.resp}${f.ox}</div>` +
      `<div class="rpcol">${f.eff}${f.press}${qualitySection(a, p)}</div></div>` +
      deviceSection(p) + changesSection(changes) + '</div>' +
      // The therapy periods within the period, by the same walk over the
      // changes as the summary's list of them.
      (p.days.length ? periodsTable(p.days, { changes, first: t('tp_first_range') }) : '') +
      `<section class="rptrends"><h2>${esc(rt('s_trend'))}</h2><div class="rpcharts"></div></section>` +
      '<div class="rpnightbox"></div>' + methods(settingsDayOf(p)) +
      footer(rt('d_foot'), `${ltr('Pellumor v' + dash(st.version))} · ${esc(MAKER.name)} · ` +
        `${esc(MAKER.address || '')} · ${makerLink()}`) + '</div>';
    const sh = el.querySelector('.rpset .settings h3');
    if (sh) sh.insertAdjacentHTML('beforeend', ` <span class="hdate">(<span class="num">${esc(el.querySelector('.rpset').dataset.date)}</span>)</span>`);
    if (p.days.length) trendCharts(el.querySelector('.rpcharts'), p.days, life);
    // The table of years of nights comes after the charts have measured
    // the page, so that it is laid out once, with everything else.
    el.querySelector('.rpnightbox').outerHTML = nightsTable(p, changeLines(changes));
    el.querySelector('.rpntab tbody').addEventListener('click', (e) => {
      const tr = e.target.closest('tr.rpnight');
      if (tr) go('#/daily/' + tr.dataset.date);
    }, life ? { signal: life.signal } : undefined);
    bindPeriodsTable(el, life);
    bindCommon(el, life, () => drawDoctor(el, life, profile));
  }

  async function renderDoctorReport(main, life) {
    const profile = await activeProfile(life);
    await PERIOD.loadOxi(life);
    if (life && !life.alive) return;
    drawDoctor(main, life, profile);
  }

  defineView({
    name: 'doctor',
    nav: {
      key: 'nav_doctor',
      icon: '<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V2.5h6V4M12 9.5v6M9 12.5h6"/>',
    },
    draw: (el, arg, life) => {
      setRoute(arg);
      return renderDoctorReport(el, life);
    },
  });

  expose({ renderDoctorReport });
})();
