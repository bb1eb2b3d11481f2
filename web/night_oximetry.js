// The oximeter's part of the night view: the recordings the program placed
// on a night become chart channels beside the device's own (badge
// "oximeter"), their desaturations become marks of the event lane, and their
// figures a row of tiles. Every figure comes computed from the program; the
// page only shows it.
(() => {
  'use strict';

  const KEYS = { spo2: 'oxi_spo2', pulse: 'oxi_pulse' };
  const MARK = 'DESAT';
  const list = (v) => (Array.isArray(v) ? v : []);
  const num = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));

  // Readings as the chart's transport form: float32 in Base64, NaN for a
  // dropout, which the chart draws as a break in the line.
  function f32Text(values) {
    const f = new Float32Array(values.length);
    for (let i = 0; i < values.length; i++) f[i] = num(values[i]) ? Number(values[i]) : NaN;
    const bytes = new Uint8Array(f.buffer);
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(bin);
  }

  async function fetchNight(date, life) {
    try {
      const r = await life.api('/api/oximetry/night?date=' + encodeURIComponent(date));
      return r && Array.isArray(r.recordings) ? r.recordings.filter((x) => x && num(x.start)) : [];
    } catch (e) {
      return [];
    }
  }

  // True when a device channel holds a real reading: a device without an
  // oximeter attached writes its oximetry channels full of zeros.
  function measured(ch) {
    for (const s of list(ch && ch.segments)) {
      const d = decodeF32(s && s.data);
      for (let i = 0; i < d.length; i++) if (d[i] > 0) return true;
    }
    return false;
  }

  // Adds the night's recordings to the detail answer: two channels, the
  // marks as lane events and the span the charts must cover.
  function merge(detail, recs) {
    detail.oximetry = recs;
    if (!recs.length) return;
    // One channel holds every recording of the night, on the finest step
    // among them; a coarser recording repeats each reading over its step.
    const step = Math.min(...recs.map((r) => Number(r.interval) || 1));
    const onStep = (r, values) => {
      const ratio = (Number(r.interval) || 1) / step;
      if (ratio === 1) return values;
      const out = new Array(Math.ceil(values.length * ratio));
      for (let j = 0; j < out.length; j++) out[j] = values[Math.floor(j / ratio)];
      return out;
    };
    for (const [key, own] of Object.entries(KEYS)) {
      const dev = detail.channels.find((c) => c && c.key === key);
      if (dev && !measured(dev)) detail.channels = detail.channels.filter((c) => c !== dev);
      detail.channels.push({
        key: own,
        label: key === 'spo2' ? 'SpO2' : t('oxi_pulse'),
        unit: key === 'spo2' ? '%' : '/min',
        badge: t('oxi_badge'),
        rate: 1 / step,
        segments: recs.map((r) => ({ t0: Number(r.start), data: f32Text(onStep(r, list(r[key]))) })),
      });
    }
    for (const r of recs) {
      for (const m of list(r.marks)) {
        if (num(m.t)) detail.events.push({ t: Number(m.t), d: Number(m.secs) || 0, k: MARK, drop: m.drop, nadir: m.nadir });
      }
    }
    detail.events.sort((a, b) => a.t - b.t);
    detail.oxiSpan = [Math.min(...recs.map((r) => Number(r.start))), Math.max(...recs.map((r) => Number(r.end)))];
  }

  function tile(id, label, value, unit, sub) {
    return `<div class="tile ntile" data-xpl="${id}" tabindex="0" role="button">` +
      `<div class="l">${esc(label)} <span class="q" aria-hidden="true">?</span></div>` +
      `<div class="v">${esc(value)}${unit ? ` <small dir="ltr">${esc(unit)}</small>` : ''}</div>` +
      (sub ? `<div class="s">${sub}</div>` : '') + '</div>';
  }

  // The figures of the night's recordings (of the first when there are
  // several; each is named in its tile row).
  function tilesHTML(detail) {
    const recs = list(detail && detail.oximetry);
    if (!recs.length) return '';
    return recs.map((r) => {
      const f = r.figures || {};
      const pair = (l, v) => `${esc(l)} <span class="num">${esc(v)}</span>`;
      const out = [
        tile('oxi_med', t('oxi_med'), f1(f.spo2Median, 1), '%', pair(t('oxi_min_v'), f1(f.spo2Min, 0) + ' %')),
        tile('oxi_t90', t('oxi_t90'), f1(f.below90Min, 1), 'min', pair('<88 %', f1(f.below88Min, 1) + ' min')),
        tile('oxi_odi', t('oxi_odi'), f1(f.desat3PerHour, 2), '/h',
          pair('≥3 %', String(f.desat3 ?? '—')) + ' · ' + pair('≥4 %', f1(f.desat4PerHour, 2) + '/h')),
        tile('oxi_pulse', t('oxi_pulse'), f1(f.pulseMedian, 0), '/min',
          pair(t('oxi_range'), `${f1(f.pulseMin, 0)}–${f1(f.pulseMax, 0)}`)),
      ];
      return `<div class="oxi-tiles" data-id="${esc(r.id)}"><h3 class="oxi-h">${esc(t('oxi_rec'))} ` +
        `<span class="srcb">${esc(t('oxi_badge'))}</span> <small class="muted" dir="ltr">${esc(r.name)} · ` +
        `${esc(fmtHM(r.start))}–${esc(fmtHM(r.end))}</small></h3><div class="tiles ntiles">${out.join('')}</div></div>`;
    }).join('');
  }

  expose({ NightOxi: { KEYS, MARK, fetchNight, merge, tilesHTML } });
})();
