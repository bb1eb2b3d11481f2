// The interface shell: state record, API client, texts, formatting and
// chart helpers, the side bar, routing, state polling, the loading panel
// and the presence calls that keep the program alive while this page lives.
// The views draw into the main area through the functions at the end.
'use strict';

// ---------------------------------------------------------------- basics

const EVENT_CODES = ['OA', 'CA', 'H', 'UA', 'RERA', 'CSR'];
const RANGES = [7, 30, 90, 180, 365, 'all'];
const POLL_MS = 3000;
const PING_MS = 5000;

// Browser storage: keys carry the prefix "plm.", values are JSON texts.
// A storage that fails (disabled, full, unparsable value) yields the default.
const store = {
  get(key, def) {
    try {
      const v = localStorage.getItem('plm.' + key);
      return v === null ? def : JSON.parse(v);
    } catch (e) {
      return def;
    }
  },
  set(key, value) {
    try {
      localStorage.setItem('plm.' + key, JSON.stringify(value));
    } catch (e) { /* ignored: the setting lives until the page closes */ }
  },
};

const S = {
  lang: (() => {
    const l = store.get('lang', 'de');
    return typeof l === 'string' && Object.prototype.hasOwnProperty.call(I18N, l) ? l : 'de';
  })(),
  theme: store.get('theme', 'light') === 'dark' ? 'dark' : 'light',
  state: null,
  days: [],
  dayMap: {},
  charts: [],
  range: (() => {
    const r = store.get('range', 90);
    return RANGES.includes(r) ? r : 90;
  })(),
  calMetric: 'ahi',
};

const $ = (sel, root) => (root || document).querySelector(sel);

// Fetches a JSON endpoint. An unparsable or empty body counts as an empty
// object; a status other than OK throws with the answer's "error" text (or
// the status text), and the error carries the status for callers that care.
async function api(path, opts) {
  const o = Object.assign({ cache: 'no-store' }, opts || {});
  // A text body is JSON unless the caller says otherwise.
  if (typeof o.body === 'string' && !(o.headers && Object.keys(o.headers).some((h) => /^content-type$/i.test(h)))) {
    o.headers = Object.assign({ 'Content-Type': 'application/json' }, o.headers || {});
  }
  const r = await fetch(path, o);
  let body = {};
  try {
    const text = await r.text();
    body = text ? JSON.parse(text) : {};
  } catch (e) {
    body = {};
  }
  if (body === null || typeof body !== 'object') body = {};
  if (!r.ok) {
    const err = new Error((typeof body.error === 'string' && body.error) || r.statusText || ('HTTP ' + r.status));
    err.status = r.status;
    throw err;
  }
  return body;
}

let toastTimer = 0;
function toast(msg, isError) {
  const el = $('#toast');
  if (!el) return;
  el.textContent = msg;
  el.classList.toggle('err', !!isError);
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('show'), isError ? 6000 : 2500);
}

// The text of `key` in the current language, else German, else English,
// else the key itself; "{name}" is replaced by vars.name (first occurrence).
function t(key, vars) {
  const own = I18N[S.lang] || I18N.de;
  let s = own[key];
  if (s === undefined) s = I18N.de[key];
  if (s === undefined) s = I18N.en[key];
  if (s === undefined) s = key;
  s = String(s);
  if (vars) {
    for (const k of Object.keys(vars)) s = s.replace('{' + k + '}', () => String(vars[k]));
  }
  return s;
}

function css(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function esc(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => (
    { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

// Keeps a value (a number, a time, a path) in left-to-right order inside
// right-to-left text. Unicode isolates work in markup, plain text and
// attributes alike.
function bd(text) {
  return '\u2066' + String(text ?? '') + '\u2069';
}

// ------------------------------------------------------------ formatting

const pad2 = (n) => String(n).padStart(2, '0');

// Times are wall-clock seconds encoded as UTC: read them with the UTC
// fields and the device's clock time shows unchanged.
function fmtT(ts) {
  if (ts === null || ts === undefined || !Number.isFinite(Number(ts))) return '—';
  const d = new Date(Number(ts) * 1000);
  return pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes()) + ':' + pad2(d.getUTCSeconds());
}

function fmtHM(ts) {
  if (ts === null || ts === undefined || !Number.isFinite(Number(ts))) return '—';
  const d = new Date(Number(ts) * 1000);
  return pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes());
}

function fmtH(hours) {
  const h = Number(hours);
  if (!(h > 0)) return '0:00';
  const m = Math.round(h * 60);
  return Math.floor(m / 60) + ':' + pad2(m % 60);
}

function f1(v, decimals) {
  const d = decimals === undefined ? 1 : decimals;
  if (v === null || v === undefined || v === '' || typeof v === 'boolean') return '—';
  const n = Number(v);
  if (!Number.isFinite(n)) return '—';
  let s = n.toFixed(d);
  if (/^-0(\.0*)?$/.test(s)) s = s.slice(1);
  return S.lang === 'de' ? s.replace('.', ',') : s;
}

function dayTs(date) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(date));
  if (!m) return NaN;
  return Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) / 1000;
}

function tsDay(ts) {
  return new Date(Number(ts) * 1000).toISOString().slice(0, 10);
}

// The long date with weekday. Persian uses the Persian calendar with Latin
// digits, followed by the ISO date for reference.
function fmtDateLong(date) {
  try {
    const ts = dayTs(date);
    if (!Number.isFinite(ts)) return String(date);
    const d = new Date(ts * 1000);
    const opts = { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' };
    if (S.lang === 'fa') {
      const parts = new Intl.DateTimeFormat('fa-IR-u-ca-persian-nu-latn', opts).formatToParts(d);
      const part = (type) => (parts.find((p) => p.type === type) || {}).value || '';
      return `${part('weekday')} ${part('day')} ${part('month')} ${part('year')} (${bd(date)})`;
    }
    return d.toLocaleDateString(S.lang === 'en' ? 'en-GB' : 'de-DE', opts);
  } catch (e) {
    return String(date);
  }
}

// --------------------------------------------------------- chart helpers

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

function destroyCharts() {
  for (const c of S.charts) {
    try { c.destroy(); } catch (e) { /* already gone */ }
  }
  S.charts = [];
  tipOwner = null;
  hideTip();
}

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
  box.innerHTML = ['de', 'en', 'fa'].map((code) => {
    const on = code === S.lang;
    return `<button type="button" data-lang="${code}" lang="${code}" title="${esc(I18N[code]._name)}"` +
      ` aria-pressed="${on}" class="${on ? 'on' : ''}">${code.toUpperCase()}</button>`;
  }).join('');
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
  el.innerHTML = h;
}

// Redraws everything outside the main area after a change of language,
// theme or state.
function applyShell() {
  const root = document.documentElement;
  const dict = I18N[S.lang] || I18N.de;
  root.lang = S.lang;
  root.dir = dict._dir === 'rtl' ? 'rtl' : 'ltr';
  root.dataset.theme = S.theme;
  root.dataset.os = hostOS();
  document.querySelectorAll('[data-i18n]').forEach((el) => { el.textContent = t(el.dataset.i18n); });
  document.querySelectorAll('[data-i18n-title]').forEach((el) => {
    el.title = t(el.dataset.i18nTitle);
    if (el.tagName === 'BUTTON') el.setAttribute('aria-label', el.title);
  });
  document.querySelectorAll('[data-i18n-aria]').forEach((el) => {
    el.setAttribute('aria-label', t(el.dataset.i18nAria));
  });
  drawLangSwitch();
  drawDeviceChip();
  const ver = $('#ver');
  if (ver) ver.textContent = S.state && S.state.version ? 'v' + S.state.version : '';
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
  box.innerHTML = `<div class="lp-head"><i class="spin"></i>${esc(t('loading_card'))}</div>` +
    `<div class="lp-path" dir="ltr" title="${esc(lp.path || '')}">${esc(lp.path || '')}</div>` +
    `<div class="lp-bar"><i style="width:${pct}%"></i></div>` +
    `<div class="lp-line">${lp.stage ? esc(t('stage_' + lp.stage)) + ' · ' : ''}` +
    `${esc(bd(done + '/' + total))} · ${esc(bd(Math.round(Number(lp.seconds) || 0) + ' s'))}</div>` +
    (slow.length ? `<div class="lp-slow"><b>${esc(t('slow_files'))}</b>` +
      slow.map((s) => `<div dir="ltr">${esc(s)}</div>`).join('') + '</div>' : '');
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

async function loadAll() {
  S.state = await fetchState();
  drawLoading(S.state.loading);
  try {
    if (S.state.loaded) {
      const o = await api('/api/overview');
      setDays(o.days);
    } else {
      setDays([]);
    }
  } finally {
    applyShell();
  }
}

function go(hash) {
  if (location.hash === hash) route();
  else location.hash = hash;
}

let polling = false;
async function poll() {
  if (polling || stopped) return;
  polling = true;
  try {
    const st = await fetchState();
    drawLoading(st.loading);
    const prev = S.state;
    if (!prev || prev.source !== st.source || !!prev.loaded !== st.loaded) {
      S.state = st;
      await loadAll();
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

// ----------------------------------------------------------------- routing

const VIEWS = {
  daily: (el, arg) => renderDaily(el, arg),
  overview: (el) => renderOverview(el),
  stats: (el) => renderStats(el),
  report: (el) => renderPatientReport(el),
  doctor: (el) => renderDoctorReport(el),
  device: (el) => renderDevice(el),
  profiles: (el, arg) => renderProfiles(el, arg || ''),
  help: (el) => renderHelp(el),
  import: (el) => renderImport(el),
};
const NO_DATA_VIEWS = ['help', 'profiles', 'import'];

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
  if (!Object.prototype.hasOwnProperty.call(VIEWS, name)) name = 'import';
  if (!loaded && !NO_DATA_VIEWS.includes(name)) name = 'import';
  return { name, arg };
}

function ensurePurposeBar(main) {
  let bar = main.querySelector(':scope > .purposebar');
  if (!bar) bar = PURPOSE.bar();
  if (main.lastElementChild !== bar) main.appendChild(bar);
}

let routeSeq = 0;
function route() {
  destroyCharts();
  try { Explain.hide(); } catch (e) { /* not there yet */ }
  const seq = ++routeSeq;
  const { name, arg } = currentView();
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
  const view = document.createElement('section');
  view.className = 'view';
  view.dataset.view = name;
  main.appendChild(view);
  const fail = (e) => {
    if (seq !== routeSeq || !view.isConnected) return;
    view.innerHTML = `<div class="verr">⚠ ${esc((e && e.message) || e)}</div>`;
  };
  try {
    const r = VIEWS[name](view, arg);
    if (r && typeof r.then === 'function') {
      r.then(() => { if (seq === routeSeq) ensurePurposeBar(main); }, fail);
    }
  } catch (e) {
    fail(e);
  }
  ensurePurposeBar(main);
}

// --------------------------------------------------------------- presence

let live = null;
let pingTimer = 0;
let pollTimer = 0;
let stopped = false;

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

// ------------------------------------------------------------------ views
//
// Simple forms of the views until their full versions are written: each
// shows its title; the import view says that no data is loaded, the help
// view shows the purpose card, the log, the marker lines and the help text.

function viewHead(title, extra) {
  return `<div class="vhead"><h1>${esc(title)}</h1>${extra || ''}</div>`;
}

function renderDaily(main, date) {
  main.innerHTML = viewHead(t('nav_daily'));
}

function renderOverview(main) {
  main.innerHTML = viewHead(t('nav_overview'));
}

function renderStats(main) {
  main.innerHTML = viewHead(t('nav_stats'));
}

function renderDevice(main) {
  main.innerHTML = viewHead(t('nav_device'));
}

function renderImport(main) {
  const st = S.state || {};
  let h = viewHead(t('nav_import'));
  if (st.loaded) {
    h += `<p class="muted">${esc(t('source'))}: <span class="path">${esc(bd(st.source || ''))}</span></p>`;
  } else {
    h += `<div class="empty"><h2>${esc(t('no_data_title'))}</h2><p>${esc(t('no_data_text'))}</p></div>`;
  }
  h += `<div class="hint"><svg viewBox="0 0 24 24"><path d="M9 3h8a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V7z"/><path d="M10 7v2.5M13 7v2.5M16 7v2.5"/></svg><span>${esc(t('auto_hint'))}</span></div>`;
  main.innerHTML = h;
}

function renderHelp(main) {
  const head = viewHead(t('nav_help'),
    `<div class="vtools noprint"><button type="button" class="btn" id="tourBtn">${esc(t('tour_start'))}</button>` +
    `<button type="button" class="btn" id="printBtn">${esc(t('print'))}</button></div>`);
  main.innerHTML = `${head}<div class="helpwrap">${PURPOSE.card()}` +
    `<div class="card"><h3>${esc(t('diag_title'))}</h3><p>${esc(t('diag_sub'))}</p>` +
    `<button type="button" class="btn noprint" id="diagBtn">${esc(t('diag_btn'))}</button>` +
    `<pre class="logbox" id="logBox" dir="ltr" hidden></pre></div>` +
    `<div class="card" id="refCard"><h3>${esc(PURPOSE.tx('ref_title'))}</h3>${PURPOSE.refForm()}</div>` +
    `<div class="helptext">${HELP[S.lang] || HELP.de}</div></div>`;
  $('#tourBtn', main).addEventListener('click', () => startTour(true));
  $('#printBtn', main).addEventListener('click', () => window.print());
  PURPOSE.bindRefForm($('#refCard', main), () => toast('✓ ' + t('saved')));
  $('#diagBtn', main).addEventListener('click', async () => {
    const box = $('#logBox', main);
    try {
      const r = await api('/api/log');
      const lines = Array.isArray(r.lines) ? r.lines : [];
      box.textContent = ['Pellumor ' + (r.version || '')].concat(lines).join('\n');
      box.hidden = false;
      box.scrollTop = box.scrollHeight;
    } catch (e) {
      box.hidden = true;
    }
  });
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
  applyShell();
  loadAll()
    .catch((e) => toast((e && e.message) || String(e), true))
    .finally(() => {
      route();
      PURPOSE.showOnce(false, () => setTimeout(() => startTour(false), 600));
      pollTimer = setInterval(poll, POLL_MS);
    });
}

startPresence();
start();
