// The device settings in words, without a browser: the page's own scripts
// (the basics, the dictionary, the table of settings) run in a context of
// their own, and each case sets the language and the device.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function page() {
  const ctx = { document: { addEventListener() {} }, console };
  ctx.window = ctx;
  vm.createContext(ctx);
  for (const f of ['base.js', 'i18n/i18n.js', 'i18n/de.js', 'i18n/en.js', 'i18n/fa.js', 'settings_words.js']) {
    vm.runInContext(readFileSync(path.join(REPO, 'web', f), 'utf8'), ctx, { filename: f });
  }
  return ctx;
}

const plain = (s) => String(s).replace(/[\u2066\u2069]/g, '');

describe('settings in words', () => {
  const w = page();
  const use = (lang, model, units) => {
    w.S.lang = lang;
    w.S.state = { device: { model: model || 'AirSense 10 AutoSet' }, strUnits: units || {} };
  };
  // The value of one setting in words, as a change to it shows it.
  const word = (key, v) => plain(w.settingChangeParts({ date: '2025-01-02', name: key, old: v, new: v }, []).new);
  // Values made in the other context, as this one's plain data.
  const own = (v) => JSON.parse(JSON.stringify(v));
  const lines = (summary) => own(w.settingRows(summary).map((r) => [r.group, plain(r.label), plain(r.text)]));

  test('every documented code in the three languages', () => {
    const table = [
      ['S.EPR.EPREnable', 0, 'aus', 'off', 'خاموش'],
      ['S.EPR.EPREnable', 1, 'ein', 'on', 'روشن'],
      ['S.EPR.EPRType', 0, 'nur Rampe', 'ramp only', 'فقط هنگام رمپ'],
      ['S.EPR.EPRType', 1, 'ganze Zeit', 'full time', 'تمام وقت'],
      ['S.EPR.ClinEnable', 0, 'nein', 'no', 'خیر'],
      ['S.EPR.ClinEnable', 1, 'ja', 'yes', 'بله'],
      ['S.AS.Comfort', 0, 'Standard', 'standard', 'استاندارد'],
      ['S.AS.Comfort', 1, 'sanft', 'soft', 'نرم'],
      ['S.RampEnable', 0, 'aus', 'off', 'خاموش'],
      ['S.RampEnable', 1, 'ein', 'on', 'روشن'],
      ['S.RampEnable', 2, 'auto', 'auto', 'خودکار'],
      ['S.SmartStart', 0, 'aus', 'off', 'خاموش'],
      ['S.SmartStart', 1, 'ein', 'on', 'روشن'],
      ['S.ABFilter', 0, 'nein', 'no', 'خیر'],
      ['S.ABFilter', 1, 'ja', 'yes', 'بله'],
      ['Humidifier', 0, 'nicht angeschlossen', 'not attached', 'وصل نیست'],
      ['Humidifier', 1, 'angeschlossen', 'attached', 'وصل است'],
      ['HeatedTube', 0, 'nicht angeschlossen', 'not attached', 'وصل نیست'],
      ['HeatedTube', 1, 'angeschlossen', 'attached', 'وصل است'],
      ['S.ClimateControl', 0, 'auto', 'auto', 'خودکار'],
      ['S.ClimateControl', 1, 'manuell', 'manual', 'دستی'],
      ['S.HumEnable', 0, 'aus', 'off', 'خاموش'],
      ['S.HumEnable', 1, 'ein', 'on', 'روشن'],
      ['S.TempEnable', 0, 'aus', 'off', 'خاموش'],
      ['S.TempEnable', 1, 'ein', 'on', 'روشن'],
      ['S.Mask', 0, 'Nasenpolster', 'pillows', 'بالشتک بینی'],
      ['S.Mask', 1, 'Full-Face', 'full face', 'تمام‌صورت'],
      ['S.Mask', 2, 'Nase', 'nasal', 'بینی'],
      ['S.Mask', 3, 'unbekannt', 'unknown', 'نامشخص'],
      ['S.PtAccess', 0, 'Plus (volles Menü)', 'Plus (full menu)', 'Plus (منوی کامل)'],
      ['S.PtAccess', 1, 'On (reduziertes Menü)', 'On (reduced menu)', 'On (منوی کوتاه)'],
    ];
    for (const [key, code, ...want] of table) {
      ['de', 'en', 'fa'].forEach((lang, i) => {
        use(lang);
        assert.equal(word(key, code), want[i], `${key} ${code} in ${lang}`);
      });
    }
  });

  test('unknown codes, keys without codes, unknown keys and other devices show the stored value', () => {
    const cases = [
      // A code outside the documented ones: the number, never a guess.
      { key: 'S.Mask', v: 7, want: '7' },
      { key: 'S.EPR.EPRType', v: 2, want: '2' },
      { key: 'S.RampEnable', v: 0.5, lang: 'de', want: '0,5' },
      // Keys whose codes are not known: the number with the file's unit.
      { key: 'S.Trigger', v: 3, want: '3' },
      { key: 'S.Tube', v: 1, units: { 'S.Tube': 'x' }, want: '1 x' },
      // Numbers with their units, in the language's decimal sign.
      { key: 'S.EPR.Level', v: 3, want: '3 cmH₂O' },
      { key: 'S.RampTime', v: 10, units: { 'S.RampTime': 'min.' }, want: '10 min' },
      { key: 'S.VA.MinEPAP', v: 5.4, lang: 'de', want: '5,4 cmH₂O' },
      { key: 'S.Temp', v: 27, units: { 'S.Temp': 'Celsius' }, want: '27 °C' },
      // A key the table does not know: its value with the file's unit.
      { key: 'S.Foo.Bar', v: 150, units: { 'S.Foo.Bar': 'ms' }, want: '150 ms', name: 'S.Foo.Bar' },
      { key: 'S.LeakAlert', v: 0, want: '0', name: 'S.LeakAlert' },
      // The AirSense 11 numbers its settings its own way: every code a number.
      { key: 'S.EPR.EPRType', v: 1, model: 'AirSense 11 AutoSet', want: '1' },
      { key: 'S.Mask', v: 1, model: 'AirSense_11_AutoSet', want: '1' },
      { key: 'S.Mask', v: 1, model: 'AirCurve 10 VAuto', want: 'full face' },
    ];
    for (const c of cases) {
      use(c.lang || 'en', c.model, c.units);
      const p = w.settingChangeParts({ date: '2025-01-02', name: c.key, old: c.v, new: c.v }, []);
      assert.equal(plain(p.new), c.want, `${c.key} ${c.v} ${c.model || ''}`);
      if (c.name) assert.equal(plain(p.name), c.name);
    }
  });

  test('one day as grouped lines, combined where they read better, with the raw keys', () => {
    use('en', 'AirSense 10 AutoSet', { 'S.Foo': 'ms' });
    const day = {
      date: '2025-01-02',
      mode: 'AutoSet',
      str: {
        'S.Mask': 1, 'S.Foo': 2, 'S.HumLevel': 4, 'S.ClimateControl': 0, 'S.HumEnable': 1, Humidifier: 1,
        'S.RampTime': 10, 'S.RampEnable': 2, 'S.AS.StartPress': 4, 'S.AS.MinPress': 4, 'S.AS.MaxPress': 20,
        'S.C.Press': 8, 'S.C.StartPress': 5, 'S.EPR.Level': 3, 'S.EPR.EPRType': 1, 'S.EPR.EPREnable': 1,
        'S.TempEnable': 0, 'S.Temp': 27, 'S.ABFilter': 0, Mode: 1, AHI: 3.2, 'Leak.95': 0.4, 'S.Bad': null,
      },
    };
    assert.deepEqual(lines(day), [
      ['pressure', 'Mode', 'AutoSet'],
      // The day's mode first; its start pressure is where its ramp begins.
      ['pressure', 'AutoSet', '4–20 cmH₂O'],
      ['pressure', 'CPAP', '8 cmH₂O, start pressure 5 cmH₂O'],
      ['comfort', 'EPR', 'full time, level 3 cmH₂O'],
      ['comfort', 'Ramp', 'auto, 10 min from 4 cmH₂O'],
      ['humidity', 'Humidifier', 'level 4, climate control auto'],
      // Switched off, the values set stay visible in brackets.
      ['humidity', 'Heated tube', 'off (27 °C)'],
      ['accessories', 'Mask', 'full face'],
      ['accessories', 'Antibacterial filter', 'no'],
      ['other', 'S.Foo', '2 ms'],
    ]);
    const rows = w.settingRows(day);
    assert.equal(rows[4].raw, 'S.RampEnable = 2 · S.RampTime = 10 · S.AS.StartPress = 4');
    assert.equal(rows[0].raw, 'Mode = 1');
    // Every setting of the day once on the methods' line, nothing else.
    const raw = w.settingRawLine(day).split(' · ').sort();
    const want = Object.entries(day.str).filter(([k, v]) => typeof v === 'number' && !['AHI', 'Leak.95'].includes(k))
      .map(([k, v]) => `${k} = ${v}`).sort();
    assert.deepEqual(raw, want);

    // Persian: its own list comma, each part isolated right to left,
    // numbers kept left to right.
    use('fa');
    const fa = w.settingRows(day).find((r) => r.keys[0][0] === 'S.EPR.EPREnable');
    assert.equal(fa.text, '\u2067تمام وقت\u2069، \u2067سطح \u20663 cmH₂O\u2069\u2069');

    // EPR switched off, and an unknown code inside a combined line.
    use('de');
    assert.deepEqual(lines({ str: { 'S.EPR.EPREnable': 0, 'S.EPR.EPRType': 0, 'S.EPR.Level': 2 } }),
      [['comfort', 'EPR', 'aus (nur Rampe, Stufe 2 cmH₂O)']]);
    assert.deepEqual(lines({ str: { 'S.EPR.EPREnable': 1, 'S.EPR.EPRType': 5, 'S.EPR.Level': 2 } }),
      [['comfort', 'EPR', 'Art 5, Stufe 2 cmH₂O']]);
    assert.deepEqual(lines({ mode: 'constructor', str: { Mode: 4, 'S.__proto__': 1 } }),
      [['pressure', 'Modus', 'constructor'], ['other', 'S.__proto__', '1']]);
    // The AirSense 11's prefixes: AutoSet's pressures and ramp, and those of
    // AutoSet for Her, in words (its codes stay numbers).
    use('en', 'AirSense 11 AutoSet');
    assert.deepEqual(lines({
      mode: 'AutoSet',
      str: {
        Mode: 1, 'S.A.MinPress': 4, 'S.A.MaxPress': 20, 'S.A.StartPress': 5, 'S.AFH.MinPress': 4, 'S.AFH.StartPress': 4,
        'S.C.Press': 8, 'S.RampEnable': 1, 'S.RampTime': 15,
      },
    }), [
      ['pressure', 'Mode', 'AutoSet'],
      ['pressure', 'AutoSet', '4–20 cmH₂O'],
      ['pressure', 'CPAP', '8 cmH₂O'],
      ['pressure', 'AutoSet for Her', 'minimum pressure 4 cmH₂O, start pressure 4 cmH₂O'],
      ['comfort', 'Ramp', 'type 1, 15 min from 5 cmH₂O'],
    ]);
    // Nothing to show.
    assert.deepEqual(own(w.settingRows({ str: { AHI: 2 } })), []);
    assert.deepEqual(own(w.settingRows(null)), []);
  });

  test('a change as a sentence', () => {
    use('en');
    const days = [{ date: '2025-01-01', mode: 'AutoSet', str: { Mode: 1 } }, { date: '2025-01-02', mode: 'CPAP', str: { Mode: 0 } }];
    const cases = [
      [{ name: 'S.EPR.EPRType', old: 1, new: 0 }, 'EPR: full time → ramp only'],
      [{ name: 'S.Mask', old: 0, new: 1 }, 'Mask: pillows → full face'],
      [{ name: 'S.VA.PS', old: 4, new: 3.2 }, 'Pressure support (VAuto): 4 cmH₂O → 3.2 cmH₂O'],
      [{ name: 'S.A.MinPress', old: 7, new: 6.6 }, 'Minimum pressure (AutoSet): 7 cmH₂O → 6.6 cmH₂O'],
      [{ name: 'S.Mask', old: 1, new: 9 }, 'Mask: full face → 9'],
      [{ name: 'Mode', old: 1, new: 0 }, 'Mode: AutoSet → CPAP'],
      // A mode no day names stays its number.
      [{ name: 'Mode', old: 1, new: 5 }, 'Mode: AutoSet → 5'],
      [{ name: 'S.Odd', old: 1, new: 2 }, 'S.Odd: 1 → 2'],
      // Names of the object machinery are keys like any other.
      [{ name: 'toString', old: 1, new: 2 }, 'toString: 1 → 2'],
    ];
    for (const [c, want] of cases) assert.equal(plain(w.settingChangeText({ date: '2025-01-02', ...c }, days)), want);
    use('de');
    assert.equal(plain(w.settingChangeText({ date: '2025-01-02', name: 'S.RampEnable', old: 0, new: 2 }, days)), 'Rampe: aus → auto');
    assert.equal(w.settingChangeParts({ name: 'S.RampEnable', old: 0, new: 2 }, days).raw, 'S.RampEnable: 0 → 2');
  });
});
