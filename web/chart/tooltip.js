// The one floating tooltip of all charts, and the destruction of the
// charts on screen, which also lets go of the tooltip. Charts live in
// S.charts while they are shown; leaving a view destroys them.
(() => {
  'use strict';

  // One floating tooltip shared by all charts. Synchronised charts all get
  // cursor updates; only the chart under the pointer owns the tooltip.
  let tipOwner = null;

  function chartTip() {
    let el = document.getElementById('ctip');
    if (!el) {
      el = document.createElement('div');
      el.id = 'ctip';
      el.className = 'ctip';
      document.body.appendChild(el);
    }
    return el;
  }

  function hideTip() {
    const el = document.getElementById('ctip');
    if (el) el.style.display = 'none';
  }

  function tooltipPlugin(format) {
    return {
      hooks: {
        ready: [(u) => {
          u.over.addEventListener('mouseenter', () => { tipOwner = u; });
          u.over.addEventListener('mouseleave', () => {
            if (tipOwner === u) tipOwner = null;
            hideTip();
          });
        }],
        setCursor: [(u) => {
          if (tipOwner !== u) return;
          const { idx, left, top } = u.cursor;
          if (idx === null || idx === undefined || left === undefined || left < 0) {
            hideTip();
            return;
          }
          const html = format(idx, u);
          if (!html) {
            hideTip();
            return;
          }
          const tip = chartTip();
          tip.innerHTML = html;
          tip.style.display = 'block';
          const r = u.over.getBoundingClientRect();
          const px = r.left + left;
          const py = r.top + top;
          const w = tip.offsetWidth;
          const h = tip.offsetHeight;
          let x = px + 14;
          let y = py + 14;
          if (x + w > window.innerWidth - 8) x = px - 14 - w;
          if (y + h > window.innerHeight - 8) y = window.innerHeight - 8 - h;
          tip.style.left = Math.max(0, x) + 'px';
          tip.style.top = Math.max(0, y) + 'px';
        }],
        destroy: [(u) => {
          if (tipOwner === u) {
            tipOwner = null;
            hideTip();
          }
        }],
      },
    };
  }

  function destroyCharts() {
    for (const c of S.charts) {
      try { c.destroy(); } catch (e) { /* already gone */ }
    }
    S.charts = [];
    tipOwner = null;
    hideTip();
  }

  expose({ tooltipPlugin, destroyCharts });
})();
