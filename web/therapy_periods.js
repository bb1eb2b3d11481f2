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

  // The days on which the settings changed, oldest first, each with its
  // changes. A change that the next day takes back (every setting it
  // touched is back at its value from before) is a try, not a period of
  // therapy: both days are dropped, and the nights keep their period.
  function changeDays(days) {
    const byDate = new Map();
    for (const c of settingChanges(days)) {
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
  // the data.
  function therapyPeriods(days) {
    const all = days === undefined ? S.days : days;
    const list = (Array.isArray(all) ? all : []).filter((d) => d && Number.isFinite(dayTs(d.date)));
    if (!list.length) return [];
    const dates = list.map((d) => d.date).sort();
    const first = dates[0];
    const last = dates[dates.length - 1];
    const starts = [{ date: first, changes: [] }];
    for (const c of changeDays(list)) {
      if (c.date > first && c.date <= last) starts.push(c);
    }
    return starts.map((s, i) => {
      const to = i + 1 < starts.length ? prevDay(starts[i + 1].date) : last;
      const period = PERIOD.period({ from: s.date, to }, list);
      return { from: s.date, to, changes: s.changes, period, figures: PERIOD.figures(period) };
    });
  }

  // The range text of a period, as the comparison's address takes it.
  const rangeOf = (p) => PERIOD.rangeText({ from: p.from, to: p.to });

  // The table of therapy periods, newest first. Each row but the first
  // period's opens the comparison of that period with the one before it.
  // opts.days: the day summaries (the loaded ones by default).
  function periodsTable(days, opts) {
    const o = opts || {};
    const list = therapyPeriods(days === undefined || days === null ? S.days : days);
    const fig = (a, k, unit) => PERIOD.fig(a, k) + (unit && a[k] !== null ? esc(unit) : '');
    const head = [t('range_from'), t('range_to'), t('tp_days'), t('nights_used'), t('compliance'), t('avg_usage'),
      t('avg_ahi'), t('leak95') + ' (L/min)', t('press') + ' ' + t('median'), t('tp_changed')];
    let h = `<div class="card tperiods"><h3>${esc(t('tp_title'))} <span class="count">${esc(bd(String(list.length)))}</span>` +
      `<button type="button" class="infobtn noprint" data-xpl="tperiods" aria-label="${esc(t('tp_explain'))}">ⓘ</button></h3>` +
      `<p class="small tp-purpose">${esc(PURPOSE.tx('p_periods'))}</p>` +
      `<div class="tscroll"><table class="tbl tptab"><thead><tr>${head.map((x) => `<th scope="col">${esc(x)}</th>`).join('')}</tr></thead><tbody>`;
    for (let i = list.length - 1; i >= 0; i--) {
      const p = list[i];
      const a = p.figures;
      const before = i > 0 ? list[i - 1] : null;
      const href = before ? `#/compare/${rangeOf(before)}/${rangeOf(p)}` : '';
      const what = p.changes.length ? p.changes.map((c) => `<li>${esc(changeText(c))}</li>`).join('') : '';
      h += `<tr class="tprow${href ? ' tplink' : ''}" data-from="${esc(p.from)}" data-to="${esc(p.to)}"` +
        (href ? ` data-href="${esc(href)}" title="${esc(t('tp_open'))}"` : '') + '>' +
        `<td class="num">${href && o.links !== false ? `<a href="${esc(href)}">${esc(p.from)}</a>` : esc(p.from)}</td>` +
        `<td class="num">${esc(p.to)}</td><td class="num">${fig(a, 'cal')}</td><td class="num">${fig(a, 'used')}</td>` +
        `<td class="num">${fig(a, 'comp')}</td><td class="num">${fig(a, 'avgUsed')}</td><td class="num">${fig(a, 'ahi')}</td>` +
        `<td class="num">${fig(a, 'leakP95')}</td><td class="num">${fig(a, 'pMed')}</td>` +
        `<td class="tpwhat">${what ? `<ul>${what}</ul>` : esc(t('tp_first'))}</td></tr>`;
    }
    return h + '</tbody></table></div></div>';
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

  expose({ therapyPeriods, periodsTable, bindPeriodsTable });
})();
