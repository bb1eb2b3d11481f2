// The device and help views in a real Chromium against the real program:
// the identity of every real card as its identification file has it, the
// settings and their changes (also from hand-made summaries), the technical
// log, the marker lines and the help texts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { cardsDir, launchBrowser, openShell, outFile, startApp, VERSION, withPage } from './harness.mjs';

const CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];

const plain = (s) => String(s).replace(/[\u2066-\u2069]/g, '').trim();

// What the card's identification file says, read here on its own: the
// "#KEY value" lines of Identification.tgt, else three keys of
// Identification.json.
function identOf(root) {
  try {
    const raw = {};
    for (const line of readFileSync(path.join(root, 'Identification.tgt'), 'latin1').split('\n')) {
      const m = /^#(\S+)\s+(.*)$/.exec(line.trim());
      if (m) raw[m[1]] = m[2].trim();
    }
    return { model: raw.PNA.replace(/_/g, ' '), serial: raw.SRN, code: raw.PCD, raw };
  } catch (e) {
    if (e.code !== 'ENOENT') throw e;
  }
  const json = JSON.parse(readFileSync(path.join(root, 'Identification.json'), 'utf8'));
  const p = json.FlowGenerator.IdentificationProfiles.Product;
  return {
    model: p.ProductName,
    serial: p.SerialNumber,
    code: p.ProductCode,
    raw: { ProductName: p.ProductName, SerialNumber: p.SerialNumber, ProductCode: p.ProductCode },
  };
}

describe('device and help views', () => {
  let app;
  let browser;
  before(async () => {
    app = await startApp({ args: ['-data', path.join(cardsDir(), CARDS[0])], startTimeoutMs: 120000 });
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  async function openCard(dir) {
    const r = await fetch(app.url + 'api/open', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: path.join(cardsDir(), dir) }),
    });
    assert.equal(r.status, 200, await r.text());
  }

  const view = (page) => page.evaluate(() => document.querySelector('#main').dataset.view);

  // One picture per language and theme, switched with the side bar's own
  // buttons; the view is drawn again by each switch.
  async function screenshots(page, name, ready, prepare, element) {
    for (const theme of ['light', 'dark']) {
      if (await page.evaluate(() => S.theme) !== theme) await page.click('#themeBtn');
      for (const lang of ['de', 'en', 'fa']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        await page.waitForSelector(ready);
        if (prepare) await prepare();
        await page.evaluate(() => document.fonts.ready);
        const shot = { path: outFile(`${name}-${lang}-${theme}.png`) };
        await (element ? page.locator(element).screenshot(shot) : page.screenshot(shot));
      }
    }
    await page.click('#langsw button[data-lang="de"]');
    if (await page.evaluate(() => S.theme) !== 'light') await page.click('#themeBtn');
  }

  test('settingChanges: a table of cases', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const cases = [
      {
        what: 'a value absent on one day keeps its last value',
        days: [
          { date: '2025-03-02', str: { 'S.X': 10 } },
          { date: '2025-03-03', str: { 'S.X': 11 } },
          { date: '2025-03-04', str: { AHI: 2 } },
          { date: '2025-03-05', str: { 'S.X': 11 } },
        ],
        want: [{ date: '2025-03-03', name: 'S.X', old: 10, new: 11 }],
      },
      {
        what: 'absent on the day between, then back to the old value',
        days: [
          { date: '2025-03-01', str: { 'S.X': 10, 'S.Y': 1 } },
          { date: '2025-03-02', str: { 'S.Y': 1 } },
          { date: '2025-03-03', str: { 'S.X': 10, 'S.Y': 2 } },
        ],
        want: [{ date: '2025-03-03', name: 'S.Y', old: 1, new: 2 }],
      },
      {
        what: 'days without daily values and days without settings are skipped; the order is by date',
        days: [
          { date: '2025-03-05', str: { 'S.X': 12, Mode: 0 } },
          { date: '2025-03-01', str: { 'S.X': 10, Mode: 1 } },
          { date: '2025-03-02' },
          { date: '2025-03-03', str: {} },
          { date: '2025-03-04', str: { 'Leak.50': 0.1, 'S.X': null } },
        ],
        want: [
          { date: '2025-03-05', name: 'Mode', old: 1, new: 0 },
          { date: '2025-03-05', name: 'S.X', old: 10, new: 12 },
        ],
      },
      {
        what: 'a setting seen for the first time changes nothing; the first day compares with nothing',
        days: [
          { date: '2025-03-01', str: { 'S.X': 10 } },
          { date: '2025-03-02', str: { 'S.X': 10, 'S.New': 3 } },
          { date: '2025-03-03', str: { 'S.X': 10, 'S.New': 3.5 } },
        ],
        want: [{ date: '2025-03-03', name: 'S.New', old: 3, new: 3.5 }],
      },
      {
        what: 'from: earlier changes are left out, but earlier days give the values compared with',
        from: '2025-03-03',
        days: [
          { date: '2025-03-01', str: { 'S.X': 1 } },
          { date: '2025-03-02', str: { 'S.X': 2 } },
          { date: '2025-03-04', str: { 'S.X': 3 } },
          { date: '2025-03-05', str: { 'S.X': 3 } },
        ],
        want: [{ date: '2025-03-04', name: 'S.X', old: 2, new: 3 }],
      },
      {
        what: 'from on the first day of values: nothing earlier to compare with',
        from: '2025-03-01',
        days: [{ date: '2025-03-01', str: { 'S.X': 1 } }, { date: '2025-03-02', str: { 'S.X': 2 } }],
        want: [{ date: '2025-03-02', name: 'S.X', old: 1, new: 2 }],
      },
      { what: 'nothing at all', days: [], want: [] },
      { what: 'not a list', days: null, want: [] },
    ];
    const got = await page.evaluate((cs) => cs.map((c) => settingChanges(c.days, c.from)), cases);
    cases.forEach((c, i) => assert.deepEqual(got[i], c.want, c.what));
    // The days handed in stay as they were.
    const untouched = await page.evaluate(() => {
      const days = [{ date: '2025-03-02', str: { 'S.X': 2 } }, { date: '2025-03-01', str: { 'S.X': 1 } }];
      settingChanges(days);
      return days.map((d) => d.date);
    });
    assert.deepEqual(untouched, ['2025-03-02', '2025-03-01']);
  }));

  for (const dir of CARDS) {
    test(`${dir}: identity as in the identification file, settings and their changes`, () => withPage(browser, async (page) => {
      await openCard(dir);
      const id = identOf(path.join(cardsDir(), dir));
      await openShell(page, app.url, { ack: true, hash: '#/device' });
      await page.waitForSelector('.devident');
      const r = await page.evaluate(() => {
        const cell = (k) => document.querySelector(`.devident td[data-k="${k}"]`).innerText;
        const sday = (() => {
          for (let i = S.days.length - 1; i >= 0; i--) {
            const s = S.days[i].str;
            if (s && Object.keys(s).some((k) => k.startsWith('S.'))) return S.days[i];
          }
          return null;
        })();
        return {
          model: cell('model'),
          serial: cell('serial'),
          code: cell('product_code'),
          source: cell('source'),
          days: cell('days'),
          nDays: S.days.length,
          nDetail: S.days.filter((d) => d.source === 'detail').length,
          raw: [...document.querySelectorAll('.rawident tr')].map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]),
          settingsHead: document.querySelector('.settings h3') && document.querySelector('.settings h3').innerText,
          settingsRows: [...document.querySelectorAll('.settings tr.sline')].map((tr) => ({
            label: tr.cells[0].innerText, text: tr.cells[1].innerText, title: tr.title, keys: tr.dataset.keys,
          })),
          groups: [...document.querySelectorAll('.settings tr.sgroup')].map((tr) => tr.dataset.group),
          want: sday && settingRows(sday).map((r) => ({ label: r.label, text: r.text, raw: r.raw })),
          sday: sday && { date: sday.date, keys: Object.keys(sday.str).filter((k) => k.startsWith('S.')) },
          changes: [...document.querySelectorAll('.devchanges tbody tr')].map((tr) => ({
            date: tr.dataset.date || '',
            text: tr.innerText,
            title: tr.title,
            want: tr.dataset.key ? settingChangeParts({ date: tr.dataset.date, name: tr.dataset.key, old: 0, new: 0 }, S.days).name : '',
          })),
          count: document.querySelector('.devchanges .count').innerText,
          wantChanges: settingChanges(S.days),
          mode: t('mode'),
          settings: t('settings'),
          detail: t('detail'),
        };
      });
      assert.equal(r.model, id.model);
      assert.equal(plain(r.serial), id.serial);
      assert.equal(plain(r.code), id.code);
      assert.equal(r.source, path.join(cardsDir(), dir));
      assert.equal(plain(r.days), `${r.nDays} (${r.nDetail} ${r.detail})`);
      assert.ok(r.nDetail > 0 && r.nDays >= r.nDetail);
      // Every raw value of the identification file, as "#" and its name.
      const byName = (a, b) => (a[0] < b[0] ? -1 : 1);
      assert.deepEqual(r.raw.slice().sort(byName), Object.entries(id.raw).map(([k, v]) => [`#${k}`, v]).sort(byName));

      // The settings of the latest day with settings, its date in the heading.
      assert.ok(r.sday, 'the card has days with settings');
      assert.equal(plain(r.settingsHead), `${r.settings} (${r.sday.date})`);
      // The settings in words, grouped in their order, the mode first, each
      // line with the device's keys and values as its hover text, and every
      // setting of the day in one line.
      assert.equal(r.settingsRows[0].label, r.mode);
      assert.deepEqual(r.settingsRows.map((x) => ({ label: x.label, text: plain(x.text), raw: x.title })),
        r.want.map((x) => ({ label: x.label, text: plain(x.text), raw: x.raw })));
      const order = ['pressure', 'comfort', 'humidity', 'accessories', 'other'];
      assert.deepEqual(r.groups, order.filter((g) => r.groups.includes(g)));
      assert.equal(r.groups[0], 'pressure');
      const shown = r.settingsRows.flatMap((x) => x.keys.split(' '));
      assert.deepEqual(shown.filter((k) => k.startsWith('S.')).sort(), r.sday.keys.sort());
      assert.ok(r.settingsRows.every((x) => x.title.includes(' = ')));

      if (dir === CARDS[1]) {
        // The shared AirCurve card in words in each language, and its
        // changes as sentences: every setting it changed is one the table
        // knows, so no device key is left in the text.
        const words = {
          de: ['Full-Face', 'ganze Zeit, Stufe 1 cmH₂O', 'Klimasteuerung manuell'],
          en: ['full face', 'full time, level 1 cmH₂O', 'climate control manual'],
          fa: ['تمام‌صورت', 'تمام وقت، سطح 1 cmH₂O', 'کنترل آب‌وهوا دستی'],
        };
        const seen = [];
        await screenshots(page, 'device', '.devident', async () => {
          const got = await page.evaluate(() => {
            const text = (sel) => document.querySelector(`.settings tr.sline${sel} .stext`).innerText;
            return {
              lang: S.lang,
              mask: text('[data-keys="S.Mask"]'),
              epr: text('[data-keys^="S.EPR.EPREnable"]'),
              hum: text('[data-keys~="S.ClimateControl"]'),
              changes: [...document.querySelectorAll('.devchanges tr.chg')].map((tr) => tr.innerText),
            };
          });
          const [mask, epr, climate] = words[got.lang];
          assert.equal(plain(got.mask), mask);
          assert.equal(plain(got.epr), epr);
          assert.ok(plain(got.hum).endsWith(climate), got.hum);
          assert.ok(got.changes.length > 0);
          for (const c of got.changes) assert.doesNotMatch(c, /\bS\.[A-Za-z]/);
          seen.push(got.lang);
        });
        assert.deepEqual(seen, ['de', 'en', 'fa', 'de', 'en', 'fa']);
        // The same card in the night view, in each language and theme.
        await page.evaluate((d) => go('#/daily/' + d), r.sday.date);
        await page.waitForSelector('#main .card.settings tr.sline');
        await screenshots(page, 'night-settings', '#main .card.settings tr.sline', null, '#main .card.settings');
        await page.evaluate(() => go('#/device'));
        await page.waitForSelector('.devchanges tr.chg');
      }

      // One row per change, newest first, each a sentence in words with the
      // device's key and values as its hover text, each opening its night.
      assert.equal(plain(r.count), String(r.wantChanges.length));
      if (r.wantChanges.length) {
        assert.deepEqual(r.changes.map((c) => c.date), r.wantChanges.map((c) => c.date).reverse().slice(0, 200));
        for (const c of r.changes) {
          assert.match(plain(c.text), / → /);
          assert.match(c.title, /^(Mode|S\.\S+): \S+ → \S+$/);
          assert.ok(plain(c.text).includes(plain(c.want)), `${c.text} names ${c.want}`);
        }
        const row = page.locator('.devchanges tr.chg').last();
        const date = await row.getAttribute('data-date');
        await row.locator('td').nth(1).click();
        await page.waitForFunction((d) => location.hash === '#/daily/' + d
          && document.querySelector('#main').dataset.view === 'daily', date);
      } else {
        assert.equal(r.changes.length, 1);
      }
    }));
  }

  test('hand-made summaries: one change across a gap, warnings; no daily values: no settings, none', () => withPage(browser, async (page) => {
    await openCard(CARDS[0]);
    const holder = { days: null };
    await page.route('**/api/overview', (r) => r.fulfill({ json: { days: holder.days } }));
    await page.route('**/api/state', async (r) => {
      const res = await r.fetch();
      const st = await res.json();
      st.strUnits = { ...(st.strUnits || {}), 'S.Test.Level': 'cmH2O' };
      st.warnings = ['DATALOG/20250101/x_BRP.edf: truncated record', 'day 2025-03-04 could not be decoded (malformed file)'];
      await r.fulfill({ json: st });
    });
    holder.days = [
      { date: '2025-03-02', source: 'detail', sessions: 1, str: { 'S.Test.Level': 10, Mode: 1 }, mode: 'AutoSet' },
      { date: '2025-03-03', source: 'detail', sessions: 1, str: { 'S.Test.Level': 11, Mode: 1 }, mode: 'AutoSet' },
      { date: '2025-03-04', source: 'str', sessions: 0, str: { Duration: 0 } },
      { date: '2025-03-05', source: 'detail', sessions: 1, str: { 'S.Test.Level': 11, Mode: 0 }, mode: 'CPAP' },
      { date: '2025-03-06', source: 'detail', sessions: 1 },
    ];
    await openShell(page, app.url, { ack: true, hash: '#/device' });
    await page.waitForSelector('.devident');
    const r = await page.evaluate(() => ({
      rows: [...document.querySelectorAll('.devchanges tbody tr')].map((tr) => [tr.dataset.date, tr.innerText.replace(/[\u2066\u2069]/g, '')]),
      head: document.querySelector('.settings h3').innerText.replace(/[\u2066\u2069]/g, ''),
      settings: [...document.querySelectorAll('.settings tr.sline')].map((tr) => tr.innerText.replace(/[\u2066\u2069]/g, '')),
      groups: [...document.querySelectorAll('.settings tr.sgroup')].map((tr) => tr.textContent),
      titles: [...document.querySelectorAll('.devchanges tbody tr')].map((tr) => tr.title),
      warnings: [...document.querySelectorAll('.devwarn li')].map((li) => li.innerText),
      days: document.querySelector('.devident td[data-k="days"]').innerText.replace(/[\u2066\u2069]/g, ''),
    }));
    assert.deepEqual(r.rows.map((x) => x[0]), ['2025-03-05', '2025-03-03']);
    // A key the table does not know stands as it is, with its unit.
    assert.match(r.rows[1][1], /^2025-03-03\s+S\.Test\.Level\s+10 cmH2O → 11 cmH2O$/);
    assert.deepEqual(r.titles, ['Mode: 1 → 0', 'S.Test.Level: 10 → 11']);
    // The mode by its name, not its number.
    assert.match(r.rows[0][1], /^2025-03-05\s+Modus\s+AutoSet → CPAP$/);
    assert.equal(r.head, 'Geräteeinstellungen (2025-03-05)');
    assert.deepEqual(r.settings, ['Modus\tCPAP', 'S.Test.Level\t11 cmH2O']);
    assert.deepEqual(r.groups, ['Druck', 'Weitere Gerätewerte']);
    assert.deepEqual(r.warnings, ['DATALOG/20250101/x_BRP.edf: truncated record',
      'day 2025-03-04 could not be decoded (malformed file)']);
    assert.equal(r.days, '5 (4 mit Detaildaten)');
    // The headings of the card and the table explain them.
    for (const [sel, title] of [['.settings h3', 'Geräteeinstellungen'], ['.devchanges h3', 'Einstellungsänderungen']]) {
      await page.click(sel);
      await page.waitForSelector('#xpl:not([hidden])');
      assert.equal(await page.locator('#xpl h4').innerText(), title);
      await page.keyboard.press('Escape');
    }

    holder.days = [
      { date: '2025-03-02', source: 'detail', sessions: 1 },
      { date: '2025-03-03', source: 'detail', sessions: 2 },
    ];
    await page.evaluate(async () => {
      await loadAll();
      route();
    });
    await page.waitForSelector('.devident');
    const none = await page.evaluate(() => ({
      settings: document.querySelectorAll('.settings').length,
      rows: [...document.querySelectorAll('.devchanges tbody tr')].map((tr) => tr.innerText.trim()),
      count: document.querySelector('.devchanges .count').innerText.replace(/[\u2066\u2069]/g, ''),
      none: t('none'),
    }));
    assert.deepEqual(none, { settings: 0, rows: [none.none], count: '0', none: none.none });

    // Years of changes: the newest first, older ones drawn as the box scrolls.
    holder.days = Array.from({ length: 1000 }, (_, i) => ({
      date: new Date(Date.UTC(2020, 0, 1 + i)).toISOString().slice(0, 10),
      source: 'detail',
      sessions: 1,
      str: { 'S.A': i, 'S.B': Math.floor(i / 2) },
    }));
    await page.evaluate(async () => {
      await loadAll();
      route();
    });
    await page.waitForSelector('.devchanges tr.chg');
    const drawn = () => page.evaluate(() => {
      const rows = [...document.querySelectorAll('.devchanges tr.chg')];
      return { n: rows.length, first: rows[0].dataset.date, last: rows[rows.length - 1].dataset.date };
    });
    const total = 999 + 499;
    assert.equal(plain(await page.locator('.devchanges .count').innerText()), String(total));
    let now = await drawn();
    assert.deepEqual([now.n, now.first], [200, '2022-09-26']);
    for (let i = 0; i < 20 && now.n < total; i++) {
      await page.evaluate(() => {
        const box = document.querySelector('.chgscroll');
        box.scrollTop = box.scrollHeight;
      });
      await page.waitForFunction((n) => document.querySelectorAll('.devchanges tr.chg').length > n, now.n);
      now = await drawn();
    }
    assert.deepEqual(now, { n: total, first: '2022-09-26', last: '2020-01-02' });
  }));

  test('help: the log from its end, marker lines, tour, print and the help text of each language', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    await page.waitForSelector('#diagBtn');
    assert.equal(await page.locator('#logBox').isVisible(), false, 'the log is fetched on demand');
    await page.click('#diagBtn');
    await page.waitForSelector('#logBox:not([hidden])');
    const log = await page.evaluate(() => {
      const box = document.querySelector('#logBox');
      return {
        lines: box.textContent.split('\n'),
        atEnd: box.scrollHeight > box.clientHeight && box.scrollTop + box.clientHeight >= box.scrollHeight - 2,
        height: box.getBoundingClientRect().height,
        dir: getComputedStyle(box).direction,
      };
    });
    assert.equal(log.lines[0], 'Pellumor ' + VERSION);
    assert.ok(log.lines.some((l) => /listening on http:\/\/127\.0\.0\.1:\d+\//.test(l)), 'the program\'s own log lines');
    assert.ok(log.lines.some((l) => l.includes('opened ')), 'the opens are logged');
    assert.ok(log.atEnd, 'the box is scrolled to its end');
    assert.ok(log.height <= 321, `the box is at most 320 px high (${log.height})`);
    assert.equal(log.dir, 'ltr');

    // A failed log request leaves the box hidden, without a message.
    await page.evaluate(() => route());
    await page.route('**/api/log', (r) => r.fulfill({ status: 500, json: { error: 'broken' } }));
    await page.click('#diagBtn');
    await page.waitForFunction(() => !document.querySelector('#diagBtn').disabled);
    assert.equal(await page.locator('#logBox').isVisible(), false);
    assert.equal(await page.locator('#toast.show').count(), 0);

    // Marker lines: every change is stored and confirmed.
    await page.click('#refCard input[data-ref="ahi"]');
    await page.waitForFunction(() => document.querySelector('#toast').classList.contains('show'));
    assert.equal(await page.locator('#toast').innerText(), '✓ Gespeichert');
    assert.equal(await page.evaluate(() => PURPOSE.ref('ahi')), 5);

    // The tour on demand, and printing.
    const calls = await page.evaluate(() => {
      const seen = [];
      window.startTour = (force) => seen.push(['tour', force]);
      window.print = () => seen.push(['print']);
      document.querySelector('#tourBtn').click();
      document.querySelector('#printBtn').click();
      return seen;
    });
    assert.deepEqual(calls, [['tour', true], ['print']]);

    // The help text of the language, German where a language has none.
    for (const lang of ['de', 'en', 'fa']) {
      const same = await page.evaluate((l) => {
        S.lang = l;
        route();
        const box = document.createElement('div');
        // {m} stands for the shortest session that counts as use.
        box.innerHTML = HELP[l].replace(/\{m\}/g, PERIOD.minUseMin());
        return document.querySelector('.helptext').innerHTML === box.innerHTML
          && document.querySelector('#main h1').textContent === I18N[l].nav_help;
      }, lang);
      assert.ok(same, `help text of ${lang}`);
    }
    const fallback = await page.evaluate(() => {
      delete HELP.fa;
      S.lang = 'fa';
      route();
      const box = document.createElement('div');
      box.innerHTML = HELP.de.replace(/\{m\}/g, PERIOD.minUseMin());
      return document.querySelector('.helptext').innerHTML === box.innerHTML;
    });
    assert.ok(fallback, 'a language without help text gets the German one');
  }));

  test('help: screenshots in each language and theme, with the log shown', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    assert.equal(await view(page), 'help');
    await screenshots(page, 'help', '#diagBtn', async () => {
      await page.click('#diagBtn');
      await page.waitForSelector('#logBox:not([hidden])');
    });
  }));
});
