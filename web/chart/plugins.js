// Drawing that a chart adds to its curves: the user's marker lines, the
// events as bands behind a night's curves, and bevelled line joins.
(() => {
  'use strict';

  const C = ChartParts;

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

  // Event periods as bands behind the curves, over the full plot height:
  // each from its start to its end, at least one device pixel wide, in the
  // event's colour; `alpha(code)` gives the opacity, `want(code)` which
  // events a chart shows. Only bands that overlap the visible range are
  // drawn. Events are {t, d, k} as the night detail sends them.
  function bandsPlugin(events, want, alpha) {
    const list = (events || []).filter((e) => e && Number.isFinite(e.t) && want(e.k));
    return {
      hooks: {
        drawClear: [(u) => {
          if (!list.length || (u.offscreen && !C.printing && !u.drawOnce)) return;
          const { ctx, bbox } = u;
          const xmin = u.scales.x.min;
          const xmax = u.scales.x.max;
          const colors = {};
          ctx.save();
          ctx.beginPath();
          ctx.rect(bbox.left, bbox.top, bbox.width, bbox.height);
          ctx.clip();
          for (const e of list) {
            const end = e.t + (Number(e.d) > 0 ? Number(e.d) : 0);
            if (end < xmin || e.t > xmax) continue;
            const x0 = u.valToPos(e.t, 'x', true);
            const x1 = u.valToPos(end, 'x', true);
            if (!(e.k in colors)) colors[e.k] = tokenColor('--c-' + e.k);
            ctx.fillStyle = colors[e.k];
            ctx.globalAlpha = alpha(e.k);
            ctx.fillRect(x0, bbox.top, Math.max(1, x1 - x0), bbox.height);
          }
          ctx.restore();
        }],
      },
    };
  }

  // Bevelled line joins for a chart drawn with columnPaths. The library sets
  // round joins before every line it strokes; a dense curve is a zigzag of
  // thousands of short segments, and rounding every corner made up about a
  // third of the time the browser took to paint a night's charts after a
  // zoom step. At these line widths a bevel and a round corner differ by
  // less than a pixel.
  function bevelJoinsPlugin() {
    const join = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'lineJoin');
    return {
      hooks: {
        // Every setting becomes a bevel, also the library's first one after
        // a resize has reset the canvas.
        init: [(u) => {
          const bevel = () => join.set.call(u.ctx, 'bevel');
          bevel();
          Object.defineProperty(u.ctx, 'lineJoin', { get: () => 'bevel', set: bevel, configurable: true });
        }],
      },
    };
  }

  expose({ hlinePlugin, refPlugins, hlineValues, bandsPlugin, bevelJoinsPlugin });
})();
