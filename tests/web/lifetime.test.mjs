// The program's life as the page decides it, in a real Chromium against the
// real program: the quit button, a reload, and the end after the page has
// closed. A file of its own, so that its waits overlap the other tests.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openShell, sleep, startApp, withPage } from './harness.mjs';

async function waitFor(page, fn, arg, timeout = 6000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 100 });
}

describe('program lifetime', () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { if (browser) await browser.close(); });

  test('the quit button ends the program', async () => {
    const app = await startApp();
    try {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true });
        await page.click('#quitBtn');
        const end = await Promise.race([app.exited, sleep(5000).then(() => null)]);
        assert.ok(end, 'the program still runs 5 s after the quit button');
        assert.equal(end.code, 0);
        assert.ok(app.log.includes('quit requested by the window'));
        if (!page.isClosed()) {
          await waitFor(page, () => document.body.innerText.includes('Pellumor') && document.body.innerText.includes('✓'));
        }
      }, { pageErrors: false });
    } finally {
      await app.stop();
    }
  });

  test('a reload keeps the program; closing the page ends it about 8 s later', async () => {
    const app = await startApp({ window: true });
    try {
      await withPage(browser, async (page) => {
        await openShell(page, app.url, { ack: true });
        await app.waitForLog('page connected (1 open)');

        await page.reload();
        await page.waitForSelector('#main[data-view]', { state: 'attached' });
        await app.waitForLog('exit cancelled');
        await sleep(9500);
        assert.ok(app.running, `the program ended after a reload:\n${app.log}`);

        const closed = Date.now();
        await page.close();
        const end = await Promise.race([app.exited, sleep(15000).then(() => null)]);
        assert.ok(end, `the program still runs 15 s after the page closed:\n${app.log}`);
        const took = (end.at - closed) / 1000;
        assert.ok(took >= 6.5 && took <= 10.5, `ended ${took} s after the page closed`);
        assert.equal(end.code, 0);
        assert.ok(app.log.includes('window closed - exiting'));
        assert.ok(app.log.includes('bye received'), 'the farewell beacon arrived');
      }, { pageErrors: false });
    } finally {
      await app.stop();
    }
  });
});
