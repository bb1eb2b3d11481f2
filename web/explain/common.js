// The explanation engine, in a folder of parts loaded in this order:
//   common.js      what the parts share (this file)
//   kb.js          the knowledge base KB and the panel's labels
//   kb_channels.js, kb_events.js, kb_figures.js, kb_oximetry.js
//                  its entries, by topic
//   panel.js       the floating explanation panel Explain
//   story.js       the night narrative Story
//
// The knowledge base is cut by topic, not by language: every entry keeps
// its German, English and Persian records side by side, so that a reader
// sees at once whether the three say the same thing and whether their
// pattern lists have the same length, and an entry added or changed is
// one place in one file.
//
// XPL holds the few lookups the panel and the narrative both use, and the
// two isolate marks the entries need; it is no interface for the views.
(() => {
  'use strict';

  const own = (obj, key) => obj !== null && typeof obj === 'object' && Object.prototype.hasOwnProperty.call(obj, key);
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  // A value with its unit as one left-to-right run inside Persian text.
  const LRI = '\u2066';
  const PDI = '\u2069';

  const LANGS = ['de', 'en', 'fa'];
  const lang = () => (typeof S !== 'undefined' && S && LANGS.includes(S.lang) ? S.lang : 'de');

  // An entry's record in the current language, else the German one.
  function rec(entry) {
    if (!entry || typeof entry !== 'object') return null;
    const l = lang();
    if (own(entry, l) && entry[l]) return entry[l];
    return own(entry, 'de') && entry.de ? entry.de : null;
  }

  const evEntry = (code) => (typeof code === 'string' && own(KB.ev, code) ? KB.ev[code] : null);

  expose({ XPL: { own, isNum, LRI, PDI, lang, rec, evEntry } });
})();
