// The night view (#/daily), in parts loaded in order (see index.html): one
// therapy night with its figures, its synchronised curves with the events
// as bands, the event list, the sessions, the device settings and the
// user's note and bookmarks. The parts share their names through
// NightParts alone; what other views use is exposed by the last part.
//
// This part: the chart groups and the constants of the view, small
// helpers, and the stored chart layout.
(() => {
  'use strict';

  // The chart groups in their default order: channel keys (the first gives
  // the time axis) and default height in pixels.
  const GROUPS = [
    { id: 'flow', keys: ['flow'], h: 170 },
    { id: 'press', keys: ['press', 'epap', 'maskpress'], h: 140 },
    { id: 'leak', keys: ['leak'], h: 105 },
    { id: 'rr', keys: ['rr'], h: 95 },
    { id: 'vt', keys: ['vt'], h: 95 },
    { id: 'mv', keys: ['mv', 'tgmv'], h: 95 },
    { id: 'ie', keys: ['ie'], h: 85 },
    { id: 'ti', keys: ['ti', 'te'], h: 85 },
    { id: 'snore', keys: ['snore'], h: 80 },
    { id: 'flg', keys: ['flg'], h: 80 },
    { id: 'spo2', keys: ['spo2', 'oxi_spo2'], h: 105 },
    { id: 'pulse', keys: ['pulse', 'oxi_pulse'], h: 90 },
  ];
  const OXIMETRY = ['spo2', 'pulse'];
  // The channels a night is asked for: those the groups draw from the
  // card (an oximeter's curves come from its own recordings).
  const CURVE_KEYS = GROUPS.flatMap((g) => g.keys).filter((k) => !k.startsWith('oxi_'));
  const GROUP_IDS = GROUPS.map((g) => g.id);
  const LANE = 'events';

  const COLOR = {
    flow: '--c-flow', press: '--c-press', epap: '--c-epap', maskpress: '--c-mask', leak: '--c-leak',
    rr: '--c-rr', vt: '--c-vt', mv: '--c-mv', tgmv: '--c-epap', ie: '--c-mv', ti: '--c-rr', te: '--c-vt',
    snore: '--c-snore', flg: '--c-flg', spo2: '--c-spo2', pulse: '--c-pulse',
    oxi_spo2: '--c-oxi-spo2', oxi_pulse: '--c-oxi-pulse',
  };
  // The event lane also carries the desaturation marks of an oximeter
  // recording (night_oximetry.js).
  const LANE_CODES = [...EVENT_CODES, 'DESAT'];

  const COUNTED = ['OA', 'CA', 'H', 'UA', 'RERA'];
  const MIN_H = 50;
  const MAX_H = 700;
  const BOOKMARKS_MAX = 500;
  const LABEL_MAX = 200;
  const NOTE_MAX = 20000;

  const num = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));
  const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const list = (v) => (Array.isArray(v) ? v : []);
  const evName = (code) => t('ev_' + code);

  // Opens (or hides) an explanation panel. A fault in the panel must not
  // break the view's own handling of the same gesture.
  function explain(what, ...args) {
    try {
      Explain[what](...args);
    } catch (e) {
      console.error(e);
    }
  }

  // A channel's title in the current language from the knowledge base,
  // else German, else the fallback.
  function chanTitle(key, fallback) {
    const e = KB.ch && KB.ch[key];
    const rec = e && (e[S.lang] || e.de);
    return (rec && rec.t) || fallback;
  }

  // ------------------------------------------------------------- layout

  // The stored chart layout, with everything that no longer fits dropped.
  function loadLayout() {
    const raw = store.get('layout', null);
    const out = { order: [], hidden: [], heights: {} };
    if (!isObj(raw)) return out;
    for (const id of list(raw.order)) {
      if (GROUP_IDS.includes(id) && !out.order.includes(id)) out.order.push(id);
    }
    for (const id of list(raw.hidden)) {
      if ((GROUP_IDS.includes(id) || id === LANE) && !out.hidden.includes(id)) out.hidden.push(id);
    }
    if (isObj(raw.heights)) {
      for (const [id, h] of Object.entries(raw.heights)) {
        if (GROUP_IDS.includes(id) && num(h)) out.heights[id] = Math.round(Math.min(MAX_H, Math.max(MIN_H, Number(h))));
      }
    }
    return out;
  }

  const saveLayout = (layout) => store.set('layout', layout);

  // The stored order (groups that still exist), then the rest in default order.
  function effectiveOrder(layout) {
    return [...layout.order, ...GROUP_IDS.filter((id) => !layout.order.includes(id))];
  }

  expose({ NightParts: { GROUPS, OXIMETRY, CURVE_KEYS, LANE, COLOR, LANE_CODES, COUNTED,
    MIN_H, MAX_H, BOOKMARKS_MAX, LABEL_MAX, NOTE_MAX, num, isObj, list, evName, explain,
    chanTitle, loadLayout, saveLayout, effectiveOrder } });
})();
