// Two ranges side by side: every row of the statistics for each range and
// the difference of the later minus the earlier, as plain numbers. The
// address holds both ranges ("#/compare/2025-01-01..2025-02-14/2025-02-15..2025-03-31");
// without them it shows the last therapy period against the one before the
// last change of the settings. Nothing here grades a difference: no colour,
// no arrow, no word beside it.
(() => {
  'use strict';

  const DAY = 86400;
  const back = (date, n) => tsDay(dayTs(date) - n * DAY);
  const FALLBACK_DAYS = 30;

  // The default pair: the last two therapy periods; without a change of the
  // settings, the last 30 days against the 30 days before them.
  function defaults() {
    const list = therapyPeriods();
    if (list.length >= 2) {
      const [x, y] = list.slice(-2);
      return { a: { from: x.from, to: x.to }, b: { from: y.from, to: y.to }, kind: 'periods' };
    }
    const days = Array.isArray(S.days) ? S.days : [];
    if (!days.length) return null;
    const last = days[days.length - 1].date;
    return {
      a: { from: back(last, 2 * FALLBACK_DAYS - 1), to: back(last, FALLBACK_DAYS) },
      b: { from: back(last, FALLBACK_DAYS - 1), to: last },
      kind: 'days',
    };
  }

  // The two ranges of the address, or the default pair.
  function ranges(arg) {
    const parts = typeof arg === 'string' ? arg.split('/') : [];
    const a = PERIOD.parseRange(parts[0]);
    const b = PERIOD.parseRange(parts[1]);
    return a && b ? { a, b, kind: 'given' } : defaults();
  }

  // The figure names a row's markup shows; the calendar days of a count
  // ("5 of 7 days") are the range's, not the row's figure.
  function rowKeys(markup) {
    const keys = [...new Set([...markup.matchAll(/data-fig="([A-Za-z0-9_]+)"/g)].map((m) => m[1]))];
    const own = keys.filter((k) => k !== 'cal');
    return own.length ? own : keys;
  }

  // What the printed pages name as their period: both ranges.
  let shown = null;
  const compareSpans = () => (shown ? [[shown.a.from, shown.a.to], [shown.b.from, shown.b.to]] : []);

  function head(p, name) {
    const span = p.from ? `${p.from} → ${p.to}` : '—';
    return `<th scope="col" data-col="${name}">${esc(t(name === 'a' ? 'cmp_a' : 'cmp_b'))}` +
      `<small>${esc(bd(span))}</small><small>${esc(bd(String(p.cal)) + ' ' + t('days'))}</small></th>`;
  }

  function renderCompare(main, arg, life) {
    const r = ranges(arg);
    shown = null;
    main.innerHTML = viewHead(t('cmp_title'),
      `<div class="vtools"><button type="button" class="btn" data-act="print">${esc(t('print'))}</button></div>`);
    main.querySelector('[data-act="print"]').addEventListener('click', () => window.print(), life ? { signal: life.signal } : undefined);
    if (!r) {
      main.insertAdjacentHTML('beforeend', `<div class="empty"><p>${esc(t('no_nights'))}</p></div>`);
      return;
    }
    const pa = PERIOD.period(r.a);
    const pb = PERIOD.period(r.b);
    shown = { a: pa.from ? pa : r.a, b: pb.from ? pb : r.b };
    const fa = PERIOD.figures(pa);
    const fb = PERIOD.figures(pb);
    const hint = r.kind === 'periods' ? t('cmp_default') : r.kind === 'days' ? t('cmp_fallback', { n: FALLBACK_DAYS }) : '';
    let h = '<div class="cmpform noprint">' +
      `<div class="cmpslot"><b>${esc(t('cmp_a'))}</b>${RANGE.fields(Object.assign({}, pa, { asked: r.a }), 'a')}</div>` +
      `<div class="cmpslot"><b>${esc(t('cmp_b'))}</b>${RANGE.fields(Object.assign({}, pb, { asked: r.b }), 'b')}</div></div>` +
      RANGE.note(pa) + RANGE.note(pb) +
      `<p class="small cmppurpose">${esc(PURPOSE.tx('p_compare'))}</p>` +
      (hint ? `<p class="small cmphint">${esc(hint)}</p>` : '');
    h += '<div class="card stcard cmpcard"><div class="tscroll"><table class="tbl sttab cmptab"><thead><tr><th></th>' +
      head(pa, 'a') + head(pb, 'b') +
      `<th scope="col" data-col="d">${esc(t('cmp_diff'))}` +
      `<button type="button" class="infobtn noprint" data-xpl="compare" aria-label="${esc(t('cmp_explain'))}">ⓘ</button></th>` +
      '</tr></thead><tbody>';
    const rows = statRows();
    for (const [label, value] of rows) {
      if (!value) {
        h += `<tr class="stgroup"><th colspan="4" scope="rowgroup">${esc(label)}</th></tr>`;
        continue;
      }
      const ma = value(fa);
      const mb = value(fb);
      // A difference reads in the unit of its figures ("+1.5 h").
      const units = value.units || {};
      const diff = rowKeys(ma).map((k) => PERIOD.diffFig(fa, fb, k) +
        (units[k] && PERIOD.diffText(fa, fb, k) !== '—' ? esc(units[k]) : '')).join(' · ');
      h += `<tr><th scope="row">${esc(label)}</th><td class="num" data-col="a">${ma}</td>` +
        `<td class="num" data-col="b">${mb}</td><td class="num" data-col="d"><bdi dir="ltr">${diff}</bdi></td></tr>`;
    }
    h += `</tbody></table></div><p class="small stnote">${esc(t('stats_note', { m: PERIOD.minUseMin() }))}</p></div>`;
    main.insertAdjacentHTML('beforeend', h);
    RANGE.bind(main, (range, slot) => {
      const a = slot === 'a' ? range : r.a;
      const b = slot === 'b' ? range : r.b;
      go(`#/compare/${PERIOD.rangeText(a)}/${PERIOD.rangeText(b)}`);
    }, life);
    main.querySelector('[data-xpl="compare"]').addEventListener('click', (e) => {
      try { Explain.kpi('compare', e.clientX, e.clientY); } catch (err) { /* no explanation to show */ }
    }, life ? { signal: life.signal } : undefined);
  }

  defineView({
    name: 'compare',
    draw: (el, arg, life) => renderCompare(el, arg, life),
    leave: () => { shown = null; },
  });

  expose({ renderCompare, compareSpans });
})();
