// The patient report ("My report") and the professional report. Until the
// reports are written their views show the title alone.
(() => {
  'use strict';

  // The reports' own texts, one table per language.
  const RT = { de: {}, en: {}, fa: {} };

  // A report text: current language, else German, else the key.
  const rt = (key, vars) => lookup([RT[S.lang], RT.de], key, vars);

  function renderPatientReport(main) {
    main.innerHTML = viewHead(t('nav_report'));
  }

  function renderDoctorReport(main) {
    main.innerHTML = viewHead(t('nav_doctor'));
  }

  defineView({
    name: 'report',
    nav: { key: 'nav_report', icon: '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>' },
    draw: (el, arg, life) => renderPatientReport(el, life),
  });
  defineView({
    name: 'doctor',
    nav: {
      key: 'nav_doctor',
      icon: '<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V2.5h6V4M12 9.5v6M9 12.5h6"/>',
    },
    draw: (el, arg, life) => renderDoctorReport(el, life),
  });

  expose({ rt, renderPatientReport, renderDoctorReport });
})();
