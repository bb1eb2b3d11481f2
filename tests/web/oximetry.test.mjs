// Oximeter recordings in a real Chromium against the real program: exports
// of the three layouts made by the test-file generator for two nights of
// the AirSense 10 card, imported by a drop and through the disk browser,
// placed on their nights, their figures checked against figures computed
// here from the rows, a shift of the clock, and the night view with the
// curves, the marks and the tiles in three languages and both themes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, openShell, outFile, startApp, withPage } from './harness.mjs';

const GENOXI = process.env.PELLUMOR_GENOXI || path.resolve(path.dirname(BIN), '../../tools/genoxi/genoxi');
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// ---------------------------------------------------------------- rows

// Wall-clock seconds of one generated row's time, and its two readings
// (null for none), read the way a person reads the file.
function rowOf(format, line) {
  const f = line.match(/("[^"]*"|[^,]*)(,|$)/g).map((x) => x.replace(/,$/, '').replace(/"/g, ''));
  let y, mo, d, clock, s, p;
  if (format === 'generic') {
    [y, mo, d] = f[0].split('-').map(Number);
    clock = f[1];
    [s, p] = [f[2], f[3]];
  } else {
    const [c, ...rest] = f[0].split(' ');
    clock = c;
    [s, p] = [f[1], f[2]];
    const date = rest.join(' ');
    let m;
    if ((m = /^(\d\d)\/(\d\d)\/(\d{4})$/.exec(date))) [d, mo, y] = [+m[1], +m[2], +m[3]];
    else if ((m = /^(\w{3}) (\d+),? (\d{4})$/.exec(date))) [mo, d, y] = [MONTHS.indexOf(m[1]) + 1, +m[2], +m[3]];
  }
  let [hh, mm, ss] = clock.replace(/[AP]M$/, '').split(':').map(Number);
  if (/PM$/.test(clock)) hh = hh === 12 ? 12 : hh + 12;
  if (/AM$/.test(clock)) hh = hh === 12 ? 0 : hh;
  const none = (v, bad) => (v === '' || v === '--' || Number(v) === bad ? null : Number(v));
  return { t: Date.UTC(y, mo - 1, d, hh, mm, ss) / 1000, s: none(s, 255), p: none(p, 65535) };
}

function readRows(file, format) {
  const lines = readFileSync(file, 'utf8').split(/\r?\n/).slice(1).filter((l) => l.trim());
  return lines.map((l) => rowOf(format === 'ring-dmy' ? 'ring' : format, l));
}

// The figures, straight from the rows: the rule as the explanation states
// it, written out without the program's shortcuts.
function figuresOf(rows, shiftMin = 0) {
  const dt = rows[1].t - rows[0].t;
  const t0 = rows[0].t + shiftMin * 60;
  const sp = rows.map((r) => r.s);
  const valid = sp.filter((v) => v !== null);
  const pulses = rows.map((r) => r.p).filter((v) => v !== null);
  const median = (v) => {
    const a = [...v].sort((x, y) => x - y);
    return a.length % 2 ? a[(a.length - 1) / 2] : (a[a.length / 2 - 1] + a[a.length / 2]) / 2;
  };
  const r1 = (v) => Math.round(v * 10) / 10;
  const r2 = (v) => Math.round(v * 100) / 100;
  const desats = (drop) => {
    const out = [];
    const win = Math.max(1, Math.floor(120 / dt));
    for (let k = 0; k < sp.length;) {
      let sum = 0;
      let n = 0;
      for (let j = Math.max(0, k - win); j < k; j++) if (sp[j] !== null) { sum += sp[j]; n++; }
      if (sp[k] !== null && n >= Math.ceil(win / 2) && sp[k] * n <= sum - drop * n) {
        let e = k;
        while (e < sp.length && sp[e] !== null && sp[e] * n <= sum - drop * n) e++;
        if ((e - k) * dt >= 10) out.push({ t: t0 + k * dt, secs: (e - k) * dt });
        k = e;
      } else {
        k++;
      }
    }
    return out;
  };
  const hours = (valid.length * dt) / 3600;
  const d3 = desats(3);
  const d4 = desats(4);
  return {
    figures: {
      spo2Median: median(valid), spo2Min: Math.min(...valid),
      below90Min: r1(valid.filter((v) => v < 90).length * dt / 60),
      below88Min: r1(valid.filter((v) => v < 88).length * dt / 60),
      desat3: d3.length, desat4: d4.length,
      desat3PerHour: r2(d3.length / hours), desat4PerHour: r2(d4.length / hours),
      pulseMedian: median(pulses), pulseMin: Math.min(...pulses), pulseMax: Math.max(...pulses),
    },
    marks: d3,
    start: t0,
  };
}

const pick = (f) => Object.fromEntries(Object.keys(figuresOf.keys).map((k) => [k, f[k]]));
figuresOf.keys = Object.fromEntries(['spo2Median', 'spo2Min', 'below90Min', 'below88Min', 'desat3', 'desat4',
  'desat3PerHour', 'desat4PerHour', 'pulseMedian', 'pulseMin', 'pulseMax'].map((k) => [k, 1]));

const stamp = (ts) => new Date(ts * 1000).toISOString().slice(0, 19);

// A night's figures from its recordings' rows together, each reading
// counting for its step's seconds: the figures the period views take.
function nightOf(recs) {
  const r2 = (v) => Math.round(v * 100) / 100;
  const spread = [];
  const pulses = [];
  let d3 = 0;
  let d4 = 0;
  for (const { rows, shift } of recs) {
    const dt = rows[1].t - rows[0].t;
    for (const r of rows) {
      if (r.s !== null) for (let k = 0; k < dt; k++) spread.push(r.s);
      if (r.p !== null) for (let k = 0; k < dt; k++) pulses.push(r.p);
    }
    const f = figuresOf(rows, shift).figures;
    d3 += f.desat3;
    d4 += f.desat4;
  }
  const median = (v) => {
    const a = [...v].sort((x, y) => x - y);
    return a.length % 2 ? a[(a.length - 1) / 2] : (a[a.length / 2 - 1] + a[a.length / 2]) / 2;
  };
  const secs = spread.length;
  const hours = secs / 3600;
  return {
    hours: r2(hours), spo2Median: median(spread), spo2Min: Math.min(...spread),
    below90Pct: r2((100 * spread.filter((v) => v < 90).length) / secs),
    below88Pct: r2((100 * spread.filter((v) => v < 88).length) / secs),
    desat3: d3, desat4: d4, desat3PerHour: r2(d3 / hours), desat4PerHour: r2(d4 / hours),
    pulseMedian: median(pulses), pulseMin: Math.min(...pulses), pulseMax: Math.max(...pulses),
  };
}

// A period's figures from its nights, as the statistics state the rule:
// nightly values weighted by each night's hours with readings, the lowest
// of the nights, and all desaturations over all hours.
function periodOf(list) {
  const H = list.reduce((a, n) => a + n.hours, 0);
  const w = (k) => list.reduce((a, n) => a + n[k] * n.hours, 0) / H;
  return {
    oxN: list.length, oxH: H, oxMed: w('spo2Median'), oxMin: Math.min(...list.map((n) => n.spo2Min)),
    oxT90: w('below90Pct'), oxT88: w('below88Pct'),
    oxOdi3: list.reduce((a, n) => a + n.desat3, 0) / H, oxOdi4: list.reduce((a, n) => a + n.desat4, 0) / H,
    oxPulse: w('pulseMedian'),
  };
}

// A figure as the German page writes it.
const DECIMALS = { oxN: 0, oxH: 1, oxMed: 1, oxMin: 0, oxT90: 2, oxT88: 2, oxOdi3: 2, oxOdi4: 2, oxPulse: 0 };
const deText = (v, k) => v.toFixed(DECIMALS[k]).replace('.', ',');

// The export's rows by date, each as { column: field }.
function csvByDate(text) {
  const [head, ...rows] = text.trim().split('\n').map((l) => l.split(','));
  return Object.fromEntries(rows.map((r) => [r[0], Object.fromEntries(head.map((h, i) => [h, r[i]]))]));
}

describe('oximeter recordings', () => {
  let app;
  let browser;
  let nights;
  let files;
  let folder;

  before(async () => {
    app = await startApp({ args: ['-data', path.join(cardsDir(), 'airsense10-autoset')], startTimeoutMs: 120000 });
    // The card has one night with sessions; the other night is known only
    // from the daily values, so that its recording overlaps no session and
    // is placed by the night rule.
    const days = (await (await fetch(app.url + 'api/overview')).json()).days
      .filter((d) => d.hours > 3 && d.firstOn && d.lastOff);
    const detail = days.find((d) => d.source === 'detail');
    const summaryOnly = days.find((d) => d.source !== 'detail');
    assert.ok(detail && summaryOnly, 'a night with sessions and one without');
    nights = [detail, summaryOnly];
    folder = path.join(app.dir, 'home', 'Documents', 'oximeter');
    mkdirSync(folder, { recursive: true });
    // Two recordings on each night, one after the other, so that every
    // layout comes in, each night gets one by the drop and one through the
    // disk browser, and the two steps of a night differ.
    const plan = [
      { night: 0, format: 'ring', half: 0, interval: 4, by: 'drop' },
      { night: 0, format: 'generic', half: 1, interval: 1, by: 'browser' },
      { night: 1, format: 'desktop', half: 0, interval: 1, by: 'browser' },
      { night: 1, format: 'ring-dmy', half: 1, interval: 2, by: 'drop' },
    ];
    files = plan.map((p, i) => {
      const n = nights[p.night];
      const len = Math.min(3 * 3600, Math.floor((n.lastOff - n.firstOn) / 2) - 120);
      const start = n.firstOn + 60 + p.half * (len + 60);
      const file = path.join(folder, `night${p.night + 1}-${p.format}.csv`);
      const gen = spawnSync(GENOXI, ['-format', p.format, '-start', stamp(start), '-hours', String(len / 3600),
        '-interval', String(p.interval), '-seed', String(11 + i), '-out', file], { encoding: 'utf8' });
      assert.equal(gen.status, 0, `genoxi (${GENOXI}): ${gen.stderr}`);
      return { ...p, file, name: path.basename(file), date: n.date, rows: readRows(file, p.format) };
    });
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  const listed = async () => (await (await fetch(app.url + 'api/oximetry')).json()).recordings;

  test('drop and disk browser import, placing and figures', async () => {
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/import' });
      await page.waitForSelector('#brList li');
      await page.waitForSelector('#oxiRows .oxi-none');

      // The drop: both files at once, as a DataTransfer built in the page.
      const dropped = files.filter((f) => f.by === 'drop');
      await page.evaluate((list) => {
        const dt = new DataTransfer();
        for (const f of list) dt.items.add(new File([f.text], f.name, { type: 'text/csv' }));
        document.querySelector('#dropZone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      }, dropped.map((f) => ({ name: f.name, text: readFileSync(f.file, 'utf8') })));
      await page.waitForFunction(() => document.querySelectorAll('#oxiRows tbody tr').length === 2);

      // The disk browser lists the exports with their mark and imports
      // the one clicked.
      await page.fill('#brPath', folder);
      await page.press('#brPath', 'Enter');
      await page.waitForSelector('#brList .br-ent .tag');
      let rows = 2;
      for (const f of files.filter((x) => x.by === 'browser')) {
        await page.click(`#brList .br-ent:has(.br-name:text-is("${f.name}"))`);
        rows++;
        await page.waitForFunction((n) => document.querySelectorAll('#oxiRows tbody tr').length === n, rows);
      }
      // The same file again is kept once.
      await page.click(`#brList .br-ent:has(.br-name:text-is("${files[1].name}"))`);
      await page.waitForFunction(() => /1 bereits vorhanden/.test(document.querySelector('#toast').textContent));
      assert.equal((await listed()).length, 4);
      assert.equal(await page.locator('#oxiRows tbody tr').count(), 4);
      await page.locator('#oxiCard').scrollIntoViewIfNeeded();
      await page.screenshot({ path: outFile('oximetry-import-de-light.png') });
    });

    const recs = await listed();
    for (const f of files) {
      const r = recs.find((x) => x.name === f.name);
      assert.ok(r, f.name);
      assert.equal(r.night, f.date, `${f.name}: placed on its night`);
      const want = figuresOf(f.rows);
      assert.equal(r.start, want.start, `${f.name}: start`);
      assert.deepEqual(pick(r.figures), want.figures, `${f.name}: figures`);
      assert.ok(want.figures.desat3 > 0, 'the generated night has desaturations');
    }
  });

  test('a shift of 7 minutes moves the curve and the marks', async () => {
    const f = files[0];
    const before = (await listed()).find((x) => x.name === f.name);
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/import' });
      const input = page.locator(`#oxiRows tr[data-id="${before.id}"] input.oxi-shift`);
      await input.fill('7');
      await input.dispatchEvent('change');
      await page.waitForFunction(async (id) => {
        const r = await (await fetch('/api/oximetry')).json();
        return r.recordings.some((x) => x.id === id && x.shift === 7);
      }, before.id);
    });
    const night = await (await fetch(app.url + 'api/oximetry/night?date=' + f.date)).json();
    const r = night.recordings.find((x) => x.id === before.id);
    const want = figuresOf(f.rows, 7);
    assert.equal(r.start, before.start + 420);
    assert.equal(r.start, want.start);
    assert.deepEqual(r.marks.map((m) => [m.t, m.secs]), want.marks.map((m) => [m.t, m.secs]));
    assert.deepEqual(pick(r.figures), want.figures);
  });

  test('the overview charts the nights with a recording', async () => {
    const nights = (await (await fetch(app.url + 'api/oximetry/nights')).json()).nights;
    assert.deepEqual(Object.keys(nights).sort(), files.filter((f) => f.by === 'drop').map((f) => f.date).sort());
    await withPage(browser, async (page) => {
      await page.addInitScript(() => localStorage.setItem('plm.range', JSON.stringify('all')));
      await openShell(page, app.url, { ack: true, hash: '#/overview' });
      const chart = page.locator('.bchart[data-source="oximeter"]');
      await chart.waitFor();
      await chart.scrollIntoViewIfNeeded();
      await page.screenshot({ path: outFile('oximetry-overview-de-light.png') });
    });
  });

  test('the statistics, the reports and the CSV take the nights\' figures and name the source', async () => {
    // files[0] was shifted by 7 minutes above.
    const byNight = new Map();
    files.forEach((f, i) => byNight.set(f.date, [...(byNight.get(f.date) || []), { rows: f.rows, shift: i === 0 ? 7 : 0 }]));
    const own = new Map([...byNight].map(([date, recs]) => [date, nightOf(recs)]));
    const served = (await (await fetch(app.url + 'api/oximetry/nights')).json()).nights;
    for (const [date, n] of own) assert.deepEqual(served[date].figures, Object.assign({}, served[date].figures, n), date);

    const days = (await (await fetch(app.url + 'api/overview')).json()).days.map((d) => d.date).sort();
    const last = days[days.length - 1];
    const back = (n) => new Date(Date.parse(last + 'T00:00:00Z') - (n - 1) * 86400000).toISOString().slice(0, 10);
    const within = (n) => [...own].filter(([date]) => n === 'all' || date >= back(n)).map(([, f]) => f);

    // Every column of the statistics: the figures and the row's source.
    for (const lang of ['de', 'fa']) {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true, hash: '#/stats' });
        await page.waitForSelector('.sttab [data-fig="oxMed"]');
        const table = await page.evaluate(() => [...document.querySelectorAll('.sttab tbody tr')].map((tr) => ({
          label: tr.querySelector('th').textContent,
          cells: Object.fromEntries([...tr.querySelectorAll('td')].map((td) => [td.dataset.period,
            Object.fromEntries([...td.querySelectorAll('[data-fig]')].map((e) => [e.dataset.fig, e.textContent]))])),
        })));
        for (const key of Object.keys(DECIMALS)) {
          const row = table.find((r) => Object.values(r.cells).some((c) => key in c));
          assert.ok(row, key);
          assert.match(row.label, lang === 'de' ? / · Oximeter$/ : / · اکسیمتر$/, `${key}: the source in the label`);
          if (lang !== 'de') continue;
          for (const choice of ['1', '7', '30', 'all']) {
            const list = within(choice === 'all' ? 'all' : Number(choice));
            const want = list.length ? deText(periodOf(list)[key], key) : key === 'oxN' ? '0' : '—';
            assert.equal(row.cells[choice][key], want, `${key} over ${choice}`);
          }
        }
        const dev = table.find((r) => Object.values(r.cells).some((c) => 'spo2Min' in c));
        assert.match(dev.label, lang === 'de' ? / · Gerät$/ : / · دستگاه$/);
        if (lang === 'de') assert.match(await page.textContent('.stoxnote'), /gewichtet mit den Stunden mit Messwerten/);
        await page.locator('.stoxnote').scrollIntoViewIfNeeded();
        await page.screenshot({ path: outFile(`oximetry-stats-${lang}.png`), fullPage: true });
      }, { lang });
    }

    // The professional report's oximetry section and the patient report's
    // tile, over the report's 30 days.
    const want30 = periodOf(within(30));
    for (const lang of ['de', 'fa']) {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true, hash: '#/doctor' });
        await page.waitForSelector('.rs-ox [data-fig="oxMed"]');
        const rows = await page.$$eval('.rs-ox tr', (trs) => trs.map((tr) => [tr.querySelector('th')?.textContent || '',
          tr.querySelector('[data-fig]')?.dataset.fig, tr.querySelector('[data-fig]')?.textContent]));
        for (const key of Object.keys(DECIMALS)) {
          const row = rows.find((r) => r[1] === key);
          assert.ok(row, key);
          if (lang === 'de') {
            assert.equal(row[2], deText(want30[key], key), key);
            assert.match(row[0], / · Oximeter$/, key);
          } else {
            assert.match(row[0], / · اکسیمتر$/, key);
          }
        }
        await page.locator('.rs-ox').scrollIntoViewIfNeeded();
        await page.screenshot({ path: outFile(`oximetry-doctor-${lang}.png`), fullPage: false });
        await page.evaluate(() => { location.hash = '#/report'; });
        await page.waitForSelector('.rptile[data-source="oximeter"] [data-fig="oxMed"]');
        if (lang === 'de') {
          assert.equal(await page.textContent('.rptile[data-source="oximeter"] [data-fig="oxMed"]'), deText(want30.oxMed, 'oxMed'));
        }
      }, { lang });
    }

    // The export: the source and the nights' figures where the device kept
    // no saturation; nothing of the oximeter's on other days.
    const csv = csvByDate(await (await fetch(app.url + 'api/export.csv')).text());
    const num = (v) => String(Math.round(v * 1000) / 1000);
    for (const [date, n] of own) {
      const row = csv[date];
      assert.ok(row, date);
      assert.equal(row.spo2_source, 'oximeter', date);
      assert.deepEqual([row.oxi_hours, row.oxi_spo2_median, row.oxi_spo2_min, row.oxi_below90_pct, row.oxi_below88_pct,
        row.oxi_desat3_per_h, row.oxi_desat4_per_h, row.oxi_pulse_median],
      [n.hours, n.spo2Median, n.spo2Min, n.below90Pct, n.below88Pct, n.desat3PerHour, n.desat4PerHour, n.pulseMedian].map(num), date);
    }
    for (const [date, row] of Object.entries(csv)) {
      if (own.has(date)) continue;
      assert.equal(row.spo2_source, '', date);
      assert.equal(row.oxi_spo2_median, '', date);
    }
  });

  test('the night view draws the curves, marks and tiles', async () => {
    const date = files[0].date;
    for (const theme of ['light', 'dark']) {
      for (const lang of ['de', 'en', 'fa']) {
        await withPage(browser, async (page) => {
          await page.addInitScript((th) => localStorage.setItem('plm.theme', JSON.stringify(th)), theme);
          await openShell(page, app.url, { ack: true, hash: '#/daily/' + date });
          await page.waitForSelector('.nchart[data-group="spo2"] .srcb');
          const groups = await page.$$eval('.nc-box .nchart', (els) => els.map((e) => e.dataset.group));
          assert.ok(groups.indexOf('spo2') > groups.indexOf('flow'), `spo2 under flow: ${groups}`);
          assert.ok(groups.includes('pulse'));
          const codes = await page.getAttribute('.nchart.nlane', 'data-codes');
          assert.match(codes, /DESAT/);
          assert.equal(await page.locator('.oxi-tiles').count(), 2);
          if (lang === 'de' && theme === 'light') {
            const want = figuresOf(files[0].rows, 7).figures;
            const tileText = await page.textContent(`.oxi-tiles:has-text("${files[0].name}") [data-xpl="oxi_odi"] .v`);
            assert.equal(tileText.replace(/\s/g, '').replace('/h', ''), want.desat3PerHour.toFixed(2).replace('.', ','));
          }
          await page.screenshot({ path: outFile(`oximetry-night-${lang}-${theme}.png`), fullPage: false });
          if (lang === 'de' && theme === 'light') {
            await page.locator('.nchart.nlane').scrollIntoViewIfNeeded();
            await page.screenshot({ path: outFile('oximetry-lane-de-light.png'), fullPage: false });
          }
          await page.locator('.oxi-tiles').first().scrollIntoViewIfNeeded();
          await page.locator('.nchart[data-group="spo2"]').scrollIntoViewIfNeeded();
          await page.screenshot({ path: outFile(`oximetry-charts-${lang}-${theme}.png`), fullPage: false });
        }, { lang });
      }
    }
  });

  test('a recording on a date the card has no day for opens in the night view', async () => {
    const days = (await (await fetch(app.url + 'api/overview')).json()).days.map((d) => d.date).sort();
    // Ten days after the card's last day, from 23:00: placed on that date.
    const date = new Date(Date.parse(days[days.length - 1] + 'T00:00:00Z') + 10 * 86400000).toISOString().slice(0, 10);
    const file = path.join(folder, 'offcard-generic.csv');
    const gen = spawnSync(GENOXI, ['-format', 'generic', '-start', `${date}T23:00:00`, '-hours', '1',
      '-interval', '1', '-seed', '41', '-out', file], { encoding: 'utf8' });
    assert.equal(gen.status, 0, gen.stderr);
    const r = await fetch(app.url + 'api/oximetry/import', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ paths: [file] }),
    });
    assert.equal(r.status, 200, await r.text());
    assert.ok((await listed()).some((x) => x.name === 'offcard-generic.csv' && x.night === date));
    const want = figuresOf(readRows(file, 'generic')).figures;
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/daily/' + date });
      await page.waitForSelector('.oxi-nocard');
      await page.waitForSelector('.nchart[data-group="spo2"]');
      assert.equal(await page.inputValue('.ndate'), date);
      assert.equal(await page.locator('.oxi-tiles').count(), 1);
      const odi = await page.textContent('.oxi-tiles [data-xpl="oxi_odi"] .v');
      assert.equal(odi.replace(/\s/g, '').replace('/h', ''), want.desat3PerHour.toFixed(2).replace('.', ','));
      assert.match(await page.getAttribute('.nchart.nlane', 'data-codes') || '', /DESAT/);
      // The card's nights stay a step away.
      assert.ok(!(await page.locator('.nprev').isDisabled()));
      assert.ok(await page.locator('.nnext').isDisabled());
      await page.screenshot({ path: outFile('oximetry-offcard-de.png'), fullPage: false });
    });
  });
});
