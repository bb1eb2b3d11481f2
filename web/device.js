// The device view: what the device is, where its data came from, and what
// it was set to over time. The card of one day's device settings is shared
// with the night view; the walk over the setting changes with the reports.
(() => {
  'use strict';

  // The device settings of one day in words, grouped, each line with the
  // device's own keys and values as its hover text.
  function settingsCard(summary) {
    return `<div class="card settings"><h3 class="swx" data-xpl="settings" tabindex="0">${esc(t('settings'))}</h3>` +
      `<div class="tscroll" style="max-height:420px"><table class="tbl">${settingsRowsHtml(summary)}</table></div></div>`;
  }

  const isSetting = (name) => name === 'Mode' || name.startsWith('S.');
  // Within one day the mode comes first, then the settings by name.
  const settingOrder = (a, b) => (a === 'Mode' ? -1 : b === 'Mode' ? 1 : a < b ? -1 : a > b ? 1 : 0);

  // Every change of a device setting, in date order: { date, name, old, new }.
  // The days are day summaries; only those with daily device values count,
  // and a day without any setting is skipped. A setting absent on a day
  // keeps its last value, so a gap is no change, and a setting seen for the
  // first time has nothing to change from. With `from` (a date), only
  // changes on that date or later are listed, but the days before it still
  // give the values they are compared with.
  function settingChanges(days, from) {
    const list = (Array.isArray(days) ? days : [])
      .filter((d) => d && typeof d.date === 'string' && d.str && typeof d.str === 'object')
      .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    const last = new Map();
    let first = true;
    const out = [];
    for (const d of list) {
      const day = [];
      let any = false;
      for (const name in d.str) {
        const v = d.str[name];
        if (!isSetting(name) || typeof v !== 'number' || !Number.isFinite(v)) continue;
        any = true;
        if (!first && last.has(name) && last.get(name) !== v) day.push({ date: d.date, name, old: last.get(name), new: v });
        last.set(name, v);
      }
      if (!any) continue;
      if (!first && !(from && d.date < from)) {
        day.sort((a, b) => settingOrder(a.name, b.name));
        for (const c of day) out.push(c);
      }
      first = false;
    }
    return out;
  }

  // The latest day with daily device values that holds any setting.
  function settingsDay(days) {
    for (let i = days.length - 1; i >= 0; i--) {
      const str = days[i] && days[i].str;
      if (str && typeof str === 'object' && Object.keys(str).some((k) => k.startsWith('S.'))) return days[i];
    }
    return null;
  }

  const dash = (v) => (v === undefined || v === null || v === '' ? '—' : String(v));

  function identCard(st, days) {
    const dev = st.device || {};
    const detail = days.filter((d) => d.source === 'detail').length;
    const row = (key, value, cls) => `<tr><th scope="row">${esc(t(key))}</th>` +
      `<td class="${cls || ''}" data-k="${key}">${value}</td></tr>`;
    const raw = dev.raw && typeof dev.raw === 'object' ? Object.entries(dev.raw) : [];
    let h = `<div class="card devident"><h3>${esc(t('ident'))}</h3><table class="tbl kv">` +
      row('model', esc(dash(dev.model))) +
      row('serial', esc(bd(dash(dev.serial))), 'num') +
      row('product_code', esc(bd(dash(dev.productCode))), 'num') +
      row('source', `<span class="path" dir="ltr">${esc(dash(st.source))}</span>`) +
      row('days', `${esc(bd(String(days.length)))} <span class="muted">(${esc(bd(String(detail)))} ${esc(t('detail'))})</span>`) +
      '</table>';
    if (raw.length) {
      h += `<details class="rawident"><summary>${esc(t('ident_raw'))}</summary><table class="tbl kv mono" dir="ltr">` +
        raw.map(([k, v]) => `<tr><th scope="row">#${esc(k)}</th><td>${esc(dash(v))}</td></tr>`).join('') +
        '</table></details>';
    }
    return h + '</div>';
  }

  function warningsCard(st) {
    const list = Array.isArray(st.warnings) ? st.warnings.filter((w) => w !== null && w !== undefined && w !== '') : [];
    if (!list.length) return '';
    return `<div class="card devwarn"><h3>${esc(t('warnings'))}</h3><ul class="warnlist" dir="ltr">` +
      list.map((w) => `<li>${esc(w)}</li>`).join('') + '</ul></div>';
  }

  // Years of data may hold thousands of changes: the table shows the newest
  // first and draws older rows in parts as its box is scrolled, so that the
  // view opens at once whatever the length of the history.
  const CHUNK = 200;

  // Each change in words; its device key and values are the row's hover
  // text.
  function changeRows(list, days) {
    return list.map((c) => {
      const w = settingChangeParts(c, days);
      return `<tr class="chg" data-date="${esc(c.date)}" data-key="${esc(c.name)}" title="${esc(w.raw)}">` +
        `<td class="num"><a href="#/daily/${esc(c.date)}">${esc(c.date)}</a></td><td>${esc(w.name)}</td>` +
        `<td class="num">${esc(w.old)} → <b>${esc(w.new)}</b></td></tr>`;
    }).join('');
  }

  function changesCard(count) {
    return `<div class="card devchanges"><h3 class="swx" data-xpl="setting_changes" tabindex="0">${esc(t('setting_changes'))} ` +
      `<span class="count">${esc(bd(String(count)))}</span></h3>` +
      `<div class="tscroll chgscroll"><table class="tbl"><thead><tr><th>${esc(t('date'))}</th>` +
      `<th>${esc(t('setting'))}</th><th>${esc(t('value'))}</th></tr></thead><tbody>` +
      (count ? '' : `<tr class="nochange"><td colspan="3">${esc(t('none'))}</td></tr>`) +
      '</tbody></table></div></div>';
  }

  function fillChanges(main, changes, days, life) {
    // Newest day first; within a day the mode, then the settings by name.
    const list = changes.slice().sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
    const body = $('.devchanges tbody', main);
    const box = $('.chgscroll', main);
    let shown = 0;
    const more = () => {
      if (shown >= list.length) return;
      body.insertAdjacentHTML('beforeend', changeRows(list.slice(shown, shown + CHUNK), days));
      shown = Math.min(list.length, shown + CHUNK);
    };
    more();
    const signal = life && life.signal;
    box.addEventListener('scroll', () => {
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 400) more();
    }, { signal, passive: true });
    // Paper shows every change, not only those scrolled to so far.
    window.addEventListener('beforeprint', () => {
      while (shown < list.length) more();
    }, { signal });
    // A row opens its night, wherever it is clicked.
    body.addEventListener('click', (e) => {
      const tr = e.target.closest('tr.chg');
      if (!tr || e.target.closest('a')) return;
      go('#/daily/' + tr.dataset.date);
    }, { signal });
  }

  function renderDevice(main, life) {
    const st = S.state || {};
    const days = Array.isArray(S.days) ? S.days : [];
    const sday = settingsDay(days);
    const changes = settingChanges(days);
    main.innerHTML = viewHead(t('nav_device'),
      `<div class="vtools"><button type="button" class="btn" data-act="print">${esc(t('print'))}</button></div>`) +
      `<div class="devgrid"><div class="devcol">${identCard(st, days)}${warningsCard(st)}</div>` +
      `<div class="devcol">${sday ? settingsCard(sday) : ''}${changesCard(changes.length)}</div></div>`;
    if (sday) {
      const date = document.createElement('span');
      date.className = 'hdate';
      date.textContent = ' (' + bd(sday.date) + ')';
      $('.settings h3', main).appendChild(date);
    }
    fillChanges(main, changes, days, life);
    // The therapy periods between the changes, below both columns.
    drawPeriods(main, days, life, changes);
    $('[data-act="print"]', main).addEventListener('click', () => window.print(), life ? { signal: life.signal } : undefined);
  }

  defineView({
    name: 'device',
    nav: {
      key: 'nav_device',
      icon: '<rect x="3" y="7" width="18" height="12" rx="3"/><circle cx="15.5" cy="13" r="2.5"/><path d="M6.5 11h4M6.5 15h4M8 7V5h8v2"/>',
    },
    draw: (el, arg, life) => renderDevice(el, life),
  });

  expose({ renderDevice, settingsCard, settingChanges });
})();
