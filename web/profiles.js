// The profiles view, the profile chip of the side bar and the guided tour.
// This file holds their interfaces only; until they are written the chip
// stays empty, the tour does not run and the view shows its title alone.
'use strict';

function pt(key, values) {
  let s = key;
  if (values) for (const k of Object.keys(values)) s = s.replace('{' + k + '}', () => String(values[k]));
  return s;
}

function renderProfiles(main, editId) {
  main.innerHTML = `<div class="vhead"><h1>${esc(t('nav_profiles'))}</h1></div>`;
}

function profileChip() {}

function startTour(force) {}
