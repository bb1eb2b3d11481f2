// The floating explanation panel Explain: a click on a chart, a figure or
// an event opens it with the general explanation from the knowledge base
// (KB), and on a chart first the clicked values against the whole night.
// It restates and places values; it never assesses them, and every panel
// ends with the note that says so. A press outside it or Escape closes it.
// Part of the explanation folder: see common.js.
(() => {
  'use strict';

  const { own, isNum, lang, rec, evEntry } = XPL;

  // A label of the ui table: the current language, else German (also when
  // the language's whole table is missing).
  function ui(key, vars) {
    const tables = KB.ui || {};
    return String(lookup([tables[lang()], tables.de], key, vars));
  }

  // ------------------------------------------------------- list functions

  // The numbers of a list (array or typed array), absent entries and
  // non-numbers left out, sorted ascending.
  function sortedNums(list) {
    const out = [];
    if (list && typeof list.length === 'number') {
      for (let i = 0; i < list.length; i++) if (isNum(list[i])) out.push(list[i]);
    }
    return Float64Array.from(out).sort();
  }

  // The share of the list's numbers strictly below the value, in whole
  // percent; nothing for a list without numbers.
  function rank(list, value) {
    if (!isNum(value) || !list || typeof list.length !== 'number') return undefined;
    let n = 0;
    let below = 0;
    for (let i = 0; i < list.length; i++) {
      const v = list[i];
      if (!isNum(v)) continue;
      n++;
      if (v < value) below++;
    }
    return n ? Math.round((below * 100) / n) : undefined;
  }

  // The panel's median is the upper middle entry for an even count, an
  // entry that really occurred in the night. The overview and the reports
  // average the two middle values instead; the two are kept apart on purpose.
  const medianOfSorted = (a) => (a.length ? a[Math.floor(a.length / 2)] : undefined);
  const p95OfSorted = (a) => (a.length ? a[Math.min(a.length - 1, Math.floor(0.95 * (a.length - 1)))] : undefined);
  const median = (list) => medianOfSorted(sortedNums(list));
  const p95 = (list) => p95OfSorted(sortedNums(list));

  // The rank from above: like `rank`, but entries equal to the value count
  // as below it, all but the value's own. Without equal entries it is the
  // rank itself; on a night of one steady pressure it is near 100, where
  // the rank is 0: such a value is lower than none of the night's values.
  function rankFromAbove(list, value) {
    if (!isNum(value) || !list || typeof list.length !== 'number') return undefined;
    let n = 0;
    let below = 0;
    let same = 0;
    for (let i = 0; i < list.length; i++) {
      const v = list[i];
      if (!isNum(v)) continue;
      n++;
      if (v < value) below++;
      else if (v === value) same++;
    }
    return n ? Math.round(((below + Math.max(0, same - 1)) * 100) / n) : undefined;
  }

  function rankPhrase(r, fromAbove) {
    if (r === undefined) return '';
    if (r >= 80) return ui('rank_hi', { p: r });
    if (fromAbove <= 20) return ui('rank_lo', { p: 100 - fromAbove });
    return ui('rank_mid');
  }

  // ------------------------------------------------------------ markup

  // A value in its field of the context: an object by channel key, or a
  // list in the order of the keys.
  function per(field, key, i) {
    if (!field || typeof field !== 'object') return undefined;
    if (Array.isArray(field)) return field[i];
    return own(field, key) ? field[key] : undefined;
  }

  // A number with as few decimals as it needs (at most two).
  function short(v, fmt) {
    for (let d = 0; d < 2; d++) if (Number(v.toFixed(d)) === v) return fmt(v, d);
    return fmt(v, 2);
  }

  const safeCode = (code) => /^[A-Za-z0-9_]+$/.test(code);

  // The explanation section of an entry: title, what, how, patterns.
  function section(entry, code) {
    const r0 = rec(entry);
    if (!r0) return '';
    // {m}: the shortest session that counts as use, as the program states it.
    const m = typeof PERIOD !== 'undefined' ? PERIOD.minUseMin() : 5;
    const fill = (v) => (typeof v === 'string' ? v.replace(/\{m\}/g, m) : v);
    const r = { t: fill(r0.t), what: fill(r0.what), how: fill(r0.how), pat: Array.isArray(r0.pat) ? r0.pat.map(fill) : [] };
    const mark = code && safeCode(code) ? `<i class="xdot" style="background:var(--c-${code})"></i>` : '';
    let h = `<h4>${mark}${esc(r.t)}</h4>`;
    if (r.what) h += `<div class="xl">${ui('what')}</div><p>${esc(r.what)}</p>`;
    if (r.how) h += `<div class="xl">${ui('how')}</div><p>${esc(r.how)}</p>`;
    const pat = Array.isArray(r.pat) ? r.pat.filter((p) => p) : [];
    if (pat.length) h += `<div class="xl">${ui('patterns')}</div><ul>${pat.map((p) => `<li>${esc(p)}</li>`).join('')}</ul>`;
    return `<section class="xsec">${h}</section>`;
  }

  function kpiEntry(id) {
    if (typeof id !== 'string') return null;
    if (own(KB.kpi, id)) return KB.kpi[id];
    if (own(KB.kpiAlias, id)) {
      const key = KB.kpiAlias[id];
      if (typeof key === 'string' && own(KB.ch, key)) return KB.ch[key];
    }
    return null;
  }

  // The marker value of the leak charts, when the user switched it on.
  function leakMarker() {
    try {
      if (typeof PURPOSE === 'undefined' || !PURPOSE.ref) return undefined;
      const v = PURPOSE.ref('leak');
      return isNum(v) ? v : undefined;
    } catch (e) {
      return undefined;
    }
  }

  // The context block of a point on a chart.
  function pointBlock(ctx, keys) {
    const fmt = typeof ctx.f1 === 'function' ? ctx.f1 : f1;
    const fmtTime = typeof ctx.fmtT === 'function' ? ctx.fmtT : fmtT;
    let h = `<div class="xl">${ui('at', { t: bd(esc(fmtTime(ctx.t))) })}</div>`;
    let rows = '';
    keys.forEach((k, i) => {
      const v = per(ctx.values, k, i);
      if (!isNum(v)) return;
      let label = per(ctx.labels, k, i);
      if (label === undefined || label === null || label === '') label = (rec(own(KB.ch, k) ? KB.ch[k] : null) || {}).t || k;
      const unit = per(ctx.units, k, i);
      const val = fmt(v, 2) + (unit ? ' ' + unit : '');
      rows += `<div class="xrow"><span>${esc(label)}</span><span class="xv">${esc(bd(val))}</span></div>`;
      // The flow swings around zero with every breath: a rank or median of
      // it says nothing about the moment.
      if (k === 'flow') return;
      const series = per(ctx.series, k, i);
      const sorted = sortedNums(series);
      const parts = [];
      const r = rank(series, v);
      if (r !== undefined) parts.push(esc(rankPhrase(r, rankFromAbove(series, v))));
      const med = medianOfSorted(sorted);
      if (med !== undefined) parts.push(`${ui('night_med')}: ${esc(bd(fmt(med, 1)))}`);
      const p = p95OfSorted(sorted);
      if (p !== undefined) parts.push(`${ui('night_p95')}: ${esc(bd(fmt(p, 1)))}`);
      // Each part breaks only at its separator.
      if (parts.length) rows += `<div class="xs">${parts.map((x) => `<span class="xpart">${x}</span>`).join(' · ')}</div>`;
    });
    h += rows || `<p class="xs xnone">${ui('no_value')}</p>`;
    for (const ev of Array.isArray(ctx.events) ? ctx.events : []) {
      const code = ev && ev.k;
      const r = rec(evEntry(code));
      if (!r) continue;
      const when = [fmtTime(ev.t)];
      const d = ev.d === null || ev.d === undefined || ev.d === '' ? NaN : Number(ev.d);
      if (Number.isFinite(d)) when.push(Math.round(d) + ' s');
      const colour = safeCode(code) ? ` style="--xc:var(--c-${code})"` : '';
      h += `<div class="xev"${colour}><div class="xl">${ui('ev_here')}</div>` +
        `<div class="xevh"><b>${esc(r.t)}</b> <span class="xs">${esc(bd(when.join(' · ')))}</span></div>` +
        (r.what ? `<p>${esc(r.what)}</p>` : '') + '</div>';
    }
    if (keys.includes('leak')) {
      const m = leakMarker();
      if (m !== undefined) h += `<p class="xs xref">${ui('leak_line', { v: esc(short(m, fmt)) })}</p>`;
    }
    if (typeof ctx.bookmark === 'function') h += `<button type="button" class="btn xbm">${ui('bm')}</button>`;
    return `<div class="xctx">${h}</div>`;
  }

  // ------------------------------------------------------------- panel

  let box = null;
  // The bookmark action of the chart point on show, if any.
  let bookmarkAction = null;

  function hide() {
    bookmarkAction = null;
    if (box) box.hidden = true;
  }

  function panel() {
    if (box && box.isConnected) return box;
    box = document.createElement('div');
    box.id = 'xpl';
    box.setAttribute('role', 'dialog');
    box.hidden = true;
    document.body.appendChild(box);
    box.addEventListener('click', (e) => {
      const el = e.target instanceof Element ? e.target : null;
      if (!el) return;
      if (el.closest('.xclose') || el.closest('.xmore')) {
        hide();
      } else if (el.closest('.xbm')) {
        const act = bookmarkAction;
        hide();
        if (act) act();
      }
    });
    return box;
  }

  // A press anywhere outside the panel closes it, except on an element
  // that opens an explanation itself (a figure tile, a chart's plot area):
  // that one replaces the content instead, without a flicker in between.
  document.addEventListener('pointerdown', (e) => {
    if (!box || box.hidden) return;
    const el = e.target instanceof Element ? e.target : null;
    if (el && (box.contains(el) || el.closest('[data-xpl], .u-over'))) return;
    hide();
  }, true);

  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && box && !box.hidden) hide();
  });

  // 14 px right of and below the pointer, then at least 8 px from every
  // window edge; a panel larger than the window keeps its right and bottom
  // margins. Without a pointer position (a keyboard) it is centred.
  function place(el, x, y) {
    const W = document.documentElement.clientWidth || window.innerWidth;
    const H = document.documentElement.clientHeight || window.innerHeight;
    el.style.left = '0px';
    el.style.top = '0px';
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const px = Number(x);
    const py = Number(y);
    const left = Number.isFinite(px) ? Math.min(Math.max(px + 14, 8), W - 8 - w) : Math.round((W - w) / 2);
    const top = Number.isFinite(py) ? Math.min(Math.max(py + 14, 8), H - 8 - h) : Math.round((H - h) / 2);
    el.style.left = left + 'px';
    el.style.top = top + 'px';
  }

  function show(body, x, y, bookmark) {
    const el = panel();
    const l = lang();
    el.dir = l === 'fa' ? 'rtl' : 'ltr';
    el.lang = l;
    const close = esc(ui('close'));
    el.innerHTML = `<button type="button" class="xclose" aria-label="${close}" title="${close}">×</button>` +
      `<div class="xbody">${body}</div><p class="xnote">${ui('note')}</p>` +
      `<a class="xmore" href="#/help">${ui('learn')}</a>`;
    const head = el.querySelector('h4') || el.querySelector('.xl');
    if (head) {
      head.id = 'xpl-h';
      el.setAttribute('aria-labelledby', 'xpl-h');
    } else {
      el.removeAttribute('aria-labelledby');
    }
    bookmarkAction = bookmark || null;
    el.hidden = false;
    el.scrollTop = 0;
    place(el, x, y);
  }

  const Explain = {
    // A chart: the values at the clicked time against the whole night,
    // then the explanation of every channel of the chart. Without a time
    // only the explanations.
    chart(ctx, x, y) {
      if (!ctx || typeof ctx !== 'object') return;
      const keys = Array.isArray(ctx.keys) ? ctx.keys.filter((k) => typeof k === 'string') : [];
      const point = ctx.t !== null && ctx.t !== undefined && keys.length > 0;
      const sections = keys.map((k) => section(own(KB.ch, k) ? KB.ch[k] : null)).join('');
      if (!point && !sections) return;
      const t = ctx.t;
      const bookmark = point && typeof ctx.bookmark === 'function' ? () => ctx.bookmark(t) : null;
      show((point ? pointBlock(ctx, keys) : '') + sections, x, y, bookmark);
    },

    event(code, x, y, extra) {
      const body = section(evEntry(code), code);
      if (!body) return;
      show((extra ? `<div class="xctx">${extra}</div>` : '') + body, x, y);
    },

    kpi(id, x, y, extra) {
      const body = section(kpiEntry(id));
      if (!body) return;
      const has = extra !== undefined && extra !== null && extra !== '';
      show((has ? `<div class="xctx"><div class="xl">${ui('night_value')}</div><div class="xval">${extra}</div></div>` : '') + body, x, y);
    },

    lane(x, y) {
      const body = section(own(KB.ch, 'events') ? KB.ch.events : null);
      if (body) show(body, x, y);
    },

    hint() {
      return ui('hint');
    },

    hide,

    // The list functions behind the context block, for the tests.
    rank,
    median,
    p95,
  };

  expose({ Explain });
})();
