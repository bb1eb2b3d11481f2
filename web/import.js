// The import view: the way in for a card that was not detected, and the
// place that says which source is open.
(() => {
  'use strict';

  function renderImport(main) {
    const st = S.state || {};
    let h = viewHead(t('nav_import'));
    if (st.loaded) {
      h += `<p class="muted">${esc(t('source'))}: <span class="path">${esc(bd(st.source || ''))}</span></p>`;
    } else {
      h += `<div class="empty"><h2>${esc(t('no_data_title'))}</h2><p>${esc(t('no_data_text'))}</p></div>`;
    }
    h += '<div class="hint"><svg viewBox="0 0 24 24"><path d="M9 3h8a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V7z"/>' +
      `<path d="M10 7v2.5M13 7v2.5M16 7v2.5"/></svg><span>${esc(t('auto_hint'))}</span></div>`;
    main.innerHTML = h;
  }

  defineView({
    name: 'import',
    data: false,
    nav: {
      key: 'nav_import',
      icon: '<path d="M9 3h8a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V7z"/><path d="M10 7v2.5M13 7v2.5M16 7v2.5M12 13v5M9.5 15.5 12 18l2.5-2.5"/>',
    },
    draw: (el, arg, life) => renderImport(el, life),
  });

  expose({ renderImport });
})();
