// The profiles view, the profile chip of the side bar and the guided tour.
// Until they are written the chip stays empty, the tour does not run and
// the view shows its title alone.
(() => {
  'use strict';

  // The texts of the profiles view and the tour, one table per language.
  const PT = { de: {}, en: {}, fa: {} };

  // A profiles text: current language, else German, else the key.
  const pt = (key, vars) => lookup([PT[S.lang], PT.de], key, vars);

  function renderProfiles(main, editId) {
    main.innerHTML = viewHead(t('nav_profiles'));
  }

  function profileChip() {}

  function startTour(force) {}

  defineView({
    name: 'profiles',
    data: false,
    nav: { key: 'nav_profiles', icon: '<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>' },
    draw: (el, editId, life) => renderProfiles(el, editId || '', life),
  });

  expose({ pt, renderProfiles, profileChip, startTour });
})();
