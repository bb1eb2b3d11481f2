// Therapy periods: the days between two changes of the device settings,
// each with the figures of its days. A period is a from–to range like any
// other, so its figures come from the period module and read the same as in
// the statistics of that range.
(() => {
  'use strict';

  const DAY = 86400;
  const nextDay = (date) => tsDay(dayTs(date) + DAY);
  const prevDay = (date) => tsDay(dayTs(date) - DAY);

  // One change in words. The table of settings in words names them where
  // it is loaded; until then the device's own name and values stand.
  function changeText(c) {
    if (typeof settingChangeText === 'function') return settingChangeText(c);
    const name = c.name === 'Mode' ? t('mode') : String(c.name).replace(/^S\./, '');
    const v = (x) => (typeof x === 'number' && Number.isFinite(x) ? f1(x, Math.min((String(x).split('.')[1] || '').length, 3)) : '—');
    return `${name} ${v(c.old)} → ${v(c.new)}`;
  }

  // The days on which the settings changed (`changes` from the walk over
  // the setting changes), oldest first, each with its changes. A change that the next day takes back (every setting it
  // touched is back at its value from before) is a try, not a period of
  // therapy: both days are dropped, and the nights keep their period.
  function changeDays(changes) {
    const byDate = new Map();
    for (const c of changes) {
      if (!byDate.has(c.date)) byDate.set(c.date, []);
      byDate.get(c.date).push(c);
    }
    const list = [...byDate.entries()].map(([date, changes]) => ({ date, changes }));
    const out = [];
    for (let i = 0; i < list.length; i++) {
      const a = list[i];
      const b = list[i + 1];
      if (b && b.date === nextDay(a.date) && undone(a.changes, b.changes)) {
        i++;
        continue;
      }
      out.push(a);
    }
    return out;
  }

  // Whether the changes `b` put every setting that `a` or `b` touched back
  // to its value from before `a`.
  function undone(a, b) {
    const before = new Map();
    const after = new Map();
    for (const c of a) {
      before.set(c.name, c.old);
      after.set(c.name, c.new);
    }
    for (const c of b) {
      if (!before.has(c.name)) before.set(c.name, c.old);
      after.set(c.name, c.new);
    }
    for (const [name, v] of before) if (after.get(name) !== v) return false;
    return true;
  }

  // The therapy periods of `days` (day summaries; the loaded ones when not
  // given), oldest first: { from, to, changes, period, figures }. The first
  // period starts with the data and has no changes; each later one starts on
  // the day of its change and ends the day before the next, the last with
  // the data. `changes`: the walk over the setting changes of these days,
  // when the caller has made it already.
  function therapyPeriods(days, changes) {
    const all = days === undefined || days === null ? S.days : days;
    const list = (Array.isArray(all) ? all : []).filter((d) => d && Number.isFinite(dayTs(d.date)))
      .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    if (!list.length) return [];
    const first = list[0].date;
    const last = list[list.length - 1].date;
    const starts = [{ date: first, changes: [] }];
    for (const c of changeDays(changes || settingChanges(list))) {
      // A walk that began before these days (a report's period) may name a
      // change on the first day: the first period starts with it.
      if (c.date === first) starts[0] = c;
      else if (c.date > first && c.date <= last) starts.push(c);
    }
    // Each period is worked out over its own days and the first day of the
    // next (a change day is always a day of the data), so that its range is
    // never clamped and the work stays in proportion to the days.
    let at = 0;
    return starts.map((s, i) => {
      const next = i + 1 < starts.length ? starts[i + 1].date : null;
      const to = next ? prevDay(next) : last;
      while (at < list.length && list[at].date < s.date) at++;
      let end = at;
      while (end < list.length && (!next || list[end].date <= next)) end++;
      const period = PERIOD.period({ from: s.date, to }, list.slice(at, end));
      return { from: s.date, to, changes: s.changes, period, figures: PERIOD.figures(period) };
    });
  }

  // The range text of a period, as the comparison's address takes it.
  const rangeOf = (p) => PERIOD.rangeText({ from: p.from, to: p.to });

  // One row of the table: period i of `list` (oldest first). Each row but
  // the first period's opens the comparison with the period before it. The
  // changes stand as one line of text: a period may begin with dozens.
  // `first`: what the first period says when no change starts it.
  function periodRow(list, i, links, first) {
    const p = list[i];
    const a = p.figures;
    // Plain figures, not marked as the figures of the view's own period: a
    // report holds both, and a marked figure must read the same wherever
    // it stands.
    const fig = (k) => esc(PERIOD.text(a, k));
    const before = i > 0 ? list[i - 1] : null;
    const href = before ? `#/compare/${rangeOf(before)}/${rangeOf(p)}` : '';
    const what = p.changes.length ? p.changes.map((c) => `<bdi>${esc(changeText(c))}</bdi>`).join('; ') : esc(first || t('tp_first'));
    return `<tr class="tprow${href ? ' tplink' : ''}" data-from="${esc(p.from)}" data-to="${esc(p.to)}"` +
      (href ? ` data-href="${esc(href)}" title="${esc(t('tp_open'))}"` : '') + '>' +
      `<td class="num">${href && links !== false ? `<a href="${esc(href)}">${esc(p.from)}</a>` : esc(p.from)}</td>` +
      `<td class="num">${esc(p.to)}</td><td class="num">${fig('cal')}</td><td class="num">${fig('used')}</td>` +
      `<td class="num">${fig('comp')}</td><td class="num">${fig('avgUsed')}</td><td class="num">${fig('ahi')}</td>` +
      `<td class="num">${fig('leakP95')}</td><td class="num">${fig('pMed')}</td><td class="tpwhat">${what}</td></tr>`;
  }

  // The card around the rows: heading with the count, purpose and head row.
  function cardHtml(count, rows) {
    const head = [t('range_from'), t('range_to'), t('tp_days'), t('nights_used'), t('compliance'), t('avg_usage'),
      t('avg_ahi'), t('leak95') + ' (L/min)', t('press') + ' ' + t('median'), t('tp_changed')];
    return `<div class="card tperiods"><h3>${esc(t('tp_title'))} <span class="count">${esc(bd(String(count)))}</span>` +
      `<button type="button" class="infobtn noprint" data-xpl="tperiods" aria-label="${esc(t('tp_explain'))}">ⓘ</button></h3>` +
      `<p class="small tp-purpose">${esc(PURPOSE.tx('p_periods'))}</p>` +
      `<div class="tscroll tpscroll"><table class="tbl tptab"><thead><tr>${head.map((x) => `<th scope="col">${esc(x)}</th>`).join('')}</tr></thead>` +
      `<tbody>${rows}</tbody></table></div></div>`;
  }

  // The table of therapy periods, newest first, as markup, every row of it
  // (for a page that is printed as a whole). `days`: the day summaries (the
  // loaded ones when null); opts.links: false leaves the dates unlinked;
  // opts.changes: the walk over the setting changes, as for therapyPeriods;
  // opts.first: the text of the first period when the days are not all
  // of the data (a report's period does not start with the data).
  function periodsTable(days, opts) {
    const o = opts || {};
    const list = therapyPeriods(days === undefined || days === null ? S.days : days, o.changes);
    let rows = '';
    for (let i = list.length - 1; i >= 0; i--) rows += periodRow(list, i, o.links, o.first);
    return cardHtml(list.length, rows);
  }

  // Years of daily titration make hundreds of periods: on screen the table
  // draws the newest rows and older ones in parts as its box is scrolled,
  // like the table of the changes; paper gets every row.
  const CHUNK = 60;

  // Draws the table at the end of `main` and binds it; `changes` as for
  // therapyPeriods.
  function drawPeriods(main, days, life, changes) {
    const list = therapyPeriods(days, changes);
    main.insertAdjacentHTML('beforeend', cardHtml(list.length, ''));
    const card = main.querySelector('.tperiods');
    const body = card.querySelector('tbody');
    const box = card.querySelector('.tpscroll');
    let next = list.length - 1;
    const more = () => {
      let rows = '';
      for (let n = 0; n < CHUNK && next >= 0; n++, next--) rows += periodRow(list, next);
      if (rows) body.insertAdjacentHTML('beforeend', rows);
    };
    more();
    const signal = life && life.signal;
    box.addEventListener('scroll', () => {
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 400) more();
    }, { signal, passive: true });
    window.addEventListener('beforeprint', () => {
      while (next >= 0) more();
    }, { signal });
    bindPeriodsTable(main, life);
  }

  // A click on a row opens its comparison; the ⓘ explains the table.
  function bindPeriodsTable(root, life) {
    const card = root.querySelector('.tperiods');
    if (!card) return;
    card.addEventListener('click', (e) => {
      const x = e.target.closest('[data-xpl]');
      if (x) {
        try { Explain.kpi(x.dataset.xpl, e.clientX, e.clientY); } catch (err) { /* no explanation to show */ }
        return;
      }
      const tr = e.target.closest('tr.tplink');
      if (!tr || e.target.closest('a')) return;
      go(tr.dataset.href);
    }, life ? { signal: life.signal } : undefined);
  }

  expose({ therapyPeriods, periodsTable, bindPeriodsTable, drawPeriods });
})();
