// The pointer on a night's chart: dragging and the wheel zoom and pan all
// charts at once, the handle under a chart sets its height.
(() => {
  'use strict';

  const { MIN_H, MAX_H, loadLayout, saveLayout, zoomAll, scheduleRange, timeAt } = NightParts;

  // Left drag zooms around the time under the press (e^(−dx/180) of the
  // range at the press: right zooms in), right or middle drag pans, a
  // middle click shows the whole night; Ctrl + wheel zooms at the pointer,
  // Shift + wheel or a mainly horizontal wheel pans. A plain vertical wheel
  // is left to the page. Drag steps are drawn once per frame.
  function bindPointer(n, u, signal) {
    const over = u.over;
    let drag = null;
    const schedule = (a, b) => scheduleRange(n, a, b);
    const ahead = () => n.pending || n.view;

    const move = (e) => {
      if (!drag) return;
      const dx = e.clientX - drag.x;
      if (!drag.moved) {
        if (Math.abs(dx) <= 2) return;
        drag.moved = true;
        document.body.classList.add(drag.mode === 'zoom' ? 'ndrag-zoom' : 'ndrag-pan');
      }
      e.preventDefault();
      const [a, b] = drag.range;
      if (drag.mode === 'zoom') {
        const f = Math.exp(-dx / 180);
        schedule(drag.tc - (drag.tc - a) * f, drag.tc + (b - drag.tc) * f);
      } else {
        const d = (-dx * (b - a)) / Math.max(1, drag.w);
        schedule(a + d, b + d);
      }
    };
    const up = (e) => {
      if (!drag) return;
      const d = drag;
      drag = null;
      document.body.classList.remove('ndrag-zoom', 'ndrag-pan');
      window.removeEventListener('mousemove', move, true);
      window.removeEventListener('mouseup', up, true);
      if (!d.moved && d.button === 1 && e.button === 1 && n.full) zoomAll(n.full[0], n.full[1]);
    };
    // A view left in the middle of a drag leaves no drag cursor behind.
    signal.addEventListener('abort', () => document.body.classList.remove('ndrag-zoom', 'ndrag-pan'));
    over.addEventListener('mousedown', (e) => {
      if (e.button > 2 || !n.view) return;
      if (e.button === 1) e.preventDefault();
      drag = {
        mode: e.button === 0 ? 'zoom' : 'pan',
        button: e.button,
        x: e.clientX,
        tc: timeAt(u, e.clientX),
        range: n.view.slice(),
        w: over.clientWidth,
        moved: false,
      };
      window.addEventListener('mousemove', move, { capture: true, signal });
      window.addEventListener('mouseup', up, { capture: true, signal });
    }, { signal });
    // No text selection or image drag while the button is down.
    over.addEventListener('selectstart', (e) => e.preventDefault(), { signal });
    over.addEventListener('contextmenu', (e) => e.preventDefault(), { signal });
    over.addEventListener('auxclick', (e) => { if (e.button === 1) e.preventDefault(); }, { signal });

    // Wheel steps build on the range still to be drawn, several in one frame.
    u.root.addEventListener('wheel', (e) => {
      if (!n.view) return;
      const horiz = Math.abs(e.deltaX) > Math.abs(e.deltaY);
      if (e.ctrlKey) {
        e.preventDefault();
        if (e.deltaY === 0) return;
        const f = e.deltaY < 0 ? 0.8 : 1.25;
        const c = timeAt(u, e.clientX);
        const [a, b] = ahead();
        schedule(c - (c - a) * f, c + (b - c) * f);
      } else if (e.shiftKey || horiz) {
        const d = e.deltaX !== 0 ? e.deltaX : e.deltaY;
        if (d === 0) return;
        e.preventDefault();
        const [a, b] = ahead();
        const shift = (d > 0 ? 0.15 : -0.15) * (b - a);
        schedule(a + shift, b + shift);
      }
    }, { passive: false, signal });
  }

  // The handle under a chart: drag to set the height live (50 to 700 px);
  // the height is stored on release.
  function bindResize(n, g, u, handle, signal) {
    if (!handle) return;
    handle.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      const y0 = e.clientY;
      const h0 = u.height;
      const ctl = new AbortController();
      const opt = { signal: ctl.signal };
      signal.addEventListener('abort', () => {
        ctl.abort();
        document.body.classList.remove('nresizing');
      }, opt);
      try { handle.setPointerCapture(e.pointerId); } catch (err) { /* a synthetic pointer */ }
      document.body.classList.add('nresizing');
      handle.addEventListener('pointermove', (m) => {
        const h = Math.round(Math.min(MAX_H, Math.max(MIN_H, h0 + m.clientY - y0)));
        if (h !== u.height) u.setSize({ width: u.width, height: h });
      }, opt);
      const end = () => {
        ctl.abort();
        document.body.classList.remove('nresizing');
        const layout = loadLayout();
        layout.heights[g.id] = u.height;
        saveLayout(layout);
      };
      handle.addEventListener('pointerup', end, opt);
      handle.addEventListener('pointercancel', end, opt);
    }, { signal });
  }

  Object.assign(NightParts, { bindPointer, bindResize });
})();
