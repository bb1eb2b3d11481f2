// The chart helpers that every view with charts shares: UTC times, the axis
// style of the design tokens, width following, the one floating tooltip and
// the destruction of the charts on screen. Charts live in S.charts while
// they are shown; leaving a view destroys them.
(() => {
  'use strict';

  // Shows chart times with the UTC fields, like fmtT.
  const tzDate = (ts) => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC');

  function axisStyle() {
    return {
      stroke: css('--muted'),
      grid: { stroke: css('--grid'), width: 1 },
      ticks: { stroke: css('--grid'), width: 1 },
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

  // A dashed horizontal line across the plot at `value` (dashes and gaps of
  // 5 px, one device pixel wide) in the colour of a design token. The plugin
  // carries its value as `hline`, so that a chart can widen its y-range to
  // show the line.
  function hlinePlugin(value, token) {
    return {
      hline: value,
      hooks: {
        draw: [(u) => {
          const y = u.valToPos(value, 'y', true);
          if (!Number.isFinite(y)) return;
          const { ctx, bbox } = u;
          const dash = 5 * uPlot.pxRatio;
          const yy = Math.round(y) + 0.5;
          ctx.save();
          ctx.strokeStyle = css(token);
          ctx.lineWidth = 1;
          ctx.setLineDash([dash, dash]);
          ctx.beginPath();
          ctx.moveTo(bbox.left, yy);
          ctx.lineTo(bbox.left + bbox.width, yy);
          ctx.stroke();
          ctx.restore();
        }],
      },
    };
  }

  // The user's marker line "ahi", "usage" or "leak" as plugins: none while
  // it is switched off, else its line in the neutral --muted.
  function refPlugins(key) {
    const v = PURPOSE.ref(key);
    return v === undefined ? [] : [hlinePlugin(v, '--muted')];
  }

  // The values of the marker lines among a chart's plugins.
  const hlineValues = (plugins) => (plugins || []).filter((p) => p && Number.isFinite(p.hline)).map((p) => p.hline);

  function destroyCharts() {
    for (const c of S.charts) {
      try { c.destroy(); } catch (e) { /* already gone */ }
    }
    S.charts = [];
    tipOwner = null;
    hideTip();
  }

  expose({ tzDate, axisStyle, autoSize, tooltipPlugin, hlinePlugin, refPlugins, hlineValues, destroyCharts });
})();
