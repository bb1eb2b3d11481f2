// The night view's route, its head (stepping, date field, printing) and
// the loading of a night; the last part, which exposes the view's names.
(() => {
  'use strict';

  const { CURVE_KEYS, num, isObj, chanTitle, clampRange, zoomAll, zoomBy, panBy,
    nightBuffer, releaseBuffers, loadNote, drawNote, addBookmark, checksOf,
    pressureNames, periodPressureNames, buildDayCharts, drawBody } = NightParts;

  // The date of the list nearest to `date` (on a tie the earlier one).
  function nearestDate(dates, date) {
    const ts = dayTs(date);
    if (!Number.isFinite(ts) || !dates.length) return null;
    let best = null;
    let bestD = Infinity;
    for (const d of dates) {
      const dist = Math.abs(dayTs(d) - ts);
      if (dist < bestD) {
        best = d;
        bestD = dist;
      }
    }
    return best;
  }

  // The named night, else the latest night with use (a last night of a
  // few seconds' mask-on is not the one to open).
  function pickDate(date) {
    if (date && S.dayMap[date]) return date;
    // A recording placed on a date the card has no day for opens too.
    if (date && S.oxiNights && S.oxiNights[date]) return date;
    return PERIOD.latestUsed(S.days);
  }

  // The argument of the address, when it names the night view.
  function addressDate() {
    const h = location.hash || '';
    if (h === '' || h === '#' || h === '#/') return undefined;
    const m = /^#\/daily(?:\/(.*))?$/.exec(h);
    if (!m) return null;
    if (m[1] === undefined) return undefined;
    try { return decodeURIComponent(m[1]); } catch (e) { return m[1]; }
  }

  const CHEV = '<svg viewBox="0 0 24 24"><path d="M15 5l-7 7 7 7"/></svg>';
  const PRINT = '<svg viewBox="0 0 24 24"><path d="M7 9V3h10v6M7 17H4v-6a2 2 0 0 1 2-2h12a2 2 0 0 1 2 2v6h-3"/><rect x="7" y="14" width="10" height="7"/></svg>';

  function renderDaily(main, date, life) {
    const el = main;
    if (!S.days.length) {
      el.innerHTML = viewHead(t('nav_daily')) +
        `<div class="empty"><h2>${esc(t('no_data_title'))}</h2><p>${esc(t('no_data_text'))}</p></div>`;
      return undefined;
    }
    const d = pickDate(date);
    const dates = S.days.map((x) => x.date);
    // The card's nights before and after; a date off the card lies between.
    const prev = dates.filter((x) => x < d).pop() || null;
    const next = dates.find((x) => x > d) || null;
    const n = {
      date: d, life, el, detail: null, full: null, view: null, charts: [], chartInfo: [], group: null,
      note: null, pending: null, frame: 0, timing: { start: performance.now() }, buffers: [], body: [],
    };
    S.night = n;
    life.onLeave(() => {
      if (S.night === n) S.night = null;
      // The charts, and with them every reader of the samples, go with
      // the view.
      releaseBuffers(n.buffers);
      releaseBuffers(n.body);
    });

    el.innerHTML = `<div class="vhead nhead">` +
      `<button type="button" class="btn nnav nprev" title="${esc(t('prev'))}" aria-label="${esc(t('prev'))}"${prev ? '' : ' disabled'}>${CHEV}</button>` +
      `<div class="ntitle"><h1>${esc(fmtDateLong(d))}</h1><div class="nsub">${esc(t('loading'))}</div></div>` +
      `<button type="button" class="btn nnav nnext" title="${esc(t('next'))}" aria-label="${esc(t('next'))}"${next ? '' : ' disabled'}>${CHEV}</button>` +
      `<div class="vtools">${DATEF.html({ name: 'night', cls: 'ndate', value: d, min: dates[0], max: dates[dates.length - 1], label: t('date') })}` +
      `<button type="button" class="btn nprint" title="${esc(t('print'))}">${PRINT}<span>${esc(t('print'))}</span></button></div></div>` +
      '<div class="nbody"></div>';
    const signal = life.signal;
    const step = (to) => { if (to) go('#/daily/' + to); };
    el.querySelector('.nprev').addEventListener('click', () => step(prev), { signal });
    el.querySelector('.nnext').addEventListener('click', () => step(next), { signal });
    el.querySelector('.nprint').addEventListener('click', () => window.print(), { signal });
    // A whole date, typed or picked, opens its night or the nearest one, as
    // soon as it stands in the field; what is left unfinished goes back to
    // the night shown when the field is left.
    const dateField = el.querySelector('.ndate');
    DATEF.bind(el.querySelector('.vtools'), life);
    const openTyped = (final) => {
      const typed = dateField.value.trim();
      const to = DATEF.valid(typed) ? nearestDate(dates, typed) : null;
      if (!to) {
        if (final) dateField.value = d;
        return;
      }
      if (to === d) {
        if (final || typed !== d) dateField.value = d;
        return;
      }
      go('#/daily/' + to);
    };
    dateField.addEventListener('input', () => openTyped(false), { signal });
    dateField.addEventListener('change', () => openTyped(true), { signal });

    // The mouse's side buttons step through the nights; the browser's own
    // history step is suppressed.
    const side = (e) => {
      if (e.button !== 3 && e.button !== 4) return;
      e.preventDefault();
      e.stopPropagation();
      if (e.type === 'mouseup') step(e.button === 3 ? prev : next);
    };
    for (const type of ['mousedown', 'mouseup', 'auxclick', 'click']) {
      window.addEventListener(type, side, { capture: true, signal });
    }

    return load(n, date);
  }

  async function load(n, asked) {
    const { life, el } = n;
    const t0 = performance.now();
    const oximetry = NightOxi.fetchNight(n.date, life);
    // A date the card has no day for holds only the oximeter's recording.
    const onCard = !!S.dayMap[n.date];
    // The answer's samples stay in their buffer while the night shows (a
    // rebuild decodes them again), so it is one of the night's buffers.
    const alloc = (bytes) => nightBuffer(bytes, n.body);
    const detail = onCard ? await fetchNight(n.date, CURVE_KEYS, life.signal, alloc) : { summary: { date: n.date, noCard: true } };
    n.timing.request = performance.now() - t0;
    // Left for another night or view while the answer was on its way.
    if (!life.alive || S.night !== n || addressDate() !== asked) return;
    for (const k of ['sessions', 'events', 'channels', 'otherAnnotations']) {
      if (!Array.isArray(detail[k])) detail[k] = [];
    }
    // Events as numbers, known codes only.
    detail.events = detail.events.filter((e) => e && num(e.t) && EVENT_CODES.includes(e.k))
      .map((e) => ({ t: Number(e.t), d: num(e.d) && Number(e.d) > 0 ? Number(e.d) : 0, k: e.k }));
    // An answer the program could not write arrives empty: the overview's
    // summary of the night stands in.
    if (!isObj(detail.summary)) detail.summary = S.dayMap[n.date] || { date: n.date };
    NightOxi.merge(detail, await oximetry);
    if (!life.alive || S.night !== n || addressDate() !== asked) return;
    n.detail = detail;
    const summary = detail.summary;
    drawBody(n, detail, summary);
    buildDayCharts(detail);
    life.frame(() => {
      n.timing.drawn = performance.now();
      n.timing.total = n.timing.drawn - n.timing.start;
    });
    n.noteReady = loadNote(n).then(() => {
      if (life.alive) drawNote(n);
    }, () => {});
    await n.noteReady;
    el.dataset.ready = '1';
  }

  defineView({
    name: 'daily',
    nav: { key: 'nav_daily', icon: '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"/>' },
    draw: async (el, date, life) => {
      // Whether a date off the card has a recording is known from the
      // oximeter's nights.
      if (date && !S.dayMap[date] && PERIOD.parseRange(`${date}..${date}`)) {
        await PERIOD.loadOxi(life);
        if (!life.alive) return undefined;
      }
      return renderDaily(el, date, life);
    },
  });

  expose({
    renderDaily, chanTitle, buildDayCharts, zoomAll, zoomBy, panBy, clampRange, addBookmark, checksOf,
    pressureNames, periodPressureNames,
  });
})();
