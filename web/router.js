// Views and the way between them. Each view file registers itself once with
// `defineView`; the navigation is drawn from these registrations, in the
// order the files are loaded, and the router draws the view of the address.
//
// A view lives from its drawing until the address changes. While it lives it
// gets a `life`: its listeners take `life.signal`, its requests go through
// `life.api`, its timers and popovers through the helpers below, and leaving
// the view ends them all, so nothing of a view outlives it.
(() => {
  'use strict';

  const views = new Map();

  // name: the route, "#/name" (an optional "/argument" follows);
  // nav: the side bar entry, { key: dictionary key, icon: inner markup of a
  //   24 × 24 line icon }, or nothing for a view without an entry;
  // data: whether it needs a loaded source (without one the import view is
  //   drawn instead);
  // draw(el, arg, life): draws into el; may return a promise;
  // leave(): optional, runs when the view is left, after `life` has ended.
  function defineView({ name, nav = null, data = true, draw, leave = null }) {
    if (typeof name !== 'string' || !/^[a-z][a-z0-9_-]*$/.test(name)) throw new Error(`bad view name ${name}`);
    if (views.has(name)) throw new Error(`view ${name} defined twice`);
    if (typeof draw !== 'function') throw new Error(`view ${name} has no draw function`);
    views.set(name, { name, nav, data: !!data, draw, leave });
  }

  // What a view owns while it is shown.
  class ViewLife {
    constructor() {
      this.ctl = new AbortController();
      this.timers = new Set();
      this.intervals = new Set();
      this.frames = new Set();
      this.pops = new Set();
      this.ends = [];
    }

    get signal() { return this.ctl.signal; }

    get alive() { return !this.ctl.signal.aborted; }

    // api() bound to this view: the request is cancelled when the view is left.
    api(path, opts) {
      return api(path, Object.assign({}, opts || {}, { signal: this.signal }));
    }

    timeout(fn, ms) {
      if (!this.alive) return 0;
      const id = setTimeout(() => {
        this.timers.delete(id);
        fn();
      }, ms);
      this.timers.add(id);
      return id;
    }

    interval(fn, ms) {
      if (!this.alive) return 0;
      const id = setInterval(fn, ms);
      this.intervals.add(id);
      return id;
    }

    frame(fn) {
      if (!this.alive) return 0;
      const id = requestAnimationFrame((ts) => {
        this.frames.delete(id);
        fn(ts);
      });
      this.frames.add(id);
      return id;
    }

    clear(id) {
      if (this.timers.delete(id)) clearTimeout(id);
      if (this.intervals.delete(id)) clearInterval(id);
      if (this.frames.delete(id)) cancelAnimationFrame(id);
    }

    // A popover of this view (an element outside the main area): closed
    // when the view is left, through its own close() when it has one.
    popover(el) {
      if (!el) return el;
      if (!this.alive) {
        closePop(el);
        return el;
      }
      this.pops.add(el);
      return el;
    }

    onLeave(fn) {
      if (this.alive) this.ends.push(fn);
      else fn();
    }

    end() {
      if (!this.alive) return;
      this.ctl.abort();
      this.timers.forEach((id) => clearTimeout(id));
      this.intervals.forEach((id) => clearInterval(id));
      this.frames.forEach((id) => cancelAnimationFrame(id));
      this.pops.forEach(closePop);
      this.timers.clear();
      this.intervals.clear();
      this.frames.clear();
      this.pops.clear();
      for (const fn of this.ends.splice(0)) {
        try { fn(); } catch (e) { console.error(e); }
      }
    }
  }

  function closePop(el) {
    try {
      if (typeof el.close === 'function') el.close();
      else el.remove();
    } catch (e) { /* already gone */ }
  }

  // The side bar's entries, in the order the view files were loaded.
  function drawNav() {
    const nav = $('#nav');
    if (!nav) return;
    nav.innerHTML = [...views.values()].filter((v) => v.nav).map((v) =>
      `<a href="#/${v.name}" data-view="${v.name}"><svg viewBox="0 0 24 24">${v.nav.icon}</svg>` +
      `<span data-i18n="${esc(v.nav.key)}">${esc(t(v.nav.key))}</span></a>`).join('');
  }

  // Which view the address shows, and its argument.
  function currentView() {
    const m = /^#\/([^/]*)(?:\/(.*))?$/.exec(location.hash || '');
    const loaded = !!(S.state && S.state.loaded);
    let name = m ? m[1] : '';
    let arg = m && m[2] !== undefined ? m[2] : undefined;
    if (arg !== undefined) {
      try { arg = decodeURIComponent(arg); } catch (e) { /* keep it as written */ }
    }
    if (!name) name = loaded ? 'daily' : 'import';
    let v = views.get(name);
    if (!v || (!loaded && v.data)) v = views.get('import');
    return { view: v, arg };
  }

  function ensurePurposeBar(main) {
    if (typeof PURPOSE === 'undefined') return;
    let bar = main.querySelector(':scope > .purposebar');
    if (!bar) bar = PURPOSE.bar();
    if (main.lastElementChild !== bar) main.appendChild(bar);
  }

  let shown = null;

  function leaveView() {
    if (!shown) return;
    const { view, life } = shown;
    shown = null;
    life.end();
    if (view.leave) {
      try { view.leave(); } catch (e) { console.error(e); }
    }
  }

  // Draws the view of the current address, after leaving the one shown.
  function route() {
    leaveView();
    destroyCharts();
    try { Explain.hide(); } catch (e) { /* not there yet */ }
    const { view: v, arg } = currentView();
    const name = v ? v.name : '';
    document.querySelectorAll('#nav a').forEach((a) => {
      const on = a.dataset.view === name;
      a.classList.toggle('active', on);
      if (on) a.setAttribute('aria-current', 'page');
      else a.removeAttribute('aria-current');
    });
    const main = $('#main');
    main.scrollTop = 0;
    main.innerHTML = '';
    main.dataset.view = name;
    const el = document.createElement('section');
    el.className = 'view';
    el.dataset.view = name;
    main.appendChild(el);
    const life = new ViewLife();
    if (v) shown = { view: v, life };
    const fail = (e) => {
      if (!life.alive || !el.isConnected) return;
      const p = errParts(e);
      el.innerHTML = `<div class="verr">⚠ ${esc(p.msg)}` +
        (p.detail ? `<div class="verr-detail" dir="ltr">${esc(p.detail)}</div>` : '') + '</div>';
    };
    try {
      const r = v ? v.draw(el, arg, life) : undefined;
      if (r && typeof r.then === 'function') {
        r.then(() => { if (life.alive) ensurePurposeBar(main); }, fail);
      }
    } catch (e) {
      fail(e);
    }
    ensurePurposeBar(main);
  }

  // Goes to an address; the same address draws its view again.
  function go(hash) {
    if (location.hash === hash) route();
    else location.hash = hash;
  }

  expose({ defineView, drawNav, route, go });
})();
