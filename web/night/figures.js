// The night's figures: the tiles, the event chips, the notice of the
// comparison with the device's daily values, and the names of the
// pressures by therapy mode (also used by the overview and the reports).
(() => {
  'use strict';

  const { COUNTED, num, isObj, evName, chanTitle } = NightParts;

  // A statistic that holds a value (every field 0 means no valid sample).
  function hasStat(s) {
    if (!isObj(s)) return false;
    return ['med', 'p95', 'max', 'min', 'mean'].some((k) => num(s[k]) && Number(s[k]) !== 0) || Number(s.n) > 0;
  }

  // A device percentile that the daily values lack arrives as 0; one
  // below the median cannot be real and shows as a dash.
  const upper = (v, med) => (num(v) && !(Number(v) < Number(med)) ? v : null);

  function srcBadge(src) {
    if (src !== 'device' && src !== 'curve') return '';
    return ` <span class="srcb" title="${esc(t('src_' + src + '_hint'))}">${esc(t('src_' + src))}</span>`;
  }

  const badge = (summary, key) => srcBadge(isObj(summary.statSrc) ? summary.statSrc[key] : undefined);

  // The findings of the night's comparison with the device's daily values
  // that the page knows how to say, each with its values as numbers.
  function checksOf(summary) {
    const list = summary && Array.isArray(summary.checks) ? summary.checks : [];
    return list.filter((c) => isObj(c) && ((c.k === 'usage' && num(c.sessions) && num(c.device)) ||
      (c.k === 'noEvents' && num(c.deviceAhi))));
  }

  // The notice beside the tiles: one sentence per finding, with both values.
  function checkNotice(summary) {
    const found = checksOf(summary);
    if (!found.length) return '';
    const lines = found.map((c) => (c.k === 'usage'
      ? t('check_usage', { s: bd(fmtH(c.sessions)), d: bd(fmtH(c.device)) })
      : t('check_noevents', { a: bd(f1(c.deviceAhi, 2) + '/h') })));
    return `<div class="nwarn ncheck" role="note" tabindex="0" data-xpl="check" data-checks="${esc(found.map((c) => c.k).join(' '))}">` +
      '<span class="nwarn-i" aria-hidden="true">!</span><div>' +
      `<b>${esc(t('check_title'))}</b>` + lines.map((l) => `<div>${esc(l)}</div>`).join('') + '</div></div>';
  }

  // Modes by how the device names its pressures: one therapy pressure,
  // lowered during exhalation only by the expiratory relief, or two set
  // pressures (bilevel and ventilation modes). The names are the mode names
  // the program sends; an unknown mode gives null.
  const ONE_PRESSURE = ['CPAP', 'AutoSet', 'AutoSet for Her'];
  const TWO_PRESSURES = ['S', 'ST', 'VAuto', 'ASV', 'ASV Auto', 'iVAPS', 'PAC'];
  function modeBilevel(mode) {
    if (ONE_PRESSURE.includes(mode)) return false;
    if (TWO_PRESSURES.includes(mode)) return true;
    return null;
  }

  // The names of the two pressures of a night: by its mode, and for a night
  // without a known mode by its medians (inspiratory and expiratory
  // pressure more than 0.5 cmH2O apart).
  function pressureNames(summary) {
    let bilevel = modeBilevel(summary && summary.mode);
    const known = bilevel !== null;
    if (!known) {
      const stats = summary && isObj(summary.stats) ? summary.stats : {};
      bilevel = hasStat(stats.press) && hasStat(stats.epap) && Math.abs(Number(stats.press.med) - Number(stats.epap.med)) > 0.5;
    }
    return { known, bilevel, press: bilevel ? 'IPAP' : t('press'), epap: bilevel ? 'EPAP' : t('epap_relief') };
  }

  // The names for a list of nights: those of their mode when every night
  // with a known mode has the same kind, else both at once.
  function periodPressureNames(days) {
    const kinds = new Set((days || []).map((d) => modeBilevel(d && d.mode)).filter((k) => k !== null));
    if (kinds.size === 1) {
      const bilevel = kinds.has(true);
      return { bilevel, press: bilevel ? 'IPAP' : t('press'), epap: bilevel ? 'EPAP' : t('epap_relief') };
    }
    return { bilevel: null, press: t('press') + ' / IPAP', epap: 'EPAP' };
  }

  const unitHTML = (u) => (u ? `<small>${esc(u)}</small>` : '');

  function tile(id, label, value, unit, sub) {
    return `<div class="tile ntile" data-xpl="${id}" tabindex="0" role="button">` +
      `<div class="l">${esc(label)} <span class="q" aria-hidden="true">?</span></div>` +
      `<div class="v">${esc(value)}${unitHTML(unit)}</div>` +
      (sub ? `<div class="s">${sub}</div>` : '') + '</div>';
  }

  const pair = (label, value) => `${esc(label)} <span class="num">${esc(value)}</span>`;

  function tiles(summary) {
    const stats = isObj(summary.stats) ? summary.stats : {};
    const idx = isObj(summary.idx) ? summary.idx : {};
    const counts = isObj(summary.counts) ? summary.counts : {};
    const str = isObj(summary.str) ? summary.str : {};
    const sessionDay = summary.source !== 'str';
    const out = [];

    let sub = '';
    if (num(summary.firstOn) && num(summary.lastOff)) sub = `<span class="num">${fmtHM(summary.firstOn)} → ${fmtHM(summary.lastOff)}</span>`;
    out.push(tile('usage', t('usage'), fmtH(summary.hours), '', sub));

    // Without an event file the night's own count is no count at all: the
    // device's index stands in, marked as the device's.
    const noEvents = checksOf(summary).find((c) => c.k === 'noEvents');
    if (noEvents) {
      out.push(tile('ahi', t('ahi'), f1(noEvents.deviceAhi, 2), '/h', esc(t('device_ahi')) + srcBadge('device')));
    } else {
      const known = num(summary.ahi) && Number(summary.ahi) >= 0;
      sub = '';
      if (!sessionDay) sub = esc(t('device_ahi'));
      else if (num(str.AHI)) sub = pair(t('device_ahi'), f1(str.AHI, 1));
      out.push(tile('ahi', t('ahi'), known ? f1(summary.ahi, 2) : '—', known ? '/h' : '', sub));
    }

    if (sessionDay) {
      const total = COUNTED.reduce((a, c) => a + (num(counts[c]) ? Number(counts[c]) : 0), 0);
      out.push(tile('events', t('events'), String(total), '', num(idx.RERAI) ? pair('RERA', String(Number(counts.RERA) || 0)) : ''));
    }

    if (hasStat(stats.leak)) {
      const s = stats.leak;
      let line = pair(t('median'), f1(s.med, 1)) + badge(summary, 'leak');
      if (isObj(summary.curveStats) && hasStat(summary.curveStats.leak)) {
        line += `<br>${pair(t('src_curve'), f1(summary.curveStats.leak.p95, 1))}`;
      }
      out.push(tile('leak95', t('leak95'), f1(upper(s.p95, s.med), 1), 'L/min', line));
    }

    // A known mode shows the expiratory pressure whenever it was recorded
    // (for a CPAP or APAP as the relief); a night without one only when
    // its medians make it a bilevel night.
    const names = pressureNames(summary);
    if (hasStat(stats.press)) {
      const s = stats.press;
      out.push(tile('press', names.press, f1(s.med, 1), 'cmH2O',
        `${pair(t('p95'), f1(upper(s.p95, s.med), 1))} · ${pair(t('max'), f1(upper(s.max, s.med), 1))}${badge(summary, 'press')}`));
    }
    if (hasStat(stats.epap) && (names.known || names.bilevel)) {
      const s = stats.epap;
      out.push(tile('epap', names.epap, f1(s.med, 1), 'cmH2O', pair(t('p95'), f1(upper(s.p95, s.med), 1)) + badge(summary, 'epap')));
    }
    if (isObj(stats.spo2) && Number(stats.spo2.n) > 0) {
      const s = stats.spo2;
      let line = pair(t('mean'), f1(s.mean, 1));
      if (num(idx['SpO2<90%'])) line += ` · <span class="num">${esc('<90 %: ' + f1(idx['SpO2<90%'], 1) + ' %')}</span>`;
      out.push(tile('spo2min', t('spo2min'), f1(s.min, 0), '%', line));
    }
    if (hasStat(stats.rr)) {
      const s = stats.rr;
      out.push(tile('rr', chanTitle('rr', t('rr')), f1(s.med, 1), 'bpm', pair(t('p95'), f1(upper(s.p95, s.med), 1)) + badge(summary, 'rr')));
    }
    if (hasStat(stats.vt)) {
      const s = stats.vt;
      out.push(tile('vt', chanTitle('vt', t('vt')), f1(s.med, 0), 'mL', pair(t('p95'), f1(upper(s.p95, s.med), 0)) + badge(summary, 'vt')));
    }
    return `<div class="tiles ntiles">${out.join('')}</div>`;
  }

  function chips(summary) {
    const counts = isObj(summary.counts) ? summary.counts : {};
    const hours = Number(summary.hours) || 0;
    const codes = [...COUNTED];
    if (Number(summary.csrMin) > 0) codes.push('CSR');
    return '<div class="nchips">' + codes.map((c) => {
      let value;
      let rate = '';
      if (c === 'CSR') {
        value = `${f1(summary.csrMin, 1)} ${t('min_short')}`;
      } else {
        const k = num(counts[c]) ? Number(counts[c]) : 0;
        value = String(k);
        if (hours > 0) rate = `${f1(k / hours, 2)}/h`;
      }
      return `<button type="button" class="nchip" data-ev="${c}"><i style="background:var(--c-${c})"></i>` +
        `<span class="nchip-n">${esc(evName(c))}</span> <b class="num">${esc(value)}</b>` +
        (rate ? ` <span class="num nchip-r">${esc(rate)}</span>` : '') + '</button>';
    }).join('') + '</div>';
  }

  // Time and duration of one event, for its explanation.
  const eventExtra = (e) => `<span class="num">${fmtT(e.t)} · ${Math.round(Number(e.d) || 0)} s</span>`;

  Object.assign(NightParts, { checksOf, checkNotice, pressureNames, periodPressureNames, tiles,
    chips, eventExtra });
})();
