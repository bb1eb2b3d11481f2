// The night view in a real Chromium against the real program: the real
// cards and a generated card (figures, charts, notes, languages, themes),
// and hand-made nights served by the page's routes where a case needs
// exact times (navigation, gaps between sessions, zoom and pan, layout).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, openShell, outFile, sleep, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');

const plain = (s) => String(s).replace(/[\u2066\u2069]/g, '');
const dayTs = (d) => Date.UTC(+d.slice(0, 4), +d.slice(5, 7) - 1, +d.slice(8, 10)) / 1000;

// The page's formats, written out here: German decimal comma, H:MM.
const de = (v, d = 1) => (v === null || v === undefined || !Number.isFinite(Number(v)) ? '—' : Number(v).toFixed(d).replace('.', ','));
const hm = (h) => {
  const m = Math.round(h * 60);
  return h > 0 ? `${Math.floor(m / 60)}:${String(m % 60).padStart(2, '0')}` : '0:00';
};

// ------------------------------------------------------ hand-made nights

const f32 = (values) => {
  const b = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => b.writeFloatLE(v, i * 4));
  return b.toString('base64');
};
const seq = (n, fn) => Array.from({ length: n }, (_, i) => fn(i));

const HOUR = 3600;

// A night of two sessions, 22:00–01:00 and 01:30–06:00, with flow at 1 Hz,
// pressure, leak and SpO2 in both, EPAP only in the second (its file of
// the first session is missing), and the high-resolution pressure that is
// never drawn.
function nightDetail(date, summary) {
  const s1 = dayTs(date) + 22 * HOUR;
  const e1 = s1 + 3 * HOUR;
  const s2 = e1 + 1800;
  const e2 = s2 + 4.5 * HOUR;
  const seg = (t0, secs, rate, fn) => ({ t0, data: f32(seq(Math.round(secs * rate), (i) => fn(t0 + i / rate))) });
  const flow = (t) => 20 * Math.sin(t / 4);
  const press = (t) => 10 + ((t / 60) % 3);
  const epap = (t) => 6 + ((t / 120) % 2);
  const leak = (t) => (t % 1000 < 100 ? 30 : 4);
  // One reading of 0: the oximeter's dropout.
  const spo2 = (t) => (t === s2 + 600 ? 0 : 94 + ((t / 30) % 3));
  const both = (rate, fn) => [seg(s1, 3 * HOUR, rate, fn), seg(s2, 4.5 * HOUR, rate, fn)];
  return {
    summary,
    sessions: [
      { id: 'a', start: s1, end: e1, hours: 3 },
      { id: 'b', start: s2, end: e2, hours: 4.5 },
      { id: 'c', start: e2 + 600, end: e2 + 620, hours: 0.006, short: true },
    ],
    events: [
      { t: s1 + HOUR, d: 15, k: 'OA' },
      { t: s2 + 1800, d: 20, k: 'H' },
      { t: s2 + 2 * HOUR, d: 600, k: 'CSR' },
    ],
    channels: [
      { key: 'flow', label: 'Flow Rate', unit: 'L/min', rate: 1, segments: both(1, flow) },
      { key: 'press_hi', label: 'Mask Pressure (hi-res)', unit: 'cmH2O', rate: 1, segments: both(1, press) },
      { key: 'press', label: 'Pressure / IPAP', unit: 'cmH2O', rate: 0.5, segments: both(0.5, press) },
      { key: 'epap', label: 'EPAP / EPR Pressure', unit: 'cmH2O', rate: 0.5, segments: [seg(s2 + 4, 4.5 * HOUR - 4, 0.5, epap)] },
      { key: 'leak', label: 'Leak', unit: 'L/min', rate: 0.5, segments: both(0.5, leak) },
      { key: 'spo2', label: 'SpO2', unit: '%', rate: 1, segments: both(1, spo2) },
      // No oximeter on the pulse: the device writes zeros, and there is no
      // pulse chart.
      { key: 'pulse', label: 'Pulse', unit: 'bpm', rate: 1, segments: both(1, () => 0) },
    ],
    otherAnnotations: ['Recording starts'],
    fx: { s1, e1, s2, e2, epap },
  };
}

const stat = (med, p95, max) => ({ med, p95, max, min: med - 2, mean: med, n: 1000 });
const daySummary = (date, hours, press, epap) => ({
  date, sessions: 3, hours, counts: { OA: 1, H: 1 }, ahi: 0.27, idx: { RERAI: 0 },
  stats: { press: stat(press, press + 1, press + 2), epap: stat(epap, epap + 1, epap + 1), leak: stat(4, 30, 30) },
  csrMin: 10, source: 'detail', mode: 'AutoSet', firstOn: dayTs(date) + 22 * HOUR, lastOff: dayTs(date) + 30 * HOUR,
});

// Days of the hand-made source: the last one without use. On 2025-03-01
// the pressure medians 10 and 9.8 make a CPAP night, on 2025-03-05 12 and
// 8 a bilevel one.
const DAYS = [
  // The device's percentiles of pressure are missing (0), respiratory
  // rate had no valid sample.
  daySummary('2025-02-27', 6, 9, 9),
  daySummary('2025-03-01', 7.5, 10, 9.8),
  daySummary('2025-03-05', 7.5, 12, 8),
  { date: '2025-03-06', sessions: 0, hours: 0, counts: {}, ahi: -1, idx: {}, stats: {}, csrMin: 0, source: 'str' },
];

DAYS[0].stats.press = { med: 9, p95: 0, max: 0, min: 0, mean: 0, n: 0 };
DAYS[0].stats.rr = { med: 0, p95: 0, max: 0, min: 0, mean: 0, n: 0 };

const STATE = {
  app: 'Pellumor', version: '0.4.5', os: 'linux', loaded: true, source: '/home/u/card',
  device: { model: 'AirCurve 10 VAuto', serial: '1', productCode: '1' }, profile: { id: '', name: '' },
  loading: { active: false, done: 0, total: 0, seconds: 0 }, cards: [],
  backup: { running: false, dir: '', serial: '', files: 0, copied: 0, bytes: 0, total: 0, finished: '' },
};

// Serves the hand-made source. `hold[date]` (a promise) delays that
// night's answer.
async function fakeSource(page, hold = {}) {
  const details = {};
  for (const d of DAYS) details[d.date] = d.source === 'str' ? { summary: d } : nightDetail(d.date, d);
  await page.route('**/api/state', (r) => r.fulfill({ json: STATE }));
  await page.route('**/api/overview', (r) => r.fulfill({ json: { days: DAYS } }));
  await page.route('**/api/day?*', async (r) => {
    const date = new URL(r.request().url()).searchParams.get('date');
    if (hold[date]) await hold[date];
    const d = details[date];
    if (!d) return r.fulfill({ status: 404, json: { error: `no data for ${date}` } });
    const { fx, ...body } = d;
    return r.fulfill({ json: body });
  });
  await page.route('**/api/notes*', (r) => (r.request().method() === 'GET'
    ? r.fulfill({ json: { text: '', bookmarks: [] } }) : r.fulfill({ json: { ok: true } })));
  return details;
}

// --------------------------------------------------------------- helpers

// Waits until the night of `date` (or any night) is drawn with its note.
async function nightReady(page, date) {
  await page.waitForFunction((d) => {
    const n = S.night;
    const el = document.querySelector('section.view[data-view="daily"]');
    return n && (!d || n.date === d) && el && el.dataset.ready === '1' && n.timing && n.timing.drawn;
  }, date, { timeout: 30000, polling: 50 });
}

const charts = (page) => page.evaluate(() => ({
  groups: [...document.querySelectorAll('#main .nchart')].map((e) => e.dataset.group),
  ranges: S.night.charts.map((u) => [u.scales.x.min, u.scales.x.max]),
  view: S.night.view,
  full: S.night.full,
}));

// Every chart shows the same range; returns it.
async function sharedRange(page) {
  const c = await charts(page);
  assert.ok(c.ranges.length > 0, 'charts exist');
  for (const r of c.ranges) {
    assert.ok(Math.abs(r[0] - c.view[0]) < 1e-3 && Math.abs(r[1] - c.view[1]) < 1e-3,
      `a chart shows ${r} instead of ${c.view}`);
  }
  return c.view;
}

// Client position of time `t` (and a height fraction) on a chart.
async function chartPoint(page, group, t, yFrac = 0.5) {
  return page.evaluate(({ g, tm, yf }) => {
    const el = document.querySelector(`#main .nchart[data-group="${g}"]`);
    el.scrollIntoView({ block: 'center' });
    const u = S.night.charts.find((c) => el.contains(c.root));
    const r = u.over.getBoundingClientRect();
    return { x: r.left + u.valToPos(tm, 'x'), y: r.top + r.height * yf };
  }, { g: group, tm: t, yf: yFrac });
}

async function api(app, p, opts) {
  const r = await fetch(app.url + p.replace(/^\//, ''), opts);
  const body = await r.json();
  if (!r.ok) throw new Error(`${p}: ${body.error || r.status}`);
  return body;
}

const postJSON = (body) => ({ method: 'POST', body: JSON.stringify(body), headers: { 'Content-Type': 'application/json' } });

// ------------------------------------------------------------------ tests

describe('night view', () => {
  let app;
  let browser;
  let tmp;
  let gen;
  before(async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-night-'));
    gen = path.join(tmp, 'gen');
    const r = spawnSync(GENCARD, ['-out', gen, '-nights', '8', '-detail', '3', '-seed', '21', '-oximeter', 'on', '-serial', 'NIGHT1'],
      { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    app = await startApp({ args: ['-data', gen], startTimeoutMs: 120000 });
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  // Opens the generated (or current) source's night view at `hash`.
  async function openReal(page, hash = '#/daily') {
    await openShell(page, app.url, { ack: true, hash });
    await nightReady(page);
  }

  test('navigation: latest night with use, nearest date, prev/next, the mouse\'s side buttons', () => withPage(browser, async (page) => {
    await fakeSource(page);
    await openShell(page, app.url, { ack: true, hash: '#/daily' });
    await nightReady(page, '2025-03-05');
    const head = () => page.evaluate(() => ({
      date: S.night.date,
      hash: location.hash,
      prev: document.querySelector('.nprev').disabled,
      next: document.querySelector('.nnext').disabled,
    }));
    assert.deepEqual(await head(), { date: '2025-03-05', hash: '#/daily', prev: false, next: false });

    await page.click('.nnext');
    await nightReady(page, '2025-03-06');
    assert.deepEqual(await head(), { date: '2025-03-06', hash: '#/daily/2025-03-06', prev: false, next: true });

    // A typed date without data opens the nearest night, the earlier on a tie.
    for (const [typed, opened] of [['2025-03-03', '2025-03-01'], ['2025-02-28', '2025-02-27'], ['2025-03-04', '2025-03-05'],
      ['2025-01-01', '2025-02-27']]) {
      await page.fill('.ndate', typed);
      await nightReady(page, opened);
      assert.equal(await page.inputValue('.ndate'), opened, `typed ${typed}`);
    }
    assert.equal((await head()).prev, true, 'no night before the first');
    // A day picked on the calendar opens its night; an unfinished date goes
    // back to the night shown when the field is left.
    await page.evaluate(() => {
      const pick = document.querySelector('.vtools .datef-pick');
      pick.value = '2025-03-05';
      pick.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await nightReady(page, '2025-03-05');
    await page.fill('.ndate', '2025-03');
    await page.press('.ndate', 'Tab');
    assert.equal(await page.inputValue('.ndate'), '2025-03-05', 'an unfinished date is taken back');
    await page.fill('.ndate', '2025-02-27');
    await nightReady(page, '2025-02-27');

    // The side buttons: back opens the previous night, forward the next,
    // and the browser's own history step (back to 2025-03-05) is suppressed.
    await page.click('.nnext');
    await nightReady(page, '2025-03-01');
    const cdp = await page.context().newCDPSession(page);
    const press = async (button, buttons) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await cdp.send('Input.dispatchMouseEvent', { type, x: 700, y: 300, button, buttons: type === 'mousePressed' ? buttons : 0, clickCount: 1 });
      }
    };
    await press('back', 8);
    await nightReady(page, '2025-02-27');
    await sleep(400);
    assert.equal((await head()).hash, '#/daily/2025-02-27');
    await press('forward', 16);
    await nightReady(page, '2025-03-01');
    await sleep(400);
    assert.equal((await head()).hash, '#/daily/2025-03-01');
  }));

  test('tiles: pressures named by the mode, by the medians without a known mode', () => withPage(browser, async (page) => {
    const details = await fakeSource(page);
    // The night of 2025-03-05 answers with the mode and medians of each case.
    let variant = null;
    await page.route('**/api/day?date=2025-03-05', (r) => {
      const { fx, ...body } = details['2025-03-05'];
      const summary = { ...body.summary, mode: variant.mode };
      if (variant.mode === undefined) delete summary.mode;
      summary.stats = { ...summary.stats, press: stat(variant.press, variant.press + 1, variant.press + 2),
        epap: stat(variant.epap, variant.epap + 1, variant.epap + 1) };
      return r.fulfill({ json: { ...body, summary } });
    });
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-02-27' });
    await nightReady(page, '2025-02-27');
    const tiles = async () => page.evaluate(() => [...document.querySelectorAll('#main .ntile')]
      .map((e) => [e.dataset.xpl, e.querySelector('.l').firstChild.textContent.trim(), e.querySelector('.v').textContent]));
    const one = (press, pv, epap, ev) => [['press', press, pv], ...(epap ? [['epap', epap, ev]] : [])];
    for (const [mode, press, epap, want] of [
      // CPAP and APAP with expiratory relief: one pressure and its relief,
      // however far apart the medians.
      ['AutoSet', 12, 8, one('Druck', '12,0cmH2O', 'EPAP (Entlastung)', '8,0cmH2O')],
      ['AutoSet', 10, 10, one('Druck', '10,0cmH2O', 'EPAP (Entlastung)', '10,0cmH2O')],
      ['CPAP', 9, 7, one('Druck', '9,0cmH2O', 'EPAP (Entlastung)', '7,0cmH2O')],
      ['AutoSet for Her', 9, 8.8, one('Druck', '9,0cmH2O', 'EPAP (Entlastung)', '8,8cmH2O')],
      // Bilevel and ventilation modes: two pressures, even when close.
      ['VAuto', 10, 9.8, one('IPAP', '10,0cmH2O', 'EPAP', '9,8cmH2O')],
      ['ASV Auto', 15, 12, one('IPAP', '15,0cmH2O', 'EPAP', '12,0cmH2O')],
      ['S', 12, 12, one('IPAP', '12,0cmH2O', 'EPAP', '12,0cmH2O')],
      // No mode, or one the program cannot name: the medians decide.
      [undefined, 12, 8, one('IPAP', '12,0cmH2O', 'EPAP', '8,0cmH2O')],
      [undefined, 10, 9.8, one('Druck', '10,0cmH2O')],
      ['Mode 2', 12, 11.4, one('IPAP', '12,0cmH2O', 'EPAP', '11,4cmH2O')],
      ['Mode 2', 12, 11.5, one('Druck', '12,0cmH2O')],
    ]) {
      variant = { mode, press, epap };
      await page.evaluate(() => { location.hash = '#/daily/2025-03-01'; });
      await nightReady(page, '2025-03-01');
      await page.evaluate(() => { location.hash = '#/daily/2025-03-05'; });
      await nightReady(page, '2025-03-05');
      const got = (await tiles()).filter(([id]) => id === 'press' || id === 'epap');
      assert.deepEqual(got, want, `${mode} ${press}/${epap}`);
    }
    await page.evaluate(() => { location.hash = '#/daily/2025-03-01'; });
    await nightReady(page, '2025-03-01');
    // The subtitle: mode and sessions; the short session is marked.
    assert.equal(await page.textContent('.nsub'), 'AutoSet · 3 Sitzungen');
    assert.match(await page.textContent('.nsess'), /\(kurz\)/);
    assert.equal(await page.textContent('.nother p'), 'Recording starts');

    // A detail the program could not write arrives as an empty body: the
    // overview's summary stands in. Percentiles below the median are the
    // device's missing values, and a statistic without a sample shows no
    // tile.
    await page.route('**/api/day?date=2025-02-27', (r) => r.fulfill({ status: 200, body: '', contentType: 'application/json' }));
    await page.evaluate(() => { location.hash = '#/daily/2025-02-27'; });
    await nightReady(page, '2025-02-27');
    const r = await page.evaluate(() => ({
      tiles: [...document.querySelectorAll('#main .ntile')].map((e) => e.dataset.xpl),
      press: document.querySelector('#main .ntile[data-xpl="press"] .s').innerText,
      chips: document.querySelectorAll('#main .nchip').length,
      charts: document.querySelectorAll('#main .ncharts').length,
      warn: document.querySelectorAll('#main .nwarn').length,
    }));
    assert.deepEqual(r, {
      tiles: ['usage', 'ahi', 'events', 'leak95', 'press', 'epap'], press: '95. Perzentil — · Max —', chips: 6, charts: 0, warn: 0,
    });
  }));

  test('charts: groups, decoding, gaps between sessions, y-ranges, lane rows', () => withPage(browser, async (page) => {
    const details = await fakeSource(page);
    const fx = details['2025-03-05'].fx;
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-02-27' });
    await nightReady(page, '2025-02-27');
    const calls0 = await page.evaluate(() => decodeF32.calls);
    await page.evaluate(() => { location.hash = '#/daily/2025-03-05'; });
    await nightReady(page, '2025-03-05');
    const r = await page.evaluate(({ e1, s2 }) => {
      const info = S.night.charts.map((u) => {
        const xs = u.data[0];
        let gapBreak = false;
        for (let i = 0; i < xs.length; i++) {
          if (xs[i] > e1 && xs[i] < s2) gapBreak = u.data.slice(1).every((y) => y[i] === null);
        }
        const inGap = [...xs].filter((x) => x > e1 && x < s2).length;
        return { points: xs.length, gapBreak, inGap, y: [u.scales.y.min, u.scales.y.max] };
      });
      return {
        calls: decodeF32.calls,
        groups: [...document.querySelectorAll('#main .nchart')].map((e) => e.dataset.group),
        codes: document.querySelector('#main .nlane').dataset.codes,
        laneHeight: S.night.charts[0].height,
        info,
        full: S.night.full,
      };
    }, { e1: fx.e1, s2: fx.s2 });
    // The lane first, then the groups this night has; press_hi never.
    assert.deepEqual(r.groups, ['events', 'flow', 'press', 'leak', 'spo2']);
    // Two flow, two pressure, one EPAP, two leak and two SpO2 segments, and
    // the two pulse segments found to hold only zeros.
    assert.equal(r.calls - calls0, 11, 'only the channels to draw are decoded, once');
    assert.equal(r.codes, 'OA H CSR');
    assert.equal(r.laneHeight, 6 + 16 * 3);
    // The full range spans the sessions that are not short.
    assert.deepEqual(r.full, [fx.s1, fx.e2]);
    for (const [i, c] of r.info.entries()) {
      if (i === 0) continue;
      assert.ok(c.gapBreak && c.inGap === 1, `${r.groups[i]}: one gap point between the sessions`);
    }
    assert.deepEqual(r.info[1].y, [-20, 20], 'flow: symmetric around 0');
    assert.deepEqual(r.info[3].y, [0, 33], 'leak: 0 to 1.1 × highest');
    assert.deepEqual(r.info[4].y, [85, 100], 'spo2: min(85, lowest − 2) to 100');

    // EPAP, missing in the first session, sits at its own times.
    const epap = await page.evaluate(({ s1, s2 }) => {
      const u = S.night.charts[2];
      const at = (tm) => {
        const i = u.data[0].findIndex((x) => Math.abs(x - tm) < 1e-6);
        return [u.data[1][i], u.data[2][i]];
      };
      return { first: at(s1 + 100), second: at(s2 + 104) };
    }, { s1: fx.s1, s2: fx.s2 });
    assert.equal(epap.first[1], null, 'no EPAP in the first session');
    assert.equal(epap.second[1], Math.round(fx.epap(fx.s2 + 104) * 1000) / 1000);

    // The marker line of leak widens the leak chart to 1.25 × its value.
    await page.evaluate(() => {
      localStorage.setItem('plm.refs', JSON.stringify({ leak: { on: true, v: 40 } }));
      zoomAll(S.night.full[0], S.night.full[1]);
    });
    await page.click('.nc-tools [data-z="reset"]');
    const leakY = await page.evaluate(() => S.night.charts[3].scales.y.max);
    assert.equal(leakY, 50);

    // A night of only short sessions takes its range from them.
    const t0 = dayTs('2025-03-01') + 23 * HOUR;
    await page.route('**/api/day?date=2025-03-01', (rt) => rt.fulfill({ json: {
      summary: DAYS[1],
      sessions: [{ id: 'x', start: t0, end: t0 + 20, hours: 0.006, short: true },
        { id: 'y', start: t0 + 300, end: t0 + 320, hours: 0.006, short: true }],
      events: [],
      channels: [{ key: 'flow', label: 'Flow Rate', unit: 'L/min', rate: 1,
        segments: [{ t0, data: f32(seq(20, (i) => i)) }, { t0: t0 + 300, data: f32(seq(20, (i) => -i)) }] }],
      otherAnnotations: [],
    } }));
    await page.evaluate(() => { location.hash = '#/daily/2025-03-01'; });
    await nightReady(page, '2025-03-01');
    assert.deepEqual(await charts(page), { groups: ['flow'], ranges: [[t0, t0 + 320]], view: [t0, t0 + 320], full: [t0, t0 + 320] });
  }));

  test('curve values: every sample rounded to thousandths as Math.round does, sign of zero and ties included', () => withPage(browser, async (page) => {
    await fakeSource(page);
    // Samples where a rounding shortcut goes wrong: halves of a thousandth
    // (k / 16 and k / 2000 as float32), values just under a half, small
    // negatives that round to -0, values beyond the integer range of the
    // shortcut, and gaps.
    const samples = [
      ...seq(81, (i) => (i - 40) / 16),
      ...seq(41, (i) => (i - 20) / 2000 + 1e-7),
      ...seq(41, (i) => (i - 20) / 2000),
      0, -0, 0.0001, -0.0001, 0.00049999, -0.00049999, 0.0005, -0.0005, 1e-30, -1e-30,
      0.4999999, -0.4999999, 2.0004999, -2.0005001, 123456.789, -98765.4321,
      999999.9, -999999.9, 1e6, -1e6, 2147483.5, -2147483.5, 5e8, -5e8, 3e38, -3e38,
      NaN, Infinity, -Infinity, 12.3456,
    ];
    const t0 = dayTs('2025-03-01') + 23 * HOUR;
    const n = samples.length;
    await page.route('**/api/day?date=2025-03-01', (rt) => rt.fulfill({ json: {
      summary: DAYS[1],
      sessions: [{ id: 'x', start: t0, end: t0 + n, hours: n / HOUR }],
      events: [],
      channels: [
        { key: 'flow', label: 'Flow Rate', unit: 'L/min', rate: 1, segments: [{ t0, data: f32(samples) }] },
        { key: 'press', label: 'Pressure', unit: 'cmH2O', rate: 1, segments: [{ t0, data: f32(samples) }] },
        { key: 'epap', label: 'EPAP', unit: 'cmH2O', rate: 1, segments: [{ t0, data: f32(samples) }] },
      ],
      otherAnnotations: [],
    } }));
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-03-01' });
    await nightReady(page, '2025-03-01');
    const bad = await page.evaluate((vals) => {
      const want = vals.map((v) => {
        const x = Math.fround(v);
        return Number.isFinite(x) ? Math.round(x * 1000) / 1000 : null;
      });
      const out = [];
      const curves = S.night.charts.filter((u) => u.root.closest('.nchart').dataset.group !== 'events');
      for (const u of curves) {
        for (let s = 1; s < u.data.length; s++) {
          for (let i = 0; i < want.length; i++) {
            const got = u.data[s][i];
            if (!Object.is(got, want[i])) out.push(`${u.root.closest('.nchart').dataset.group}/${s} #${i}: ${Object.is(got, -0) ? '-0' : got}, want ${Object.is(want[i], -0) ? '-0' : want[i]}`);
          }
        }
      }
      return { out, series: curves.reduce((a, u) => a + u.data.length - 1, 0) };
    }, samples);
    // Flow on its own; pressure and EPAP on the same time points.
    assert.equal(bad.series, 3);
    assert.deepEqual(bad.out, []);
  }));

  test('zoom and pan: limits, drag, wheel, toolbar and the event list move every chart alike', () => withPage(browser, async (page) => {
    const details = await fakeSource(page);
    const fx = details['2025-03-05'].fx;
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-03-05' });
    await nightReady(page, '2025-03-05');
    const span = (v) => v[1] - v[0];
    const calls = await page.evaluate(() => decodeF32.calls);

    // Zoom in stops at 30 s without moving; zoom out at the whole night.
    for (let i = 0; i < 14; i++) await page.evaluate(() => zoomBy(0.5));
    let v = await sharedRange(page);
    assert.equal(span(v), 30);
    const mid = (v[0] + v[1]) / 2;
    await page.evaluate(() => zoomBy(0.5));
    v = await sharedRange(page);
    assert.equal((v[0] + v[1]) / 2, mid, 'zooming in at the limit does not move the view');
    for (let i = 0; i < 14; i++) await page.evaluate(() => zoomBy(2));
    assert.deepEqual(await sharedRange(page), [fx.s1, fx.e2]);
    assert.deepEqual(await page.evaluate(() => clampRange(0, 10)), [fx.s1, fx.s1 + 30]);

    // The toolbar.
    await page.click('.nc-tools [data-z="in"]');
    v = await sharedRange(page);
    assert.equal(span(v), (fx.e2 - fx.s1) / 2);
    await page.click('.nc-tools [data-z="right"]');
    const v2 = await sharedRange(page);
    assert.equal(v2[0] - v[0], span(v) / 2);
    await page.click('.nc-tools [data-z="all"]');
    assert.deepEqual(await sharedRange(page), [fx.s1, fx.e2]);

    // The crosshair moves on every chart together.
    const h = await chartPoint(page, 'press', fx.s2 + 600);
    await page.mouse.move(h.x, h.y);
    const lefts = await page.evaluate(() => S.night.charts.map((u) => Math.round(u.cursor.left)));
    assert.ok(lefts[0] > 0 && lefts.every((l) => l === lefts[0]), `cursor positions ${lefts}`);

    // Left drag to the right zooms in around the time under the press.
    const p = await chartPoint(page, 'flow', fx.s2);
    const before0 = await sharedRange(page);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 60, p.y, { steps: 4 });
    await page.mouse.move(p.x + 90, p.y, { steps: 2 });
    await page.mouse.up();
    await page.waitForFunction((s) => S.night.view[1] - S.night.view[0] < s - 1 && !S.night.frame, span(before0));
    v = await sharedRange(page);
    const f = Math.exp(-90 / 180);
    assert.ok(Math.abs(span(v) - span(before0) * f) < 60, `drag zoom: span ${span(v)}`);
    assert.ok(v[0] < fx.s2 && v[1] > fx.s2, 'the time under the press stays in view');

    // Right drag pans.
    const pv = await sharedRange(page);
    const q = await chartPoint(page, 'press', (pv[0] + pv[1]) / 2);
    await page.mouse.move(q.x, q.y);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(q.x - 100, q.y, { steps: 5 });
    await page.mouse.up({ button: 'right' });
    await page.waitForFunction((a) => S.night.view[0] > a + 1 && !S.night.frame, pv[0]);
    v = await sharedRange(page);
    assert.ok(Math.abs(span(v) - span(pv)) < 1e-6, 'panning keeps the span');

    // Ctrl + wheel zooms at the pointer; Shift + wheel pans.
    const w0 = await sharedRange(page);
    const c = await chartPoint(page, 'leak', (w0[0] + w0[1]) / 2);
    await page.mouse.move(c.x, c.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await page.waitForFunction((s) => S.night.view[1] - S.night.view[0] < s - 1, span(w0));
    v = await sharedRange(page);
    assert.ok(Math.abs(span(v) - span(w0) * 0.8) < 1e-3);
    await page.keyboard.down('Shift');
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Shift');
    await page.waitForFunction((a) => S.night.view[0] > a + 1, v[0]);
    const v3 = await sharedRange(page);
    assert.ok(Math.abs(v3[0] - v[0] - 0.15 * span(v)) < 1e-3, 'Shift + wheel pans by 0.15 of the span');

    // A plain wheel scrolls the main area and leaves the range alone.
    await page.mouse.wheel(0, 300);
    await page.waitForFunction(() => document.querySelector('#main').scrollTop > 0, null, { polling: 50 });
    assert.deepEqual(await sharedRange(page), v3);
    // The wheel scrolls smoothly: wait until the page stands still.
    await page.waitForFunction(() => {
      const top = document.querySelector('#main').scrollTop;
      const same = window.lastTop === top;
      window.lastTop = top;
      return same;
    }, null, { polling: 150 });

    // A middle click shows the whole night.
    const m = await chartPoint(page, 'flow', (v3[0] + v3[1]) / 2);
    await page.mouse.click(m.x, m.y, { button: 'middle' });
    assert.deepEqual(await sharedRange(page), [fx.s1, fx.e2]);

    // A row of the event list zooms to the event ± 90 s.
    await page.click('.nevents tbody tr[data-i="1"]');
    assert.deepEqual(await sharedRange(page), [fx.s2 + 1800 - 90, fx.s2 + 1800 + 20 + 90]);

    // Fifty zoom steps decode nothing again.
    await page.evaluate(() => { for (let i = 0; i < 50; i++) (i % 2 ? zoomBy(1.3) : panBy(0.1)); });
    assert.equal(await page.evaluate(() => decodeF32.calls), calls);
  }));

  test('the explanation of a point: values within one sample, none in the gap', () => withPage(browser, async (page) => {
    const details = await fakeSource(page);
    const fx = details['2025-03-05'].fx;
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-03-05' });
    await nightReady(page, '2025-03-05');
    await page.evaluate(() => {
      window.got = [];
      Explain.chart = (ctx) => window.got.push(ctx);
    });
    const ctxAt = async (group, tm) => {
      const p = await chartPoint(page, group, tm);
      await page.mouse.dblclick(p.x, p.y);
      return page.evaluate(() => {
        const c = window.got.pop();
        return { keys: c.keys, t: c.t, values: c.values, events: c.events, bookmark: typeof c.bookmark };
      });
    };
    const gap = await ctxAt('press', (fx.e1 + fx.s2) / 2);
    assert.deepEqual(gap.values, { press: null, epap: null });
    const on = await ctxAt('press', fx.s2 + 3000);
    assert.deepEqual(on.keys, ['press', 'epap']);
    // A pixel of the whole night is about 25 s here.
    const px = await page.evaluate(() => (S.night.full[1] - S.night.full[0]) / S.night.charts[1].over.clientWidth);
    assert.ok(Math.abs(on.t - (fx.s2 + 3000)) <= px + 2, `t ${on.t}`);
    assert.equal(on.t % 2, fx.s2 % 2, 'the time of a data point');
    assert.ok(on.values.press > 0 && on.values.epap > 0);
    assert.equal(on.bookmark, 'function');
    const ev = await ctxAt('flow', fx.s1 + HOUR + 5);
    assert.deepEqual(ev.events, [{ k: 'OA', t: fx.s1 + HOUR, d: 15 }]);
  }));

  test('explanations: tiles, chips, event rows, chart titles and the lane call the engine', () => withPage(browser, async (page) => {
    const details = await fakeSource(page);
    const fx = details['2025-03-05'].fx;
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-03-05' });
    await nightReady(page, '2025-03-05');
    await page.evaluate(() => {
      window.calls = [];
      // Each call as [name, what it explains, whether it got a position, extra].
      const at = (x, y) => typeof x === 'number' && typeof y === 'number';
      Explain.lane = (x, y) => window.calls.push(['lane', at(x, y)]);
      for (const k of ['kpi', 'event', 'chart']) {
        Explain[k] = (what, x, y, extra) => window.calls.push([k, typeof what === 'object' ? { keys: what.keys, t: what.t } : what,
          at(x, y), extra === undefined ? null : String(extra)]);
      }
    });
    const calls = () => page.evaluate(() => window.calls.splice(0));
    await page.click('.ntile[data-xpl="ahi"]');
    await page.click('.ntile[data-xpl="leak95"]', { button: 'right' });
    await page.dblclick('.ntile[data-xpl="usage"]');
    const kpis = (await calls()).map((c) => [c[0], c[1], c[2]]);
    assert.deepEqual(kpis, [['kpi', 'ahi', true], ['kpi', 'leak95', true], ['kpi', 'usage', true], ['kpi', 'usage', true], ['kpi', 'usage', true]]);
    await page.click('.nchip[data-ev="H"]');
    await page.click('.nchip[data-ev="CSR"]', { button: 'right' });
    assert.deepEqual((await calls()).map((c) => c[1]), ['H', 'CSR']);
    await page.click('.nevents tr[data-i="0"]', { button: 'right' });
    const [row] = await calls();
    assert.equal(row[1], 'OA');
    assert.match(plain(row[3]), /23:00:00 · 15 s/);
    await page.click('.nchart[data-group="press"] .nc-ch[data-key="epap"]');
    await page.click('.nchart[data-group="press"] .nc-q');
    await page.click('.nlane .nc-lane');
    assert.deepEqual((await calls()).map((c) => [c[0], c[1]]),
      [['chart', { keys: ['epap'], t: null }], ['chart', { keys: ['press'], t: null }], ['lane', true]]);
    // The lane (zoomed to the first event by the row above): an event of
    // the row under the pointer, else the lane.
    const lane = await page.evaluate(({ t1, t2 }) => {
      const u = S.night.charts[0];
      u.root.scrollIntoView({ block: 'center' });
      const r = u.over.getBoundingClientRect();
      return { on: [r.left + u.valToPos(t1, 'x'), r.top + u.valToPos(2, 'y')], off: [r.left + u.valToPos(t2, 'x'), r.top + 4] };
    }, { t1: fx.s1 + HOUR + 5, t2: fx.s1 + HOUR + 60 });
    await page.mouse.dblclick(...lane.on);
    await page.mouse.dblclick(...lane.off);
    assert.deepEqual((await calls()).map((c) => [c[0], c[1]]), [['event', 'OA'], ['lane', true]]);
  }));

  test('a night left while its detail is on its way is never drawn', () => withPage(browser, async (page) => {
    let release;
    const hold = { '2025-03-01': new Promise((r) => { release = r; }) };
    await fakeSource(page, hold);
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-02-27' });
    await nightReady(page, '2025-02-27');
    const seen = page.waitForRequest((r) => r.url().includes('date=2025-03-01'));
    await page.evaluate(() => { location.hash = '#/daily/2025-03-01'; });
    await seen;
    await page.evaluate(() => { location.hash = '#/daily/2025-03-05'; });
    await nightReady(page, '2025-03-05');
    const count = await page.evaluate(() => document.querySelectorAll('#main .nchart').length);
    release();
    await sleep(500);
    assert.deepEqual(await page.evaluate(() => [S.night.date, document.querySelectorAll('#main .nchart').length,
      document.querySelectorAll('#main .ntiles').length]), ['2025-03-05', count, 1]);

    // Left for another view.
    hold['2025-03-01'] = new Promise((r) => { release = r; });
    const seen2 = page.waitForRequest((r) => r.url().includes('date=2025-03-01'));
    await page.evaluate(() => { location.hash = '#/daily/2025-03-01'; });
    await seen2;
    await page.evaluate(() => { location.hash = '#/help'; });
    await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
    release();
    await sleep(500);
    assert.deepEqual(await page.evaluate(() => [S.night, document.querySelectorAll('#main .nchart, #main .ntiles').length,
      S.charts.length]), [null, 0, 0]);
  }));

  test('layout: hidden groups, order and heights survive a reload; reset view restores them', () => withPage(browser, async (page) => {
    await fakeSource(page);
    await openShell(page, app.url, { ack: true, hash: '#/daily/2025-03-05' });
    await nightReady(page, '2025-03-05');
    const groups = async () => (await charts(page)).groups;
    await page.click('.nc-tools [data-z="cfg"]');
    const pop = page.locator('.pop.ncfg');
    assert.deepEqual(await pop.locator('li').evaluateAll((ls) => ls.map((l) => l.dataset.id)),
      ['events', 'flow', 'press', 'leak', 'spo2']);
    assert.ok(await pop.locator('li[data-id="flow"] [data-mv="-1"]').isDisabled());
    assert.ok(await pop.locator('li[data-id="spo2"] [data-mv="1"]').isDisabled());
    await pop.locator('li[data-id="leak"] input').uncheck();
    await pop.locator('li[data-id="spo2"] [data-mv="-1"]').click();
    assert.deepEqual(await groups(), ['events', 'flow', 'press', 'spo2']);
    // spo2 passed leak and the groups this night lacks.
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('plm.layout')));
    assert.deepEqual(stored.order.slice(0, 4), ['flow', 'press', 'spo2', 'leak']);
    assert.deepEqual(stored.hidden, ['leak']);

    // A height dragged on the handle.
    await page.mouse.click(5, 5);
    const h = await page.locator('.nchart[data-group="flow"] .nc-resize').boundingBox();
    await page.mouse.move(h.x + h.width / 2, h.y + 3);
    await page.mouse.down();
    await page.mouse.move(h.x + h.width / 2, h.y + 53, { steps: 5 });
    await page.mouse.up();

    await page.reload();
    await nightReady(page, '2025-03-05');
    assert.deepEqual(await groups(), ['events', 'flow', 'press', 'spo2']);
    assert.equal(await page.evaluate(() => S.night.charts[1].height), 220);

    await page.click('.nc-tools [data-z="reset"]');
    assert.deepEqual(await groups(), ['events', 'flow', 'press', 'leak', 'spo2']);
    assert.equal(await page.evaluate(() => S.night.charts[1].height), 170);
    assert.match(await page.textContent('#toast'), /Standardansicht/);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('plm.layout'))), { order: [], hidden: [], heights: {} });
  }));

  test('notes and bookmarks: saved, shown again, zoomed to, deleted; failures keep the text', () => withPage(browser, async (page) => {
    await openReal(page, '#/daily');
    const date = await page.evaluate(() => S.night.date);
    const stored = () => api(app, `api/notes?date=${date}`);

    await page.fill('.nnote textarea', 'Maske neu angepasst');
    await page.click('.nn-save');
    await page.waitForFunction(() => document.querySelector('#toast').textContent === '✓ Gespeichert');
    assert.equal((await stored()).text, 'Maske neu angepasst');

    const [t0, t1] = await page.evaluate(() => S.night.full);
    const tA = Math.round(t0 + (t1 - t0) * 0.6);
    const tB = Math.round(t0 + (t1 - t0) * 0.3);
    page.once('dialog', (d) => d.accept('  Aufgewacht  '));
    assert.equal(await page.evaluate((tm) => addBookmark(S.night.detail, tm), tA), true);
    page.once('dialog', (d) => {
      assert.equal(d.defaultValue(), plain(new Date(tB * 1000).toISOString().slice(11, 19)));
      d.accept('   ');
    });
    assert.equal(await page.evaluate((tm) => addBookmark(S.night.detail, tm), tB), true);
    page.once('dialog', (d) => d.dismiss());
    assert.equal(await page.evaluate((tm) => addBookmark(S.night.detail, tm), tB + 5), false);
    const timeText = new Date(tB * 1000).toISOString().slice(11, 19);
    assert.deepEqual((await stored()).bookmarks, [{ t: tB, label: timeText }, { t: tA, label: 'Aufgewacht' }]);
    assert.equal((await stored()).text, 'Maske neu angepasst');

    // Changes in quick succession are stored in order, each on top of the
    // one before: none is lost.
    const tC = tA + 60;
    assert.deepEqual(await page.evaluate(async (tm) => {
      const prompt = window.prompt;
      window.prompt = () => 'q';
      try {
        return await Promise.all([addBookmark(S.night.detail, tm), addBookmark(S.night.detail, tm + 1)]);
      } finally {
        window.prompt = prompt;
      }
    }, tC), [true, true]);
    assert.deepEqual((await stored()).bookmarks.map((b) => b.t), [tB, tA, tC, tC + 1]);
    await page.click('.nn-bm[data-i="3"] [data-del]');
    await page.waitForFunction(() => document.querySelectorAll('.nn-bm').length === 3);
    await page.click('.nn-bm[data-i="2"] [data-del]');
    await page.waitForFunction(() => document.querySelectorAll('.nn-bm').length === 2);
    assert.deepEqual((await stored()).bookmarks.map((b) => b.t), [tB, tA]);

    await page.reload();
    await nightReady(page, date);
    assert.equal(await page.inputValue('.nnote textarea'), 'Maske neu angepasst');
    const rows = await page.locator('.nn-bm').evaluateAll((rs) => rs.map((r) => r.innerText.replace(/\s+/g, ' ').trim()));
    assert.deepEqual(rows, [`${timeText} ${timeText} ×`, `${new Date(tA * 1000).toISOString().slice(11, 19)} Aufgewacht ×`]);

    await page.click('.nn-bm[data-i="1"] .nn-label');
    assert.deepEqual(await sharedRange(page), await page.evaluate((tm) => clampRange(tm - 120, tm + 120), tA));

    await page.click('.nn-bm[data-i="0"] [data-del]');
    await page.waitForFunction(() => document.querySelectorAll('.nn-bm').length === 1);
    assert.deepEqual((await stored()).bookmarks, [{ t: tA, label: 'Aufgewacht' }]);

    // A save that fails: no success toast, the text stays, nothing stored.
    await page.route('**/api/notes', (r) => (r.request().method() === 'POST'
      ? r.fulfill({ status: 500, json: { error: 'disk full', code: 'write_failed' } }) : r.fallback()));
    await page.fill('.nnote textarea', 'Neuer Text');
    await page.click('.nn-save');
    await page.waitForFunction(() => document.querySelector('#toast').classList.contains('show'));
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#toast .tmsg').textContent,
      document.querySelector('#toast .tdetail').textContent,
      document.querySelector('#toast').classList.contains('err')]), ['Pellumor konnte nicht speichern.', 'disk full', true]);
    assert.equal(await page.inputValue('.nnote textarea'), 'Neuer Text');
    page.once('dialog', (d) => d.accept('x'));
    assert.equal(await page.evaluate((tm) => addBookmark(S.night.detail, tm), tB), false);
    assert.equal(await page.locator('.nn-bm').count(), 1);
    assert.equal(await page.inputValue('.nnote textarea'), 'Neuer Text', 'the typed text survives the redraw');
    assert.deepEqual(await stored(), { text: 'Maske neu angepasst', bookmarks: [{ t: tA, label: 'Aufgewacht' }] });
  }));

  test('a note that could not be read is never overwritten; a full night takes no more bookmarks', () => withPage(browser, async (page) => {
    const { days } = await api(app, 'api/overview');
    const date = days.filter((d) => d.source === 'detail')[0].date;
    await api(app, 'api/notes', postJSON({ date, text: 'Stored before', bookmarks: [{ t: dayTs(date) + 80000, label: 'old' }] }));
    let failed = 0;
    await page.route('**/api/notes?*', (r) => {
      if (failed++ === 0) return r.fulfill({ status: 500, json: { error: 'busy' } });
      return r.fallback();
    });
    await openReal(page, `#/daily/${date}`);
    assert.equal(await page.inputValue('.nnote textarea'), '', 'a failed read shows an empty note');
    const tm = await page.evaluate(() => Math.round(S.night.full[0] + 600));
    page.once('dialog', (d) => d.accept('new'));
    assert.equal(await page.evaluate((x) => addBookmark(S.night.detail, x), tm), true);
    const note = await api(app, `api/notes?date=${date}`);
    assert.equal(note.text, 'Stored before');
    assert.deepEqual(note.bookmarks.map((b) => b.label).sort(), ['new', 'old']);
    assert.equal(await page.inputValue('.nnote textarea'), 'Stored before');

    // 500 bookmarks: the 501st is refused with a message, not dropped.
    const many = Array.from({ length: 500 }, (_, i) => ({ t: tm + i, label: `b${i}` }));
    await api(app, 'api/notes', postJSON({ date, text: 'full', bookmarks: many }));
    await page.reload();
    await nightReady(page, date);
    page.once('dialog', (d) => d.accept('one more'));
    assert.equal(await page.evaluate((x) => addBookmark(S.night.detail, x), tm + 900), false);
    assert.equal(await page.textContent('#toast'), 'Eine Nacht kann höchstens 500 Lesezeichen haben.');
    assert.equal((await api(app, `api/notes?date=${date}`)).bookmarks.length, 500);
    await api(app, 'api/notes', postJSON({ date, text: '', bookmarks: [] }));
  }));

  test('generated card: every detail night draws its groups, a device-only day draws none', () => withPage(browser, async (page) => {
    const { days } = await api(app, 'api/overview');
    await openReal(page, '#/daily');
    for (const d of days) {
      await page.evaluate((x) => { location.hash = '#/daily/' + x; }, d.date);
      await nightReady(page, d.date);
      const c = await charts(page);
      if (d.source === 'detail') {
        const detail = await api(app, `api/day?date=${d.date}`);
        assert.deepEqual(c.groups, expectedGroups(detail), d.date);
      } else {
        assert.deepEqual(c.groups, [], d.date);
      }
    }
  }));

  // -------------------------------------------------------- real cards

  const PRESSURE_NAMES = {
    'airsense10-autoset': ['IPAP', 'EPAP'],
    'aircurve10-vauto': ['IPAP', 'EPAP'],
    'airsense11-autoset': ['Druck', 'EPAP (Entlastung)'],
  };
  const MODES = {
    'airsense10-autoset': ['ASV Auto'],
    'aircurve10-vauto': ['S', 'VAuto'],
    'airsense11-autoset': ['AutoSet', 'CPAP'],
  };
  for (const card of ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset']) {
    test(`real card ${card}: figures, charts, device-only day, languages and themes`, async () => {
      await api(app, 'api/open', postJSON({ path: path.join(cardsDir(), card) }));
      const { days } = await api(app, 'api/overview');
      const night = days.filter((d) => d.source === 'detail').sort((a, b) => b.hours - a.hours)[0];
      const devOnly = days.filter((d) => d.source === 'str');
      assert.ok(night, 'the card has a night with curves');
      const detail = await api(app, `api/day?date=${night.date}`);
      await withPage(browser, async (page) => {
        await openReal(page, `#/daily/${night.date}`);
        await nightReady(page, night.date);
        const tiles = await tileValues(page);
        const s = night.stats;
        assert.equal(tiles.usage, hm(night.hours));
        assert.equal(tiles.ahi, night.ahi >= 0 ? `${de(night.ahi, 2)}/h` : '—');
        assert.equal(tiles.events, String(['OA', 'CA', 'H', 'UA', 'RERA'].reduce((a, k) => a + (night.counts[k] || 0), 0)));
        if (s.leak) assert.equal(tiles.leak95, `${de(s.leak.p95, 1)}L/min`);
        assert.equal(tiles.press, `${de(s.press.med, 1)}cmH2O`);
        // The pressures are named by the mode of the day's settings, on
        // every day of the card alike: the AirCurve's S and VAuto days and
        // the ASV Auto days of the card that identifies as an AirSense 10
        // (its daily values and curves are those of an ASV: target
        // ventilation, pressure support) with IPAP and EPAP, the AirSense
        // 11's AutoSet and CPAP days with one pressure and its relief.
        const names = PRESSURE_NAMES[card];
        assert.deepEqual([tiles.labels.press, tiles.labels.epap], names);
        assert.equal(tiles.epap, `${de(s.epap.med, 1)}cmH2O`);
        const byDay = await page.evaluate(() => S.days.filter((d) => d.mode)
          .map((d) => [d.mode, pressureNames(d).press, pressureNames(d).epap]));
        assert.ok(byDay.length >= days.filter((d) => d.source === 'detail').length, 'the days have their modes');
        for (const [mode, press, epap] of byDay) assert.deepEqual([press, epap], names, mode);
        assert.deepEqual([...new Set(byDay.map(([m]) => m))].sort(), MODES[card]);
        const c = await charts(page);
        assert.deepEqual(c.groups, expectedGroups(detail));
        if (detail.events.length) {
          const codes = ['OA', 'CA', 'H', 'UA', 'RERA', 'CSR'].filter((k) => detail.events.some((e) => e.k === k));
          assert.equal(await page.getAttribute('.nlane', 'data-codes'), codes.join(' '));
        }

        // Every language and theme draws the same night, the charts left
        // to right.
        for (const theme of ['light', 'dark']) {
          for (const lang of ['de', 'en', 'fa']) {
            await page.evaluate(([l, th]) => {
              localStorage.setItem('plm.lang', JSON.stringify(l));
              localStorage.setItem('plm.theme', JSON.stringify(th));
            }, [lang, theme]);
            await page.reload();
            await nightReady(page, night.date);
            const r = await page.evaluate(() => ({
              groups: [...document.querySelectorAll('#main .nchart')].map((e) => e.dataset.group),
              dir: document.documentElement.dir,
              chartDirs: [...new Set(S.night.charts.flatMap((u) => [u.root, u.ctx.canvas].map((e) => getComputedStyle(e).direction)))],
              hash: location.hash,
              text: document.querySelector('#main').innerText,
            }));
            assert.deepEqual(r.groups, c.groups);
            assert.equal(r.dir, lang === 'fa' ? 'rtl' : 'ltr');
            assert.deepEqual(r.chartDirs, ['ltr']);
            assert.equal(r.hash, `#/daily/${night.date}`);
            assert.ok(!/[\u06F0-\u06F9\u0660-\u0669]/.test(r.text), 'Latin digits only');
            // The whole view in one picture.
            const tall = await page.evaluate(() => document.querySelector('#main').scrollHeight);
            await page.setViewportSize({ width: 1440, height: Math.min(6000, Math.max(920, tall)) });
            await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
            await page.screenshot({ path: outFile(`night-${card}-${lang}-${theme}.png`) });
          }
        }
        // The switches on the page redraw the same night too.
        await page.click('#themeBtn');
        await nightReady(page, night.date);
        await page.click('#langsw button[data-lang="de"]');
        await nightReady(page, night.date);
        assert.deepEqual((await charts(page)).groups, c.groups);
      });

      // A device-only day: the warning, no charts, no chips, the device's AHI.
      if (devOnly.length) {
        const d = devOnly[devOnly.length - 1];
        await withPage(browser, async (page) => {
          await openReal(page, `#/daily/${d.date}`);
          await nightReady(page, d.date);
          const r = await page.evaluate(() => ({
            warn: document.querySelector('#main .nwarn') && document.querySelector('#main .nwarn').innerText,
            charts: document.querySelectorAll('#main .nchart, #main .ncharts').length,
            chips: document.querySelectorAll('#main .nchip').length,
            ahi: document.querySelector('#main .ntile[data-xpl="ahi"] .v').textContent,
            ahiSub: document.querySelector('#main .ntile[data-xpl="ahi"] .s').textContent,
            sub: document.querySelector('#main .nsub').textContent,
          }));
          assert.match(r.warn, /nur die Tageswerte/);
          assert.equal(/keine Nutzung/.test(r.warn), !(d.hours > 0));
          assert.equal(r.charts, 0);
          assert.equal(r.chips, 0);
          assert.equal(r.ahi, d.ahi >= 0 ? `${de(d.ahi, 2)}/h` : '—');
          assert.equal(r.ahiSub, 'AHI laut Gerät');
          assert.match(r.sub, /nur Tageswerte$/);
        });
      }
    });
  }

  test('a night that the device\'s daily values contradict: the notice, the device\'s AHI, the report\'s data quality', async () => {
    const card = cutNightCard(path.join(tmp, 'cut'));
    await api(app, 'api/open', postJSON({ path: card }));
    const { days } = await api(app, 'api/overview');
    const date = '2024-10-17';
    assert.deepEqual(days.filter((d) => d.checks).map((d) => [d.date, d.checks]),
      [[date, [{ k: 'usage', sessions: 0.4, device: 8.95 }, { k: 'noEvents', deviceAhi: 0.3 }]]]);
    // Title, the two sentences with both values, the AHI tile and its sub-line.
    const TEXT = {
      de: ['Abweichung von den Tageswerten des Geräts', 'Die Sitzungen auf der Karte ergeben 0:24 Nutzung, das Gerät hat 8:57 gezählt.',
        'AHI laut Gerät: 0,30/h.', '0,30/h', 'AHI laut Gerät Gerät', '0,30/h', 'Nächte mit Abweichung von den Tageswerten des Geräts'],
      en: ['Differs from the device\'s daily values', 'The sessions on the card add up to 0:24 of use; the device counted 8:57.',
        'AHI according to the device: 0.30/h.', '0.30/h', 'AHI according to the device device', '0.30/h',
        'Nights that differ from the device\'s daily values'],
      fa: ['ناهمخوانی با مقادیر روزانهٔ دستگاه', 'جلسه‌های روی کارت روی هم 0:24 استفاده را نشان می‌دهند، ولی دستگاه 8:57 شمرده است.',
        'AHI به گزارش دستگاه را نشان می‌دهد: 0.30/h.', '0.30/h', 'AHI به گزارش دستگاه دستگاه', '0.30/h',
        'شب‌های ناهمخوان با مقادیر روزانهٔ دستگاه'],
    };
    for (const lang of ['de', 'en', 'fa']) {
      await withPage(browser, async (page) => {
        await openReal(page, `#/daily/${date}`);
        await nightReady(page, date);
        const r = await page.evaluate(() => {
          const nc = document.querySelector('#main .ncheck');
          const ahi = document.querySelector('#main .ntile[data-xpl="ahi"]');
          return {
            kinds: nc && nc.dataset.checks,
            head: nc && nc.querySelector('b').textContent,
            text: nc && nc.innerText.replace(/[\u2066\u2069]/g, ''),
            // The notice stands right after the tiles.
            afterTiles: !!nc && nc.previousElementSibling === document.querySelector('#main .ntiles'),
            ahi: ahi.querySelector('.v').textContent,
            ahiSub: ahi.querySelector('.s').textContent,
            badge: !!ahi.querySelector('.s .srcb'),
            dir: document.documentElement.dir,
          };
        });
        const [head, usage, noev, ahi, sub, quality, counted] = TEXT[lang];
        assert.equal(r.kinds, 'usage noEvents');
        assert.equal(r.head, head);
        assert.ok(r.text.includes(usage), `${lang}: ${r.text}`);
        assert.ok(r.text.includes(noev), `${lang}: ${r.text}`);
        assert.ok(r.afterTiles, 'the notice beside the tiles');
        assert.equal(r.ahi, ahi);
        assert.equal(r.ahiSub.replace(/\s+/g, ' ').trim(), sub);
        assert.ok(r.badge, 'the AHI carries the device\'s badge');
        assert.equal(r.dir, lang === 'fa' ? 'rtl' : 'ltr');
        await page.screenshot({ path: outFile(`night-check-${lang}.png`) });

        // The notice explains itself.
        await page.click('#main .ncheck');
        await page.waitForSelector('#xpl h4', { timeout: 5000 });
        assert.equal(await page.textContent('#xpl h4'), head);

        // The professional report counts the night and lists it by date.
        await page.evaluate(() => { localStorage.setItem('plm.rp', JSON.stringify('all')); location.hash = '#/doctor'; });
        await page.waitForSelector('#main .rs-quality .rpcheck', { timeout: 15000 });
        const q = await page.evaluate(() => [...document.querySelectorAll('#main .rs-quality tr')]
          .map((tr) => tr.innerText.replace(/[\u2066\u2069]/g, '').replace(/\s+/g, ' ').trim()));
        const line = q.find((l) => l.startsWith(date));
        assert.ok(line && line.includes('0:24') && line.includes('8:57') && line.includes(quality), q.join(' | '));
        assert.ok(q.includes(`${counted} 1`), q.join(' | '));
        // The trend charts draw after the tables and move the section.
        await page.waitForSelector('#main .rpcharts .uplot', { timeout: 15000 });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        await page.locator('#main .rs-quality').screenshot({ path: outFile(`doctor-quality-${lang}.png`) });
      }, { lang });
    }
  });
});

// The AirSense 11 card with its night cut down, as a card pulled too early
// leaves it: of the night's four sessions only the second (02:14, 0:24) is
// there, and no event file at all, while the device's daily values still
// hold the whole night (8:57 of use, AHI 0.3).
function cutNightCard(dir) {
  const src = path.join(cardsDir(), 'airsense11-autoset');
  const night = path.join('DATALOG', '20241017');
  mkdirSync(path.join(dir, night), { recursive: true });
  for (const f of ['STR.edf', 'Identification.json']) copyFileSync(path.join(src, f), path.join(dir, f));
  for (const f of readdirSync(path.join(src, night))) {
    if (f.startsWith('20241018_0214') && !f.endsWith('_EVE.edf')) copyFileSync(path.join(src, night, f), path.join(dir, night, f));
  }
  return dir;
}

// The groups a detail should be drawn with: the lane when it has events,
// then each group of which the night has a channel, in default order; the
// oximetry groups only with a sample above 0 (a device without an oximeter
// writes zeros).
function expectedGroups(detail) {
  const groups = [['flow', ['flow']], ['press', ['press', 'epap', 'maskpress']], ['leak', ['leak']], ['rr', ['rr']],
    ['vt', ['vt']], ['mv', ['mv', 'tgmv']], ['ie', ['ie']], ['ti', ['ti', 'te']], ['snore', ['snore']],
    ['flg', ['flg']], ['spo2', ['spo2']], ['pulse', ['pulse']]];
  const measured = (c) => c.segments.some((s) => {
    const b = Buffer.from(s.data, 'base64');
    return new Float32Array(b.buffer, b.byteOffset, b.length / 4).some((v) => v > 0);
  });
  const have = new Set(detail.channels.filter((c) => !['spo2', 'pulse'].includes(c.key) || measured(c)).map((c) => c.key));
  return [...(detail.events.length ? ['events'] : []), ...groups.filter(([, ks]) => ks.some((k) => have.has(k))).map(([g]) => g)];
}

async function tileValues(page) {
  return page.evaluate(() => {
    const out = { labels: {} };
    for (const e of document.querySelectorAll('#main .ntile')) {
      out[e.dataset.xpl] = e.querySelector('.v').textContent.replace(/[\u2066\u2069]/g, '');
      out.labels[e.dataset.xpl] = e.querySelector('.l').firstChild.textContent.trim();
    }
    return out;
  });
}
