// The interface shell, loaded last: the side bar, the theme and language
// switches, state polling and the loading panel, and the presence calls that
// keep the program alive while this page lives. It starts everything.
(() => {
  'use strict';

  const POLL_MS = 3000;
  const PING_MS = 5000;

  let live = null;
  let pingTimer = 0;
  let pollTimer = 0;
  // Set by the quit button: no more polling or presence calls.
  let stopped = false;

  // ------------------------------------------------------------ the shell

  // "windows" or "linux": chooses the platform's variant of the help texts.
  // Before the state names it, the browser's own platform is the best guess.
  function hostOS() {
    const os = S.state && S.state.os;
    if (os) return String(os);
    return /linux/i.test(navigator.platform || '') ? 'linux' : 'windows';
  }

  function samePath(a, b) {
    if (!a || !b) return false;
    const norm = (p) => {
      let s = String(p).replace(/\\/g, '/');
      while (s.length > 1 && s.endsWith('/')) s = s.slice(0, -1);
      return hostOS() === 'windows' ? s.toLowerCase() : s;
    };
    return norm(a) === norm(b);
  }

  function drawLangSwitch() {
    const box = $('#langsw');
    if (!box) return;
    setHTML(box, ['de', 'en', 'fa'].map((code) => {
      const on = code === S.lang;
      return `<button type="button" data-lang="${code}" lang="${code}" title="${esc(I18N[code]._name)}"` +
        ` aria-pressed="${on}" class="${on ? 'on' : ''}">${code.toUpperCase()}</button>`;
    }).join(''));
  }

  function drawDeviceChip() {
    const el = $('#devchip');
    if (!el) return;
    const st = S.state || {};
    let h;
    if (st.loaded) {
      const d = st.device || {};
      h = `<div class="dc-dev"><b>${esc(d.model || 'ResMed')}</b>` +
        `<span class="dc-sn">${esc(bd('SN ' + (d.serial || '—')))}</span></div>`;
    } else {
      h = `<div class="dc-dev dc-none">${esc(t('no_data_title'))}</div>`;
    }
    const b = st.backup || {};
    if (st.loaded && st.fromCard) {
      h += `<div class="dc-line"><i class="dot ok"></i><span>${esc(t('sd_card'))} ` +
        `<span class="dc-root">${esc(bd(st.fromCard.root || ''))}</span> · ${esc(t('sd_live'))}</span></div>`;
    } else if (st.loaded && b.dir && samePath(st.source, b.dir)) {
      h += `<div class="dc-line"><i class="dot"></i><span>${esc(t('from_backup'))}</span></div>`;
    }
    if (b.running) {
      h += `<div class="dc-line"><i class="dot run"></i><span>${esc(t('backup_run'))} ` +
        `${esc(bd((b.copied || 0) + '/' + (b.total || 0)))}</span></div>`;
    } else if (b.error) {
      h += `<div class="dc-line dc-err"><i class="dot bad"></i><span>${esc(b.error)}</span></div>`;
    } else if (b.finished) {
      h += `<div class="dc-line"><i class="dot ok"></i><span>${esc(t('backup_ok'))}</span></div>`;
    }
    setHTML(el, h);
  }

  // Redraws everything outside the main area after a change of language,
  // theme or state. It runs on every poll of the state, so it writes only
  // what differs from what the page shows: an unchanged state changes
  // nothing in the page.
  function applyShell() {
    const root = document.documentElement;
    const dict = I18N[S.lang] || I18N.de;
    setAttr(root, 'lang', S.lang);
    setAttr(root, 'dir', dict._dir === 'rtl' ? 'rtl' : 'ltr');
    setAttr(root, 'data-theme', S.theme);
    setAttr(root, 'data-os', hostOS());
    document.querySelectorAll('[data-i18n]').forEach((el) => { setText(el, t(el.dataset.i18n)); });
    document.querySelectorAll('[data-i18n-title]').forEach((el) => {
      const title = t(el.dataset.i18nTitle);
      setAttr(el, 'title', title);
      if (el.tagName === 'BUTTON') setAttr(el, 'aria-label', title);
    });
    document.querySelectorAll('[data-i18n-aria]').forEach((el) => {
      setAttr(el, 'aria-label', t(el.dataset.i18nAria));
    });
    drawLangSwitch();
    drawDeviceChip();
    const ver = $('#ver');
    if (ver) setText(ver, S.state && S.state.version ? 'v' + S.state.version : '');
    try { profileChip(); } catch (e) { /* the chip is decoration */ }
  }

  function drawLoading(lp) {
    let box = document.getElementById('loadpanel');
    if (!lp || !lp.active) {
      if (box) box.remove();
      return;
    }
    if (!box) {
      box = document.createElement('div');
      box.id = 'loadpanel';
      box.setAttribute('role', 'status');
      document.body.appendChild(box);
    }
    const done = Number(lp.done) || 0;
    const total = Number(lp.total) || 0;
    const pct = total > 0 ? Math.max(0, Math.min(100, Math.round((100 * done) / total))) : 0;
    const slow = Array.isArray(lp.slow) ? lp.slow.slice(0, 3) : [];
    setHTML(box, `<div class="lp-head"><i class="spin"></i>${esc(t('loading_card'))}</div>` +
      `<div class="lp-path" dir="ltr" title="${esc(lp.path || '')}">${esc(lp.path || '')}</div>` +
      `<div class="lp-bar"><i style="width:${pct}%"></i></div>` +
      `<div class="lp-line">${lp.stage ? esc(t('stage_' + lp.stage)) + ' · ' : ''}` +
      `${esc(bd(done + '/' + total))} · ${esc(bd(Math.round(Number(lp.seconds) || 0) + ' s'))}</div>` +
      (slow.length ? `<div class="lp-slow"><b>${esc(t('slow_files'))}</b>` +
        slow.map((s) => `<div dir="ltr">${esc(s)}</div>`).join('') + '</div>' : ''));
  }

  // ------------------------------------------------------- data and state

  function normState(st) {
    const s = st && typeof st === 'object' ? st : {};
    s.loaded = !!s.loaded;
    return s;
  }

  // The state answer. A missing endpoint (404) means there is nothing to
  // show; other failures propagate so that polling keeps the last state.
  async function fetchState() {
    try {
      return normState(await api('/api/state'));
    } catch (e) {
      if (e && e.status === 404) return normState({});
      throw e;
    }
  }

  function setDays(days) {
    const list = Array.isArray(days) ? days.filter((d) => d && typeof d.date === 'string') : [];
    list.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    S.days = list;
    S.dayMap = {};
    for (const d of list) S.dayMap[d.date] = d;
  }

  // Takes a new state together with its summaries: only when the summaries
  // have arrived do both change, so a failed request keeps the previous pair
  // and the next round of polling tries again.
  async function adopt(st) {
    const days = st.loaded ? (await api('/api/overview')).days : [];
    S.state = st;
    setDays(days);
  }

  async function loadAll() {
    const st = await fetchState();
    drawLoading(st.loading);
    try {
      await adopt(st);
    } finally {
      applyShell();
    }
  }

  // One request of the state per round. A changed source or loaded flag
  // reloads the summaries and opens the night view.
  let polling = false;
  async function poll() {
    if (polling || stopped) return;
    polling = true;
    try {
      const st = await fetchState();
      drawLoading(st.loading);
      const prev = S.state;
      if (!prev || prev.source !== st.source || !!prev.loaded !== st.loaded) {
        await adopt(st);
        applyShell();
        const card = S.state.loaded && S.state.fromCard;
        if (card) {
          toast('✓ ' + t('card_toast') + ' · ' + [card.model, card.root].filter(Boolean).join(' '));
        }
        go('#/daily');
      } else {
        S.state = st;
        applyShell();
      }
    } catch (e) {
      // The next round tries again.
    } finally {
      polling = false;
    }
  }

  // --------------------------------------------------------------- presence

  function ping() {
    if (stopped) return;
    fetch('/api/ping', { cache: 'no-store' }).catch(() => {});
  }

  function openLive() {
    if (typeof EventSource === 'undefined' || stopped) return;
    if (live) live.close();
    live = new EventSource('/api/live');
  }

  function startPresence() {
    ping();
    pingTimer = setInterval(ping, PING_MS);
    openLive();
    window.addEventListener('pagehide', () => {
      try { navigator.sendBeacon('/api/bye'); } catch (e) { /* the stream's end tells too */ }
    });
    window.addEventListener('pageshow', (e) => {
      if (e.persisted) {
        ping();
        openLive();
      }
    });
  }

  async function quitApp() {
    stopped = true;
    clearInterval(pingTimer);
    clearInterval(pollTimer);
    try { await fetch('/api/quit', { method: 'POST' }); } catch (e) { /* ending anyway */ }
    if (live) live.close();
    try { window.close(); } catch (e) { /* not a window we may close */ }
    document.body.innerHTML = '<div class="bye"><div class="byemark">✓</div><div class="byename">Pellumor</div></div>';
  }

  function setLang(code) {
    if (!I18N[code] || code === S.lang) return;
    S.lang = code;
    store.set('lang', code);
    applyShell();
    route();
  }

  function toggleTheme() {
    S.theme = S.theme === 'dark' ? 'light' : 'dark';
    store.set('theme', S.theme);
    applyShell();
    route();
  }

  // ------------------------------------------------------------------ start

  function start() {
    document.querySelectorAll('#makerLink, #websiteLink').forEach((a) => { a.href = MAKER.web; });
    $('#langsw').addEventListener('click', (e) => {
      const b = e.target.closest('button[data-lang]');
      if (b) setLang(b.dataset.lang);
    });
    $('#themeBtn').addEventListener('click', toggleTheme);
    $('#quitBtn').addEventListener('click', quitApp);
    window.addEventListener('hashchange', route);
    drawNav();
    applyShell();
    loadAll()
      .catch((e) => toastErr(e))
      .finally(() => {
        route();
        PURPOSE.showOnce(false, () => setTimeout(() => startTour(false), 600));
        pollTimer = setInterval(poll, POLL_MS);
      });
  }

  expose({ loadAll });

  startPresence();
  start();
})();
