// The device settings in words. The daily summary file stores each setting
// as a number under a key such as "S.EPR.EPRType"; most numbers are codes.
// One table below names every setting key the program reads and gives the
// codes whose meaning is known their words in German, English and Persian.
// Everything else is shown as stored, never guessed: a known key with an
// unknown code shows its name in words and the number; an unknown key
// shows its key and number as they are. The raw key and value of every
// line stay one hover away.
(() => {
  'use strict';

  const W = (de, en, fa) => ({ de, en, fa });
  const say = (w) => (w ? w[S.lang] || w.de : '');
  const num = (v) => typeof v === 'number' && Number.isFinite(v);
  // Keys come from the card: "constructor" must not find Object's own.
  const has = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);

  // The groups, in the order the lines are shown; keys the table does not
  // know come last, in a group of their own.
  const GROUPS = ['pressure', 'comfort', 'humidity', 'accessories', 'other'];

  const CMH2O = 'cmH₂O';
  const ON_OFF = { 0: W('aus', 'off', 'خاموش'), 1: W('ein', 'on', 'روشن') };
  const NO_YES = { 0: W('nein', 'no', 'خیر'), 1: W('ja', 'yes', 'بله') };
  const ATTACHED = { 0: W('nicht angeschlossen', 'not attached', 'وصل نیست'), 1: W('angeschlossen', 'attached', 'وصل است') };

  // Sub-labels inside a combined line, for a value whose code is unknown.
  const SWITCH = W('Schalter', 'switch', 'کلید');
  const KIND = W('Art', 'type', 'نوع');

  // Every key the program reads, apart from the pressures of the modes,
  // which follow below. name: the setting in words; codes: the known
  // codes; unit: for numbers; sub: the word before the value inside a
  // combined line (always for numbers and for `subAlways`, else only for
  // an unknown code); role "switch": on/off of its line.
  const KEYS = {
    'S.EPR.EPREnable': { group: 'comfort', line: 'epr', role: 'switch', name: W('EPR', 'EPR', 'EPR'), codes: ON_OFF, sub: SWITCH },
    'S.EPR.EPRType': {
      group: 'comfort', line: 'epr', name: W('EPR', 'EPR', 'EPR'), sub: KIND,
      codes: { 0: W('nur Rampe', 'ramp only', 'فقط هنگام رمپ'), 1: W('ganze Zeit', 'full time', 'تمام وقت') },
    },
    'S.EPR.Level': { group: 'comfort', line: 'epr', name: W('EPR-Stufe', 'EPR level', 'سطح EPR'), unit: CMH2O, sub: W('Stufe', 'level', 'سطح') },
    'S.EPR.ClinEnable': {
      group: 'comfort', name: W('EPR von Fachpersonal freigegeben', 'EPR made available by the clinician', 'EPR از سوی پزشک در دسترس گذاشته شده'),
      codes: NO_YES,
    },
    'S.RampEnable': {
      group: 'comfort', line: 'ramp', role: 'switch', name: W('Rampe', 'Ramp', 'رمپ'), sub: KIND,
      codes: { 0: W('aus', 'off', 'خاموش'), 1: W('ein', 'on', 'روشن'), 2: W('auto', 'auto', 'خودکار') },
    },
    'S.RampTime': { group: 'comfort', line: 'ramp', name: W('Rampenzeit', 'Ramp time', 'مدت رمپ'), unit: 'min', sub: null },
    'S.SmartStart': { group: 'comfort', name: W('SmartStart', 'SmartStart', 'SmartStart'), codes: ON_OFF },
    'S.AS.Comfort': {
      group: 'comfort', name: W('AutoSet-Reaktion', 'AutoSet response', 'پاسخ AutoSet'),
      codes: { 0: W('Standard', 'standard', 'استاندارد'), 1: W('sanft', 'soft', 'نرم') },
    },
    'S.EasyBreathe': { group: 'comfort', name: W('Easy-Breathe', 'Easy-Breathe', 'Easy-Breathe') },
    'S.RiseEnable': { group: 'comfort', line: 'rise', role: 'switch', name: W('Anstieg', 'Rise', 'افزایش فشار (Rise)'), sub: SWITCH },
    'S.RiseTime': { group: 'comfort', line: 'rise', name: W('Anstiegszeit', 'Rise time', 'زمان افزایش فشار'), unit: 'ms', sub: W('Zeit', 'time', 'زمان') },
    'S.Trigger': { group: 'pressure', name: W('Trigger', 'Trigger', 'تریگر') },
    'S.Cycle': { group: 'pressure', name: W('Cycle', 'Cycle', 'سیکل') },
    'S.TiMin': { group: 'pressure', line: 'ti', name: W('Ti min.', 'Ti min', 'کمینهٔ Ti'), unit: 's', sub: W('min.', 'min', 'کمینه') },
    'S.TiMax': { group: 'pressure', line: 'ti', name: W('Ti max.', 'Ti max', 'بیشینهٔ Ti'), unit: 's', sub: W('max.', 'max', 'بیشینه') },
    Humidifier: { group: 'humidity', line: 'hum', role: 'switch', name: W('Befeuchter angeschlossen', 'Humidifier attached', 'مرطوب‌کننده وصل'), codes: ATTACHED, sub: W('angeschlossen', 'attached', 'اتصال') },
    'S.HumEnable': { group: 'humidity', line: 'hum', role: 'switch', name: W('Befeuchter', 'Humidifier', 'مرطوب‌کننده'), codes: ON_OFF, sub: SWITCH },
    'S.HumLevel': { group: 'humidity', line: 'hum', name: W('Befeuchterstufe', 'Humidity level', 'سطح رطوبت'), sub: W('Stufe', 'level', 'سطح') },
    'S.ClimateControl': {
      group: 'humidity', line: 'hum', name: W('Klimasteuerung', 'Climate control', 'کنترل آب‌وهوا'), subAlways: true,
      sub: W('Klimasteuerung', 'climate control', 'کنترل آب‌وهوا'),
      codes: { 0: W('auto', 'auto', 'خودکار'), 1: W('manuell', 'manual', 'دستی') },
    },
    HeatedTube: { group: 'humidity', line: 'tube', role: 'switch', name: W('Heizschlauch angeschlossen', 'Heated tube attached', 'شلنگ گرم‌شونده وصل'), codes: ATTACHED, sub: W('angeschlossen', 'attached', 'اتصال') },
    'S.TempEnable': { group: 'humidity', line: 'tube', role: 'switch', name: W('Schlauchheizung', 'Tube heating', 'گرمایش شلنگ'), codes: ON_OFF, sub: SWITCH },
    'S.Temp': { group: 'humidity', line: 'tube', name: W('Schlauchtemperatur', 'Tube temperature', 'دمای شلنگ'), unit: '°C', sub: null },
    'S.Mask': {
      group: 'accessories', name: W('Maske', 'Mask', 'ماسک'),
      codes: { 0: W('Nasenpolster', 'pillows', 'بالشتک بینی'), 1: W('Full-Face', 'full face', 'تمام‌صورت'), 2: W('Nase', 'nasal', 'بینی'), 3: W('unbekannt', 'unknown', 'نامشخص') },
    },
    'S.Tube': { group: 'accessories', name: W('Schlauchtyp', 'Tube type', 'نوع شلنگ') },
    'S.ABFilter': { group: 'accessories', name: W('Antibakterieller Filter', 'Antibacterial filter', 'فیلتر ضدباکتری'), codes: NO_YES },
    'S.PtAccess': {
      group: 'accessories', name: W('Patientenmenü (Essentials)', 'Patient menu (Essentials)', 'منوی بیمار (Essentials)'),
      codes: { 0: W('Plus (volles Menü)', 'Plus (full menu)', 'Plus (منوی کامل)'), 1: W('On (reduziertes Menü)', 'On (reduced menu)', 'On (منوی کوتاه)') },
    },
  };

  // The pressures, named by the mode's prefix and the setting's suffix.
  // ASV has two prefixes whose difference is not known here: they keep
  // their letters. The AirSense 11 writes AutoSet's settings as S.A.*
  // (S.AS.* on the AirSense 10) and AutoSet for Her's as S.AFH.*.
  const MODE_PREFIX = {
    C: W('CPAP', 'CPAP', 'CPAP'),
    AS: W('AutoSet', 'AutoSet', 'AutoSet'),
    A: W('AutoSet', 'AutoSet', 'AutoSet'),
    AFH: W('AutoSet for Her', 'AutoSet for Her', 'AutoSet for Her'),
    BL: W('Bilevel', 'Bilevel', 'Bilevel'),
    VA: W('VAuto', 'VAuto', 'VAuto'),
    AA: W('ASV (AA)', 'ASV (AA)', 'ASV (AA)'),
    AV: W('ASV (AV)', 'ASV (AV)', 'ASV (AV)'),
    i: W('iVAPS', 'iVAPS', 'iVAPS'),
  };
  // The prefixes of the day's mode, by the mode's name as the program names
  // it: the first one the day's settings use is the mode's, whose start
  // pressure is where the ramp begins.
  const RAMP_PREFIX = {
    CPAP: ['C'], AutoSet: ['AS', 'A'], 'AutoSet for Her': ['AFH', 'AS', 'A'], S: ['BL'], ST: ['BL'], VAuto: ['VA'], iVAPS: ['i'],
  };
  // In line order. A pair of minimum and maximum reads as one range.
  const SUFFIX = [
    ['Press', W('Druck', 'pressure', 'فشار')],
    ['MinPress', W('Mindestdruck', 'minimum pressure', 'کمینهٔ فشار'), 'press'],
    ['MaxPress', W('Höchstdruck', 'maximum pressure', 'بیشینهٔ فشار'), 'press'],
    ['EPAP', W('EPAP', 'EPAP', 'EPAP')],
    ['MinEPAP', W('EPAP min.', 'EPAP min', 'کمینهٔ EPAP'), 'epap'],
    ['MaxEPAP', W('EPAP max.', 'EPAP max', 'بیشینهٔ EPAP'), 'epap'],
    ['IPAP', W('IPAP', 'IPAP', 'IPAP')],
    ['MinIPAP', W('IPAP min.', 'IPAP min', 'کمینهٔ IPAP'), 'ipap'],
    ['MaxIPAP', W('IPAP max.', 'IPAP max', 'بیشینهٔ IPAP'), 'ipap'],
    ['PS', W('Druckunterstützung', 'pressure support', 'پشتیبانی فشار')],
    ['MinPS', W('Druckunterstützung min.', 'pressure support min', 'کمینهٔ پشتیبانی فشار'), 'ps'],
    ['MaxPS', W('Druckunterstützung max.', 'pressure support max', 'بیشینهٔ پشتیبانی فشار'), 'ps'],
    ['StartPress', W('Startdruck', 'start pressure', 'فشار آغازین')],
  ];
  const RANGE_WORD = {
    press: null,
    epap: W('EPAP', 'EPAP', 'EPAP'),
    ipap: W('IPAP', 'IPAP', 'IPAP'),
    ps: W('Druckunterstützung', 'pressure support', 'پشتیبانی فشار'),
  };
  for (const [prefix, mode] of Object.entries(MODE_PREFIX)) {
    for (const [suffix, word, range] of SUFFIX) {
      const name = {};
      for (const l of ['de', 'en', 'fa']) name[l] = `${word[l].charAt(0).toUpperCase()}${word[l].slice(1)} (${mode[l]})`;
      KEYS[`S.${prefix}.${suffix}`] = {
        group: 'pressure', line: 'p.' + prefix, name, unit: CMH2O, sub: suffix === 'Press' ? null : word, range, suffix,
      };
    }
  }

  const entryOf = (key) => (has(KEYS, key) ? KEYS[key] : null);

  // The labels of the combined lines.
  const LINES = {
    epr: W('EPR', 'EPR', 'EPR'),
    ramp: W('Rampe', 'Ramp', 'رمپ'),
    rise: W('Anstieg', 'Rise', 'افزایش فشار (Rise)'),
    ti: W('Inspirationszeit (Ti)', 'Inspiration time (Ti)', 'زمان دم (Ti)'),
    hum: W('Befeuchter', 'Humidifier', 'مرطوب‌کننده'),
    tube: W('Heizschlauch', 'Heated tube', 'شلنگ گرم‌شونده'),
  };
  for (const [prefix, mode] of Object.entries(MODE_PREFIX)) LINES['p.' + prefix] = mode;
  const FROM = W('ab', 'from', 'از');
  // The parts of a line joined by the language's list comma. In Persian
  // each part is isolated right to left: a part that begins with a Latin
  // word ("EPAP 13 cmH₂O") would otherwise run into the one before it and
  // come out in the wrong order.
  function list(parts) {
    if (S.lang !== 'fa') return parts.join(', ');
    return parts.map((p) => '\u2067' + p + '\u2069').join('، ');
  }

  // The codes were read off the AirSense 10 and AirCurve 10. The AirSense 11
  // numbers its settings its own way (its cards store codes such as 2 and 3
  // where the others have 0 and 1), so there every code stays a number.
  function codesKnown() {
    const model = String((S.state && S.state.device && S.state.device.model) || '');
    return !model.replace(/[\s_]/g, '').toLowerCase().startsWith('airsense11');
  }

  // A stored device value as written: its own decimals (at most three), in
  // the language's decimal sign.
  function settingValue(v) {
    if (!num(v)) return '—';
    const frac = String(v).split('.')[1] || '';
    return f1(v, Math.min(frac.length, 3));
  }

  const strUnit = (key) => {
    const u = S.state && S.state.strUnits && S.state.strUnits[key];
    return typeof u === 'string' ? u : '';
  };
  const withUnit = (text, unit) => (unit ? `${text} ${unit}` : text);

  // One value: { text, known } — known is false for a code the table
  // does not know.
  function valueOf(key, v) {
    const entry = entryOf(key);
    if (!entry) return { text: withUnit(settingValue(v), strUnit(key)), known: false, raw: true };
    if (entry.codes) {
      const word = codesKnown() && num(v) && has(entry.codes, v) ? entry.codes[v] : null;
      if (word) return { text: say(word), known: true, code: v };
      return { text: withUnit(settingValue(v), strUnit(key)), known: false };
    }
    return { text: withUnit(settingValue(v), entry.unit || strUnit(key)), known: true, number: true };
  }

  // A value inside a combined line.
  function part(key, v) {
    const entry = entryOf(key);
    const val = valueOf(key, v);
    const sub = entry.sub === undefined ? entry.name : entry.sub;
    if (val.number || entry.subAlways || !val.known) return sub ? `${say(sub)} ${bdNum(val, entry)}` : bdNum(val, entry);
    return val.text;
  }
  // Numbers with their units stay left to right inside Persian text.
  const bdNum = (val, entry) => (val.number || !val.known || !entry.codes ? bd(val.text) : val.text);

  // The pressures of one mode: ranges where both ends are stored.
  function pressureLine(keys, str, skip) {
    const parts = [];
    const done = new Set();
    for (const key of keys) {
      if (done.has(key) || key === skip) continue;
      const entry = entryOf(key);
      if (entry.range) {
        const prefix = key.split('.')[1];
        const base = entry.suffix.replace(/^M(in|ax)/, '');
        const lo = `S.${prefix}.Min${base}`;
        const hi = `S.${prefix}.Max${base}`;
        if (keys.includes(lo) && keys.includes(hi)) {
          done.add(lo);
          done.add(hi);
          const w = RANGE_WORD[entry.range];
          const span = bd(`${settingValue(str[lo])}–${settingValue(str[hi])} ${CMH2O}`);
          parts.push(w ? `${say(w)} ${span}` : span);
          continue;
        }
      }
      done.add(key);
      parts.push(part(key, str[key]));
    }
    return list(parts);
  }

  // A line of switches and values: a switch that is on goes without
  // saying when its line has values; one that is off puts the values
  // after it in brackets (they are still set, only not in use).
  function switchLine(keys, str, extra) {
    const switches = [];
    const rest = [];
    let off = false;
    for (const key of keys) {
      const entry = entryOf(key);
      const val = valueOf(key, str[key]);
      if (entry.role === 'switch') {
        if (val.known && val.code === 1 && entry.codes[1] && (entry.codes === ON_OFF || entry.codes === ATTACHED)) {
          switches.push({ on: true, text: val.text });
          continue;
        }
        if (val.known && val.code === 0) off = true;
        switches.push({ on: false, text: part(key, str[key]) });
      } else {
        rest.push(part(key, str[key]));
      }
    }
    let tail = list(rest);
    if (extra) tail = tail ? `${tail} ${S.lang === 'fa' ? '\u2067' + extra + '\u2069' : extra}` : extra;
    const shown = switches.filter((s) => !s.on).map((s) => s.text);
    if (!shown.length && !tail) return switches.map((s) => s.text).slice(-1).join('');
    if (!shown.length) return tail;
    const head = list(shown);
    if (!tail) return head;
    return off ? `${head} (${tail})` : list([head, tail]);
  }

  const isSettingKey = (key) => key === 'Mode' || key.startsWith('S.') || key === 'Humidifier' || key === 'HeatedTube';
  const rawPair = (key, v) => `${key} = ${num(v) ? String(v) : '—'}`;

  // The lines of one day's settings, in group order:
  // [{ group, label, text, keys: [[key, value], …], raw }]. The mode comes
  // first, then the pressures of the day's mode, then the other modes'.
  function settingRows(summary) {
    const str = (summary && summary.str && typeof summary.str === 'object') ? summary.str : {};
    const keys = Object.keys(str).filter((k) => isSettingKey(k) && num(str[k]));
    const rows = [];
    const prefixes = summary && has(RAMP_PREFIX, summary.mode) ? RAMP_PREFIX[summary.mode] : [];
    const ramp = prefixes.find((p) => keys.some((k) => k.startsWith(`S.${p}.`))) || prefixes[0] || null;
    const rampStart = ramp && keys.includes(`S.${ramp}.StartPress`) ? `S.${ramp}.StartPress` : null;
    const order = Object.keys(KEYS);
    const byLine = new Map();
    const unknown = [];
    for (const key of keys) {
      if (key === 'Mode') continue;
      const entry = entryOf(key);
      if (!entry) {
        unknown.push(key);
        continue;
      }
      const id = key === rampStart ? 'ramp' : entry.line || key;
      if (!byLine.has(id)) byLine.set(id, []);
      byLine.get(id).push(key);
    }
    if (keys.includes('Mode')) {
      rows.push({
        group: 'pressure', label: t('mode'), text: (summary && summary.mode) || settingValue(str.Mode), keys: [['Mode', str.Mode]],
      });
    }
    const lineRank = (id) => {
      if (id === 'p.' + ramp) return -1;
      const ks = byLine.get(id);
      return Math.min(...ks.map((k) => order.indexOf(k)));
    };
    const ids = [...byLine.keys()].sort((a, b) => lineRank(a) - lineRank(b));
    for (const id of ids) {
      const ks = byLine.get(id).sort((a, b) => order.indexOf(a) - order.indexOf(b));
      let text;
      let group;
      if (id.startsWith('p.')) {
        text = pressureLine(ks, str);
        group = 'pressure';
      } else if (id === 'ramp') {
        const own = ks.filter((k) => k !== rampStart);
        const from = rampStart ? `${say(FROM)} ${bd(valueOf(rampStart, str[rampStart]).text)}` : '';
        text = own.length ? switchLine(own, str, from) : `${say(entryOf(rampStart).name)} ${bd(valueOf(rampStart, str[rampStart]).text)}`;
        group = 'comfort';
      } else if (has(LINES, id)) {
        text = switchLine(ks, str);
        group = entryOf(ks[0]).group;
      } else {
        text = valueOf(id, str[id]).known && entryOf(id).codes ? valueOf(id, str[id]).text : bd(valueOf(id, str[id]).text);
        group = entryOf(id).group;
      }
      const label = has(LINES, id) ? say(LINES[id]) : say(entryOf(id).name);
      if (id === 'ramp' && rampStart) ks.push(rampStart);
      rows.push({ group, label, text, keys: [...new Set(ks)].map((k) => [k, str[k]]) });
    }
    for (const key of unknown.sort()) {
      rows.push({ group: 'other', label: key, text: bd(valueOf(key, str[key]).text), keys: [[key, str[key]]] });
    }
    rows.sort((a, b) => GROUPS.indexOf(a.group) - GROUPS.indexOf(b.group));
    for (const r of rows) r.raw = r.keys.map(([k, v]) => rawPair(k, v)).join(' · ');
    return rows;
  }

  // The device's own keys and values of one day, on one line, in the order
  // of the lines in words.
  function settingRawLine(summary) {
    return settingRows(summary).map((r) => r.raw).join(' · ');
  }

  // The mode's number is stored; its name comes with the summaries of the
  // days that had it.
  function modeNames(days) {
    const names = new Map();
    for (const d of Array.isArray(days) ? days : []) {
      if (d && d.str && num(d.str.Mode) && d.mode) names.set(d.str.Mode, d.mode);
    }
    return names;
  }

  // One change { date, name, old, new } in words: { name, old, new, raw }.
  // Values keep their units; numbers stay left to right.
  function settingChangeParts(change, days) {
    const c = change || {};
    const key = String(c.name || '');
    const raw = `${key}: ${num(c.old) ? String(c.old) : '—'} → ${num(c.new) ? String(c.new) : '—'}`;
    if (key === 'Mode') {
      const modes = modeNames(days === undefined ? S.days : days);
      const m = (v) => modes.get(v) || bd(settingValue(v));
      return { name: t('mode'), old: m(c.old), new: m(c.new), raw };
    }
    const entry = entryOf(key);
    const v = (x) => {
      const val = valueOf(key, x);
      return entry && entry.codes && val.known ? val.text : bd(val.text);
    };
    return { name: entry ? say(entry.name) : bd(key), old: v(c.old), new: v(c.new), raw };
  }

  // One change as a sentence of the current language, such as
  // "EPR: full time → ramp only".
  function settingChangeText(change, days) {
    const p = settingChangeParts(change, days);
    return `${p.name}: ${p.old} → ${p.new}`;
  }

  // The card of one day's settings, grouped, each line with its raw keys
  // and values as its hover text.
  function settingsRowsHtml(summary) {
    let group = '';
    let h = '';
    for (const r of settingRows(summary)) {
      if (r.group !== group) {
        group = r.group;
        h += `<tr class="sgroup" data-group="${group}"><th colspan="2" scope="colgroup">${esc(t('sw_g_' + group))}</th></tr>`;
      }
      h += `<tr class="sline" title="${esc(r.raw)}" data-keys="${esc(r.keys.map((k) => k[0]).join(' '))}">` +
        `<td class="slabel">${esc(r.label)}</td><td class="stext">${esc(r.text)}</td></tr>`;
    }
    return h;
  }

  // A click, a right click, Enter or the space bar on the heading of a
  // settings card or a changes table explains it.
  function bindExplain() {
    const open = (el, x, y) => {
      try { Explain.kpi(el.dataset.xpl, x, y); } catch (e) { /* no explanation to show */ }
    };
    document.addEventListener('click', (e) => {
      const el = e.target instanceof Element ? e.target.closest('.swx[data-xpl]') : null;
      if (el) open(el, e.clientX, e.clientY);
    });
    document.addEventListener('contextmenu', (e) => {
      const el = e.target instanceof Element ? e.target.closest('.swx[data-xpl]') : null;
      if (!el) return;
      e.preventDefault();
      open(el, e.clientX, e.clientY);
    });
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      const el = e.target instanceof Element ? e.target.closest('.swx[data-xpl]') : null;
      if (!el) return;
      e.preventDefault();
      const r = el.getBoundingClientRect();
      open(el, r.left + r.width / 2, r.top + r.height / 2);
    });
  }
  bindExplain();

  expose({ settingRows, settingChangeText, settingChangeParts, settingRawLine, settingsRowsHtml });
})();
