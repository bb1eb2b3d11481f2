// A period of nights and its figures, for every view that shows them: the
// overview, the statistics, both reports and the CSV of a period. One
// label must mean one computation wherever it stands, so the rules live
// here and nowhere else:
//
// - a night with use has usage above 0 and is not made of short sessions
//   only (the server marks those days "shortOnly", from the minimum of use
//   the state names);
// - a period of n days ends with the latest day of the data and starts n − 1
//   calendar days earlier, but never before the first day of the data;
// - compliance is the nights with at least 4 hours over the calendar days of
//   the period;
// - the period's median and 95th percentile of a signal are the nightly
//   values weighted by each night's hours of use; the median nightly AHI and
//   usage are true medians of the nightly values;
// - the oximeter's figures stand in for the device's on the nights where
//   the device kept no saturation: the server computes each night's once,
//   and a period weighs them by each night's hours of readings.
(() => {
  'use strict';

  const DAY = 86400;
  const COMPLIANT_HOURS = 4;
  const num = (v) => typeof v === 'number' && Number.isFinite(v);

  // The shortest session that counts as use, in seconds, as the program
  // states it (the same number before the state has arrived).
  function minUseSec() {
    const v = S.state && S.state.minUseSec;
    return num(v) && v > 0 ? v : 300;
  }
  const minUseMin = () => Math.round(minUseSec() / 60);

  // A night with use. A day of nothing but short sessions is listed (its
  // sessions stay visible) but counts nowhere.
  const used = (d) => !!d && num(d.hours) && d.hours > 0 && d.shortOnly !== true;

  // The latest night with use; the latest day when none has any.
  function latestUsed(days) {
    const list = Array.isArray(days) ? days : [];
    for (let i = list.length - 1; i >= 0; i--) if (used(list[i])) return list[i].date;
    return list.length ? list[list.length - 1].date : '';
  }

  const validDays = (days) => (Array.isArray(days) ? days : [])
    .filter((d) => d && typeof d === 'object' && Number.isFinite(dayTs(d.date)))
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));

  // A range as the address and the date fields write it,
  // "YYYY-MM-DD..YYYY-MM-DD": { from, to }, or null when either end is not
  // a real calendar date. Ends given the wrong way round are swapped.
  function parseRange(text) {
    const m = /^(\d{4}-\d{2}-\d{2})\.\.(\d{4}-\d{2}-\d{2})$/.exec(String(text ?? '').trim());
    if (!m) return null;
    const real = (d) => Number.isFinite(dayTs(d)) && tsDay(dayTs(d)) === d;
    if (!real(m[1]) || !real(m[2])) return null;
    return m[1] <= m[2] ? { from: m[1], to: m[2] } : { from: m[2], to: m[1] };
  }

  const rangeText = (r) => (r ? `${r.from}..${r.to}` : '');

  // A range over the data: both ends clamped to the first and last day of
  // the data, so that its calendar days never count days the card cannot
  // know of. `asked` keeps the range as given and `clamped` says whether it
  // had to move; a range wholly outside the data is empty.
  function rangePeriod(r, list) {
    const choice = rangeText(r);
    const none = (clamped) => ({ choice, from: '', to: '', days: [], cal: 0, asked: r, clamped });
    if (!list.length) return none(false);
    const first = list[0].date;
    const last = list[list.length - 1].date;
    const from = r.from < first ? first : r.from;
    const to = r.to > last ? last : r.to;
    const clamped = from !== r.from || to !== r.to;
    if (from > to) return none(true);
    const inside = list.filter((d) => d.date >= from && d.date <= to);
    return { choice, from, to, days: inside, cal: Math.round((dayTs(to) - dayTs(from)) / DAY) + 1, asked: r, clamped };
  }

  // The period `choice` (a number of days, 'all', or a from–to range as
  // text or as { from, to }) over `days` (the loaded days when not given):
  // its first and last date, its days, and the number of calendar days from
  // `from` to `to`, both included. Days missing in between are calendar
  // days without use.
  function period(choice, days) {
    const list = validDays(days === undefined ? S.days : days);
    const r = choice && typeof choice === 'object' ? parseRange(rangeText(choice)) :
      typeof choice === 'string' && choice !== 'all' ? parseRange(choice) : null;
    if (r) return rangePeriod(r, list);
    const n = choice === 'all' ? 0 : Number(choice);
    const c = choice === 'all' || n > 0 ? choice : 'all';
    if (!list.length) return { choice: c, from: '', to: '', days: [], cal: 0 };
    const first = list[0].date;
    const to = list[list.length - 1].date;
    let from = first;
    if (n > 0) {
      const start = tsDay(dayTs(to) - (Math.floor(n) - 1) * DAY);
      if (start > first) from = start;
    }
    const inside = list.filter((d) => d.date >= from && d.date <= to);
    return { choice: c, from, to, days: inside, cal: Math.round((dayTs(to) - dayTs(from)) / DAY) + 1 };
  }

  // The calendar months of the data, newest first, at most `count` of them:
  // the month of the latest day and those before it, never one before the
  // month of the first day. Each is a period like the ones above whose
  // range is the calendar month clamped to the data (the first and the
  // latest month may be partial), and whose choice is its "YYYY-MM".
  function months(count, days) {
    const list = validDays(days === undefined ? S.days : days);
    const out = [];
    if (!list.length) return out;
    const first = list[0].date;
    const last = list[list.length - 1].date;
    let y = Number(last.slice(0, 4));
    let m = Number(last.slice(5, 7));
    while (out.length < Math.max(0, Math.floor(count))) {
      const ym = `${y}-${String(m).padStart(2, '0')}`;
      if (ym < first.slice(0, 7)) break;
      const end = tsDay(Date.UTC(y, m, 0) / 1000);
      const from = ym + '-01' > first ? ym + '-01' : first;
      const to = end < last ? end : last;
      const inside = list.filter((d) => d.date >= from && d.date <= to);
      out.push({ choice: ym, from, to, days: inside, cal: Math.round((dayTs(to) - dayTs(from)) / DAY) + 1 });
      if (--m < 1) {
        m = 12;
        y--;
      }
    }
    return out;
  }

  // ------------------------------------------------------------ one night

  // A night's statistic of a channel, or nothing. Nights known only from
  // STR.edf carry the device's own figures with no samples counted (n 0);
  // a record of zeros alone stands for a channel without any sample.
  function stat(d, key) {
    const s = d && d.stats && d.stats[key];
    if (!s || typeof s !== 'object') return null;
    if (!(s.n > 0) && !s.med && !s.p95 && !s.max && !s.min && !s.mean) return null;
    return s;
  }

  const statVal = (d, key, field) => {
    const s = stat(d, key);
    return s && num(s[field]) ? s[field] : null;
  };

  // Oximetry and pulse come from curves only: they need samples.
  const sampled = (d, key) => {
    const s = d && d.stats && d.stats[key];
    return s && typeof s === 'object' && s.n > 0 ? s : null;
  };

  const idxVal = (d, key) => (d.idx && num(d.idx[key]) ? d.idx[key] : null);
  const count = (d, code) => (d.counts && num(d.counts[code]) ? d.counts[code] : 0);
  const ahiOf = (d) => (num(d.ahi) && d.ahi >= 0 ? d.ahi : null);

  // ------------------------------------------------------------ oximeter

  // The oximeter's figures by night, as the server computed them
  // (/api/oximetry/nights), kept for the views drawn after the load.
  async function loadOxi(life) {
    try {
      const r = await (life ? life.api('/api/oximetry/nights') : api('/api/oximetry/nights'));
      S.oxiNights = r && r.nights && typeof r.nights === 'object' ? r.nights : {};
    } catch (e) {
      S.oxiNights = S.oxiNights || {};
    }
    return S.oxiNights;
  }

  // The nights of a period whose saturation comes from the oximeter: a
  // recording with readings placed from `from` to `to`, on a date where the
  // device recorded none. A recording on a date the card has no day for
  // counts too: nothing of the device's stands beside it.
  function oxiNights(p) {
    const all = S.oxiNights && typeof S.oxiNights === 'object' ? S.oxiNights : {};
    if (!p || !p.from) return [];
    const byDate = new Map((Array.isArray(p.days) ? p.days : []).map((d) => [d && d.date, d]));
    const out = [];
    for (const [date, n] of Object.entries(all)) {
      if (date < p.from || date > p.to) continue;
      const f = n && n.figures;
      if (!f || !(f.hours > 0) || !num(f.spo2Median)) continue;
      if (sampled(byDate.get(date), 'spo2')) continue;
      out.push(Object.assign({ date }, f));
    }
    return out;
  }

  // A nightly figure's mean, weighted by the hours of readings.
  function byReadings(list, get) {
    let sum = 0;
    let hours = 0;
    for (const f of list) {
      const v = get(f);
      if (!num(v)) continue;
      sum += v * f.hours;
      hours += f.hours;
    }
    return hours > 0 ? sum / hours : null;
  }

  function oxiFigures(p) {
    const list = oxiNights(p);
    const H = list.reduce((a, f) => a + f.hours, 0);
    const lows = list.map((f) => f.spo2Min).filter(num);
    const pulseLow = list.map((f) => f.pulseMin).filter(num);
    const pulseHigh = list.map((f) => f.pulseMax).filter(num);
    return {
      oxN: list.length,
      oxH: list.length ? H : null,
      oxMed: byReadings(list, (f) => f.spo2Median),
      oxMin: lows.length ? Math.min(...lows) : null,
      oxT90: byReadings(list, (f) => f.below90Pct),
      oxT88: byReadings(list, (f) => f.below88Pct),
      // All falls over all hours: the same as the nightly rates weighted by
      // hours.
      oxOdi3: H > 0 ? list.reduce((a, f) => a + (num(f.desat3) ? f.desat3 : 0), 0) / H : null,
      oxOdi4: H > 0 ? list.reduce((a, f) => a + (num(f.desat4) ? f.desat4 : 0), 0) / H : null,
      oxPulse: byReadings(list, (f) => f.pulseMedian),
      oxPulseMin: pulseLow.length ? Math.min(...pulseLow) : null,
      oxPulseMax: pulseHigh.length ? Math.max(...pulseHigh) : null,
    };
  }

  // ------------------------------------------------------------- figures

  // The values present, sorted, interpolated linearly at rank
  // (count − 1) / 2: the middle value, or the mean of the two middle ones.
  function median(values) {
    const v = values.filter(num).sort((a, b) => a - b);
    if (!v.length) return null;
    const r = (v.length - 1) / 2;
    const lo = Math.floor(r);
    return lo + 1 < v.length ? v[lo] + (r - lo) * (v[lo + 1] - v[lo]) : v[lo];
  }

  // The mean of a value weighted by each night's hours; nights without the
  // value or without use are left out.
  function weighted(nights, get) {
    let sum = 0;
    let hours = 0;
    for (const d of nights) {
      const v = get(d);
      if (!num(v) || !(d.hours > 0)) continue;
      sum += v * d.hours;
      hours += d.hours;
    }
    return hours > 0 ? sum / hours : null;
  }

  function highest(nights, get) {
    let m = null;
    for (const d of nights) {
      const v = get(d);
      if (num(v) && (m === null || v > m)) m = v;
    }
    return m;
  }

  // Every figure of a period (an object from `period`).
  function figures(p) {
    const days = (p && Array.isArray(p.days) ? p.days : []).filter((d) => d && typeof d === 'object');
    const cal = p && num(p.cal) && p.cal > 0 ? p.cal : 0;
    const use = days.filter(used);
    const det = use.filter((d) => d.source === 'detail');
    const H = use.reduce((a, d) => a + d.hours, 0);
    const Hd = det.reduce((a, d) => a + d.hours, 0);
    const rated = use.filter((d) => ahiOf(d) !== null);
    const rate = (code) => (Hd > 0 ? det.reduce((a, d) => a + count(d, code), 0) / Hd : null);
    const withSpo2 = det.filter((d) => sampled(d, 'spo2') && num(sampled(d, 'spo2').mean));
    const lowest = det.map((d) => sampled(d, 'spo2')).filter((s) => s && num(s.min)).map((s) => s.min);
    const comp = use.filter((d) => d.hours >= COMPLIANT_HOURS).length;
    return Object.assign({
      cal,
      used: use.length,
      comp,
      compliance: cal > 0 ? (100 * comp) / cal : null,
      H,
      avgAll: cal > 0 ? H / cal : null,
      avgUsed: use.length ? H / use.length : null,
      medUsed: median(use.map((d) => d.hours)),
      ahi: weighted(rated, ahiOf),
      ahiMed: median(rated.map(ahiOf)),
      ahiMax: highest(rated, ahiOf),
      oai: rate('OA'),
      cai: rate('CA'),
      hi: rate('H'),
      uai: rate('UA'),
      rerai: rate('RERA'),
      csr: det.length ? det.reduce((a, d) => a + (num(d.csrMin) ? d.csrMin : 0), 0) : null,
      csrN: det.filter((d) => num(d.csrMin) && d.csrMin > 0).length,
      leakMed: weighted(use, (d) => statVal(d, 'leak', 'med')),
      leakP95: weighted(use, (d) => statVal(d, 'leak', 'p95')),
      leakMax: highest(use, (d) => statVal(d, 'leak', 'p95')),
      leakOver: weighted(det, (d) => idxVal(d, 'LeakOver%')),
      pMed: weighted(use, (d) => statVal(d, 'press', 'med')),
      pP95: weighted(use, (d) => statVal(d, 'press', 'p95')),
      pMax: highest(use, (d) => statVal(d, 'press', 'max')),
      eMed: weighted(use, (d) => statVal(d, 'epap', 'med')),
      eP95: weighted(use, (d) => statVal(d, 'epap', 'p95')),
      rr: weighted(use, (d) => statVal(d, 'rr', 'med')),
      vt: weighted(use, (d) => statVal(d, 'vt', 'med')),
      mv: weighted(use, (d) => statVal(d, 'mv', 'med')),
      spo2Mean: weighted(withSpo2, (d) => sampled(d, 'spo2').mean),
      spo2Min: lowest.length ? Math.min(...lowest) : null,
      t90: weighted(withSpo2, (d) => idxVal(d, 'SpO2<90%')),
      pulse: weighted(det, (d) => (sampled(d, 'pulse') && num(sampled(d, 'pulse').med) ? sampled(d, 'pulse').med : null)),
      nDet: det.length,
      nStr: use.length - det.length,
      nSpo2: withSpo2.length,
    }, oxiFigures(p));
  }

  // ----------------------------------------------------------- as text

  // The one written form of each figure: a figure reads the same in every
  // view. A number is its decimals; a function formats the value.
  const FORMS = {
    cal: 0, used: 0, comp: 0, compliance: 1, nDet: 0, nStr: 0, csrN: 0,
    H: 1, avgAll: fmtH, avgUsed: fmtH, medUsed: fmtH,
    ahi: 2, ahiMed: 2, ahiMax: 2, oai: 2, cai: 2, hi: 2, uai: 2, rerai: 2, csr: 1,
    leakMed: 1, leakP95: 1, leakMax: 1, leakOver: 1,
    pMed: 1, pP95: 1, pMax: 1, eMed: 1, eP95: 1,
    rr: 1, vt: 0, mv: 1, spo2Mean: 1, spo2Min: 0, t90: 2, pulse: 0, nSpo2: 0,
    oxN: 0, oxH: 1, oxMed: 1, oxMin: 0, oxT90: 2, oxT88: 2, oxOdi3: 2, oxOdi4: 2, oxPulse: 0, oxPulseMin: 0, oxPulseMax: 0,
  };

  function text(a, key) {
    const v = a ? a[key] : null;
    const form = Object.prototype.hasOwnProperty.call(FORMS, key) ? FORMS[key] : 2;
    if (!num(v)) return '—';
    return typeof form === 'function' ? form(v) : f1(v, form);
  }

  // The figure as markup, marked with its name, so that a reader (and the
  // test that compares the views) finds the same figure everywhere.
  const fig = (a, key) => `<span class="fig" data-fig="${key}">${esc(text(a, key))}</span>`;

  // "{n} of {d} days" with both numbers marked: a count over the calendar
  // days says so in words. `template` holds the placeholders {n} and {d}.
  // The words take the direction of the language, also inside a cell of
  // numbers, which is laid out left to right.
  const ofDays = (template, a, key) => inLang(esc(template).replace('{n}', fig(a, key)).replace('{d}', fig(a, 'cal')));

  // Markup in the direction of the page's language.
  function inLang(html) {
    const dir = typeof I18N !== 'undefined' && I18N[S.lang] && I18N[S.lang]._dir === 'rtl' ? 'rtl' : 'ltr';
    return `<span dir="${dir}">${html}</span>`;
  }

  // A figure with its unit, kept together left to right in every language.
  const figUnit = (a, key, unit) => `<bdi dir="ltr">${fig(a, key)}${a && a[key] !== null && unit ? esc(unit) : ''}</bdi>`;

  // The difference b − a of a figure between two periods, as plain signed
  // text. Both figures are first rounded to the form they are shown in, so
  // that the difference is the one a reader works out from the two columns.
  function diffText(a, b, key) {
    const x = a ? a[key] : null;
    const y = b ? b[key] : null;
    if (!num(x) || !num(y)) return '—';
    const form = Object.prototype.hasOwnProperty.call(FORMS, key) ? FORMS[key] : 2;
    if (typeof form === 'function') {
      // Durations: in whole minutes, as the columns show them.
      const m = Math.round(y * 60) - Math.round(x * 60);
      return (m > 0 ? '+' : m < 0 ? '\u2212' : '') + fmtH(Math.abs(m) / 60);
    }
    const d = Number(y.toFixed(form)) - Number(x.toFixed(form));
    const body = f1(Math.abs(d), form);
    return (Number(body.replace(',', '.')) === 0 ? '' : d > 0 ? '+' : '\u2212') + body;
  }

  const diffFig = (a, b, key) => `<span class="fig" data-diff="${key}">${esc(diffText(a, b, key))}</span>`;

  // The address of the CSV of a period: the days from `from` to `to`.
  const csvHref = (p) => (p && p.from ? `/api/export.csv?from=${encodeURIComponent(p.from)}&to=${encodeURIComponent(p.to)}` : '/api/export.csv');

  expose({
    PERIOD: {
      COMPLIANT_HOURS, minUseSec, minUseMin, used, latestUsed, period, months, figures, loadOxi, oxiNights, text, fig, figUnit, ofDays, inLang, csvHref,
      parseRange, rangeText, diffText, diffFig,
      stat, statVal, sampled, ahiOf, count, median,
    },
  });
})();
