// The patient report and the professional report in a real Chromium.
// Hand-made summaries, answered in the browser for /api/overview, check the
// period figures against values worked out by hand; the real cards check
// the professional report against figures computed here from the
// program's own summaries, and are printed to PDF from both themes and
// read back with poppler-utils.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cardsDir, launchBrowser, loadedState, openHandMade, openShell, outFile, startApp, VERSION, withPage } from './harness.mjs';

const REAL_CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];

const LOADED = loadedState({
  profile: { id: 'p1', name: 'Erika Muster' },
  strUnits: { 'S.Press': 'cmH2O', 'S.EPR': '' },
  warnings: ['DATALOG/20250220/x.edf: bad header', 'STR.edf: short record'],
});

const PROFILES = { active: 'p1', profiles: [{ id: 'p0', name: 'Max' }, { id: 'p1', name: 'Erika Muster', birth: '1961-04-12' }] };

const NON_LATIN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/;
const plain = (s) => String(s).replace(/[\u2066-\u2069]/g, '').replace(/\s+/g, ' ').trim();
const addDays = (date, n) => new Date(Date.parse(date + 'T00:00:00Z') + n * 86400000).toISOString().slice(0, 10);

// A night as the program lists it.
function night(date, hours, { ahi = 1, counts = {}, source = 'detail', stats = {}, idx = {}, csrMin = 0, str, mode } = {}) {
  const d = { date, sessions: source === 'detail' ? 1 : 0, hours, counts, ahi, idx, stats, csrMin, source };
  if (str) d.str = str;
  if (mode) d.mode = mode;
  return d;
}

const st = (med, p95, max, extra = {}) => Object.assign({ med, p95, max, min: 0, mean: 0, n: 9000 }, extra);
const dev = (med, p95, max) => ({ med, p95, max, min: 0, mean: 0, n: 0 });

async function waitView(page, name) {
  await page.waitForFunction((n) => document.querySelector('#main').dataset.view === n &&
    (n !== 'report' && n !== 'doctor' ? true : !!document.querySelector('#main .rp')), name, { timeout: 15000 });
}

// The professional report's rows as label → value, section by section.
async function doctorRows(page) {
  return page.evaluate(() => {
    const out = {};
    for (const tr of document.querySelectorAll('.rpsec .kv tr')) {
      const th = tr.querySelector('th[scope="row"]');
      const td = tr.querySelector('td');
      if (th && td) out[th.textContent.replace(/[\u2066-\u2069]/g, '')] = td.textContent.replace(/[\u2066-\u2069]/g, '');
    }
    return out;
  });
}

const headerLines = (page) => page.evaluate(() => [...document.querySelectorAll('.rph-meta .rph-row')]
  .map((r) => [r.querySelector('dt').textContent, r.querySelector('dd').textContent.replace(/[\u2066-\u2069]/g, '')]));

describe('reports with hand-made summaries', () => {
  let app;
  let browser;
  before(async () => {
    app = await startApp();
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  // A page whose program has these summaries and profiles, with settings
  // stored beforehand, showing `hash`.
  // `oximetry` answers /api/oximetry/nights when given.
  function withDays(days, { hash = '#/doctor', settings = {}, profiles = PROFILES, state = LOADED, oximetry } = {}, fn) {
    return withPage(browser, async (page) => {
      await openHandMade(page, app.url, {
        api: {
          state,
          overview: { days },
          profiles: profiles || ((r) => r.fulfill({ status: 500, json: { error: 'profiles unreadable' } })),
          ...(oximetry ? { 'oximetry/nights': { nights: oximetry } } : {}),
        },
        settings,
        hash,
      });
      await waitView(page, hash.split('/')[1]);
      await fn(page);
    });
  }

  test('aggregate: figures worked out by hand', async () => {
    const detail = night('2025-03-01', 6, {
      ahi: 3.5,
      counts: { OA: 12, CA: 3, H: 6, RERA: 3 },
      csrMin: 10,
      idx: { 'LeakOver%': 2, 'SpO2<90%': 1.5 },
      stats: {
        leak: st(4, 20, 40), press: st(10, 12, 14), epap: st(8, 9, 9.5), rr: st(15, 18, 22), vt: st(500, 700, 900),
        mv: st(7, 9, 11), spo2: st(95, 97, 99, { min: 88, mean: 95 }), pulse: st(60, 70, 80),
      },
    });
    // Known only from STR.edf: the device's own figures, no samples.
    const strOnly = night('2025-03-02', 4, {
      ahi: 5, source: 'str', idx: { AI: 3, HI: 2 },
      stats: { leak: dev(8, 30, 0), press: dev(12, 14, 15), epap: dev(9, 10, 11), rr: dev(17, 19, 25), vt: dev(400, 600, 800), mv: dev(8, 10, 12) },
    });
    // No AHI and a leak record of zeros (no sample): counts for use only.
    const bare = night('2025-03-03', 5, { ahi: -1, source: 'str', stats: { leak: dev(0, 0, 0) } });
    const cases = [
      {
        name: '8 h at AHI 2 and 2 h at AHI 10',
        days: [night('2025-02-01', 8, { ahi: 2 }), night('2025-02-02', 2, { ahi: 10 })],
        want: { cal: 2, used: 2, comp: 1, H: 10, avgAll: 5, avgUsed: 5, medUsed: 5, ahi: 3.6, ahiMed: 6, ahiMax: 10 },
      },
      {
        name: '3.9 h is used but not compliant, 4.0 h is; the gap is a calendar day',
        days: [night('2025-02-01', 3.9), night('2025-02-03', 4.0)],
        want: { cal: 3, used: 2, comp: 1, H: 7.9, avgAll: 7.9 / 3, medUsed: 3.95 },
      },
      {
        name: 'a night without use counts nowhere but in the calendar; odd median',
        days: [night('2025-02-01', 5, { ahi: 1 }), night('2025-02-02', 0, { ahi: 7 }), night('2025-02-03', 9, { ahi: 3 }),
          night('2025-02-04', 6, { ahi: 2 })],
        want: { cal: 4, used: 3, comp: 3, medUsed: 6, ahi: 2.2, ahiMed: 2, ahiMax: 3 },
      },
      {
        name: 'even median interpolates between the middle ranks',
        days: [night('2025-02-01', 9), night('2025-02-02', 5), night('2025-02-03', 7), night('2025-02-04', 6)],
        want: { medUsed: 6.5 },
      },
      {
        name: 'nights from STR.edf: usage, AHI, leak, pressure, respiration; not the indices, CSR, oximetry, pulse',
        days: [detail, strOnly, bare],
        want: {
          cal: 3, used: 3, comp: 3, H: 15, nDet: 1, nStr: 2,
          ahi: 4.1, ahiMed: 4.25, ahiMax: 5,
          oai: 2, cai: 0.5, hi: 1, uai: 0, rerai: 0.5, csr: 10, csrN: 1,
          leakMed: 5.6, leakP95: 24, leakMax: 30, leakOver: 2,
          pMed: 10.8, pP95: 12.8, pMax: 15, eMed: 8.4, eP95: 9.4,
          rr: 15.8, vt: 460, mv: 7.4,
          spo2Mean: 95, spo2Min: 88, t90: 1.5, pulse: 60,
        },
      },
      {
        name: 'oximetry without samples is no oximetry',
        days: [night('2025-02-01', 6, { stats: { spo2: { med: 0, p95: 0, max: 0, min: 0, mean: 0, n: 0 } }, idx: { 'SpO2<90%': 0 } })],
        want: { spo2Mean: null, spo2Min: null, t90: null, pulse: null, csr: 0, csrN: 0 },
      },
      {
        name: 'only nights from STR.edf: no per-type index, no CSR',
        days: [strOnly],
        want: { nDet: 0, nStr: 1, oai: null, rerai: null, csr: null, csrN: 0, leakOver: null, ahi: 5 },
      },
      {
        name: 'no use at all',
        days: [night('2025-02-01', 0, { ahi: -1 })],
        want: { cal: 1, used: 0, comp: 0, H: 0, avgAll: 0, avgUsed: null, medUsed: null, ahi: null, ahiMed: null, ahiMax: null, leakMed: null },
      },
      {
        name: 'an empty period',
        days: [],
        want: { cal: 0, used: 0, H: 0, avgAll: null, avgUsed: null, ahi: null, pMax: null },
      },
    ];
    await withDays([night('2025-02-01', 6)], {}, async (page) => {
      for (const c of cases) {
        const got = await page.evaluate((days) => aggregate(periodDays('all', days)), c.days);
        for (const [k, v] of Object.entries(c.want)) {
          if (v === null) assert.equal(got[k], null, `${c.name}: ${k}`);
          else assert.ok(Math.abs(got[k] - v) < 1e-9, `${c.name}: ${k} = ${got[k]}, expected ${v}`);
        }
      }
    });
    // The first case as drawn.
    await withDays(cases[0].days, { settings: { rp: 'all' } }, async (page) => {
      const rows = await doctorRows(page);
      assert.equal(rows['AHI (stundengewichtet)'], '3,60 /h');
      assert.equal(rows['Median des nächtlichen AHI'], '6,00 /h');
      assert.equal(rows['Höchster nächtlicher AHI'], '10,00 /h');
    });
  });

  test('period: counted back from the last night, never before the first, calendar days with gaps', async () => {
    const days = [...[0, 1, 2, 3, 4].map((i) => night(addDays('2025-01-01', i), 6)), night('2025-02-20', 3.9), night('2025-02-25', 7)];
    await withDays(days, {}, async (page) => {
      const r = await page.evaluate(() => [7, 30, 90, 365, 'all'].map((c) => {
        const p = periodDays(c);
        return [p.from, p.to, p.cal, p.days.map((d) => d.date).join(' ')];
      }));
      assert.deepEqual(r, [
        ['2025-02-19', '2025-02-25', 7, '2025-02-20 2025-02-25'],
        ['2025-01-27', '2025-02-25', 30, '2025-02-20 2025-02-25'],
        ['2025-01-01', '2025-02-25', 56, days.map((d) => d.date).join(' ')],
        ['2025-01-01', '2025-02-25', 56, days.map((d) => d.date).join(' ')],
        ['2025-01-01', '2025-02-25', 56, days.map((d) => d.date).join(' ')],
      ]);
      // The default is 30 days: 1 of 30 calendar days with 4 hours.
      const rows = await doctorRows(page);
      assert.deepEqual([rows.Kalendertage, rows['Nächte mit Nutzung'], rows['Nächte ≥ 4 h']], ['30', '2', '1 von 30 Tagen = 3,3 %']);
      assert.equal(rows['Ø Nutzung pro Kalendertag'], '0:22');
      assert.equal(rows['Nutzung gesamt'], '10,9 h');
      assert.equal(await page.evaluate(() => periodDays('all', []).cal), 0);
    });
  });

  test('professional report: sections, setting changes around the period start, nights newest first', async () => {
    const set = (press, epr, mode) => ({ 'S.Press': press, 'S.EPR': epr, Mode: mode, Duration: 400 });
    const days = [
      night('2025-02-10', 6, { str: set(9, 2, 0), mode: 'CPAP' }),
      night('2025-02-17', 6, { str: set(9, 2, 0), mode: 'CPAP' }),
      // Changed on the day before the period: not listed.
      night('2025-02-18', 6, { str: set(9, 3, 0), mode: 'CPAP' }),
      // Changed on the first day of the period: listed against the last earlier value.
      night('2025-02-19', 5.5, {
        str: set(10, 3, 1), mode: 'APAP', counts: { OA: 3, H: 2, RERA: 1 }, ahi: 0.91, csrMin: 4.5,
        stats: { leak: st(3, 18.25, 30), press: st(9.5, 10.5, 11), epap: st(8, 8.75, 9), spo2: st(95, 97, 99, { min: 87, mean: 94.5 }) },
        idx: { 'SpO2<90%': 1.25, 'LeakOver%': 0.5 },
      }),
      night('2025-02-21', 7, { source: 'str', ahi: -1, str: { 'S.Press': 10, Duration: 420 }, mode: 'APAP', stats: { leak: dev(6, 24, 0) } }),
      night('2025-02-25', 4.5, { str: set(10, 3, 1), mode: 'APAP', counts: { CA: 9 }, ahi: 2 }),
    ];
    // The device's daily values contradict two nights; one of them lies
    // before the period.
    days[5].checks = [{ k: 'usage', sessions: 4.5, device: 5.667 }, { k: 'noEvents', deviceAhi: 2.5 }];
    days[1].checks = [{ k: 'usage', sessions: 6, device: 7 }];
    await withDays(days, { settings: { rp: 7 } }, async (page) => {
      const rows = await doctorRows(page);
      const want = {
        Kalendertage: '7', 'Nächte mit Nutzung': '3', 'Nächte ≥ 4 h': '3 von 7 Tagen = 42,9 %',
        'Ø Nutzung pro Nacht mit Nutzung': '5:40', 'Median der Nutzung (Nächte mit Nutzung)': '5:30',
        'AHI (stundengewichtet)': '1,40 /h', 'Höchster nächtlicher AHI': '2,00 /h',
        'OAI (obstruktive Apnoen)': '0,30 /h', 'CAI (zentrale Apnoen)': '0,90 /h', 'RERA-Index': '0,10 /h',
        'Cheyne-Stokes-Atmung (Minuten / Nächte)': '4,5 min / 1',
        'Leckage 95. Perzentil': '21,5 L/min', 'Höchstes nächtliches 95. Perzentil': '24,0 L/min',
        'Zeit über der Zählgrenze 24 L/min': '0,5 %',
        'Druck / IPAP Maximum': '11,0 cmH₂O', 'EPAP 95. Perzentil': '8,8 cmH₂O',
        'Atemzugvolumen (Median)': '—',
        // The device's saturation rows name their source.
        'SpO₂ Mittelwert · Gerät': '94,5 %', 'SpO₂ Minimum · Gerät': '87 %', 'Zeit mit SpO₂ < 90 % · Gerät': '1,25 %',
        'Puls (Median) · Gerät': '—',
        Gerät: 'AirSense 10 AutoSet', SN: '22201559950', PCD: '37028',
        'Nächte mit Detaildaten (DATALOG)': '2', 'Nächte nur mit Tageswerten (STR.edf)': '1', 'Hinweise beim Einlesen': '2',
        'Nächte mit Abweichung von den Tageswerten des Geräts': '1',
      };
      for (const [k, v] of Object.entries(want)) assert.equal(rows[k], v, k);
      // Listed by date, without the finding before the period.
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.rs-quality tr.rpcheck')]
        .map((tr) => tr.textContent.replace(/[\u2066\u2069]/g, ''))),
      ['2025-02-25 Nutzung 4:30, laut Gerät 5:40 · keine Ereignisdatei, AHI laut Gerät 2,50/h']);
      assert.equal(await page.getAttribute('.rs-quality a[href^="#/daily/"]', 'href'), '#/daily/2025-02-25');
      // The settings of the period's latest night with settings, by the device view's card.
      const settings = await page.evaluate(() => ({
        head: document.querySelector('.rs-dev .settings h3').textContent,
        rows: [...document.querySelectorAll('.rs-dev .settings tr')].map((tr) => tr.textContent.replace(/[\u2066-\u2069]/g, '')),
      }));
      // Keys the table of settings does not know stand as they are, after the four groups.
      assert.deepEqual(settings, {
        head: 'Geräteeinstellungen (2025-02-25)',
        rows: ['Druck', 'ModusAPAP', 'Weitere Gerätewerte', 'S.EPR3', 'S.Press10 cmH2O'],
      });
      const bold = await page.evaluate(() => [...document.querySelectorAll('.rpsec b')].map((b) => b.textContent));
      assert.ok(bold.includes('42,9 %') && bold.includes('1,40 /h'), bold.join(' | '));

      const chg = await page.evaluate(() => ({
        title: document.querySelector('.rs-chg h3').textContent,
        rows: [...document.querySelectorAll('.rs-chg tr')].map((tr) => tr.textContent.replace(/[\u2066-\u2069]/g, '')),
      }));
      // One line per setting on the summary: before the period's first
      // change, after its last, and when; the device's own keys on hover.
      assert.deepEqual(chg.rows, ['ModusCPAP → APAPam 2025-02-19', 'S.Press9 cmH2O → 10 cmH2Oam 2025-02-19']);
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.rs-chg tr')].map((tr) => tr.title)),
        ['Mode: 0 → 1', 'S.Press: 9 → 10']);
      assert.equal(chg.title, 'Einstellungsänderungen im Zeitraum 2');

      // Every change, under the night it took effect.
      const table = await page.evaluate(() => [...document.querySelectorAll('.rpntab tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.textContent.replace(/[\u2066-\u2069]/g, ''))));
      assert.deepEqual(table, [
        ['2025-02-25', '4:30', '2,00', '', '9', '', '', '', '—', '—', '—', '', 'DATALOG'],
        ['2025-02-21', '7:00', '—', '', '', '', '', '', '24,0', '—', '—', '', 'STR'],
        ['2025-02-19', '5:30', '0,91', '3', '', '2', '', '1', '18,3', '10,5', '8,8', '87', 'DATALOG'],
        ['', 'Modus CPAP → APAP · S.Press 9 cmH2O → 10 cmH2O'],
      ]);
      // Four trend charts; the pressure chart has no marker line and reaches at least 10.
      const charts = await page.evaluate(() => S.charts.map((u) => [u.height, u.scales.y.max]));
      assert.deepEqual(charts.map((c) => c[0]), [170, 150, 150, 150]);
      assert.ok(Math.abs(charts[3][1] - 1.1 * 10.5) < 1e-9, `pressure axis ${charts[3][1]}`);
      const methods = await page.evaluate(() => [...document.querySelectorAll('.rpmethod li')].map((li) => li.textContent));
      assert.equal(methods.length, 10);
      assert.ok(methods[4].includes('24 L/min') && !methods.join().includes('{l}'));
      // The settings shown in words, on one line as the device stores them.
      assert.equal(methods[9].replace(/[\u2066-\u2069]/g, ''),
        'Geräteeinstellungen vom 2025-02-25, wie das Gerät sie speichert: Mode = 1 · S.EPR = 3 · S.Press = 10');
      const foot = await page.evaluate(() => [document.querySelector('.rp-doctor .rpfoot').textContent, MAKER]);
      assert.ok(foot[0].includes('Pellumor v' + VERSION) && foot[0].includes(foot[1].address) && foot[0].includes(foot[1].webLabel), foot[0]);

      // A row opens its night.
      await page.click('.rpntab tbody tr[data-date="2025-02-21"] td:nth-child(4)');
      await waitView(page, 'daily');
      assert.equal(await page.evaluate(() => location.hash), '#/daily/2025-02-21');
    });

    // Without oximetry the section shrinks to one line; without nights the
    // tables are empty and no chart is drawn.
    await withDays([night('2025-02-01', 6)], {}, async (page) => {
      assert.equal(plain(await page.locator('.rs-ox').innerText()), 'Oxymetrie Keine Oxymetriedaten im Zeitraum.');
      assert.equal(await page.locator('.rs-chg td').innerText(), 'keine');
    });
    await withDays([], {}, async (page) => {
      const r = await page.evaluate(() => ({
        charts: S.charts.length, rows: document.querySelectorAll('.rpntab tbody tr').length,
        sections: document.querySelectorAll('.rpsec').length, period: document.querySelector('.rph-period dd').textContent,
      }));
      assert.deepEqual(r, { charts: 0, rows: 0, sections: 11, period: '—' });
      assert.equal((await doctorRows(page))['AHI (stundengewichtet)'], '—');
    });
  });

  test('nights table: the device\'s lowest saturation, else the oximeter\'s, named as its source', async () => {
    // The oximeter's nightly figures as the server answers them.
    const rec = (spo2Min) => ({ figures: { hours: 6, spo2Median: 95, spo2Min, below90Pct: 1.5, below88Pct: 0.5, desat3: 6, desat4: 3, pulseMedian: 60, pulseMin: 50, pulseMax: 80 } });
    const spo2 = { stats: { spo2: st(95, 97, 99, { min: 87, mean: 94.5 }) } };
    const days = [
      night('2025-02-19', 6, spo2),
      night('2025-02-20', 6),
      night('2025-02-21', 7, { source: 'str', ahi: -1 }),
      night('2025-02-23', 5),
      night('2025-02-24', 5, spo2),
    ];
    // [date, SpO2 cell, its source or none, source column]
    const cases = [
      ['2025-02-24', '87', null, 'DATALOG'], // the device's own, no recording
      ['2025-02-23', '', null, 'DATALOG'], // neither
      ['2025-02-22', '86', 'oximeter', 'Oximeter'], // a recording on a date the card has no day for
      ['2025-02-21', '88', 'oximeter', 'STR · Oximeter'],
      ['2025-02-20', '84', 'oximeter', 'DATALOG · Oximeter'],
      ['2025-02-19', '87', null, 'DATALOG'], // the device's own wins over a recording
    ];
    const oximetry = { '2025-02-19': rec(80), '2025-02-20': rec(84), '2025-02-21': rec(88), '2025-02-22': rec(86), '2025-03-09': rec(70) };
    await withDays(days, { settings: { rp: 'all' }, oximetry }, async (page) => {
      const table = await page.evaluate(() => [...document.querySelectorAll('.rpntab tbody tr.rpnight')].map((tr) => {
        const td = [...tr.querySelectorAll('td')];
        return [tr.dataset.date, td[11].textContent, td[11].dataset.source || null, td[12].textContent, td.length];
      }));
      assert.deepEqual(table, cases.map((c) => [...c, 13]), 'newest first; the recording after the period stays out');
      // The summary counts the same nights and finds the same lowest value.
      const rows = await doctorRows(page);
      assert.equal(rows['Nächte mit Aufzeichnung · Oximeter'], '3');
      assert.equal(rows['SpO₂ Minimum · Gerät'], '87 %');
      assert.equal(rows['SpO2-Tiefstwert (%) · Oximeter'], '84');
      await page.click('.rpntab tbody tr[data-date="2025-02-22"] td:nth-child(13)');
      await waitView(page, 'daily');
      assert.equal(await page.evaluate(() => location.hash), '#/daily/2025-02-22');
    });
  });

  test('pressure labels follow the modes of the period\'s nights', async () => {
    const days = (...modes) => modes.map((mode, i) => night(addDays('2025-03-01', i), 6,
      { mode, stats: { press: st(10, 12, 13), epap: st(8, 10, 11) } }));
    for (const [what, list, lang, press, epap] of [
      ['CPAP and APAP', days('AutoSet', 'CPAP', 'AutoSet for Her'), 'de', 'Druck Median', 'EPAP (Entlastung) Median'],
      ['CPAP and APAP', days('AutoSet', 'CPAP'), 'en', 'Pressure median', 'EPAP (relief) median'],
      ['CPAP and APAP', days('AutoSet', 'CPAP'), 'fa', 'میانهٔ فشار', 'میانهٔ EPAP (کاهش فشار بازدم)'],
      ['bilevel', days('VAuto', 'S', undefined), 'de', 'IPAP Median', 'EPAP Median'],
      ['both kinds', days('VAuto', 'AutoSet'), 'de', 'Druck / IPAP Median', 'EPAP Median'],
      ['no known mode', days(undefined, 'Mode 2'), 'en', 'Pressure / IPAP median', 'EPAP median'],
    ]) {
      await withDays(list, { settings: { rp: 'all', lang } }, async (page) => {
        const rows = await doctorRows(page);
        assert.equal(rows[press], '10,0 cmH₂O'.replace(',', lang === 'de' ? ',' : '.'), `${what} ${lang}: ${press}`);
        assert.equal(rows[epap], '8,0 cmH₂O'.replace(',', lang === 'de' ? ',' : '.'), `${what} ${lang}: ${epap}`);
      });
    }
  });

  test('patient report: tiles that explain, charts with marker lines, general information', async () => {
    const days = Array.from({ length: 12 }, (_, i) => night(addDays('2025-03-01', i), 5 + (i % 3), {
      ahi: 1 + (i % 4) / 2, stats: { leak: st(2, 10 + i, 30), press: st(9 + (i % 2), 11, 12) },
    }));
    const settings = { refs: { usage: { on: true, v: 12 }, ahi: { on: true, v: 15 }, leak: { on: false, v: 24 } } };
    await withDays(days, { hash: '#/report', settings }, async (page) => {
      const tiles = await page.evaluate(() => [...document.querySelectorAll('.rptile')].map((el) => [
        el.dataset.xpl, el.querySelector('.l').textContent, el.querySelector('.v').textContent, el.querySelector('.s').textContent]));
      const a = await page.evaluate(() => aggregate(periodDays()));
      assert.deepEqual(tiles, [
        // The period starts with the first night: 12 calendar days, not 30.
        ['compliance', 'Nutzung', '100,0%', '12 von 12 Kalendertagen mit mindestens 4 Stunden · Ø\u00a06:00 pro Nacht mit Nutzung'],
        ['ahi', 'Atmung (AHI)', a.ahi.toFixed(2).replace('.', ',') + '/h', 'Ereignisse pro Stunde im Durchschnitt'],
        ['leak95', 'Leckage (95. Perzentil)', '15,6L/min', '95 % der Zeit unter diesem Wert (L/min)'],
        ['press', 'Druck', '9,5cmH₂O', 'Druck im Mittel, 95 % unter 11,0 cmH₂O'],
      ]);
      // Click and right click open the explanation of the tile's figure.
      await page.evaluate(() => {
        window.kpiCalls = [];
        Explain.kpi = (...args) => window.kpiCalls.push(args);
      });
      for (const id of ['compliance', 'ahi', 'leak95', 'press']) await page.click(`.rptile[data-xpl="${id}"]`);
      await page.click('.rptile[data-xpl="press"]', { button: 'right' });
      assert.deepEqual(await page.evaluate(() => window.kpiCalls.map((c) => c[0])), ['compliance', 'ahi', 'leak95', 'press', 'press']);

      // Usage and AHI over the period, each raised to its marker line.
      const charts = await page.evaluate(() => S.charts.map((u) => ({ n: u.data[0].length, max: u.scales.y.max })));
      assert.deepEqual(charts.map((c) => c.n), [12, 12]);
      assert.ok(Math.abs(charts[0].max - 13.2) < 1e-9 && Math.abs(charts[1].max - 16.5) < 1e-9, JSON.stringify(charts));

      const gi = await page.evaluate(() => ({
        title: document.querySelector('.rpgi h3').textContent,
        note: document.querySelector('.rpgi .rpnote').textContent,
        terms: [...document.querySelectorAll('.rpgi dt')].map((e) => e.textContent),
        foot: document.querySelector('.rpfoot').textContent,
      }));
      assert.deepEqual([gi.title, gi.note, gi.terms], [await page.evaluate(() => PURPOSE.tx('gen_title')),
        await page.evaluate(() => PURPOSE.tx('gen_note')), ['Nutzung', 'AHI', 'Leckage', 'Druck']]);
      assert.ok(gi.foot.includes('keine Diagnose') && gi.foot.includes('Halvoratek') && gi.foot.includes(await page.evaluate(() => MAKER.webLabel)));
    });

    // Without any used night: no night of 4 hours in one calendar day, as
    // every other view says; the other figures are "—" without a unit.
    await withDays([night('2025-03-01', 0, { ahi: -1 })], { hash: '#/report' }, async (page) => {
      const v = await page.evaluate(() => [...document.querySelectorAll('.rptile .v')].map((e) => e.textContent));
      assert.deepEqual(v, ['0,0%', '—', '—', '—']);
    });
  });

  test('header: profile with birth date, period, device and modes, creation; a failed profile request', async () => {
    const days = [night('2025-02-10', 6, { mode: 'CPAP' }), night('2025-02-20', 6, { mode: 'APAP' }),
      night('2025-02-21', 6, { mode: 'CPAP' }), night('2025-02-22', 6), night('2025-02-25', 6, { mode: 'APAP' })];
    const today = new Date().toISOString().slice(0, 10);
    await withDays(days, { settings: { rp: 7 } }, async (page) => {
      assert.deepEqual(await headerLines(page), [
        ['Profil', 'Erika Muster (geb. 1961-04-12)'],
        ['Zeitraum', '2025-02-19 – 2025-02-25 (7 Tage)'],
        ['Gerät', 'AirSense 10 AutoSet · SN 22201559950 · Modus: APAP, CPAP'],
        ['Erstellt', `${today} · Pellumor v${VERSION}`],
      ]);
      const logo = await page.evaluate(() => [document.querySelector('.rph-logo').getAttribute('src'), document.querySelector('.rph-logo').alt]);
      assert.deepEqual(logo, ['halvoratek-logo.svg', 'Halvoratek']);
      assert.equal(await page.locator('.rphead h2').innerText(), 'Datenbericht für Fachpersonal – Gerätedaten CPAP/BiPAP');
    });
    const state = Object.assign({}, LOADED, { device: { model: '', serial: '' } });
    await withDays(days, { hash: '#/report', profiles: null, state }, async (page) => {
      const lines = await headerLines(page);
      assert.deepEqual([lines[0][1], lines[2][1]], ['—', '— · Modus: CPAP, APAP']);
    });
  });

  test('the period is shared: switched in one report, switched in the other', async () => {
    const days = Array.from({ length: 400 }, (_, i) => night(addDays('2024-01-01', i), 6));
    await withDays(days, {}, async (page) => {
      const look = () => page.evaluate(() => ({
        labels: [...document.querySelectorAll('.rpbar button')].map((b) => b.textContent),
        pressed: [...document.querySelectorAll('.rpbar [aria-pressed="true"]')].map((b) => b.textContent),
        stored: localStorage.getItem('plm.rp'),
        cal: document.querySelector('.rph-period dd').textContent,
        rows: document.querySelectorAll('.rpntab tbody tr').length,
      }));
      const first = await look();
      assert.deepEqual(first.labels, ['7 Tage', '30 Tage', '90 Tage', '365 Tage', 'Alle']);
      assert.deepEqual([first.pressed, first.stored, first.rows], [['30 Tage'], null, 30]);
      const charts = await page.evaluate(() => S.charts.length);
      await page.click('.rpbar [data-rp="all"]');
      const all = await look();
      assert.deepEqual([all.pressed, all.stored, all.rows, plain(all.cal)], [['Alle'], '"all"', 400, '2024-01-01 – 2025-02-03 (400 Tage)']);
      assert.equal(await page.evaluate(() => S.charts.length), charts, 'the old charts were destroyed');
      await page.evaluate(() => { location.hash = '#/report'; });
      await waitView(page, 'report');
      assert.deepEqual((await look()).pressed, ['Alle']);
      assert.equal(await page.evaluate(() => S.charts[0].data[0].length), 400);
      await page.click('.rpbar [data-rp="7"]');
      assert.equal((await look()).stored, '7');
      await page.evaluate(() => { location.hash = '#/doctor'; });
      await waitView(page, 'doctor');
      assert.deepEqual([(await look()).pressed, (await look()).rows], [['7 Tage'], 7]);
    });
    // A stored value that is no period falls back to 30 days.
    await withDays(days, { settings: { rp: 14 } }, async (page) => {
      assert.equal(await page.evaluate(() => document.querySelector('.rpbar [aria-pressed="true"]').dataset.rp), '30');
    });
  });

  test('texts: three languages with the same keys, Persian right to left, German for a missing key', async () => {
    const days = Array.from({ length: 20 }, (_, i) => night(addDays('2025-03-01', i), 6, {
      stats: { leak: st(2, 12, 20), spo2: st(95, 97, 99, { min: 90, mean: 95 }) },
    }));
    await withDays(days, {}, async (page) => {
      const t = await page.evaluate(() => rt.table);
      const keys = (l) => Object.keys(t[l]).sort();
      assert.deepEqual(keys('en'), keys('de'));
      assert.deepEqual(keys('fa'), keys('de'));
      for (const l of ['de', 'en', 'fa']) {
        assert.equal(t[l].gi.length, 4, l);
        assert.ok(t[l].gi.every((p) => p.length === 2 && p[0].length > 0 && p[1].length > 60), l);
        assert.equal(t[l].method.length, 9, l);
        for (const [k, v] of Object.entries(t[l])) {
          const holes = (s) => (String(s).match(/\{\w+\}/g) || []).sort().join();
          assert.equal(holes(v), holes(t.de[k]), `${l}.${k}: placeholders`);
        }
      }
      // The definition of the daily values is seventh in German, last elsewhere.
      assert.match(t.de.method[6], /STR\.edf.*Vereinigung/);
      assert.match(t.en.method[8], /STR\.edf.*union/);
      assert.match(t.fa.method[8], /STR\.edf/);
      // No grading words in any text.
      const all = JSON.stringify(t).toLowerCase();
      for (const w of ['gut', 'good', 'normal', 'zu hoch', 'too high', 'zielwert', 'target']) assert.ok(!all.includes(w), w);

      for (const lang of ['en', 'fa']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        await waitView(page, 'doctor');
        const r = await page.evaluate(() => ({
          h1: document.querySelector('#main h1').textContent,
          sections: [...document.querySelectorAll('.rpsec h3')].map((h) => h.firstChild.textContent.trim()),
          dir: document.documentElement.dir,
          text: document.querySelector('#main').innerText,
          chartDir: getComputedStyle(document.querySelector('.bc-box')).direction,
        }));
        assert.equal(r.h1, t[lang].nav_doctor);
        // The summary's two columns, then the device and its changes.
        assert.deepEqual(r.sections, ['s_comp', 's_leak', 's_resp', 's_ox', 's_eff', 's_press', 's_quality', 's_dev', 's_chg',
          's_night', 's_method'].map((k) => t[lang][k]));
        assert.equal(r.dir, lang === 'fa' ? 'rtl' : 'ltr');
        assert.equal(r.chartDir, 'ltr');
        assert.ok(!NON_LATIN_DIGITS.test(r.text), 'Latin digits only');
      }
      // A key missing in Persian shows the German text.
      await page.evaluate(() => { delete rt.table.fa.s_leak; delete rt.table.fa.gi; route(); });
      await waitView(page, 'doctor');
      assert.equal(await page.locator('.rs-leak h3').innerText(), 'Leckage');
      await page.evaluate(() => { location.hash = '#/report'; });
      await waitView(page, 'report');
      assert.equal(await page.locator('.rpgi dt').first().innerText(), 'Nutzung');
      assert.equal(await page.locator('.rphead h2').innerText(), t.fa.p_title);
      assert.equal(await page.evaluate(() => rt('no_such_key')), 'no_such_key');
    });
  });

  test('no grading colours anywhere in the reports', async () => {
    const days = Array.from({ length: 30 }, (_, i) => night(addDays('2025-03-01', i), 2 + (i % 8), {
      ahi: i % 9, counts: { OA: i % 7 }, stats: { leak: st(2, 5 + i * 2, 80), press: st(9, 12, 14) },
    }));
    for (const hash of ['#/report', '#/doctor']) {
      await withDays(days, { hash }, async (page) => {
        const hits = await page.evaluate(() => {
          const probe = document.createElement('i');
          document.body.appendChild(probe);
          const grades = ['--good', '--warn', '--bad'].map((tk) => {
            probe.style.color = `var(${tk})`;
            return getComputedStyle(probe).color;
          });
          probe.remove();
          const out = [];
          for (const el of document.querySelectorAll('#main .rp, #main .rp *')) {
            const cs = getComputedStyle(el);
            for (const p of ['color', 'backgroundColor', 'borderTopColor', 'borderLeftColor']) {
              if (grades.includes(cs[p])) out.push(`${el.className} ${p}`);
            }
          }
          const series = S.charts.flatMap((u) => u.series.slice(1).map((s) => s._fill || s._stroke));
          for (const c of series) if (grades.includes(c)) out.push('chart ' + c);
          return out;
        });
        assert.deepEqual(hits, [], hash);
      });
    }
  });
});

// ------------------------------------------------------------ real cards

// Figures computed here from the program's own summaries, independently of
// the page: hour-weighted AHI, compliance, and the hour-weighted means of
// the nightly leak and pressure medians.
function expected(days) {
  const ts = (d) => Date.parse(d + 'T00:00:00Z') / 86400000;
  const cal = ts(days[days.length - 1].date) - ts(days[0].date) + 1;
  const used = days.filter((d) => d.hours > 0 && !d.shortOnly);
  const comp = used.filter((d) => d.hours >= 4).length;
  const wmean = (list, get) => {
    let s = 0;
    let h = 0;
    for (const d of list) {
      const v = get(d);
      if (v === null || !Number.isFinite(v)) continue;
      s += v * d.hours;
      h += d.hours;
    }
    return h > 0 ? s / h : null;
  };
  // A statistic of zeros only stands for a channel without samples.
  const med = (d, key) => {
    const s = d.stats && d.stats[key];
    if (!s || (!(s.n > 0) && !s.med && !s.p95 && !s.max && !s.min && !s.mean)) return null;
    return s.med;
  };
  const de = (v, n) => (v === null ? '—' : v.toFixed(n).replace('.', ','));
  const ahi = wmean(used.filter((d) => d.ahi >= 0), (d) => d.ahi);
  const leak = wmean(used, (d) => med(d, 'leak'));
  const press = wmean(used, (d) => med(d, 'press'));
  // The pressure is named by the modes of the nights: one pressure for CPAP
  // and APAP, IPAP for bilevel modes, both names when the period has both.
  const kinds = new Set(days.map((d) => (['CPAP', 'AutoSet', 'AutoSet for Her'].includes(d.mode) ? 1
    : ['S', 'ST', 'VAuto', 'ASV', 'ASV Auto', 'iVAPS', 'PAC'].includes(d.mode) ? 2 : 0)).filter((k) => k));
  const pressName = kinds.size !== 1 ? 'Druck / IPAP' : kinds.has(1) ? 'Druck' : 'IPAP';
  return {
    raw: { cal, used: used.length, comp, ahi, leak, press },
    rows: {
      Kalendertage: String(cal),
      'Nächte mit Nutzung': String(used.length),
      'Nächte ≥ 4 h': `${comp} von ${cal} Tagen = ${de((100 * comp) / cal, 1)} %`,
      'AHI (stundengewichtet)': ahi === null ? '—' : `${de(ahi, 2)} /h`,
      'Leckage Median': leak === null ? '—' : `${de(leak, 1)} L/min`,
      [`${pressName} Median`]: press === null ? '—' : `${de(press, 1)} cmH₂O`,
    },
  };
}

// The pages of a PDF as text, laid out as printed.
function pdfPages(file) {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim() !== '')
    .map((p) => p.replace(/[\u2066-\u2069]/g, ''));
}

describe('reports of the real cards', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
  });

  for (const card of REAL_CARDS) {
    test(`${card}: the professional report over all nights agrees with the summaries`, async (t) => {
      const app = await startApp({ args: ['-data', path.join(cardsDir(), card)], startTimeoutMs: 120000 });
      try {
        await withPage(browser, async (page) => {
          const days = (await (await fetch(app.url + 'api/overview')).json()).days;
          assert.ok(days.length > 0);
          const want = expected(days);
          t.diagnostic(`${card}: ${JSON.stringify(want.raw)}`);
          await page.addInitScript(() => localStorage.setItem('plm.rp', '"all"'));
          await openShell(page, app.url, { ack: true, hash: '#/doctor' });
          await waitView(page, 'doctor');
          const rows = await doctorRows(page);
          for (const [label, value] of Object.entries(want.rows)) assert.equal(rows[label], value, `${card}: ${label}`);
          assert.equal(await page.locator('.rpntab tbody tr.rpnight').count(), days.length);
        });
      } finally {
        await app.stop();
      }
    });
  }

  test('both reports of a real card: screenshots in every language, printed to A4 from both themes', async () => {
    const card = 'airsense11-autoset';
    const app = await startApp({ args: ['-data', path.join(cardsDir(), card)], startTimeoutMs: 120000 });
    const tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-rp-'));
    try {
      await withPage(browser, async (page) => {
        // A name and a birth date   for the active profile.
        const prof = await (await fetch(app.url + 'api/profiles')).json();
        const saved = await fetch(app.url + 'api/profiles/save', {
          method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ id: prof.active, name: 'Erika Muster', birth: '1961-04-12', notes: '' }),
        });
        assert.equal(saved.status, 200);
        const days = (await (await fetch(app.url + 'api/overview')).json()).days;

        await openShell(page, app.url, { ack: true, hash: '#/report' });
        await waitView(page, 'report');
        for (const lang of ['de', 'en', 'fa']) {
          await page.click(`#langsw button[data-lang="${lang}"]`);
          for (const view of ['report', 'doctor']) {
            await page.evaluate((v) => { location.hash = '#/' + v; }, view);
            await waitView(page, view);
            await page.evaluate(() => document.fonts.ready);
            await page.screenshot({ path: outFile(`report-${view}-${lang}.png`) });
            if (view === 'doctor') {
              // The lower part: settings, changes, trends and the nights.
              await page.evaluate(() => { document.querySelector('#main').scrollTop = document.querySelector('.rs-dev').offsetTop - 20; });
              await page.screenshot({ path: outFile(`report-${view}-${lang}-lower.png`) });
            }
          }
        }
        await page.click('#langsw button[data-lang="de"]');
        await page.click('#themeBtn');
        await page.evaluate(() => { location.hash = '#/report'; });
        await waitView(page, 'report');
        await page.screenshot({ path: outFile('report-report-de-dark.png') });

        // The chart width of paper: the layout of print media on a viewport as
        // wide as an A4 page less its margins (186 mm).
        const paperWidths = async () => {
          const vp = page.viewportSize();
          await page.emulateMedia({ media: 'print' });
          await page.setViewportSize({ width: 703, height: vp.height });
          const w = await page.evaluate(() => [...document.querySelectorAll('.bc-box')].map((b) => Math.floor(b.clientWidth)));
          await page.emulateMedia({ media: null });
          await page.setViewportSize(vp);
          // The charts follow their boxes back to the screen's width.
          await page.waitForFunction(() => S.charts.every((c) => c.width === c.root.parentElement.clientWidth));
          return w;
        };

        // During printing each chart reports its width and the colour of a
        // usage bar; after printing, the same again.
        const probe = () => page.evaluate(() => {
          window.printLog = [];
          const look = (when) => {
            const u = S.charts.find((c) => c.root.closest('.bchart').querySelector('h3').textContent.startsWith('Nutzung'));
            const i = u.data[1].findIndex((v) => v > 2);
            const x = Math.round(u.valToPos(u.data[0][i], 'x', true));
            const y = Math.round(u.valToPos(u.data[1][i] / 2, 'y', true));
            window.printLog.push({
              when, widths: S.charts.map((c) => c.width), theme: document.documentElement.dataset.theme,
              pixel: [...u.ctx.getImageData(x, y, 1, 1).data.slice(0, 3)],
            });
          };
          window.addEventListener('beforeprint', () => look('before'), { once: true });
          window.addEventListener('afterprint', () => look('after'), { once: true });
        });

        for (const theme of ['dark', 'light']) {
          if (await page.evaluate(() => document.documentElement.dataset.theme) !== theme) await page.click('#themeBtn');
          for (const [view, rp] of [['report', 30], ['doctor', 'all']]) {
            await page.evaluate(([v, r]) => { localStorage.setItem('plm.rp', JSON.stringify(r)); location.hash = '#/' + v; }, [view, rp]);
            await waitView(page, view);
            await page.evaluate(() => document.fonts.ready);
            const screen = await page.evaluate(() => S.charts.map((c) => c.width));
            const paper = await paperWidths();
            // The professional report's four trends stand side by side on paper.
            const [least, most] = view === 'doctor' ? [100, 703 / 4] : [500, 703];
            assert.ok(paper.every((w) => w > least && w < most), `paper widths ${paper}`);
            assert.ok(screen.every((w, i) => w > paper[i]), `the screen's charts are wider than paper: ${screen}`);
            await probe();
            const file = path.join(tmp, `${view}-${theme}.pdf`);
            await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
            const log = await page.evaluate(() => window.printLog);
            assert.deepEqual(log.map((l) => l.when), ['before', 'after']);
            assert.deepEqual(log[0].widths, paper, `${view} ${theme}: charts drawn at paper width`);
            assert.deepEqual([log[0].theme, log[0].pixel], ['light', [0x0a, 0x5a, 0x9e]], `${view} ${theme}: light accent on paper`);
            assert.deepEqual(log[1].widths, screen, 'the screen charts are back');
            assert.deepEqual([log[1].theme, log[1].pixel], theme === 'dark'
              ? ['dark', [0x4f, 0xa3, 0xe8]] : ['light', [0x0a, 0x5a, 0x9e]]);

            const pages = pdfPages(file);
            assert.equal(readFileSync(file).subarray(0, 5).toString(), '%PDF-');
            copyFileSync(file, outFile(`report-print-${view}-${theme}.pdf`));
            execFileSync('pdftoppm', ['-png', '-r', '80', file, path.join(tmp, `${view}-${theme}`)]);
            const pngs = readdirSync(tmp).filter((f) => f.startsWith(`${view}-${theme}-`) && f.endsWith('.png')).sort();
            assert.equal(pngs.length, pages.length, 'a picture per page');
            pngs.forEach((f, i) => copyFileSync(path.join(tmp, f), outFile(`report-print-${view}-${theme}-${i + 1}.png`)));
            // The header on page 1, with the profile.
            const title = view === 'report' ? 'Meine Gerätedaten' : 'Datenbericht für Fachpersonal – Gerätedaten CPAP/BiPAP';
            assert.ok(pages[0].includes(title), 'title on page 1');
            assert.match(pages[0], /Profil\s+Erika Muster \(geb\. 1961-04-12\)/);
            assert.ok(!pages.join('').includes('Drucken') && !pages.join('').includes('30 Tage  90 Tage'), 'no buttons on paper');
            if (view === 'report') {
              assert.ok(pages.length <= 2, `the 30-day patient report on ${pages.length} pages`);
            } else {
              // Every night's row whole on one line of one page.
              for (const d of days) {
                const re = new RegExp(`^\\s*${d.date}\\s.*\\b(DATALOG|STR)\\s*$`);
                const where = pages.flatMap((p, i) => p.split('\n').filter((l) => re.test(l)).map(() => i));
                assert.equal(where.length, 1, `${d.date}: ${where.length} rows`);
              }
              assert.ok(pages.length > 2);
            }
          }
        }
      });
    } finally {
      await app.stop();
      rmSync(tmp, { recursive: true, force: true });
    }
  });

  test('airsense10-autoset with an oximeter file: the night\'s lowest saturation and its source, on screen and on paper', async () => {
    const app = await startApp({ args: ['-data', path.join(cardsDir(), 'airsense10-autoset')], startTimeoutMs: 120000 });
    const tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-rpox-'));
    try {
      const days = (await (await fetch(app.url + 'api/overview')).json()).days;
      // A night with sessions and no saturation of the device's own.
      const d = days.filter((x) => x.source === 'detail' && x.hours > 2 && x.firstOn && !(x.stats && x.stats.spo2 && x.stats.spo2.n > 0)).pop();
      assert.ok(d, 'a night with sessions and without the device\'s SpO2');
      // An hour of readings every 4 s from a minute after mask-on, around
      // 95 % with one fall to 86 %.
      const folder = path.join(app.dir, 'home', 'Documents', 'oximeter');
      mkdirSync(folder, { recursive: true });
      const file = path.join(folder, 'night-generic.csv');
      const lines = ['Date,Time,SpO2(%),PR(bpm)'];
      for (let i = 0; i < 900; i++) {
        const at = new Date((d.firstOn + 60 + 4 * i) * 1000).toISOString();
        const spo2 = i >= 400 && i < 410 ? 86 + Math.abs(i - 405) : 94 + (i % 3);
        lines.push(`${at.slice(0, 10)},${at.slice(11, 19)},${spo2},${58 + (i % 5)}`);
      }
      writeFileSync(file, lines.join('\n') + '\n');
      const r = await fetch(app.url + 'api/oximetry/import', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ paths: [file] }),
      });
      assert.equal(r.status, 200, await r.text());
      const served = (await (await fetch(app.url + 'api/oximetry/nights')).json()).nights;
      assert.equal(served[d.date] && served[d.date].figures.spo2Min, 86, JSON.stringify(served));

      await withPage(browser, async (page) => {
        await page.addInitScript(() => localStorage.setItem('plm.rp', '"all"'));
        await openShell(page, app.url, { ack: true, hash: '#/doctor' });
        await waitView(page, 'doctor');
        const cells = (lang) => page.evaluate(([date]) => {
          const td = [...document.querySelectorAll(`.rpntab tr.rpnight[data-date="${date}"] td`)];
          return [td[11].textContent, td[11].dataset.source, td[12].textContent];
        }, [d.date, lang]);
        assert.deepEqual(await cells(), ['86', 'oximeter', 'DATALOG · Oximeter']);
        // Every other night keeps the device's figure and source.
        const others = await page.$$eval('.rpntab tr.rpnight', (trs) => trs.filter((tr) => tr.querySelector('[data-source]')).length);
        assert.equal(others, 1);
        assert.equal(await page.locator('.rpntab tbody tr.rpnight').count(), days.length);
        await page.click('#langsw button[data-lang="fa"]');
        await waitView(page, 'doctor');
        await page.waitForSelector('html[dir="rtl"] .rpntab');
        assert.deepEqual(await cells(), ['86', 'oximeter', 'DATALOG · اکسیمتر']);
        await page.locator(`.rpntab tr.rpnight[data-date="${d.date}"]`).scrollIntoViewIfNeeded();
        await page.screenshot({ path: outFile('report-doctor-oximeter-fa.png') });
        await page.click('#langsw button[data-lang="de"]');
        await waitView(page, 'doctor');
        await page.waitForSelector('html[dir="ltr"] .rpntab');
        await page.evaluate(() => document.fonts.ready);
        // On paper the night's row stands whole on one line with both.
        const pdf = path.join(tmp, 'doctor.pdf');
        await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
        copyFileSync(pdf, outFile('report-doctor-oximeter.pdf'));
        const re = new RegExp(`^\\s*${d.date}\\s.*\\s86\\s+DATALOG · Oximeter\\s*$`);
        const where = pdfPages(pdf).flatMap((p, i) => p.split('\n').filter((l) => re.test(l)).map(() => i));
        assert.equal(where.length, 1, `${d.date} on paper`);
      });
    } finally {
      await app.stop();
      rmSync(tmp, { recursive: true, force: true });
    }
  });
});
