// One period, one figure: the statistics, the overview and both reports
// open the same period on the real cards and on a generated one, and every
// figure that more than one of them shows reads the same in all of them.
// The generated card ends with a night of one 4-second session, which
// counts nowhere and is not the night the night view opens.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, readSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, openShell, outFile, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');
const REAL_CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];
const CHOICES = [7, 30, 90, 'all'];
const VIEWS = ['stats', 'overview', 'report', 'doctor'];
// Figures each view must show, so that a view that lost its marks fails
// rather than drops out of the comparison.
const MUST = {
  stats: ['cal', 'used', 'comp', 'compliance', 'avgUsed', 'H', 'ahi', 'ahiMed', 'pMed', 'pP95', 'leakP95', 'leakMed'],
  overview: ['cal', 'used', 'comp', 'compliance', 'avgUsed', 'ahi', 'ahiMed'],
  report: ['cal', 'comp', 'compliance', 'avgUsed', 'ahi', 'leakP95', 'pMed', 'pP95'],
  doctor: ['cal', 'used', 'comp', 'compliance', 'avgUsed', 'H', 'ahi', 'ahiMed', 'pMed', 'pP95', 'leakP95', 'leakMed'],
};

const addDays = (date, n) => new Date(Date.parse(date + 'T00:00:00Z') + n * 86400000).toISOString().slice(0, 10);
const daysBetween = (a, b) => Math.round((Date.parse(b + 'T00:00:00Z') - Date.parse(a + 'T00:00:00Z')) / 86400000);

// ------------------------------------------------------------ the fixture

// A copy of one breathing file of the card as a session of `secs` seconds
// that starts at 23:00 of `date`: the header names the new start, one
// record of `secs` seconds, and the file ends after that record.
function shortSession(card, date, secs) {
  const datalog = path.join(card, 'DATALOG');
  const folders = readdirSync(datalog).filter((f) => /^\d{8}$/.test(f)).sort();
  let pld = null;
  for (const f of folders.reverse()) {
    const file = readdirSync(path.join(datalog, f)).find((n) => n.endsWith('_PLD.edf'));
    if (file) {
      pld = path.join(datalog, f, file);
      break;
    }
  }
  assert.ok(pld, 'a breathing file to copy');
  const head = Buffer.alloc(256);
  const fd = openSync(pld, 'r');
  readSync(fd, head, 0, 256, 0);
  const ns = Number(head.toString('latin1', 252, 256).trim());
  const hdrBytes = 256 + 256 * ns;
  const full = Buffer.alloc(hdrBytes);
  readSync(fd, full, 0, hdrBytes, 0);
  let perRecord = 0;
  for (let i = 0; i < ns; i++) perRecord += Number(full.toString('latin1', 256 + ns * 216 + i * 8, 256 + ns * 216 + i * 8 + 8).trim());
  const rec = Buffer.alloc(perRecord * 2);
  readSync(fd, rec, 0, rec.length, hdrBytes);
  closeSync(fd);
  const field = (at, width, text) => full.write(text.padEnd(width, ' '), at, width, 'latin1');
  const [y, m, d] = date.split('-');
  field(168, 8, `${d}.${m}.${y.slice(2)}`);
  field(176, 8, '23.00.00');
  field(236, 8, '1');
  field(244, 8, String(secs));
  const stem = date.replace(/-/g, '');
  const dir = path.join(datalog, stem);
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, `${stem}_230000_PLD.edf`), Buffer.concat([full, rec]));
}

// ------------------------------------------------------------- the views

async function waitFigures(page, view) {
  await page.waitForFunction((n) => document.querySelector('#main').dataset.view === n &&
    document.querySelector('#main [data-fig]'), view, { timeout: 20000 });
}

// The figures a view shows for the period `choice`: name → text. A figure
// shown twice in one view must read the same both times.
async function figuresOf(page, view, choice) {
  await page.evaluate(({ view, choice }) => {
    S.range = choice;
    store.set('range', choice);
    store.set('rp', choice);
    location.hash = '#/help';
  }, { view, choice });
  await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
  await page.evaluate((v) => { location.hash = '#/' + v; }, view);
  await waitFigures(page, view);
  const shown = await page.evaluate(({ view, choice }) => {
    const root = view === 'stats' ? document.querySelectorAll(`.sttab td[data-period="${choice}"] [data-fig]`)
      : document.querySelectorAll('#main [data-fig]');
    return [...root].map((e) => [e.dataset.fig, e.textContent.replace(/[\u2066-\u2069]/g, '')]);
  }, { view, choice });
  const out = {};
  for (const [k, v] of shown) {
    if (k in out) assert.equal(v, out[k], `${view} ${choice}: ${k} shown twice`);
    out[k] = v;
  }
  return out;
}

// The figures worked out here from the summaries, for the few that every
// view shows: calendar days, nights with use, nights of 4 hours, their
// share, and the hour-weighted leak 95th percentile.
function workedOut(days, choice) {
  const to = days[days.length - 1].date;
  const first = days[0].date;
  const from = choice === 'all' || addDays(to, -(choice - 1)) < first ? first : addDays(to, -(choice - 1));
  const cal = daysBetween(from, to) + 1;
  const inside = days.filter((d) => d.date >= from && d.date <= to);
  const used = inside.filter((d) => d.hours > 0 && !d.shortOnly);
  const comp = used.filter((d) => d.hours >= 4).length;
  const de = (v, n) => v.toFixed(n).replace('.', ',');
  let sum = 0;
  let h = 0;
  for (const d of used) {
    const s = d.stats && d.stats.leak;
    if (!s || (!(s.n > 0) && !s.med && !s.p95 && !s.max)) continue;
    sum += s.p95 * d.hours;
    h += d.hours;
  }
  return { cal: String(cal), used: String(used.length), comp: String(comp), compliance: de((100 * comp) / cal, 1),
    leakP95: h > 0 ? de(sum / h, 1) : '—' };
}

async function comparePeriods(page, t, name, days) {
  for (const choice of CHOICES) {
    const byView = {};
    for (const view of VIEWS) byView[view] = await figuresOf(page, view, choice);
    for (const view of VIEWS) {
      for (const k of MUST[view]) assert.ok(k in byView[view], `${name} ${choice}: ${view} shows no ${k}`);
    }
    const names = new Set(VIEWS.flatMap((v) => Object.keys(byView[v])));
    for (const k of names) {
      const seen = VIEWS.filter((v) => k in byView[v]).map((v) => [v, byView[v][k]]);
      const texts = new Set(seen.map(([, v]) => v));
      assert.equal(texts.size, 1, `${name} ${choice}: ${k} differs: ${JSON.stringify(seen)}`);
    }
    const want = workedOut(days, choice);
    for (const [k, v] of Object.entries(want)) assert.equal(byView.doctor[k], v, `${name} ${choice}: ${k}`);
    if (choice === 30) {
      const f = byView.doctor;
      t.diagnostic(`${name} 30 days: ${f.comp}/${f.cal} = ${f.compliance} %, pressure median ${f.pMed}, ` +
        `pressure P95 ${f.pP95}, EPAP median ${f.eMed}, leak median ${f.leakMed}, leak P95 ${f.leakP95}`);
    }
  }
}

describe('one period, one figure', () => {
  let browser;
  let tmp;
  let gen;
  before(async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-period-'));
    gen = path.join(tmp, 'card');
    const r = spawnSync(GENCARD, ['-out', gen, '-nights', '40', '-start', '2025-01-01', '-seed', '7',
      '-serial', 'PERIOD1'], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    // The night after the card's last day: one session of 4 seconds.
    shortSession(gen, '2025-02-10', 4);
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  for (const card of [...REAL_CARDS, 'generated']) {
    test(`${card}: 7, 30, 90 days and all read the same in every view`, async (t) => {
      const dir = card === 'generated' ? gen : path.join(cardsDir(), card);
      const app = await startApp({ args: ['-data', dir], startTimeoutMs: 120000 });
      try {
        const days = (await (await fetch(app.url + 'api/overview')).json()).days;
        assert.ok(days.length > 0);
        await withPage(browser, async (page) => {
          await openShell(page, app.url, { ack: true, hash: '#/stats' });
          await waitFigures(page, 'stats');
          await comparePeriods(page, t, card, days);
        });
      } finally {
        await app.stop();
      }
    });
  }

  test('a last night of 4 seconds: listed, not opened by default, counted nowhere', async () => {
    const app = await startApp({ args: ['-data', gen], startTimeoutMs: 120000 });
    try {
      const state = await (await fetch(app.url + 'api/state')).json();
      assert.equal(state.minUseSec, 300);
      const days = (await (await fetch(app.url + 'api/overview')).json()).days;
      const last = days[days.length - 1];
      assert.equal(last.date, '2025-02-10');
      assert.equal(last.sessions, 1);
      assert.equal(last.shortOnly, true);
      assert.ok(last.hours > 0 && last.hours < 0.01, `${last.hours} h`);
      assert.equal(days.filter((d) => d.shortOnly).length, 1, 'only the short night is marked');
      const real = days.filter((d) => d.hours > 0 && d.date !== last.date);
      const latest = real[real.length - 1].date;
      const avg = real.reduce((a, d) => a + d.hours, 0) / real.length;
      const hm = `${Math.floor(Math.round(avg * 60) / 60)}:${String(Math.round(avg * 60) % 60).padStart(2, '0')}`;

      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true, hash: '#/daily' });
        await page.waitForFunction(() => S.night && S.night.date && document.querySelector('.nsub'));
        assert.equal(await page.evaluate(() => S.night.date), latest);
        // The short night itself still opens, its session listed and marked.
        await page.evaluate((d) => { location.hash = '#/daily/' + d; }, last.date);
        await page.waitForSelector('.nsess td .muted');
        assert.equal(await page.locator('.nsess tbody tr').count(), 1);
        assert.equal(await page.textContent('.nsess td .muted'), '(kurz)');
        // Every view counts the nights without it.
        for (const view of VIEWS) {
          const f = await figuresOf(page, view, 'all');
          if ('used' in f) assert.equal(f.used, String(real.length), `${view}: nights with use`);
          assert.equal(f.avgUsed, hm, `${view}: average use`);
        }
        // The rule is named where it is explained.
        await page.evaluate(() => { location.hash = '#/overview'; });
        await waitFigures(page, 'overview');
        await page.click('.ovtiles [data-xpl="nights"]');
        await page.waitForSelector('#xpl', { state: 'visible' });
        const text = await page.textContent('#xpl');
        assert.match(text, /5 Minuten/);
        await page.evaluate(() => { location.hash = '#/help'; });
        await page.waitForFunction(() => document.querySelector('.helptext'));
        assert.match(await page.textContent('.helptext'), /Sitzung von 5 Minuten/);
      });
    } finally {
      await app.stop();
    }
  });

  test('screenshots of the statistics and both reports in German and Persian', async () => {
    const app = await startApp({ args: ['-data', path.join(cardsDir(), 'airsense11-autoset')], startTimeoutMs: 120000 });
    try {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true, hash: '#/stats' });
        await waitFigures(page, 'stats');
        for (const lang of ['de', 'fa']) {
          await page.click(`#langsw button[data-lang="${lang}"]`);
          for (const view of ['stats', 'report', 'doctor']) {
            await figuresOf(page, view, 30);
            await page.evaluate(() => document.fonts.ready);
            await page.screenshot({ path: outFile(`period-${view}-${lang}.png`) });
          }
        }
        await page.click('#langsw button[data-lang="de"]');
      });
    } finally {
      await app.stop();
    }
  });
});
