// Therapy periods, ranges of the user's choice and the comparison of two
// ranges, on a generated card whose settings change on two known days.
// The periods' figures are worked out here from the day summaries; the
// comparison must read as the statistics of each of its ranges; a range in
// the address survives a reload in every view that takes one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, launchBrowser, openShell, outFile, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');
// 18 nights (too few for the generator's episode of a fixed mode): its two
// setting changes fall on these days, found with this seed.
const SEED = '5';
const CHANGE_DAYS = ['2025-03-03', '2025-03-09'];

const addDays = (date, n) => new Date(Date.parse(date + 'T00:00:00Z') + n * 86400000).toISOString().slice(0, 10);
const daysBetween = (a, b) => Math.round((Date.parse(b + 'T00:00:00Z') - Date.parse(a + 'T00:00:00Z')) / 86400000);
const clean = (s) => s.replace(/[\u2066-\u2069]/g, '').trim();

// --------------------------------------------- worked out from the days

const used = (d) => d.hours > 0 && !d.shortOnly;
const hasStat = (s) => s && (s.n > 0 || s.med || s.p95 || s.max || s.min || s.mean);
function weighted(nights, get) {
  let sum = 0;
  let h = 0;
  for (const d of nights) {
    const v = get(d);
    if (typeof v !== 'number' || !Number.isFinite(v)) continue;
    sum += v * d.hours;
    h += d.hours;
  }
  return h > 0 ? sum / h : null;
}
const hm = (h) => {
  const m = Math.round(h * 60);
  return `${Math.floor(m / 60)}:${String(m % 60).padStart(2, '0')}`;
};
const fx = (v, n) => (v === null ? '—' : v.toFixed(n));

// The row of the periods table for the days from `from` to `to`, in
// English: from, to, days, nights with use, nights ≥ 4 h, average use,
// AHI, leak 95 %, pressure median.
function periodRow(days, from, to) {
  const inside = days.filter((d) => d.date >= from && d.date <= to);
  const use = inside.filter(used);
  const H = use.reduce((a, d) => a + d.hours, 0);
  const ahi = weighted(use.filter((d) => d.ahi >= 0), (d) => d.ahi);
  const leak = weighted(use, (d) => (hasStat(d.stats && d.stats.leak) ? d.stats.leak.p95 : null));
  const press = weighted(use, (d) => (hasStat(d.stats && d.stats.press) ? d.stats.press.med : null));
  return [from, to, String(daysBetween(from, to) + 1), String(use.length), String(use.filter((d) => d.hours >= 4).length),
    use.length ? hm(H / use.length) : '—', fx(ahi, 2), fx(leak, 1), fx(press, 1)];
}

// The day on which each setting changed (a day's values against the last
// day before it that had any), as the test sees the summaries.
function changeDates(days) {
  const last = new Map();
  const out = new Set();
  let first = true;
  for (const d of days) {
    if (!d.str) continue;
    let any = false;
    for (const [k, v] of Object.entries(d.str)) {
      if (!(k === 'Mode' || k.startsWith('S.')) || typeof v !== 'number') continue;
      any = true;
      if (!first && last.has(k) && last.get(k) !== v) out.add(d.date);
      last.set(k, v);
    }
    if (any) first = false;
  }
  return [...out].sort();
}

// ---------------------------------------------------------- the views

async function show(page, hash, ready) {
  await page.evaluate(() => { location.hash = '#/help'; });
  await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
  await page.evaluate((h) => { location.hash = h; }, hash);
  await page.waitForSelector(ready);
}

// The statistics of one range: row label → the cell's text.
async function statsColumn(page, range) {
  await show(page, `#/stats/${range}`, '.sttab tbody');
  return page.evaluate(() => [...document.querySelectorAll('.sttab tbody tr')].filter((tr) => tr.querySelector('td'))
    .map((tr) => [tr.querySelector('th').textContent, tr.querySelector('td').textContent.replace(/[\u2066-\u2069]/g, '')]));
}

async function compareColumns(page) {
  return page.evaluate(() => [...document.querySelectorAll('.cmptab tbody tr')].filter((tr) => tr.querySelector('td'))
    .map((tr) => {
      const cell = (c) => tr.querySelector(`td[data-col="${c}"]`).textContent.replace(/[\u2066-\u2069]/g, '');
      return { label: tr.querySelector('th').textContent, a: cell('a'), b: cell('b'), d: cell('d') };
    }));
}

describe('therapy periods, ranges and comparison', () => {
  let browser;
  let tmp;
  let app;
  let days;
  let changes;
  before(async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-periods-'));
    const card = path.join(tmp, 'card');
    const r = spawnSync(GENCARD, ['-out', card, '-nights', '18', '-start', '2025-03-01', '-seed', SEED,
      '-serial', 'PERIODS1'], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    app = await startApp({ args: ['-data', card], startTimeoutMs: 120000 });
    days = (await (await fetch(app.url + 'api/overview')).json()).days;
    changes = changeDates(days);
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  test('the card changes its settings on two days, apart from each other', () => {
    assert.equal(changes.length, 2, `changes on ${changes.join(', ')}`);
    assert.ok(daysBetween(changes[0], changes[1]) > 1);
    assert.deepEqual(changes, CHANGE_DAYS);
  });

  test('three periods, newest first, with the figures of their days; a row opens its comparison', async () => {
    const first = days[0].date;
    const last = days[days.length - 1].date;
    const want = [
      periodRow(days, changes[1], last),
      periodRow(days, changes[0], addDays(changes[1], -1)),
      periodRow(days, first, addDays(changes[0], -1)),
    ];
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/device' });
      await page.waitForSelector('.tptab tbody tr');
      const rows = await page.evaluate(() => [...document.querySelectorAll('.tptab tbody tr')]
        .map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.replace(/[\u2066-\u2069]/g, '').trim())));
      assert.equal(rows.length, 3);
      rows.forEach((row, i) => {
        assert.deepEqual(row.slice(0, 9), want[i], `row ${i + 1}`);
        // What changed, on all but the first period.
        if (i < 2) assert.match(row[9], /→/, `row ${i + 1} names its change`);
        else assert.equal(row[9], 'Start of the data');
      });
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: outFile('periods-device-en.png'), fullPage: true });

      // The newest row opens the comparison with the period before it.
      await page.click('.tptab tbody tr:first-child td:nth-child(5)');
      await page.waitForSelector('.cmptab tbody');
      const hash = await page.evaluate(() => decodeURIComponent(location.hash));
      assert.equal(hash, `#/compare/${changes[0]}..${addDays(changes[1], -1)}/${changes[1]}..${last}`);
    }, { lang: 'en' });
  });

  test('the professional report lists the periods of its range, newest first; a row opens its comparison', async () => {
    const last = days[days.length - 1].date;
    const early = days[0].date;
    assert.ok(early < changes[0], 'the card has days before its first change');
    const cases = [
      // A range that starts on a change: its first period starts with it.
      [`${changes[0]}..${last}`, [periodRow(days, changes[1], last), periodRow(days, changes[0], addDays(changes[1], -1))], /→/],
      // A range that starts between changes: its first period starts with the range.
      [`${early}..${addDays(changes[1], 1)}`, [periodRow(days, changes[1], addDays(changes[1], 1)),
        periodRow(days, changes[0], addDays(changes[1], -1)), periodRow(days, early, addDays(changes[0], -1))], /^Start of the period$/],
    ];
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/help' });
      for (const [range, want, firstWhat] of cases) {
        await show(page, `#/doctor/${range}`, '.rp-doctor .tptab tbody tr');
        const rows = await page.evaluate(() => [...document.querySelectorAll('.rp-doctor .tptab tbody tr')]
          .map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.replace(/[\u2066-\u2069]/g, '').trim())));
        assert.deepEqual(rows.map((r) => r.slice(0, 9)), want, range);
        rows.slice(0, -1).forEach((r) => assert.match(r[9], /→/, `${range}: a later period names its change`));
        assert.match(rows[rows.length - 1][9], firstWhat, `${range}: the first period`);
      }
      // The table stands after the summary, which stays a page of its own.
      assert.ok(await page.evaluate(() => {
        const sum = document.querySelector('.rp-doctor .rpsummary');
        return sum.nextElementSibling === document.querySelector('.rp-doctor .tperiods');
      }));
      await page.click('.rp-doctor .tptab tbody tr:first-child td:nth-child(5)');
      await page.waitForSelector('.cmptab tbody');
      const hash = await page.evaluate(() => decodeURIComponent(location.hash));
      assert.equal(hash, `#/compare/${changes[0]}..${addDays(changes[1], -1)}/${changes[1]}..${addDays(changes[1], 1)}`);
    }, { lang: 'en' });
  });

  test('the comparison reads as the statistics of each range, with plain differences', async () => {
    const last = days[days.length - 1].date;
    const a = `${changes[0]}..${addDays(changes[1], -1)}`;
    const b = `${changes[1]}..${last}`;
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/help' });
      const sa = await statsColumn(page, a);
      const sb = await statsColumn(page, b);
      // The default comparison is the last period against the one before.
      await show(page, '#/compare', '.cmptab tbody');
      const cols = await compareColumns(page);
      assert.deepEqual(cols.map((c) => [c.label, c.a]), sa);
      assert.deepEqual(cols.map((c) => [c.label, c.b]), sb);
      // The difference is B − A of the figures as shown.
      const ahi = cols.find((c) => c.label === 'Overall AHI (weighted)');
      const d = Number(ahi.b) - Number(ahi.a);
      const text = (d > 0 ? '+' : d < 0 ? '\u2212' : '') + Math.abs(d).toFixed(2);
      assert.equal(ahi.d, Math.abs(d) < 0.005 ? '0.00' : text);
      // A difference carries the unit its figures carry.
      const total = cols.find((c) => c.label === 'Usage Σ');
      assert.match(total.a, / h$/);
      const dh = Number(total.b.replace(' h', '')) - Number(total.a.replace(' h', ''));
      assert.equal(total.d, `${Math.abs(dh) < 0.05 ? '' : dh > 0 ? '+' : '\u2212'}${Math.abs(dh).toFixed(1)} h`);
      const comp = cols.find((c) => c.label === 'Nights ≥ 4 h');
      assert.match(comp.d, / · [+\u2212]?\d+\.\d %$/);
      // Nothing grades a difference: no arrows, no colour of its own.
      const graded = await page.evaluate(() => [...document.querySelectorAll('.cmptab td[data-col="d"]')].some((td) =>
        /[↑↓▲▼]/.test(td.textContent) || getComputedStyle(td).color !== getComputedStyle(td.previousElementSibling).color));
      assert.equal(graded, false);
      // The same pair by its address.
      await show(page, `#/compare/${a}/${b}`, '.cmptab tbody');
      assert.deepEqual(await compareColumns(page), cols);
      await page.reload();
      await page.waitForSelector('.cmptab tbody');
      assert.deepEqual(await compareColumns(page), cols, 'after a reload');
      // Its explanation opens.
      await page.click('.cmptab [data-xpl="compare"]');
      await page.waitForSelector('#xpl', { state: 'visible' });
      assert.match(await page.textContent('#xpl'), /Two ranges compared/);

      for (const lang of ['de', 'fa', 'en']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        await page.waitForSelector('.cmptab tbody');
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: outFile(`periods-compare-${lang}.png`), fullPage: true });
      }
      // On paper: the table whole, no fields or buttons, the running head
      // names both ranges.
      await page.emulateMedia({ media: 'print' });
      await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
      const paper = await page.evaluate(() => ({
        form: getComputedStyle(document.querySelector('.cmpform')).display,
        rows: [...document.querySelectorAll('.cmptab tbody tr')].filter((tr) => tr.offsetParent !== null).length,
        all: document.querySelectorAll('.cmptab tbody tr').length,
        rules: [...document.querySelectorAll('style')].map((s) => s.textContent).join('\n'),
      }));
      assert.equal(paper.form, 'none');
      assert.equal(paper.rows, paper.all);
      assert.ok(paper.rules.includes(changes[1]), 'the running head names the later range');
      await page.emulateMedia({ media: 'screen' });
    }, { lang: 'en' });
  });

  test('a range in the address survives a reload and is clamped to the data, saying so', async () => {
    const first = days[0].date;
    const last = days[days.length - 1].date;
    const inner = `${addDays(first, 3)}..${addDays(first, 9)}`;
    const wide = `${addDays(first, -20)}..${addDays(last, 30)}`;
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/help' });
      for (const view of ['overview', 'stats', 'report', 'doctor']) {
        await show(page, `#/${view}/${inner}`, '#main [data-fig="cal"]');
        await page.reload();
        await page.waitForSelector('#main [data-fig="cal"]');
        const got = await page.evaluate(() => ({
          hash: decodeURIComponent(location.hash),
          cal: document.querySelector('#main [data-fig="cal"]').textContent.replace(/[\u2066-\u2069]/g, ''),
          from: document.querySelector('.rangeform input[name="from"]').value,
          to: document.querySelector('.rangeform input[name="to"]').value,
          note: !!document.querySelector('.rangenote'),
        }));
        assert.deepEqual(got, { hash: `#/${view}/${inner}`, cal: '7', from: addDays(first, 3), to: addDays(first, 9), note: false }, view);
        if (view === 'overview') {
          // The clock of when therapy ran shows the nights of the range.
          await page.waitForFunction(() => document.querySelector('.clockchart')?.rows);
          const nights = await page.evaluate(() => document.querySelector('.clockchart').rows.map((r) => r.date));
          assert.deepEqual([nights[0], nights[nights.length - 1]].sort(), [addDays(first, 3), addDays(first, 9)], 'clock rows');
        }
        // The statistics of a range are its one column: no switch to months.
        if (view === 'stats') assert.equal(await page.$('.stcols'), null, 'no months with a range');
        // The running head of paper names the range.
        await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
        const rules = await page.evaluate(() => [...document.querySelectorAll('style')].map((s) => s.textContent).join('\n'));
        assert.ok(rules.includes(`${addDays(first, 3)} – ${addDays(first, 9)}`), `${view}: the range on paper`);
        await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

        await show(page, `#/${view}/${wide}`, '#main [data-fig="cal"]');
        assert.equal(clean(await page.textContent('#main [data-fig="cal"]')), String(daysBetween(first, last) + 1), `${view}: clamped`);
        assert.match(clean(await page.textContent('.rangenote')), new RegExp(`${first} to ${last}`), `${view}: says so`);
      }
      // A range typed into the fields becomes the address.
      await show(page, '#/overview', '.rangeform');
      await page.fill('.rangeform input[name="from"]', addDays(first, 2));
      await page.fill('.rangeform input[name="to"]', addDays(first, 4));
      await page.click('.rangeform button[type="submit"]');
      await page.waitForFunction((h) => decodeURIComponent(location.hash) === h, `#/overview/${addDays(first, 2)}..${addDays(first, 4)}`);
      await page.waitForFunction(() => document.querySelector('#main [data-fig="cal"]')?.textContent.includes('3'));
      // A preset leaves the range.
      await page.click('.rangesel [data-range="30"]');
      await page.waitForFunction(() => location.hash === '#/overview');
      // A drag across the calendar, from a later day back to an earlier one.
      await page.waitForSelector('.calcard .cd[data-date]');
      await page.locator('.calcard').scrollIntoViewIfNeeded();
      const box = async (d) => page.locator(`.calcard .cd[data-date="${d}"]`).boundingBox();
      const [p1, p2] = [await box(addDays(first, 5)), await box(addDays(first, 1))];
      await page.mouse.move(p1.x + p1.width / 2, p1.y + p1.height / 2);
      await page.mouse.down();
      await page.mouse.move(p2.x + p2.width / 2, p2.y + p2.height / 2, { steps: 4 });
      await page.mouse.up();
      await page.waitForFunction((h) => decodeURIComponent(location.hash) === h, `#/overview/${addDays(first, 1)}..${addDays(first, 5)}`);
      await page.waitForFunction(() => document.querySelector('#main [data-fig="cal"]')?.textContent.includes('5'));
      // Outside the data altogether: an empty range that says so.
      await show(page, `#/stats/${addDays(last, 10)}..${addDays(last, 20)}`, '.rangenote');
      assert.match(await page.textContent('.rangenote'), /no data/);
    }, { lang: 'en' });
  });

  test('date fields read as the views write dates, in every language, and the calendar fills them', async () => {
    const first = days[0].date;
    for (const lang of ['de', 'en', 'fa']) {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true, hash: '#/help' });
        await show(page, '#/stats', '.rangeform');
        const field = await page.evaluate(() => {
          const text = document.querySelector('.rangeform input[name="from"]');
          const btn = text.closest('.datef').querySelector('.datef-btn');
          return { type: text.type, value: text.value, whole: text.scrollWidth <= text.clientWidth, label: btn.getAttribute('aria-label') };
        });
        assert.equal(field.type, 'text', lang);
        assert.match(field.value, /^\d{4}-\d{2}-\d{2}$/, `${lang}: ${field.value}`);
        assert.ok(field.whole, `${lang}: the whole date shows`);
        assert.ok(field.label && !/date_pick/.test(field.label), `${lang}: the button is named`);
        // A day picked on the calendar lands in the text and is sent as typed.
        await page.evaluate((d) => {
          const pick = document.querySelector('.rangeform input[name="to"]').closest('.datef').querySelector('.datef-pick');
          pick.value = d;
          pick.dispatchEvent(new Event('change', { bubbles: true }));
        }, addDays(first, 6));
        assert.equal(await page.inputValue('.rangeform input[name="to"]'), addDays(first, 6), lang);
        await page.fill('.rangeform input[name="from"]', addDays(first, 1));
        await page.click('.rangeform button[type="submit"]');
        await page.waitForFunction((h) => decodeURIComponent(location.hash) === h, `#/stats/${addDays(first, 1)}..${addDays(first, 6)}`);
      }, { lang });
    }
  });

  test('ranges as written, differences as shown, and a change taken back the next day', async () => {
    await withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/help' });
      const out = await page.evaluate(() => {
        const day = (date, str) => ({ date, hours: 6, ahi: 1, source: 'str', str });
        const base = { Mode: 1, 'S.C.Press': 10, 'S.HumLevel': 4 };
        const run = (list) => therapyPeriods(list).map((p) => `${p.from}..${p.to}`);
        const seq = (changes) => {
          const list = [];
          let s = Object.assign({}, base);
          for (let i = 1; i <= 10; i++) {
            const date = `2025-01-${String(i).padStart(2, '0')}`;
            if (changes[date]) s = Object.assign({}, s, changes[date]);
            list.push(day(date, Object.assign({}, s)));
          }
          return list;
        };
        return {
          ranges: ['2025-01-01..2025-01-31', '2025-02-10..2025-02-01', '2025-02-30..2025-03-01', '2025-1-1..2025-01-02', '', 'x']
            .map((r) => PERIOD.rangeText(PERIOD.parseRange(r))),
          diffs: [[1.004, 1.006, 'ahi'], [2, 1, 'ahi'], [5.25, 5.25, 'pMed'], [6.5, 7, 'avgUsed'], [7, 6.5, 'avgUsed'], [null, 2, 'ahi']]
            .map(([x, y, k]) => PERIOD.diffText({ [k]: x }, { [k]: y }, k)),
          none: run(seq({})),
          toggled: run(seq({ '2025-01-04': { 'S.C.Press': 12 }, '2025-01-05': { 'S.C.Press': 10 } })),
          kept: run(seq({ '2025-01-04': { 'S.C.Press': 12 }, '2025-01-05': { 'S.HumLevel': 5 } })),
          apart: run(seq({ '2025-01-04': { 'S.C.Press': 12 }, '2025-01-07': { 'S.C.Press': 10 } })),
        };
      });
      assert.deepEqual(out.ranges, ['2025-01-01..2025-01-31', '2025-02-01..2025-02-10', '', '', '', '']);
      assert.deepEqual(out.diffs, ['+0.01', '\u22121.00', '0.0', '+0:30', '\u22120:30', '—']);
      assert.deepEqual(out.none, ['2025-01-01..2025-01-10']);
      assert.deepEqual(out.toggled, ['2025-01-01..2025-01-10']);
      assert.deepEqual(out.kept, ['2025-01-01..2025-01-03', '2025-01-04..2025-01-04', '2025-01-05..2025-01-10']);
      assert.deepEqual(out.apart, ['2025-01-01..2025-01-03', '2025-01-04..2025-01-06', '2025-01-07..2025-01-10']);

      // Two hundred periods: the newest rows first, the rest for paper.
      const drawn = await page.evaluate(() => {
        const days = Array.from({ length: 400 }, (_, d) => ({
          date: tsDay(dayTs('2020-01-01') + d * 86400), hours: 5, source: 'str', str: { 'S.C.Press': 4 + Math.floor(d / 2) },
        }));
        const el = document.createElement('div');
        document.querySelector('#main .view').appendChild(el);
        drawPeriods(el, days);
        const rows = () => [...el.querySelectorAll('.tptab tbody tr')];
        const first = rows().length;
        window.dispatchEvent(new Event('beforeprint'));
        const all = rows();
        return { count: el.querySelector('.tperiods .count').textContent.replace(/\D/g, ''), first, all: all.length,
          newest: all[0].dataset.from, oldest: all[all.length - 1].dataset.from };
      });
      assert.deepEqual(drawn, { count: '200', first: 60, all: 200, newest: '2021-02-02', oldest: '2020-01-01' });
    }, { lang: 'en' });
  });
});
