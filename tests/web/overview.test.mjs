// The overview, the statistics table and the calendar in a real Chromium.
// Hand-made summaries, answered in the browser for /api/overview, show the
// period arithmetic and the chart and calendar rules; the real cards check
// the table's "all" column against figures computed here from the
// program's own summaries; a generated card of three years gives the
// screenshots of every language and theme.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, loadedState, openHandMade, openShell, outFile, sleep, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');

const REAL_CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];

const LOADED = loadedState();

const NON_LATIN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/;
const plain = (s) => String(s).replace(/[\u2066-\u2069]/g, '').replace(/\s+/g, ' ').trim();

// A night as the program lists it. Session nights get their AHI from the
// counts unless one is given.
function night(date, hours, { counts = {}, ahi, source = 'detail', stats = {} } = {}) {
  const events = ['OA', 'CA', 'H', 'UA'].reduce((a, c) => a + (counts[c] || 0), 0);
  return {
    date,
    sessions: source === 'detail' ? 1 : 0,
    hours,
    counts,
    ahi: ahi ?? (hours > 0 ? Math.round((events / hours) * 100) / 100 : 0),
    idx: {},
    stats,
    csrMin: 0,
    source,
  };
}

const addDays = (date, n) => new Date(Date.parse(date + 'T00:00:00Z') + n * 86400000).toISOString().slice(0, 10);

// n nights in a row from `start`, with a little of everything.
function series(start, n, extra = () => ({})) {
  return Array.from({ length: n }, (_, i) => {
    const hours = 5 + ((i * 37) % 30) / 10;
    const counts = { OA: i % 5, CA: i % 3, H: (i * 7) % 9, UA: i % 2, RERA: i % 4 };
    const stats = {
      press: { med: 9 + (i % 4) / 2, p95: 11 + (i % 5) / 2, max: 13, min: 6, mean: 9.5, n: 9000 },
      epap: { med: 7 + (i % 3) / 2, p95: 8.5, max: 9, min: 6, mean: 7.2, n: 9000 },
      leak: { med: 2 + (i % 6), p95: 12 + ((i * 11) % 20), max: 40, min: 0, mean: 5, n: 9000 },
      rr: { med: 14 + (i % 3), p95: 19, max: 25, min: 9, mean: 15, n: 9000 },
      vt: { med: 420 + (i % 7) * 10, p95: 600, max: 800, min: 200, mean: 430, n: 9000 },
      mv: { med: 6.5 + (i % 4) / 4, p95: 9, max: 12, min: 3, mean: 6.8, n: 9000 },
      spo2: { med: 95, p95: 97, max: 99, min: 88 + (i % 5), mean: 94.5, n: 20000 },
    };
    return Object.assign(night(addDays(start, i), hours, { counts, stats }), extra(i));
  });
}

async function waitView(page, name) {
  await page.waitForFunction((n) => document.querySelector('#main').dataset.view === n, name, { timeout: 10000 });
}

// The statistics table as label → cells.
async function statTable(page) {
  return page.evaluate(() => {
    const rows = {};
    for (const tr of document.querySelectorAll('.sttab tbody tr')) {
      const cells = [...tr.querySelectorAll('td')].map((td) => td.textContent.replace(/[\u2066-\u2069]/g, ''));
      rows[tr.querySelector('th').textContent] = cells;
    }
    const heads = [...document.querySelectorAll('.sttab thead th[scope="col"]')].map((th) => th.firstChild.textContent);
    return { rows, heads };
  });
}

// The lines of the chart tooltip: the date, then one per series.
async function tipLines(page) {
  await page.locator('#ctip').waitFor();
  return page.evaluate(() => {
    const tip = document.querySelector('#ctip');
    return [tip.querySelector(':scope > b').textContent, ...[...tip.querySelectorAll('.bc-row')].map((r) => r.textContent)];
  });
}

// The chart of the overview with this title (the first word is enough).
async function chartIndex(page, title) {
  return page.evaluate((ti) => [...document.querySelectorAll('.bchart')].findIndex(
    (c) => c.querySelector('h3').textContent.startsWith(ti)), title);
}

describe('overview with hand-made summaries', () => {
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

  // A page whose program has these summaries, with settings stored
  // beforehand, showing `hash`.
  function withDays(days, { hash = '#/overview', settings = {} } = {}, fn) {
    return withPage(browser, async (page) => {
      await openHandMade(page, app.url, { api: { state: LOADED, overview: { days } }, settings, hash });
      await waitView(page, hash.split('/')[1]);
      await fn(page);
    });
  }

  test('period arithmetic on the drawn table and tiles', async () => {
    const cases = [
      {
        name: 'the last 7 days reach back to the 2nd, and count its calendar days',
        days: [night('2025-03-01', 6), night('2025-03-05', 6), night('2025-03-08', 6)],
        row: 'Nächte mit Nutzung', col7: '2 von 7 Tagen', all: '3 von 8 Tagen', range: 7, shown: ['2025-03-05', '2025-03-08'],
        span: '2025-03-02 → 2025-03-08',
      },
      {
        name: 'compliance: 3.9 h, nothing, 4.0 h',
        days: [night('2025-03-01', 3.9), night('2025-03-03', 4.0)],
        row: 'Nächte ≥ 4 h', all: '1 von 3 Tagen · 33,3 %', tile: ['Nächte ≥ 4 h', '33,3%'],
      },
      {
        name: 'weighted AHI of 2 h at 10 and 8 h at 0',
        days: [night('2025-03-01', 2, { ahi: 10, counts: { OA: 20 } }), night('2025-03-02', 8, { ahi: 0 })],
        row: 'AHI gesamt (gewichtet)', all: '2,00', tile: ['AHI gesamt (gewichtet)', '2,00/h'],
        more: { 'AHI Median': '5,00', OAI: '2,00', CAI: '0,00', 'Nutzung Σ': '10,0 h', 'Ø Nutzung pro Nacht': '5:00' },
      },
    ];
    for (const c of cases) {
      await withDays(c.days, { hash: '#/stats' }, async (page) => {
        const { rows, heads } = await statTable(page);
        assert.deepEqual(heads, ['Letzte Nacht', 'Letzte 7 Tage', 'Letzte 30 Tage', 'Letzte 90 Tage', 'Letzte 365 Tage', 'Alle']);
        assert.equal(rows[c.row][5], c.all, `${c.name}: all`);
        if (c.col7) assert.equal(rows[c.row][1], c.col7, `${c.name}: 7 days`);
        for (const [label, want] of Object.entries(c.more || {})) assert.equal(rows[label][5], want, `${c.name}: ${label}`);

        await page.evaluate((r) => { S.range = r; location.hash = '#/overview'; }, c.range || 'all');
        await waitView(page, 'overview');
        const ov = await page.evaluate(() => ({
          shown: rangeDays().map((d) => d.date),
          span: document.querySelector('.ovspan').textContent,
          tiles: [...document.querySelectorAll('.ovtiles .tile')].map((e) => [e.querySelector('.l').textContent, e.querySelector('.v').textContent]),
        }));
        if (c.shown) {
          assert.deepEqual(ov.shown, c.shown, c.name);
          assert.equal(plain(ov.span), c.span);
        }
        if (c.tile) assert.ok(ov.tiles.some(([l, v]) => l === c.tile[0] && v === c.tile[1]), `${c.name}: ${JSON.stringify(ov.tiles)}`);
      });
    }
  });

  test('figure functions: moving average, medians, empty periods', async () => {
    await withDays([night('2025-03-01', 6)], {}, async (page) => {
      const r = await page.evaluate(() => {
        const d = (v) => ({ v });
        const ma = movAvg([d(1), d(-1), d(3), d(null), d(5), d(NaN), d(7), d(9)], (x) => x.v, 3);
        const even = periodStats([{ date: '2025-01-01', hours: 5, ahi: 1 }, { date: '2025-01-02', hours: 5, ahi: 4 },
          { date: '2025-01-03', hours: 5, ahi: 2 }, { date: '2025-01-04', hours: 5, ahi: 9 }]);
        const none = periodStats([]);
        // An all-zero statistic is a channel without samples; SpO2 needs n > 0.
        const zero = periodStats([
          { date: '2025-01-01', hours: 5, ahi: 1, source: 'detail', stats: { leak: { med: 0, p95: 0, max: 0, min: 0, mean: 0, n: 0 }, spo2: { med: 0, p95: 0, max: 0, min: 0, mean: 0, n: 0 } } },
          { date: '2025-01-02', hours: 5, ahi: 1, source: 'detail', stats: { leak: { med: 4, p95: 20, max: 0, min: 0, mean: 0, n: 0 }, spo2: { med: 95, p95: 97, max: 99, min: 91, mean: 95, n: 10 } } },
        ]);
        return { ma, evenMed: even.ahiMed, none, zero: [zero.leakMed, zero.leakP95, zero.spo2Min] };
      });
      assert.deepEqual(r.ma, [1, 1, 2, 3, 4, 5, 6, 8]);
      assert.equal(r.evenMed, 3);
      assert.deepEqual([r.none.cal, r.none.used, r.none.compliance, r.none.avgUsed, r.none.ahi, r.none.ahiMed, r.none.oai],
        [0, 0, null, null, null, null, null]);
      assert.deepEqual(r.zero, [4, 20, 91]);
    });
  });

  test('period buttons: stored choice, marked button, redrawn view', async () => {
    await withDays(series('2024-01-01', 400), {}, async (page) => {
      const look = () => page.evaluate(() => ({
        pressed: [...document.querySelectorAll('.rangesel [aria-pressed="true"]')].map((b) => b.textContent),
        labels: [...document.querySelectorAll('.rangesel button')].map((b) => b.textContent),
        span: document.querySelector('.ovspan').textContent.replace(/[\u2066-\u2069]/g, ''),
        stored: localStorage.getItem('plm.range'),
        charts: S.charts.length,
        usageBars: S.charts[1].data[0].length,
      }));
      const first = await look();
      assert.deepEqual(first.labels, ['7 Tage', '30 Tage', '90 Tage', '180 Tage', '365 Tage', 'Alle']);
      assert.deepEqual([first.pressed, first.span, first.stored, first.usageBars], [['90 Tage'], '2024-11-06 → 2025-02-03', null, 90]);
      await page.click('.rangesel [data-range="30"]');
      const now = await look();
      assert.deepEqual([now.pressed, now.span, now.stored, now.usageBars], [['30 Tage'], '2025-01-05 → 2025-02-03', '30', 30]);
      assert.equal(now.charts, first.charts, 'the old charts were destroyed');
      await page.click('.rangesel [data-range="all"]');
      assert.deepEqual([(await look()).stored, (await look()).usageBars], ['"all"', 400]);
      await page.reload();
      await waitView(page, 'overview');
      assert.deepEqual((await look()).pressed, ['Alle']);
    });
  });

  test('AHI chart: a device-only night without AHI is listed without a bar; its tooltip reads —', async () => {
    const days = [...series('2025-03-01', 10), night('2025-03-11', 6.5, { source: 'str', ahi: -1 }),
      night('2025-03-12', 7, { source: 'str', ahi: 3.25 })];
    await withDays(days, {}, async (page) => {
      const ci = await chartIndex(page, 'AHI pro Nacht');
      assert.equal(ci, 0);
      const r = await page.evaluate(() => {
        const u = S.charts[0];
        const i = u.data[0].indexOf(dayTs('2025-03-11') + 43200);
        const j = u.data[0].indexOf(dayTs('2025-03-12') + 43200);
        const over = u.over.getBoundingClientRect();
        return {
          i,
          nights: u.data[0].length,
          bars: u.data.slice(1, 6).map((s) => s[i]),
          device: u.data[5][j],
          session: u.data.slice(1, 5).map((s) => s[0]),
          legend: [...document.querySelectorAll('.bchart')][0].querySelectorAll('.bc-key').length,
          x: over.left + u.valToPos(u.data[0][i], 'x'),
          y: over.top + over.height / 2,
        };
      });
      assert.equal(r.nights, 12);
      assert.deepEqual(r.bars, [null, null, null, null, null], 'no bar for the night without AHI');
      assert.equal(r.device, 3.25, 'a device-only night with AHI is a faint bar');
      // The first night: OA 0, CA 0, H 0, UA 0 → bars of height 0.
      assert.deepEqual(r.session, [0, 0, 0, 0]);
      assert.equal(r.legend, 6, 'the tooltip-only AHI row is not in the legend');
      await page.mouse.move(r.x, r.y);
      const lines = await tipLines(page);
      assert.equal(lines[0], '2025-03-11');
      assert.ok(lines.includes('AHI: —'), lines.join(' | '));
      assert.ok(lines.includes('AHI laut Gerät: —'));
    });
  });

  test('AHI tooltip: per-type rates, the AHI and the moving average', async () => {
    const days = [
      night('2025-03-01', 2, { counts: { OA: 4, CA: 2, H: 1, UA: 1 } }),
      night('2025-03-02', 4, { counts: { OA: 2 } }),
    ];
    await withDays(days, {}, async (page) => {
      const r = await page.evaluate(() => {
        const u = S.charts[0];
        const over = u.over.getBoundingClientRect();
        return { data: u.data.slice(1).map((s) => s[0]), x: over.left + u.valToPos(u.data[0][1], 'x'), y: over.top + 20 };
      });
      // Stacked-looking: UA bar = all four, then H, CA and OA alone.
      assert.deepEqual(r.data, [4, 3.5, 3, 2, null, null, 4]);
      await page.mouse.move(r.x, r.y);
      assert.deepEqual(await tipLines(page), [
        '2025-03-02', 'Nicht zugeordnete Apnoe: 0,00', 'Hypopnoe: 0,00', 'Zentrale Apnoe: 0,00',
        'Obstruktive Apnoe: 0,50', 'AHI laut Gerät: —', 'AHI: 0,50', 'Gleitender 7-Tage-Mittelwert: 2,25',
      ]);
    });
  });

  test('line points below 60 nights only', async () => {
    for (const [n, shown] of [[59, true], [60, false]]) {
      await withDays(series('2025-01-01', n), { settings: { range: 'all' } }, async (page) => {
        const r = await page.evaluate(() => S.charts.map((u) => u.series.slice(1).filter((s) => s.width > 0)
          .map((s) => (typeof s.points.show === 'function' ? s.points.show(u, 1) : s.points.show))));
        const lines = r.flat();
        assert.ok(lines.length >= 6, 'moving average, leak median, three pressures, SpO2');
        assert.ok(lines.every((s) => !!s === shown), `${n} nights: ${JSON.stringify(r)}`);
      });
    }
  });

  test('a marker line above every value raises the axis and is drawn dashed', async () => {
    const days = series('2025-03-01', 20).map((d) => Object.assign(d, { counts: { OA: 1 } , ahi: 1 / d.hours }));
    const settings = { refs: { ahi: { on: true, v: 15 } } };
    await withDays(days, { settings }, async (page) => {
      const r = await page.evaluate(() => {
        const u = S.charts[0];
        const y = Math.round(u.valToPos(15, 'y', true));
        const ctx = u.ctx;
        const { left, width } = u.bbox;
        const row = ctx.getImageData(left, y, width, 1).data;
        const muted = css('--muted').match(/\w\w/g).map((h) => parseInt(h, 16));
        const on = [];
        for (let i = 0; i < width; i++) {
          const p = row.slice(i * 4, i * 4 + 3);
          on.push(p.every((c, k) => Math.abs(c - muted[k]) < 40) && row[i * 4 + 3] > 200);
        }
        let runs = 0;
        for (let i = 0; i < on.length; i++) if (on[i] && !on[i - 1]) runs++;
        return {
          max: u.scales.y.max, share: on.filter(Boolean).length / width, runs, width,
          usageMax: S.charts[1].scales.y.max,
        };
      });
      assert.ok(Math.abs(r.max - 16.5) < 1e-9, `y max ${r.max}`);
      // Dashes and gaps of 5 px: about half the row, many separate dashes.
      assert.ok(r.share > 0.35 && r.share < 0.65, `share ${r.share}`);
      assert.ok(r.runs > r.width / 15, `${r.runs} dashes`);
      // The usage line is off: the usage axis follows the values (8 h at least).
      assert.ok(Math.abs(r.usageMax - 1.1 * 8) < 1e-9, `usage max ${r.usageMax}`);

      // Switched off in the overview's own popover: the view is drawn again
      // and the axis follows the values (6 /h at least).
      await page.click('[data-act="refs"]');
      await page.uncheck('.refpop input[data-ref="ahi"]');
      await page.waitForFunction(() => S.charts[0] && Math.abs(S.charts[0].scales.y.max - 6.6) < 1e-9);
      assert.equal(await page.locator('.refpop').count(), 1, 'the popover stays open while the view is redrawn');
    });
  });

  test('calendar of usage: strength by value; cells and bars open their night', async () => {
    const days = [night('2025-03-03', 2), night('2025-03-04', 8), night('2025-03-06', 0, { source: 'str', ahi: -1 }),
      night('2025-03-07', 5, { source: 'str', ahi: -1 })];
    await withDays(days, {}, async (page) => {
      await page.click('.calsw [data-cal="usage"]');
      const r = await page.evaluate(() => {
        const bg = (sel) => getComputedStyle(document.querySelector(sel)).backgroundColor;
        const probe = document.createElement('i');
        probe.style.background = 'color-mix(in srgb, var(--accent) 36%, var(--panel2))';
        document.body.appendChild(probe);
        const p36 = getComputedStyle(probe).backgroundColor;
        probe.style.background = 'var(--accent)';
        const full = getComputedStyle(probe).backgroundColor;
        probe.style.background = 'var(--panel2)';
        const panel2 = getComputedStyle(probe).backgroundColor;
        probe.remove();
        const grid = document.querySelector('.calg');
        return {
          p36, full, panel2,
          two: bg('.cd[data-date="2025-03-03"]'),
          eight: bg('.cd[data-date="2025-03-04"]'),
          zero: bg('.cd[data-date="2025-03-06"]'),
          noAhiUsage: bg('.cd[data-date="2025-03-07"]'),
          // March 2025 begins on a Saturday: five blanks before it.
          blanks: grid.querySelectorAll('.cb').length,
          cells: grid.querySelectorAll('.cb, .ce, .cd').length,
          title: document.querySelector('.calt').textContent,
          legend: document.querySelector('.callg').textContent.replace(/[\u2066-\u2069]/g, ''),
          tip: document.querySelector('.cd[data-date="2025-03-03"]').title,
          pressed: document.querySelector('.calsw [aria-pressed="true"]').textContent,
        };
      });
      assert.equal(r.eight, r.full, 'the largest value has the full accent');
      assert.equal(r.two, r.p36, 'a quarter of the largest value: 36 %');
      assert.equal(r.zero, r.panel2, 'no usage');
      assert.notEqual(r.noAhiUsage, r.full);
      assert.deepEqual([r.blanks, r.cells, r.title, r.pressed], [5, 5 + 31, 'März 2025', 'Nutzung']);
      assert.equal(r.tip, '2025-03-03\nNutzung: 2:00\nAHI: 0,00');
      assert.ok(r.legend.startsWith('08,0 h?'), r.legend);

      // AHI: device-only nights without AHI are --faint; only the card is redrawn.
      const before = await page.evaluate(() => S.charts.length);
      await page.click('.calsw [data-cal="ahi"]');
      const ahi = await page.evaluate(() => {
        const probe = document.createElement('i');
        probe.style.background = 'var(--faint)';
        document.body.appendChild(probe);
        const faint = getComputedStyle(probe).backgroundColor;
        probe.remove();
        return { faint, cell: getComputedStyle(document.querySelector('.cd[data-date="2025-03-07"]')).backgroundColor, charts: S.charts.length, metric: S.calMetric };
      });
      assert.deepEqual([ahi.cell, ahi.charts, ahi.metric], [ahi.faint, before, 'ahi']);

      await page.click('.cd[data-date="2025-03-04"]');
      await waitView(page, 'daily');
      assert.equal(await page.evaluate(() => location.hash), '#/daily/2025-03-04');
    });
  });

  test('bars: a click opens the night after 300 ms; a double click explains and does not', async () => {
    const days = series('2025-03-01', 12);
    await withDays(days, {}, async (page) => {
      const ci = await chartIndex(page, 'Nutzung pro Nacht');
      const spot = () => page.evaluate((k) => {
        const u = S.charts[k];
        const over = u.over.getBoundingClientRect();
        const i = 4;
        return { x: Math.round(over.left + u.valToPos(u.data[0][i], 'x')), y: Math.round(over.bottom - 10), date: tsDay(u.data[0][i] - 43200) };
      }, ci);
      await page.evaluate(() => {
        window.kpiCalls = [];
        Explain.kpi = (...a) => { window.kpiCalls.push(a); };
        window.clickAt = 0;
        window.hashAt = 0;
        document.addEventListener('click', () => { if (!window.clickAt) window.clickAt = performance.now(); }, true);
        window.addEventListener('hashchange', () => { window.hashAt = performance.now(); });
      });
      const s = await spot();
      await page.mouse.dblclick(s.x, s.y);
      await sleep(800);
      const dbl = await page.evaluate(() => ({ calls: window.kpiCalls, hash: location.hash, view: document.querySelector('#main').dataset.view }));
      assert.deepEqual(dbl.calls, [['usage', s.x, s.y, `${s.date} · Nutzung pro Nacht`]]);
      assert.deepEqual([dbl.hash, dbl.view], ['#/overview', 'overview'], 'the night did not open');

      await page.evaluate(() => { window.clickAt = 0; });
      await page.mouse.click(s.x, s.y);
      await waitView(page, 'daily');
      const one = await page.evaluate(() => ({ hash: location.hash, wait: window.hashAt - window.clickAt, calls: window.kpiCalls.length }));
      assert.equal(one.hash, `#/daily/${s.date}`);
      assert.ok(one.wait >= 295, `opened ${one.wait} ms after the click`);
      assert.equal(one.calls, 1);
    });
  });

  test('languages and themes: texts, right-to-left page, left-to-right charts and calendar', async () => {
    await withDays(series('2024-12-20', 45), {}, async (page) => {
      const dict = await page.evaluate(() => I18N);
      for (const lang of ['en', 'fa', 'de']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        await waitView(page, 'overview');
        const r = await page.evaluate(() => ({
          h1: document.querySelector('#main h1').textContent,
          titles: [...document.querySelectorAll('.bchart h3')].map((h) => h.textContent),
          months: [...document.querySelectorAll('.calt')].map((e) => e.textContent),
          dir: document.documentElement.dir,
          chartDir: getComputedStyle(document.querySelector('.bc-box')).direction,
          calDir: getComputedStyle(document.querySelector('.calmonths')).direction,
          text: document.querySelector('#main').innerText,
          firstMonthLeft: (() => {
            const m = [...document.querySelectorAll('.calm')];
            return m[0].getBoundingClientRect().left < m[1].getBoundingClientRect().left;
          })(),
        }));
        const d = dict[lang];
        assert.equal(r.h1, d.nav_overview);
        assert.deepEqual(r.titles, [d.ahi_per_night, d.usage_per_night, d.leak_trend + ' (L/min)', d.press_trend + ' (cmH2O)', 'SpO2 (%)']);
        assert.equal(r.dir, lang === 'fa' ? 'rtl' : 'ltr');
        assert.deepEqual([r.chartDir, r.calDir, r.firstMonthLeft], ['ltr', 'ltr', true]);
        assert.ok(!NON_LATIN_DIGITS.test(r.text), 'Latin digits only');
        const want = { de: ['Dez. 2024', 'Jan. 2025', 'Feb. 2025'], en: ['Dec 2024', 'Jan 2025', 'Feb 2025'] }[lang];
        if (want) assert.deepEqual(r.months, want);
        else {
          // Gregorian months: December, January, February.
          assert.equal(r.months.length, 3);
          assert.ok(r.months[0].includes('2024') && r.months[2].includes('2025'), r.months.join());
          assert.match(r.months[0], /دسامبر/);
        }
      }
      // Stats table in Persian: headings from the dictionary.
      await page.click('#langsw button[data-lang="fa"]');
      await page.evaluate(() => { location.hash = '#/stats'; });
      await waitView(page, 'stats');
      const { rows, heads } = await statTable(page);
      assert.equal(heads[0], dict.fa.last_night);
      assert.equal(heads[1], '7 روز گذشته');
      assert.ok(rows[dict.fa.st_rr] && rows[dict.fa.st_vt] && rows[dict.fa.st_mv]);
      assert.ok(!Object.values(rows).flat().some((v) => NON_LATIN_DIGITS.test(v)));
      const group = await page.evaluate(() => [...document.querySelectorAll('.stgroup th')].map((e) => [e.textContent, getComputedStyle(e).color]));
      assert.deepEqual(group.map((g) => g[0]), ['AHI', `${dict.fa.press} · ${dict.fa.leak95}`, dict.fa.st_respiration, dict.fa.oxs_group]);
      const accent = await page.evaluate(() => {
        const probe = document.createElement('i');
        probe.style.color = 'var(--accent)';
        document.body.appendChild(probe);
        const c = getComputedStyle(probe).color;
        probe.remove();
        return c;
      });
      assert.ok(group.every((g) => g[1] === accent), 'group headings in the accent colour');
      assert.equal(await page.locator('#main a[href="/api/export.csv"]').count(), 1);

      // Dark theme: the charts and the calendar take the dark tokens.
      await page.click('#langsw button[data-lang="de"]');
      await page.evaluate(() => { location.hash = '#/overview'; });
      await waitView(page, 'overview');
      await page.click('#themeBtn');
      // A pixel in the middle of a usage bar has the dark accent.
      const dark = await page.evaluate(() => {
        const u = S.charts[1];
        const x = Math.round(u.valToPos(u.data[0][3], 'x', true));
        const y = Math.round(u.valToPos(u.data[1][3] / 2, 'y', true));
        return [...u.ctx.getImageData(x, y, 1, 1).data.slice(0, 3)];
      });
      assert.deepEqual(dark, [0x4f, 0xa3, 0xe8]);
    });
  });

  test('no nights at all: a note instead of charts and table', async () => {
    await withDays([], { hash: '#/stats' }, async (page) => {
      assert.equal(await page.locator('.sttab').count(), 0);
      assert.equal(await page.locator('#main .empty').innerText(), 'Keine Nächte in diesem Zeitraum');
      await page.evaluate(() => { location.hash = '#/overview'; });
      await waitView(page, 'overview');
      assert.equal(await page.locator('#main .empty').innerText(), 'Keine Nächte in diesem Zeitraum');
    });
  });
});

// Figures computed here, from the program's own summaries, independently
// of the page.
function expectedAll(days) {
  const ts = (d) => Date.parse(d + 'T00:00:00Z') / 86400000;
  const span = ts(days[days.length - 1].date) - ts(days[0].date) + 1;
  const used = days.filter((d) => d.hours > 0 && !d.shortOnly);
  const hours = used.reduce((a, d) => a + d.hours, 0);
  const rated = used.filter((d) => d.ahi >= 0);
  const rh = rated.reduce((a, d) => a + d.hours, 0);
  const avgMin = Math.round((hours / used.length) * 60);
  const de = (v, n) => v.toFixed(n).replace('.', ',');
  return {
    'Nächte mit Nutzung': `${used.length} von ${span} Tagen`,
    'Nächte ≥ 4 h': `${days.filter((d) => d.hours >= 4).length} von ${span} Tagen · ` +
      de((100 * days.filter((d) => d.hours >= 4).length) / span, 1) + ' %',
    'Ø Nutzung pro Nacht': `${Math.floor(avgMin / 60)}:${String(avgMin % 60).padStart(2, '0')}`,
    'AHI gesamt (gewichtet)': rh > 0 ? de(rated.reduce((a, d) => a + d.ahi * d.hours, 0) / rh, 2) : '—',
  };
}

// The figures of the calendar days from `from` to `to`, both included,
// computed here from the program's own summaries.
function expectedRange(days, from, to) {
  const ts = (d) => Date.parse(d + 'T00:00:00Z') / 86400000;
  const span = ts(to) - ts(from) + 1;
  const inside = days.filter((d) => d.date >= from && d.date <= to);
  const used = inside.filter((d) => d.hours > 0 && !d.shortOnly);
  const hours = used.reduce((a, d) => a + d.hours, 0);
  const rated = used.filter((d) => d.ahi >= 0);
  const rh = rated.reduce((a, d) => a + d.hours, 0);
  const avgMin = used.length ? Math.round((hours / used.length) * 60) : null;
  const de = (v, n) => v.toFixed(n).replace('.', ',');
  const comp = inside.filter((d) => d.hours >= 4 && !d.shortOnly).length;
  return {
    'Nächte mit Nutzung': `${used.length} von ${span} Tagen`,
    'Nächte ≥ 4 h': `${comp} von ${span} Tagen · ` + de((100 * comp) / span, 1) + ' %',
    'Ø Nutzung pro Nacht': avgMin === null ? '—' : `${Math.floor(avgMin / 60)}:${String(avgMin % 60).padStart(2, '0')}`,
    'AHI gesamt (gewichtet)': rh > 0 ? de(rated.reduce((a, d) => a + d.ahi * d.hours, 0) / rh, 2) : '—',
    'Nutzung Σ': used.length ? de(hours, 1) + ' h' : '0,0 h',
  };
}

// The last 12 calendar months of the data, newest first, each clamped to
// the data: [from, to].
function expectedMonths(days) {
  const first = days[0].date;
  const last = days[days.length - 1].date;
  const out = [];
  let y = Number(last.slice(0, 4));
  let m = Number(last.slice(5, 7));
  while (out.length < 12) {
    const ym = `${y}-${String(m).padStart(2, '0')}`;
    if (ym < first.slice(0, 7)) break;
    const end = new Date(Date.UTC(y, m, 0)).toISOString().slice(0, 10);
    out.push([ym + '-01' > first ? ym + '-01' : first, end < last ? end : last]);
    if (--m < 1) { m = 12; y--; }
  }
  return out;
}

// Waits until the clock chart on screen has its sessions drawn or its note
// written (a view drawn again replaces the card).
async function clockDrawn(page) {
  await page.waitForFunction(() => {
    const c = document.querySelector('.clockchart');
    return !!c && (!!c.chart || !!c.querySelector('.bc-none'));
  }, null, { timeout: 20000 });
}

// The colour of the device pixel at (x, y) of a chart's canvas.
function pixelAt(page, x, y) {
  return page.evaluate(([px, py]) => {
    const u = document.querySelector('.clockchart').chart;
    return [...u.ctx.getImageData(Math.round(px), Math.round(py), 1, 1).data.slice(0, 3)];
  }, [x, y]);
}

// On a real card: the clock chart of all nights draws every night's
// sessions where the night's detail has them, a device-only night as its
// first mask-on to last mask-off; the month columns of the statistics hold
// the figures of their months.
async function clockAndMonthsOfCard(page, app, card, days) {
  await clockDrawn(page);
  const drawn = await page.evaluate(() => {
    const c = document.querySelector('.clockchart');
    return { rows: c.rows, from: c.rows[0].date, to: c.rows[c.rows.length - 1].date };
  });
  assert.equal(drawn.from, days[0].date, card);
  assert.equal(drawn.to, days[days.length - 1].date, card);
  const ts = (d) => Date.parse(d + 'T00:00:00Z') / 1000;
  assert.equal(drawn.rows.length, (ts(drawn.to) - ts(drawn.from)) / 86400 + 1, `${card}: one row per calendar day`);
  const byDate = new Map(drawn.rows.map((r) => [r.date, r]));
  for (const d of days) {
    const r = byDate.get(d.date);
    assert.equal(r.spans.length, d.sessions, `${card} ${d.date}: sessions`);
    if (d.sessions === 0 && d.firstOn > 0 && d.lastOff > d.firstOn) {
      assert.deepEqual(r.device, [d.firstOn - ts(d.date), d.lastOff - ts(d.date)], `${card} ${d.date}: device span`);
    }
  }
  // The detail of a few nights, spread over the card.
  const withSessions = days.filter((d) => d.sessions > 0);
  const picks = [...new Set([0, Math.floor(withSessions.length / 2), withSessions.length - 1])].map((i) => withSessions[i]);
  for (const d of picks) {
    const detail = await (await fetch(`${app.url}api/day?date=${d.date}`)).json();
    const want = detail.sessions.map((s) => [s.start - ts(d.date), s.end - ts(d.date)]);
    assert.deepEqual(byDate.get(d.date).spans, want, `${card} ${d.date}: spans of the night's detail`);
  }
  // The middle of a night's longest session is drawn in the accent colour.
  const pick = picks[picks.length - 1];
  const spot = await page.evaluate((date) => {
    const c = document.querySelector('.clockchart');
    const u = c.chart;
    const i = c.rows.findIndex((r) => r.date === date);
    const [a, b] = c.rows[i].spans.reduce((m, s) => (s[1] - s[0] > m[1] - m[0] ? s : m));
    return { x: u.valToPos((a + b) / 2, 'x', true), y: u.valToPos(c.rows.length - 1 - i, 'y', true), accent: css('--accent') };
  }, pick.date);
  const rgb = await pixelAt(page, spot.x, spot.y);
  assert.equal('#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join(''), spot.accent.toLowerCase(), `${card}: a bar at ${pick.date}`);
  await page.locator('.clockchart').screenshot({ path: outFile(`clock-${card}.png`) });

  await page.evaluate(() => { location.hash = '#/stats'; });
  await waitView(page, 'stats');
  await page.click('.stcols [data-cols="months"]');
  const { rows, heads } = await statTable(page);
  const months = expectedMonths(days);
  assert.equal(heads.length, months.length, `${card}: ${heads.join(', ')}`);
  const ranges = await page.evaluate(() => [...document.querySelectorAll('.sttab thead th[scope="col"] small')].map((e) => e.textContent.replace(/[\u2066-\u2069]/g, '')));
  months.forEach(([from, to], i) => {
    const whole = from.endsWith('-01') && new Date(Date.parse(to + 'T00:00:00Z') + 86400000).getUTCDate() === 1;
    assert.equal(ranges[i], whole ? '' : `${from} → ${to}`, `${card}: range of ${from}`);
    for (const [label, want] of Object.entries(expectedRange(days, from, to))) assert.equal(rows[label][i], want, `${card} ${from}: ${label}`);
  });
  await page.screenshot({ path: outFile(`stats-months-${card}.png`) });
}

describe('overview and statistics of real data', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
  });

  for (const card of REAL_CARDS) {
    test(`${card}: the "all" column agrees with the summaries`, async () => {
      const app = await startApp({ args: ['-data', path.join(cardsDir(), card)], startTimeoutMs: 120000 });
      try {
        await withPage(browser, async (page) => {
          const days = (await (await fetch(app.url + 'api/overview')).json()).days;
          assert.ok(days.length > 0);
          await openShell(page, app.url, { ack: true, hash: '#/stats' });
          await waitView(page, 'stats');
          const { rows } = await statTable(page);
          for (const [label, want] of Object.entries(expectedAll(days))) assert.equal(rows[label][5], want, `${card}: ${label}`);
          await page.screenshot({ path: outFile(`stats-${card}.png`) });
          await page.evaluate(() => { S.range = 'all'; location.hash = '#/overview'; });
          await waitView(page, 'overview');
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: outFile(`overview-${card}.png`) });
          await clockAndMonthsOfCard(page, app, card, days);
        });
      } finally {
        await app.stop();
      }
    });
  }
});

describe('a card of three years', () => {
  let browser;
  let app;
  let tmp;
  before(async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-ov-'));
    const card = path.join(tmp, 'card');
    const gen = spawnSync(GENCARD, ['-out', card, '-nights', '1100', '-start', '2022-03-01', '-detail', '30',
      '-seed', '11', '-oximeter', 'on', '-serial', 'THREEYEARS1'], { encoding: 'utf8' });
    assert.equal(gen.status, 0, gen.stderr);
    app = await startApp({ args: ['-data', card], startTimeoutMs: 180000 });
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  test('screenshots of the overview, the statistics and the calendar in every language and theme', async () => {
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/overview' });
      await waitView(page, 'overview');
      const n = await page.evaluate(() => S.days.length);
      assert.ok(n > 900, `${n} nights`);
      for (const theme of ['light', 'dark']) {
        for (const lang of ['de', 'en', 'fa']) {
          await page.click(`#langsw button[data-lang="${lang}"]`);
          if (await page.evaluate(() => document.documentElement.dataset.theme) !== theme) await page.click('#themeBtn');
          await page.evaluate(() => { location.hash = '#/overview'; });
          await waitView(page, 'overview');
          await page.click('.rangesel [data-range="90"]');
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: outFile(`overview-3y-${lang}-${theme}.png`) });
          await clockDrawn(page);
          await page.locator('.clockchart').screenshot({ path: outFile(`clock-3y-${lang}-${theme}.png`) });
          await page.click('.rangesel [data-range="all"]');
          await page.locator('.calcard').screenshot({ path: outFile(`calendar-3y-${lang}-${theme}.png`) });
          await page.evaluate(() => { location.hash = '#/stats'; });
          await waitView(page, 'stats');
          await page.screenshot({ path: outFile(`stats-3y-${lang}-${theme}.png`) });
          await page.click('.stcols [data-cols="months"]');
          await page.evaluate(() => document.fonts.ready);
          // Twelve months and the row labels fit a window 1440 px wide.
          const fit = await page.evaluate(() => {
            const box = document.querySelector('.stcard .tscroll');
            return { cols: box.querySelectorAll('thead th[scope="col"]').length, scroll: box.scrollWidth, width: box.clientWidth };
          });
          assert.equal(fit.cols, 12, `${lang} ${theme}`);
          assert.ok(fit.scroll <= fit.width, `${lang} ${theme}: the months overflow their box (${fit.scroll} > ${fit.width} px)`);
          await page.screenshot({ path: outFile(`stats-months-3y-${lang}-${theme}.png`) });
          await page.click('.stcols [data-cols="periods"]');
        }
      }
      // A narrower window scrolls the months sideways; the row labels and
      // the group headings stay where they stand, in both directions.
      try {
        await page.setViewportSize({ width: 1280, height: 920 });
        await page.click('#langsw button[data-lang="de"]');
        await page.evaluate(() => { location.hash = '#/stats'; });
        await waitView(page, 'stats');
        await page.click('.stcols [data-cols="months"]');
        const fit = await page.evaluate(() => [document.querySelector('.stcard .tscroll').scrollWidth, document.querySelector('.stcard .tscroll').clientWidth]);
        assert.ok(fit[0] <= fit[1], `the months still fit 1280 px (${fit})`);
        await page.screenshot({ path: outFile('stats-months-3y-de-1280.png') });
        await page.setViewportSize({ width: 1100, height: 920 });
        for (const lang of ['de', 'fa']) {
          await page.click(`#langsw button[data-lang="${lang}"]`);
          await page.evaluate(() => { location.hash = '#/stats'; });
          await waitView(page, 'stats');
          await page.click('.stcols [data-cols="months"]');
          const place = () => page.evaluate(() => {
            const box = document.querySelector('.stcard .tscroll');
            const x = (sel) => Math.round(box.querySelector(sel).getBoundingClientRect()[document.documentElement.dir === 'rtl' ? 'right' : 'left']);
            return { scroll: box.scrollWidth, width: box.clientWidth, label: x('tbody th[scope="row"]'), group: x('tr.stgroup th > span'), month: x('thead th[scope="col"]') };
          });
          const before = await place();
          assert.ok(before.scroll > before.width, `${lang}: scrolls at 1100 px`);
          await page.evaluate(() => {
            const box = document.querySelector('.stcard .tscroll');
            box.scrollLeft = document.documentElement.dir === 'rtl' ? -box.scrollWidth : box.scrollWidth;
          });
          const after = await place();
          assert.equal(after.label, before.label, `${lang}: row label in place`);
          assert.equal(after.group, before.group, `${lang}: group heading in place`);
          assert.notEqual(after.month, before.month, `${lang}: the months moved`);
          await page.screenshot({ path: outFile(`stats-months-3y-${lang}-1100.png`) });
        }
      } finally {
        await page.setViewportSize({ width: 1440, height: 920 });
      }
      await page.evaluate(() => { location.hash = '#/overview'; });
      await waitView(page, 'overview');
      await page.click('#themeBtn');
      await page.click('#langsw button[data-lang="de"]');
      await page.screenshot({ path: outFile('overview-3y-all.png') });
      // The lower charts: pressure, SpO2 and the calendar.
      await page.evaluate(() => { document.querySelector('#main').scrollTop = document.querySelector('.calcard').offsetTop - 700; });
      await page.screenshot({ path: outFile('overview-3y-all-lower.png') });
    });
  });
});

describe('when therapy ran, with hand-made sessions', () => {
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

  const at = (date, hh, mm = 0) => Date.parse(date + 'T00:00:00Z') / 1000 + hh * 3600 + mm * 60;
  // Two sessions with a break, a day without data, a day known from the
  // device's daily values only, and a day whose sessions begin in the
  // afternoon and end after noon of the next day.
  const DAYS = [
    Object.assign(night('2025-03-01', 8), { sessions: 2 }),
    Object.assign(night('2025-03-03', 8, { source: 'str', ahi: 1 }), { firstOn: at('2025-03-03', 23), lastOff: at('2025-03-03', 31) }),
    Object.assign(night('2025-03-04', 14), { sessions: 2 }),
  ];
  const SESSIONS = [
    { date: '2025-03-01', sessions: [{ start: at('2025-03-01', 22), end: at('2025-03-01', 25) }, { start: at('2025-03-01', 25, 30), end: at('2025-03-01', 30, 30) }] },
    { date: '2025-03-04', sessions: [{ start: at('2025-03-04', 16, 10), end: at('2025-03-04', 17) }, { start: at('2025-03-04', 23, 30), end: at('2025-03-04', 36, 30) }] },
  ];

  test('bars, breaks, axis, tooltip, a click opens the night, a double click explains', async () => {
    await withPage(browser, async (page) => {
      const asked = [];
      await page.route(/\/api\/sessions\b/, (r) => {
        asked.push(new URL(r.request().url()).search);
        return r.fulfill({ json: { days: SESSIONS } });
      });
      await openHandMade(page, app.url, { api: { state: LOADED, overview: { days: DAYS } }, settings: { range: 'all' }, hash: '#/overview' });
      await waitView(page, 'overview');
      await clockDrawn(page);
      assert.deepEqual(asked, ['?from=2025-03-01&to=2025-03-04']);
      const r = await page.evaluate(() => {
        const c = document.querySelector('.clockchart');
        // The mouse reaches only what is on the screen.
        c.scrollIntoView({ block: 'center' });
        const u = c.chart;
        const px = (secs, row) => {
          const x = Math.round(u.valToPos(secs, 'x', true));
          const y = Math.round(u.valToPos(3 - row, 'y', true));
          return '#' + [...u.ctx.getImageData(x, y, 1, 1).data.slice(0, 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
        };
        const H = 3600;
        return {
          title: c.querySelector('h3').textContent,
          range: [u.scales.x.min / H, u.scales.x.max / H],
          dates: c.rows.map((row) => row.date),
          xLabels: [...c.querySelectorAll('.u-axis')][0].textContent,
          session1: px(23.5 * H, 0),
          brk: px(25.25 * H, 0),
          session2: px(28 * H, 0),
          noData: px(28 * H, 1),
          device: px(27 * H, 2),
          afternoon: px(16.5 * H, 3),
          afterNoon: px(36.25 * H, 3),
          accent: css('--accent').toLowerCase(),
          faint: css('--faint').toLowerCase(),
          spot: (() => {
            const over = u.over.getBoundingClientRect();
            return { x: over.left + u.valToPos(23.5 * H, 'x'), y: over.top + u.valToPos(3, 'y'), y2: over.top + u.valToPos(2, 'y') };
          })(),
        };
      });
      assert.equal(r.title, 'Wann die Therapie lief');
      // Widened from 18:00–12:00 to the whole hours around 16:10 and 12:30.
      assert.deepEqual(r.range, [16, 37]);
      assert.deepEqual(r.dates, ['2025-03-01', '2025-03-02', '2025-03-03', '2025-03-04']);
      assert.deepEqual([r.session1, r.session2, r.afternoon, r.afterNoon], [r.accent, r.accent, r.accent, r.accent]);
      assert.notEqual(r.brk, r.accent, 'the break between two sessions stays visible');
      assert.notEqual(r.noData, r.accent);
      assert.notEqual(r.noData, r.faint);
      assert.equal(r.device, r.faint, 'a device-only day: first mask-on to last mask-off, pale');

      await page.mouse.move(r.spot.x, r.spot.y);
      await page.locator('#ctip').waitFor();
      const tip = await page.evaluate(() => [...document.querySelector('#ctip').children].map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(tip, ['2025-03-01', '1: 22:00–01:00 (3:00)', '2: 01:30–06:30 (5:00)']);

      await page.evaluate(() => {
        window.kpiCalls = [];
        Explain.kpi = (...a) => { window.kpiCalls.push(a); };
      });
      await page.mouse.dblclick(r.spot.x, r.spot.y);
      await sleep(600);
      const dbl = await page.evaluate(() => ({ calls: window.kpiCalls.map((c) => [c[0], c[3]]), hash: location.hash }));
      assert.deepEqual(dbl, { calls: [['clock', '2025-03-01 · Wann die Therapie lief']], hash: '#/overview' });
      // A day without data opens nothing; a night opens after the pause.
      await page.mouse.click(r.spot.x, r.spot.y2);
      await sleep(600);
      assert.equal(await page.evaluate(() => location.hash), '#/overview');
      await page.mouse.click(r.spot.x, r.spot.y);
      await waitView(page, 'daily');
      assert.equal(await page.evaluate(() => location.hash), '#/daily/2025-03-01');
    });
  });

  test('no sessions stored, and a failed request: a note instead of the chart', async () => {
    for (const [answer, note] of [[{ json: { days: [] } }, 'Für diesen Zeitraum sind keine Sitzungszeiten gespeichert.'],
      [{ status: 500, json: { error: 'x', code: 'internal' } }, 'Die Sitzungszeiten konnten nicht geladen werden.']]) {
      await withPage(browser, async (page) => {
        await page.route(/\/api\/sessions\b/, (r) => r.fulfill(answer));
        await openHandMade(page, app.url, { api: { state: LOADED, overview: { days: [night('2025-03-01', 0)] } }, hash: '#/overview' });
        await waitView(page, 'overview');
        await clockDrawn(page);
        assert.equal(await page.locator('.clockchart .bc-none').innerText(), note);
      });
    }
  });

  test('statistics by month: newest first, clamped to the data, explained', async () => {
    // From 20 January 2024 to 10 March 2025: the last 12 months are April
    // 2024 to March 2025, the last one cut short at the 10th.
    const days = [];
    for (let ts = Date.UTC(2024, 0, 20); ts <= Date.UTC(2025, 2, 10); ts += 86400000) {
      const date = new Date(ts).toISOString().slice(0, 10);
      const dom = Number(date.slice(8));
      // No use in the whole of June 2024; elsewhere every third day empty.
      if (date.startsWith('2024-06') || dom % 3 === 0) continue;
      days.push(night(date, 3 + (dom % 5), { counts: { OA: dom % 4, H: dom % 3 } }));
    }
    await withPage(browser, async (page) => {
      await page.route(/\/api\/sessions\b/, (r) => r.fulfill({ json: { days: [] } }));
      await openHandMade(page, app.url, { api: { state: LOADED, overview: { days } }, hash: '#/stats' });
      await waitView(page, 'stats');
      await page.click('.stcols [data-cols="months"]');
      const { rows, heads } = await statTable(page);
      assert.deepEqual(heads, ['März 2025', 'Feb. 2025', 'Jan. 2025', 'Dez. 2024', 'Nov. 2024', 'Okt. 2024', 'Sept. 2024',
        'Aug. 2024', 'Juli 2024', 'Juni 2024', 'Mai 2024', 'Apr. 2024']);
      const small = await page.evaluate(() => [...document.querySelectorAll('.sttab thead small')].map((e) => e.textContent.replace(/[\u2066-\u2069]/g, '')));
      assert.deepEqual(small, ['2025-03-01 → 2025-03-10', ...Array(11).fill('')]);
      expectedMonths(days).forEach(([from, to], i) => {
        for (const [label, want] of Object.entries(expectedRange(days, from, to))) assert.equal(rows[label][i], want, `${from}: ${label}`);
      });
      assert.equal(rows['Nächte mit Nutzung'][9], '0 von 30 Tagen', 'June 2024 without use');
      // The periods come back with a click; the month heading explains.
      await page.evaluate(() => {
        window.kpiCalls = [];
        Explain.kpi = (...a) => { window.kpiCalls.push(a[0]); };
      });
      await page.click('.sttab thead th[scope="col"]');
      assert.deepEqual(await page.evaluate(() => window.kpiCalls), ['months']);
      await page.click('.stcols [data-cols="periods"]');
      assert.equal((await statTable(page)).heads[0], 'Letzte Nacht');
    });
  });
});
