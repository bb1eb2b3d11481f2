// The import view in a real Chromium against the real program: a real card
// folder chosen, drops (a fake entry tree in the page, and DataTransfer
// objects built in the page), the disk browser, a card detected in the scan
// folder, and drops that miss the zone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, cardsDir, launchBrowser, openShell, outFile, sleep, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');

const plain = (s) => String(s).replace(/[\u2066\u2069]/g, '').trim();

// Every file below a folder, as sorted relative paths with "/".
function filesBelow(dir, prefix = '') {
  const out = [];
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    if (e.isDirectory()) out.push(...filesBelow(path.join(dir, e.name), prefix + e.name + '/'));
    else if (e.isFile()) out.push(prefix + e.name);
  }
  return out.sort();
}

// The field names and file names of a multipart body, in order.
function formParts(buf) {
  const text = buf.toString('latin1');
  return [...text.matchAll(/Content-Disposition: form-data; name="([^"]*)"(?:; filename="([^"]*)")?/g)]
    .map((m) => ({ name: Buffer.from(m[1], 'latin1').toString('utf8'), file: m[2] }));
}

describe('import view', () => {
  let app;
  let browser;
  let tmp;
  let zipFile;
  const dataCard = 'airsense10-autoset';
  const scanCard = 'aircurve10-vauto';

  before(async () => {
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-webimport-'));
    zipFile = path.join(tmp, 'CARD.ZIP');
    const gen = spawnSync(GENCARD, ['-out', zipFile, '-zip', '-nights', '6', '-detail', '2', '-serial', 'ZIPCARD7', '-seed', '3'],
      { encoding: 'utf8' });
    assert.equal(gen.status, 0, `card generator (${GENCARD}): ${gen.stderr}`);
    // The -data card is shown; the card in the scan folder is then only
    // listed, not opened.
    app = await startApp({
      args: ['-data', path.join(cardsDir(), dataCard), '-scan', path.join(cardsDir(), scanCard)],
      startTimeoutMs: 120000,
    });
    // Places the disk browser's start list offers below the home folder.
    const gen2 = spawnSync(GENCARD, ['-out', path.join(app.dir, 'home', 'Documents', 'sdcopy'), '-nights', '4',
      '-detail', '1', '-serial', 'DOCCARD1', '-seed', '5'], { encoding: 'utf8' });
    assert.equal(gen2.status, 0, gen2.stderr);
    mkdirSync(path.join(app.dir, 'home', 'Documents', 'photos'));
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  async function openImport(page) {
    await openShell(page, app.url, { ack: true, hash: '#/import' });
    await page.waitForSelector('#dropZone');
    // The start list has arrived.
    await page.waitForSelector('#brList li');
  }

  async function serverDays() {
    return (await (await fetch(app.url + 'api/overview')).json()).days.length;
  }

  async function serverSource() {
    return (await (await fetch(app.url + 'api/state')).json()).source;
  }

  // Waits for the toast of a finished open and the night view.
  async function opened(page) {
    await page.waitForFunction(() => location.hash === '#/daily'
      && document.querySelector('#main').dataset.view === 'daily'
      && /^✓ \d+ /.test(document.querySelector('#toast').textContent), null, { timeout: 60000, polling: 100 });
    const toast = await page.locator('#toast').textContent();
    const days = await serverDays();
    assert.equal(toast, `✓ ${days} ${await page.evaluate(() => t('days'))}`);
    assert.equal(await page.evaluate(() => S.days.length), days);
    return days;
  }

  // Waits for the error toast and returns its text.
  async function failed(page) {
    await page.waitForFunction(() => document.querySelector('#toast').classList.contains('err')
      && document.querySelector('#toast').classList.contains('show'), null, { timeout: 20000, polling: 50 });
    return page.locator('#toast').textContent();
  }

  // The toast's sentence and its detail line (the program's own text).
  function toastLines(page) {
    return page.evaluate(() => [...document.querySelectorAll('#toast > div')].map((d) => d.textContent));
  }

  // A failure is told in the page's language, with the program's own text
  // (here the system's message about the path) below it, left to right.
  test('an error in the page\'s language: a path that does not exist; screenshots', async () => {
    const missing = path.join(tmp, 'no-such-card');
    const want = {
      de: 'Öffnen fehlgeschlagen: Diesen Pfad gibt es nicht, oder er lässt sich nicht öffnen. '
        + 'Wählen Sie den Ordner der SD-Karte, eine ZIP-Datei davon oder STR.edf.',
      en: 'Could not open: This path does not exist or cannot be opened. '
        + 'Choose the SD card folder, a ZIP file of it, or STR.edf.',
      fa: 'باز کردن ممکن نشد: این مسیر وجود ندارد یا باز نمی‌شود. پوشهٔ کارت SD، فایل ZIP آن یا STR.edf را انتخاب کنید.',
    };
    for (const lang of ['de', 'en', 'fa']) {
      await withPage(browser, async (page) => {
        await openImport(page);
        const answer = page.waitForResponse((r) => r.url().endsWith('/api/open'));
        await page.fill('#brPath', missing);
        await page.click('#brOpen');
        const a = await answer;
        assert.equal(a.status(), 400);
        assert.equal((await a.json()).code, 'bad_path');
        await failed(page);
        const [msg, detail] = await toastLines(page);
        assert.equal(msg, want[lang]);
        assert.ok(detail.startsWith(`stat ${missing}: `), detail);
        assert.equal(await page.evaluate(() => document.querySelector('#toast .tdetail').dir), 'ltr');
        assert.equal(await page.evaluate(() => document.documentElement.dir), lang === 'fa' ? 'rtl' : 'ltr');
        // The toast has finished sliding in.
        await sleep(400);
        await page.screenshot({ path: outFile(`error-toast-${lang}-light.png`) });
      }, { lang });
    }
  });

  test('the view: source, hint, detected card, zone and browser; screenshots', () => withPage(browser, async (page) => {
    await openImport(page);
    const r = await page.evaluate(() => ({
      head: document.querySelector('#main h1').textContent,
      source: document.querySelector('.impsrc .path').textContent,
      hint: document.querySelector('.hint').innerText,
      cards: [...document.querySelectorAll('.impcards li')].map((li) => li.innerText.replace(/[\u2066\u2069]/g, '')),
      files: document.querySelector('.dz-files').textContent,
      buttons: [...document.querySelectorAll('#dropZone .btn')].map((b) => b.innerText.trim()),
      progress: document.querySelector('#impProgress').hidden,
      inputs: [document.querySelector('#zipInput').accept, document.querySelector('#dirInput').webkitdirectory],
      empty: document.querySelectorAll('.empty').length,
    }));
    assert.equal(r.head, 'Daten laden');
    assert.equal(r.source, path.join(cardsDir(), dataCard));
    assert.match(r.hint, /Pellumor erkennt sie von selbst/);
    assert.deepEqual(r.cards.map((c) => c.split('\n').map((s) => s.trim()).filter(Boolean)),
      [['AirCurve 10 VAuto', 'SN 23222849021', path.join(cardsDir(), scanCard), 'Öffnen']]);
    assert.equal(r.files, 'STR.edf · DATALOG · Identification.tgt');
    assert.deepEqual(r.buttons, ['ZIP-Datei wählen', 'Ordner wählen', 'Oximeter-Dateien wählen']);
    assert.equal(r.progress, true, 'no stripe without a request');
    assert.deepEqual(r.inputs, ['.zip,.ZIP,application/zip', true]);
    assert.equal(r.empty, 0);
    await page.screenshot({ path: outFile('import-loaded-de-light.png') });

    // Without a source: the empty state, in every language and theme.
    await page.route('**/api/state', async (route) => {
      const st = await (await route.fetch()).json();
      for (const k of ['source', 'device', 'warnings', 'strUnits', 'fromCard']) delete st[k];
      st.loaded = false;
      await route.fulfill({ json: st });
    });
    await page.evaluate(async () => {
      await loadAll();
      route();
    });
    await page.waitForSelector('.empty');
    for (const theme of ['light', 'dark']) {
      if (await page.evaluate(() => S.theme) !== theme) await page.click('#themeBtn');
      for (const lang of ['de', 'en', 'fa']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        await page.waitForSelector('#brList li');
        const empty = await page.evaluate(() => [document.querySelector('.empty h2').textContent, t('no_data_title')]);
        assert.equal(empty[0], empty[1]);
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: outFile(`import-${lang}-${theme}.png`) });
      }
    }
  }));

  test('dragging over the zone highlights it; drops beside it never leave the page', () => withPage(browser, async (page) => {
    await openImport(page);
    const r = await page.evaluate(() => {
      const zone = document.querySelector('#dropZone');
      const dt = new DataTransfer();
      dt.items.add(new File(['x'], 'photo.jpg'));
      const fire = (el, type, init) => {
        const ev = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt, ...init });
        el.dispatchEvent(ev);
        return ev;
      };
      const out = {};
      out.enter = fire(zone.querySelector('.dz-title'), 'dragover').defaultPrevented;
      out.over = zone.classList.contains('over');
      // Moving onto a child of the zone keeps the highlight.
      fire(zone, 'dragleave', { relatedTarget: zone.querySelector('.dz-icon') });
      out.child = zone.classList.contains('over');
      fire(zone, 'dragleave', { relatedTarget: document.body });
      out.left = zone.classList.contains('over');
      // Beside the zone: cancelled, in this view and in any other.
      out.sideOver = fire(document.querySelector('.hint'), 'dragover').defaultPrevented;
      out.sideDrop = fire(document.querySelector('#side'), 'drop').defaultPrevented;
      out.effect = dt.dropEffect;
      // Text dragged into a text field keeps its ordinary behaviour.
      const tdt = new DataTransfer();
      tdt.setData('text/plain', 'abc');
      out.field = document.querySelector('#brPath').dispatchEvent(
        new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: tdt }));
      return out;
    });
    assert.deepEqual(r, {
      enter: true, over: true, child: true, left: false, sideOver: true, sideDrop: true, effect: 'none', field: true,
    });
    await page.evaluate(() => { location.hash = '#/help'; });
    await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
    const elsewhere = await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File(['x'], 'card.zip'));
      const ev = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt });
      document.querySelector('#main h1').dispatchEvent(ev);
      return ev.defaultPrevented;
    });
    assert.equal(elsewhere, true);
    assert.equal(await page.evaluate(() => location.hash), '#/help');
  }));

  test('a chosen folder of photos only: "no EDF files", no request', () => withPage(browser, async (page) => {
    const photos = path.join(tmp, 'photos');
    mkdirSync(path.join(photos, 'trip'), { recursive: true });
    writeFileSync(path.join(photos, 'a.jpg'), 'jpg');
    writeFileSync(path.join(photos, 'trip', 'b.PNG'), 'png');
    const sent = [];
    page.on('request', (req) => { if (/\/api\/(upload|open)/.test(req.url())) sent.push(req.url()); });
    await openImport(page);
    await page.locator('#dirInput').setInputFiles(photos);
    assert.equal(await failed(page), 'Could not open: no EDF files');
    await sleep(300);
    assert.deepEqual(sent, []);
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'import');
  }, { lang: 'en' }));

  test('a dropped folder tree: batches until an empty one, nested folders, failed files left out', () => withPage(browser, async (page) => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const bodies = [];
    await page.route('**/api/upload', async (route) => {
      bodies.push({ type: route.request().headers()['content-type'], body: route.request().postDataBuffer() });
      await held;
      await route.fulfill({ status: 400, json: { error: 'no ResMed data found (DATALOG folder or STR.edf missing)', code: 'no_card' } });
    });
    await openImport(page);
    const before = await page.evaluate(() => document.querySelector('#main').innerHTML.length);
    const calls = await page.evaluate(() => {
      const later = (fn) => setTimeout(fn, 1);
      const reads = {};
      const file = (name, fail) => ({
        isFile: true, isDirectory: false, name,
        file(ok, err) { later(() => (fail ? err(new Error('unreadable')) : ok(new File([name], name)))); },
      });
      // A folder handing out its entries in the given batches, then empty
      // batches for ever.
      const folder = (name, batches, broken) => ({
        isFile: false, isDirectory: true, name,
        createReader() {
          let i = 0;
          return {
            readEntries(ok, err) {
              reads[name] = (reads[name] || 0) + 1;
              later(() => (broken ? err(new Error('denied')) : ok(i < batches.length ? batches[i++] : [])));
            },
          };
        },
      });
      const many = Array.from({ length: 150 }, (_, i) => file(`f${String(i).padStart(3, '0')}_PLD.edf`));
      const tree = folder('SD', [[
        file('STR.edf'), file('Identification.tgt'), file('photo.jpg'),
        folder('DATALOG', [many.slice(0, 100), many.slice(100).concat([folder('20250101', [[file('x_BRP.EDF')]])])]),
        folder('SETTINGS', [[file('bad.tgt', true), file('ok.crc'), file('notes.txt')]]),
        folder('locked', [], true),
      ]]);
      // The browser empties the list of dropped items once the handler has
      // returned: whatever is read later finds nothing.
      let live = true;
      const items = [
        { kind: 'file', webkitGetAsEntry: () => (live ? tree : null), getAsFile: () => (live ? new File([], 'SD') : null) },
        { kind: 'file', webkitGetAsEntry: () => null, getAsFile: () => (live ? new File(['y'], 'loose.EDF') : null) },
        { kind: 'string', webkitGetAsEntry: () => null, getAsFile: () => null },
      ];
      const dt = { types: ['Files'], get items() { return live ? items : []; }, get files() { return []; } };
      const ev = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(ev, 'dataTransfer', { value: dt });
      document.querySelector('#dropZone').dispatchEvent(ev);
      live = false;
      window.dropReads = reads;
      return ev.defaultPrevented;
    });
    assert.equal(calls, true);
    // While the request runs: the stripe, and the buttons wait.
    await page.waitForFunction(() => !document.querySelector('#impProgress').hidden, null, { timeout: 20000 });
    while (!bodies.length) await sleep(50);
    assert.ok(await page.locator('#impProgress').isVisible());
    assert.equal(await page.locator('#zipBtn').isDisabled(), true);
    release();
    await failed(page);
    assert.deepEqual(await toastLines(page), [
      'Öffnen fehlgeschlagen: Hier liegen keine Daten eines ResMed-Geräts: weder ein Ordner DATALOG noch STR.edf.',
      'no ResMed data found (DATALOG folder or STR.edf missing)']);
    await page.waitForFunction(() => document.querySelector('#impProgress').hidden);
    assert.equal(await page.locator('#zipBtn').isDisabled(), false);

    assert.equal(bodies.length, 1);
    assert.match(bodies[0].type, /^multipart\/form-data; boundary=/);
    const parts = formParts(bodies[0].body);
    const want = [
      'SD/STR.edf', 'SD/Identification.tgt',
      ...Array.from({ length: 150 }, (_, i) => `SD/DATALOG/f${String(i).padStart(3, '0')}_PLD.edf`),
      'SD/DATALOG/20250101/x_BRP.EDF', 'SD/SETTINGS/ok.crc', 'loose.EDF',
    ];
    assert.deepEqual(parts.map((p) => p.name), want.map((p) => 'path:' + p));
    assert.deepEqual(parts.map((p) => p.file), want.map((p) => p.split('/').pop()));
    // Read until the empty batch, and no further.
    assert.deepEqual(await page.evaluate(() => window.dropReads),
      { SD: 2, DATALOG: 3, 20250101: 2, SETTINGS: 2, locked: 1 });
    // The view stays as it was.
    assert.equal(await page.evaluate(() => [location.hash, document.querySelector('#main').dataset.view].join()),
      '#/import,import');
    assert.equal(await page.evaluate(() => document.querySelector('#main').innerHTML.length), before);
  }));

  test('a dropped ZIP in capitals goes up as a ZIP; with another file beside it, only card files go', () => withPage(browser, async (page) => {
    const zip = readFileSync(zipFile);
    await openImport(page);
    const dropFiles = (files) => page.evaluate(({ b64, names }) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const dt = new DataTransfer();
      for (const n of names) dt.items.add(n === 'CARD.ZIP' ? new File([bytes], n) : new File(['edf'], n));
      document.querySelector('#dropZone').dispatchEvent(
        new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    }, { b64: zip.toString('base64'), names: files });

    // Together with another file: walked, and the ZIP itself is not sent.
    const bodies = [];
    await page.route('**/api/upload', async (route) => {
      bodies.push({ type: route.request().headers()['content-type'], body: route.request().postDataBuffer() });
      await route.fulfill({ status: 400, json: { error: 'refused here' } });
    });
    await dropFiles(['CARD.ZIP', 'STR.edf']);
    await failed(page);
    assert.deepEqual(await toastLines(page),
      ['Öffnen fehlgeschlagen: Pellumor konnte mit dieser Anfrage nichts anfangen.', 'refused here']);
    assert.equal(bodies.length, 1);
    assert.deepEqual(formParts(bodies[0].body), [{ name: 'path:STR.edf', file: 'STR.edf' }]);

    // Alone: the ZIP is the body, and the real program opens it.
    await page.unroute('**/api/upload');
    let type = null;
    page.on('request', (req) => { if (req.url().endsWith('/api/upload')) type = req.headers()['content-type']; });
    await page.evaluate(() => document.querySelector('#toast').classList.remove('show', 'err'));
    await dropFiles(['CARD.ZIP']);
    const days = await opened(page);
    assert.equal(type, 'application/zip');
    assert.ok(days >= 2);
    const stored = await serverSource();
    assert.match(stored, /imports[/\\]\d{8}-\d{6}\.\d{3}[/\\]upload\.zip$/);
    assert.ok(readFileSync(stored).equals(zip), 'the ZIP arrived unchanged');

    // The same ZIP chosen with the button's file input.
    await page.evaluate(() => { location.hash = '#/import'; });
    await page.waitForSelector('#zipInput', { state: 'attached' });
    await page.evaluate(() => document.querySelector('#toast').classList.remove('show', 'err'));
    await page.locator('#zipInput').setInputFiles(zipFile);
    await opened(page);
    const again = await serverSource();
    assert.notEqual(again, stored, 'a new import folder');
    assert.ok(readFileSync(again).equals(zip));
    assert.ok(plain(await page.locator('#devchip').innerText()).includes('ZIPCARD7'));
  }));

  test('the choose-folder input with a real card opens it', () => withPage(browser, async (page) => {
    const card = 'airsense11-autoset';
    await openImport(page);
    await page.locator('#dirInput').setInputFiles(path.join(cardsDir(), card));
    const days = await opened(page);
    assert.ok(days > 0);
    const stored = await serverSource();
    assert.match(stored, /imports[/\\]\d{8}-\d{6}\.\d{3}$/);
    assert.ok(plain(await page.locator('#devchip').innerText()).includes('23241877024'));
    // Only the card's files went, and the server rebuilt their tree.
    const cardFile = /\.(edf|tgt|json|crc)$/i;
    const want = filesBelow(cardsDir()).filter((f) => f.startsWith(card + '/') && cardFile.test(f));
    assert.deepEqual(filesBelow(stored), want);
    assert.ok(want.includes(`${card}/STR.edf`) && want.includes(`${card}/Identification.json`));
    assert.ok(filesBelow(cardsDir()).includes(`${card}/journal.jnl`), 'the card has a file that must stay behind');
  }));

  test('the disk browser: start list, in, up, a typed path, a failure, and one click on a card', () => withPage(browser, async (page) => {
    await openImport(page);
    const shown = () => page.evaluate(() => ({
      path: document.querySelector('#brPath').value,
      up: document.querySelector('#brUp').disabled,
      entries: [...document.querySelectorAll('#brList .br-ent')].map((b) => [
        b.querySelector('.br-name').textContent, !!b.querySelector('.tag')]),
    }));
    const start = await (await fetch(app.url + 'api/browse?path=')).json();
    let now = await shown();
    assert.deepEqual(now, { path: '', up: true, entries: start.entries.map((e) => [e.name, e.valid]) });
    const home = path.join(app.dir, 'home');
    assert.ok(start.entries.some((e) => e.path === home), 'the home folder is offered');

    // Into the home folder, into Documents, and up again.
    const at = (p) => page.waitForFunction((x) => document.querySelector('#brPath').value === x, p);
    await page.locator('#brList .br-ent', { hasText: home }).first().click();
    await at(home);
    await page.locator('#brList .br-ent', { hasText: 'Documents' }).click();
    await at(path.join(home, 'Documents'));
    now = await shown();
    assert.deepEqual(now.entries, [['photos', false], ['sdcopy', true]]);
    assert.equal(now.up, false);
    await page.click('#brUp');
    await at(home);

    // A typed path with Enter browses there; the real cards are marked.
    await page.fill('#brPath', cardsDir());
    await page.press('#brPath', 'Enter');
    await page.waitForFunction(() => document.querySelectorAll('#brList .tag').length === 3);
    now = await shown();
    assert.deepEqual(now.entries.filter((e) => e[1]).map((e) => e[0]),
      ['aircurve10-vauto', 'airsense10-autoset', 'airsense11-autoset']);
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'import');
    await page.screenshot({ path: outFile('import-browser-de-light.png') });

    // A folder that is not there: its message, the list as it was.
    await page.fill('#brPath', path.join(tmp, 'nothing-here'));
    await page.press('#brPath', 'Enter');
    assert.match(await failed(page), /nothing-here/);
    assert.equal((await shown()).entries.length, now.entries.length);

    // A folder marked as a card opens with one click.
    await page.fill('#brPath', path.join(home, 'Documents'));
    await page.press('#brPath', 'Enter');
    await page.waitForSelector('#brList .br-ent.valid');
    await page.evaluate(() => document.querySelector('#toast').classList.remove('show', 'err'));
    await page.locator('#brList .br-ent', { hasText: 'sdcopy' }).click();
    await opened(page);
    assert.equal(await serverSource(), path.join(home, 'Documents', 'sdcopy'));
    assert.ok(plain(await page.locator('#devchip').innerText()).includes('DOCCARD1'));
  }));

  test('a failed open leaves the view as it was; the detected card\'s button opens it', () => withPage(browser, async (page) => {
    await openImport(page);
    // The browser's own open button with a path that is no card.
    await page.fill('#brPath', path.join(app.dir, 'home', 'Documents', 'photos'));
    await page.click('#brOpen');
    assert.match(await failed(page), /^Öffnen fehlgeschlagen: .+/);
    assert.equal(await page.locator('#impProgress').isHidden(), true);
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'import');

    await page.evaluate(() => document.querySelector('#toast').classList.remove('show', 'err'));
    await page.click('.impcards button.cardopen');
    await page.waitForFunction(() => location.hash === '#/daily'
      && document.querySelector('#main').dataset.view === 'daily', null, { timeout: 60000 });
    assert.equal(await serverSource(), path.join(cardsDir(), scanCard));
    assert.ok(plain(await page.locator('#devchip').innerText()).includes('23222849021'));
    // The toast counts the days (or, when the state poll saw the card
    // first, names the card).
    const toast = await page.locator('#toast').textContent();
    const days = await serverDays();
    assert.ok(toast === `✓ ${days} Tage` || toast.startsWith('✓ SD-Karte geladen'), toast);
  }));
});
