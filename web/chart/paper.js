// Charts on paper. Loaded last of the chart parts: it also draws the
// charts that the others hold back while they lie out of view.
(() => {
  'use strict';

  const C = ChartParts;

  // Printing. A chart is a picture of its screen size and colours, and
  // paper is narrower than a screen and always light. So before the
  // browser lays the page out for print, the main area takes the width of
  // an A4 page less the 12 mm margins of the print style sheet, the light
  // tokens apply whatever the theme, and every chart is drawn again at
  // once as wide as its box; afterwards the screen is put back.
  const PAPER_WIDTH = '186mm';
  C.printing = null;

  function printCharts(on) {
    if (!!C.printing === on) return;
    const root = document.documentElement;
    const main = document.getElementById('main');
    if (on) {
      C.printing = { theme: root.dataset.theme, style: main && main.getAttribute('style'), top: main ? main.scrollTop : 0 };
      root.dataset.theme = 'light';
      if (main) Object.assign(main.style, { width: PAPER_WIDTH, padding: '0', overflow: 'visible' });
    } else {
      // The theme may have been switched meanwhile: S knows the current one.
      root.dataset.theme = S.theme || C.printing.theme;
      if (main) {
        if (C.printing.style === null) main.removeAttribute('style');
        else main.setAttribute('style', C.printing.style);
      }
    }
    // Paper shows every chart, also those scrolled away from the screen.
    if (on) {
      for (const u of [...C.owing]) {
        C.owing.delete(u);
        u.curvesOwed = false;
        C.redrawOwed(u, false);
      }
    }
    for (const u of S.charts) {
      const box = u.root && u.root.parentElement;
      const w = box ? Math.floor(box.clientWidth) : 0;
      try {
        u.batch(() => u.setSize({ width: w > 0 ? w : u.width, height: u.height }));
      } catch (e) { /* a chart already gone */ }
    }
    if (!on) {
      if (main) main.scrollTop = C.printing.top;
      C.printing = null;
    }
  }

  window.addEventListener('beforeprint', () => printCharts(true));
  window.addEventListener('afterprint', () => printCharts(false));
})();
