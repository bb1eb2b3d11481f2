// The shell against real data: the real cards opened with -data, a card
// that appears in the scan folder while the page is open, and a generated
// card whose load is held open until the 3-second state poll has shown it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, openShell, outFile, startApp, VERSION, withPage } from './harness.mjs';

// The generator lives in the same build tree as the program.
const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');
// The program with a hold on its opens (held_main.cc).
const HELD = process.env.PELLUMOR_HELD_BIN || path.resolve(path.dirname(BIN), '../../tests/web/pellumor_held');

const CARDS = [
  { dir: 'airsense10-autoset', model: 'AirSense 10 AutoSet', serial: '22201559950' },
  { dir: 'aircurve10-vauto', model: 'AirCurve 10 VAuto', serial: '23222849021' },
  { dir: 'airsense11-autoset', model: 'AirSense 11 AutoSet', serial: '23241877024' },
];

const plain = (s) => s.replace(/[\u2066\u2069]/g, '');

describe('shell with real data', () => {
  let browser;
  let tmp;
  before(async () => {
    browser = await launchBrowser();
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-webdata-'));
  });
  after(async () => {
    if (browser) await browser.close();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  for (const card of CARDS) {
    test(`-data ${card.dir}: device chip, days and the night view`, async () => {
      const root = path.join(cardsDir(), card.dir);
      const app = await startApp({ args: ['-data', root], startTimeoutMs: 120000 });
      try {
        await withPage(browser, async (page) => {
          await openShell(page, app.url, { ack: true });
          const r = await page.evaluate(() => ({
            view: document.querySelector('#main').dataset.view,
            chip: document.querySelector('#devchip').innerText,
            days: S.days.length,
            loaded: S.state.loaded,
            os: document.documentElement.dataset.os,
            version: document.querySelector('#ver').textContent,
          }));
          assert.equal(r.loaded, true);
          assert.equal(r.view, 'daily', 'a loaded source opens the night view');
          assert.deepEqual(plain(r.chip).split('\n').slice(0, 2), [card.model, `SN ${card.serial}`]);
          assert.ok(r.days > 0, 'the day summaries were loaded');
          assert.equal(r.os, 'linux');
          assert.equal(r.version, 'v' + VERSION);
          // Every view is reachable now.
          for (const v of ['overview', 'stats', 'report', 'doctor', 'device']) {
            await page.evaluate((h) => { location.hash = h; }, '#/' + v);
            await page.waitForFunction((n) => document.querySelector('#main').dataset.view === n, v);
          }
          await page.screenshot({ path: outFile(`data-${card.dir}.png`) });
        });
      } finally {
        await app.stop();
      }
    });
  }

  test('a card appearing in the scan folder: toast, night view and card line', async () => {
    const scan = path.join(tmp, 'scan');
    const app = await startApp({ args: ['-scan', scan] });
    try {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true });
        assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'import');
        // Copied aside and renamed into place, so that the watcher never sees
        // half a card.
        const staging = path.join(tmp, 'staging');
        cpSync(path.join(cardsDir(), CARDS[0].dir), staging, { recursive: true });
        renameSync(staging, scan);
        await page.waitForFunction(() => S.state && S.state.loaded && location.hash === '#/daily',
          null, { timeout: 60000, polling: 200 });
        assert.equal(await page.locator('#toast').innerText(),
          `✓ SD-Karte geladen · ${CARDS[0].model} ${scan}`);
        await page.waitForFunction(() => document.querySelector('#devchip').innerText.includes('Sicherung aktuell'),
          null, { timeout: 60000, polling: 200 });
        const lines = plain(await page.locator('#devchip').innerText()).split('\n');
        assert.deepEqual(lines, [CARDS[0].model, `SN ${CARDS[0].serial}`,
          `SD-Karte ${scan} · verbunden · nur lesend`, 'Sicherung aktuell']);
      }, { pageErrors: false });
    } finally {
      await app.stop();
    }
  });

  test('the loading panel shows a running load and goes when it ends', async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    const big = path.join(tmp, 'big.zip');
    const gen = spawnSync(GENCARD, ['-out', big, '-nights', '40', '-serial', 'BIGCARD1', '-seed', '7'],
      { encoding: 'utf8' });
    assert.equal(gen.status, 0, gen.stderr);

    // Every open of this program waits before its day summaries while the
    // hold file exists: the load stays visible however fast the machine.
    const hold = path.join(tmp, 'hold');
    writeFileSync(hold, '');
    const app = await startApp({ program: HELD, env: { PELLUMOR_HOLD: hold } });
    try {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true });
        await page.click('#langsw button[data-lang="en"]');
        // Not awaited: the answer comes only when the load is over.
        const opened = page.evaluate((p) => api('/api/open', { method: 'POST', body: JSON.stringify({ path: p }) })
          .then(() => 'ok', (e) => String((e && e.message) || e)), big)
          .catch((e) => `page gone: ${e.message}`);
        const panel = page.locator('#loadpanel');
        // The page's own poll (every 3 s) must find the load; on a slow
        // machine its first round may still see an earlier stage, so wait for
        // the one the load is held in.
        await panel.waitFor({ timeout: 15000 });
        await page.waitForFunction(() => /File headers · (\d+)\/\1 ·/.test(
          document.querySelector('#loadpanel')?.innerText.replace(/[\u2066\u2069]/g, '') || ''),
        null, { timeout: 30000, polling: 200 });
        const text = plain(await panel.innerText()).split('\n');
        assert.equal(text[0], 'Reading data');
        assert.equal(text[1], big);
        assert.match(text[2], /^File headers · (\d+)\/\1 · \d+ s$/);
        await page.screenshot({ path: outFile('data-loading.png') });
        rmSync(hold);
        assert.equal(await opened, 'ok');
        await panel.waitFor({ state: 'detached', timeout: 30000 });
        await page.waitForFunction(() => document.querySelector('#devchip').innerText.includes('BIGCARD1'),
          null, { timeout: 10000, polling: 200 });
        assert.equal(await page.evaluate(() => location.hash), '#/daily');
      }, { pageErrors: false });
    } finally {
      rmSync(hold, { force: true });
      await app.stop();
    }
  });
});
