// The device view: what the device is and what it was set to. The card of
// one day's device settings is shared with the night view.
(() => {
  'use strict';

  // A stored device value as written: its own decimals (at most three), in
  // the language's decimal sign.
  function settingValue(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return '—';
    const frac = String(v).split('.')[1] || '';
    return f1(v, Math.min(frac.length, 3));
  }

  // The device settings of one day: the mode first, then every daily device
  // value whose name begins with "S.", by name, with the unit of STR.edf.
  function settingsCard(summary) {
    const str = (summary && summary.str) || {};
    const units = (S.state && S.state.strUnits) || {};
    const names = Object.keys(str).filter((k) => k.startsWith('S.')).sort();
    const rows = [`<tr><td>${esc(t('mode'))}</td><td class="num">${esc((summary && summary.mode) || '—')}</td></tr>`];
    for (const name of names) {
      const unit = units[name] ? ' ' + units[name] : '';
      rows.push(`<tr><td class="mono">${esc(bd(name.slice(2)))}</td>` +
        `<td class="num">${esc(bd(settingValue(str[name]) + unit))}</td></tr>`);
    }
    return `<div class="card settings"><h3>${esc(t('settings'))}</h3>` +
      `<div class="tscroll" style="max-height:300px"><table class="tbl">${rows.join('')}</table></div></div>`;
  }

  function renderDevice(main) {
    main.innerHTML = viewHead(t('nav_device'));
  }

  defineView({
    name: 'device',
    nav: {
      key: 'nav_device',
      icon: '<rect x="3" y="7" width="18" height="12" rx="3"/><circle cx="15.5" cy="13" r="2.5"/><path d="M6.5 11h4M6.5 15h4M8 7V5h8v2"/>',
    },
    draw: (el, arg, life) => renderDevice(el, life),
  });

  expose({ renderDevice, settingsCard });
})();
