// The basics every other script of the page builds on, loaded first: the
// state record, browser storage, the API client, the toast, text lookup,
// escaping and the formatters.
//
// Every script of the page is wrapped in a function of its own and hands
// the names other scripts may use to `expose`; nothing else becomes global,
// so two files can never replace each other's functions by accident.
(() => {
  'use strict';

  const own = (obj, key) => obj !== null && obj !== undefined && Object.prototype.hasOwnProperty.call(obj, key);

  // Makes names global for the other scripts. A name already taken is a
  // mistake in the page, loud at once rather than a silent replacement.
  function expose(names) {
    for (const [name, value] of Object.entries(names)) {
      if (own(window, name)) throw new Error(`global ${name} defined twice`);
      window[name] = value;
    }
  }

  const EVENT_CODES = ['OA', 'CA', 'H', 'UA', 'RERA', 'CSR'];
  const RANGES = [7, 30, 90, 180, 365, 'all'];
  const LANGS = ['de', 'en', 'fa'];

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

  // The page's one state record. The shell fills in the server's state and
  // the day summaries; the views keep their own fields in it.
  const S = {
    lang: (() => {
      const l = store.get('lang', 'de');
      return LANGS.includes(l) ? l : 'de';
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

  // The codes of the program's error answers that the dictionary puts into
  // words ("err_" + code), two of them the page's own: "forbidden" for a
  // refusal of the request guard (plain text, no code) and "offline" for a
  // program that does not answer at all.
  const ERR_CODES = ['bad_request', 'not_found', 'no_data', 'busy', 'too_large', 'incomplete',
    'bad_path', 'no_card', 'malformed', 'last_profile', 'write_failed', 'internal', 'forbidden', 'offline'];

  // The code of an answer that names none.
  function statusCode(status) {
    if (status === 403) return 'forbidden';
    if (status === 404) return 'not_found';
    if (status === 409) return 'busy';
    if (status === 413) return 'too_large';
    if (status >= 500) return 'internal';
    return 'bad_request';
  }

  // Fetches a JSON endpoint. An unparsable or empty body counts as an empty
  // object; a status other than OK throws with the answer's "error" text (or
  // the status text), and the error carries the status and the answer's
  // code (or one for its status) for callers that care. A request that gets
  // no answer at all throws with the code "offline".
  async function api(path, opts) {
    const o = Object.assign({ cache: 'no-store' }, opts || {});
    // A text body is JSON unless the caller says otherwise.
    if (typeof o.body === 'string' && !(o.headers && Object.keys(o.headers).some((h) => /^content-type$/i.test(h)))) {
      o.headers = Object.assign({ 'Content-Type': 'application/json' }, o.headers || {});
    }
    return apiAnswer(await apiRequest(path, o));
  }

  // The request of api(): a request that gets no answer at all throws with
  // the code "offline"; a cancelled one throws its AbortError.
  async function apiRequest(path, o) {
    try {
      return await fetch(path, o);
    } catch (e) {
      if (e && e.name === 'AbortError') throw e;
      const err = new Error(String((e && e.message) || e));
      err.code = 'offline';
      throw err;
    }
  }

  // The answer of api(): its JSON object, or the error it names.
  async function apiAnswer(r) {
    let body = {};
    try {
      const text = await r.text();
      body = text ? JSON.parse(text) : {};
    } catch (e) {
      if (e && e.name === 'AbortError') throw e;
      body = {};
    }
    if (body === null || typeof body !== 'object') body = {};
    if (!r.ok) {
      const err = new Error((typeof body.error === 'string' && body.error) || r.statusText || ('HTTP ' + r.status));
      err.status = r.status;
      err.code = ERR_CODES.includes(body.code) ? body.code : statusCode(r.status);
      throw err;
    }
    return body;
  }

  // What to tell the user about a failure: for an error the program
  // answered with (or a request it never answered), the dictionary's
  // sentence for its code, with the system's own text as the detail; any
  // other error keeps its text.
  function errParts(e) {
    const text = String((e && e.message) || e || '');
    if (e && typeof e.code === 'string' && ERR_CODES.includes(e.code)) {
      return { msg: t('err_' + e.code), detail: text };
    }
    return { msg: text, detail: '' };
  }

  // A message at the foot of the page; an error's detail line (the
  // system's own text, a path or an English message) stays left to right.
  let toastTimer = 0;
  function toast(msg, isError, detail) {
    const el = $('#toast');
    if (!el) return;
    el.textContent = '';
    const main = document.createElement('div');
    main.className = 'tmsg';
    main.textContent = msg;
    el.appendChild(main);
    if (detail) {
      const d = document.createElement('div');
      d.className = 'tdetail';
      d.dir = 'ltr';
      d.textContent = detail;
      el.appendChild(d);
    }
    el.classList.toggle('err', !!isError);
    el.classList.add('show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => el.classList.remove('show'), isError ? (detail ? 9000 : 6000) : 2500);
  }

  // The toast of a failure, after `lead` (what failed) when given.
  function toastErr(e, lead) {
    const p = errParts(e);
    toast(lead ? lead + ': ' + p.msg : p.msg, true, p.detail);
  }

  // The one text lookup behind every table of texts: the first table that
  // holds `key` gives the value, else the key itself stands. In a text every
  // "{name}" with a value in `vars` is replaced, all occurrences, in one
  // pass (a value that itself holds braces stays as it is). Values that are
  // not texts (lists of sentences) come back unchanged.
  function lookup(tables, key, vars) {
    let v = key;
    for (const table of tables) {
      if (own(table, key) && table[key] !== undefined) {
        v = table[key];
        break;
      }
    }
    if (typeof v !== 'string' || !vars) return v;
    return v.replace(/\{([^{}]+)\}/g, (m, name) => (own(vars, name) ? String(vars[name]) : m));
  }

  // The dictionary text of `key`: current language, else German, else
  // English, else the key.
  function t(key, vars) {
    const dict = typeof I18N === 'undefined' ? {} : I18N;
    return String(lookup([dict[S.lang], dict.de, dict.en], key, vars));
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

  // ------------------------------------------------- writes that change

  // Writes that leave the page alone when it already shows the value: a
  // write of the same text or attribute still makes the browser recompute
  // styles and lay the page out again, which on a long page (the report)
  // took a tenth of a second on every poll of the state.
  function setText(el, text) {
    const v = String(text ?? '');
    if (el.textContent !== v) el.textContent = v;
  }

  function setAttr(el, name, value) {
    const v = String(value ?? '');
    if (el.getAttribute(name) !== v) el.setAttribute(name, v);
  }

  // Markup is compared with what was last written here (the browser's own
  // serialisation may differ from it); an emptied element is written anew.
  const markupDrawn = new WeakMap();
  function setHTML(el, html) {
    if (markupDrawn.get(el) === html && (el.firstChild || html === '')) return;
    el.innerHTML = html;
    markupDrawn.set(el, html);
  }

  // A view's heading, with optional tools beside it.
  function viewHead(title, extra) {
    return `<div class="vhead"><h1>${esc(title)}</h1>${extra || ''}</div>`;
  }

  // ---------------------------------------------------------- formatting

  const pad2 = (n) => String(n).padStart(2, '0');
  const finite = (v) => v !== null && v !== undefined && Number.isFinite(Number(v));

  // Times are wall-clock seconds encoded as UTC: read them with the UTC
  // fields and the device's clock time shows unchanged.
  function fmtT(ts) {
    if (!finite(ts)) return '—';
    const d = new Date(Number(ts) * 1000);
    return pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes()) + ':' + pad2(d.getUTCSeconds());
  }

  function fmtHM(ts) {
    if (!finite(ts)) return '—';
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

  expose({
    expose, EVENT_CODES, RANGES, store, S, $, api, apiRequest, apiAnswer, toast, toastErr, errParts, lookup, t, css, esc, bd, viewHead,
    setText, setAttr, setHTML,
    fmtT, fmtHM, fmtH, f1, dayTs, tsDay, fmtDateLong,
  });
})();
