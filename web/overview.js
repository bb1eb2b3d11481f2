// The overview of many nights and the statistics table.
(() => {
  'use strict';

  function renderOverview(main) {
    main.innerHTML = viewHead(t('nav_overview'));
  }

  function renderStats(main) {
    main.innerHTML = viewHead(t('nav_stats'));
  }

  defineView({
    name: 'overview',
    nav: { key: 'nav_overview', icon: '<path d="M4 20h16M7 16v-5M12 16V6M17 16v-8"/>' },
    draw: (el, arg, life) => renderOverview(el, life),
  });
  defineView({
    name: 'stats',
    nav: { key: 'nav_stats', icon: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 10h18M9 10v10"/>' },
    draw: (el, arg, life) => renderStats(el, life),
  });

  expose({ renderOverview, renderStats });
})();
