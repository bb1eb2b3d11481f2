// The chart module, shared by every view with charts, in parts loaded in
// order (see index.html). This first part: UTC times, the design tokens as
// the charts draw them, the axis style and width following. It also makes
// ChartParts, the one name through which the later parts share what is
// theirs alone (whether the page is being printed, the charts that owe a
// drawing); everything the views use is exposed on its own.
(() => {
  'use strict';

  // What the parts share among themselves; each part adds its own.
  expose({ ChartParts: {} });

  // Shows chart times with the UTC fields, like fmtT.
  const tzDate = (ts) => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC');

  // The tokens as the charts draw them, read once per theme: reading a
  // computed style after the page changed would lay out the page again for
  // every series of every drawing. Printing switches the theme attribute
  // too, so paper gets its own reading.
  const tokens = { theme: null, map: new Map() };
  function tokenColor(c) {
    if (typeof c !== 'string' || !c.startsWith('--')) return c;
    const theme = document.documentElement.dataset.theme;
    if (tokens.theme !== theme) {
      tokens.theme = theme;
      tokens.map.clear();
    }
    if (!tokens.map.has(c)) tokens.map.set(c, css(c));
    return tokens.map.get(c);
  }
  // A colour for the chart library that follows the theme: a design token
  // ("--accent") is looked up at each drawing, any other colour stays.
  const tokenStroke = (c) => (typeof c === 'string' && c.startsWith('--') ? () => tokenColor(c) : c);

  // Colours are functions of the design tokens, read at every drawing, so
  // that a chart drawn again for paper takes the light ones (see
  // chart/paper.js) and the screen's again afterwards.
  function axisStyle() {
    return {
      stroke: tokenStroke('--muted'),
      grid: { stroke: tokenStroke('--grid'), width: 1 },
      ticks: { stroke: tokenStroke('--grid'), width: 1 },
      font: '11px "Segoe UI", Vazirmatn, sans-serif',
      labelFont: '11px Barlow, "Segoe UI", sans-serif',
    };
  }

  // Keeps a chart as wide as its container until the chart is destroyed.
  function autoSize(chart, el) {
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => {
      const w = Math.floor(el.clientWidth);
      if (w > 0 && Math.abs(w - chart.width) > 1) chart.setSize({ width: w, height: chart.height });
    });
    ro.observe(el);
    const destroy = chart.destroy.bind(chart);
    chart.destroy = () => {
      ro.disconnect();
      destroy();
    };
  }

  expose({ tzDate, tokenColor, tokenStroke, axisStyle, autoSize });
})();
