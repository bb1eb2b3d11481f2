// The patient report ("My report") and the professional report. This file
// holds their interfaces only; until the reports are written their views
// show the title alone.
'use strict';

function rt(key, values) {
  let s = key;
  if (values) for (const k of Object.keys(values)) s = s.replace('{' + k + '}', () => String(values[k]));
  return s;
}

function renderPatientReport(main) {
  main.innerHTML = `<div class="vhead"><h1>${esc(t('nav_report'))}</h1></div>`;
}

function renderDoctorReport(main) {
  main.innerHTML = `<div class="vhead"><h1>${esc(t('nav_doctor'))}</h1></div>`;
}
