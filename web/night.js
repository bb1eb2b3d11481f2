// The night view: one therapy night with its figures and curves.
(() => {
  'use strict';

  // A channel's title in the current language from the knowledge base,
  // else German, else the fallback.
  function chanTitle(key, fallback) {
    const e = KB.ch && KB.ch[key];
    const rec = e && (e[S.lang] || e.de);
    return (rec && rec.t) || fallback;
  }

  function renderDaily(main, date) {
    main.innerHTML = viewHead(t('nav_daily'));
  }

  defineView({
    name: 'daily',
    nav: { key: 'nav_daily', icon: '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"/>' },
    draw: (el, date, life) => renderDaily(el, date, life),
  });

  expose({ renderDaily, chanTitle });
})();
