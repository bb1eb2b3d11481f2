// The interface shell in a real Chromium against the real program: first
// start, languages, theme, routes and state display (quitting and the end
// after the page closed are in lifetime.test.mjs).
// Where a test needs a loaded source or a load in progress, it answers
// /api/state in the browser itself; data.test.mjs does the same against a
// real card.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  launchBrowser, loadedState, openShell, outFile, sleep, startApp, VERSION, withPage,
} from './harness.mjs';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '../../web');

// Every dictionary key the shell uses.
const KEYS = `_dir _name app_sub nav_daily nav_overview nav_stats nav_report nav_doctor
nav_device nav_profiles nav_help nav_import theme lang quit tour_start sd_card sd_live
backup_run backup_ok from_backup cards_detected card_toast auto_hint no_data_title
no_data_text drop_here choose_zip choose_folder browse_disk open up card_found loading
loading_card stage_start stage_str stage_folders stage_headers stage_days slow_files
open_failed resize_hint zoom_in zoom_out pan_left pan_right reset_view reset_view_hint
charts_btn chart_hint reset_zoom prev next bookmark_label bookmark_saved bookmark_hint
bookmarks notes note_ph save saved delete session sessions short_session settings
event_list time type duration str_only no_usage device_ahi other_ann summary_only detail
src_device src_curve src_device_hint src_curve_hint usage ahi events leak95 press spo2min
median p95 max min mean min_short none range all days nights_used compliance avg_usage
avg_ahi med_ahi ahi_per_night usage_per_night leak_trend press_trend calendar metric
last_night last_n export_csv print mov_avg model serial product_code source ident
setting_changes date value warnings diag_title diag_sub diag_btn ev_OA ev_CA ev_H ev_UA
ev_RERA ev_CSR`.split(/\s+/);

const PURPOSE_KEYS = ['bar', 'title', 'intro', 'items', 'ok', 'ref_title', 'ref_intro', 'ref_ahi',
  'ref_usage', 'ref_leak', 'ref_btn', 'gen_title', 'gen_note', 'scale', 'p_periods', 'p_compare'];

const NON_LATIN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/;

const LOADED = loadedState();

const EMPTY = {
  app: 'Pellumor',
  version: VERSION,
  os: 'linux',
  loaded: false,
  profile: { id: '', name: '' },
  loading: { active: false, done: 0, total: 0, seconds: 0 },
  cards: [],
  backup: { running: false, dir: '', serial: '', files: 0, copied: 0, bytes: 0, total: 0, finished: '' },
};

// Answers /api/state (and /api/overview) in the browser with whatever
// `holder.state` holds at the moment of the request.
async function fakeState(page, holder) {
  await page.route('**/api/state', (r) => r.fulfill({ json: holder.state }));
  await page.route('**/api/overview', (r) => r.fulfill({ json: { days: [] } }));
}

async function waitFor(page, fn, arg, timeout = 6000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 100 });
}

describe('interface shell', () => {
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

  test('first start: German, light, 90 days and the purpose dialog once', () => withPage(browser, async (page) => {
    await openShell(page, app.url);
    const first = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      dir: document.documentElement.dir,
      theme: document.documentElement.dataset.theme,
      range: S.range,
      bg: getComputedStyle(document.body).backgroundColor,
      view: document.querySelector('#main').dataset.view,
    }));
    assert.deepEqual(first, {
      lang: 'de', dir: 'ltr', theme: 'light', range: 90, bg: 'rgb(244, 248, 252)', view: 'import',
    });
    const dialog = page.locator('.pmodal');
    await dialog.waitFor();
    const texts = await page.evaluate(() => PURPOSE.T.de);
    assert.equal(await dialog.locator('.pintro').textContent(), texts.intro);
    assert.equal(await dialog.locator('li').count(), 7);
    const ok = dialog.locator('button');
    assert.equal(await ok.innerText(), 'Verstanden');
    assert.ok(await ok.evaluate((b) => document.activeElement === b), 'the button has the focus');
    await ok.click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => localStorage.getItem('plm.purposeAck')), '1');

    // The start draws its first view and then, in the same step, shows the
    // dialog if it is due: once the view is there, the dialog would be too.
    await page.reload();
    await page.waitForSelector('#main[data-view]', { state: 'attached' });
    assert.equal(await page.locator('.pmodal').count(), 0, 'the dialog came back');
    // The strip stays on every view.
    assert.equal(await page.locator('#main > .purposebar').count(), 1);
  }));

  test('a stored language the dictionary lacks falls back to German', () => withPage(browser, async (page) => {
    await page.addInitScript(() => localStorage.setItem('plm.lang', '"it"'));
    await openShell(page, app.url, { ack: true });
    assert.equal(await page.evaluate(() => [S.lang, document.documentElement.lang].join()), 'de,de');
  }));

  // A brace lost in a style sheet (easily done when two sections meet)
  // silently moves every later rule into the block before it, for
  // instance into the print styles.
  test('every rule of the style sheets stands at the level it is written', () => {
    for (const f of readdirSync(WEB).filter((x) => x.endsWith('.css'))) {
      const src = readFileSync(join(WEB, f), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '').replace(/"[^"\n]*"|'[^'\n]*'/g, '""');
      let depth = 0;
      for (const [i, line] of src.split('\n').entries()) {
        for (const ch of line) {
          if (ch === '{') depth++;
          if (ch === '}') depth--;
          assert.ok(depth >= 0, `${f}:${i + 1}: a "}" without its "{"`);
        }
        // A rule written at the start of a line is meant at the top level.
        if (/^[^\s}@]/.test(line) && line.includes('{')) assert.equal(depth - (line.split('{').length - 1) + (line.split('}').length - 1), 0, `${f}:${i + 1}: inside an open block`);
      }
      assert.equal(depth, 0, `${f}: a block left open`);
    }
  });

  test('dictionaries, help and purpose texts are complete in all three languages', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const r = await page.evaluate(() => {
      const cards = {};
      for (const l of ['de', 'en', 'fa']) {
        const d = document.createElement('div');
        d.innerHTML = HELP[l];
        cards[l] = [...d.children].map((c) => c.classList.contains('card') && !!c.querySelector('h3'));
      }
      return { I18N, purpose: PURPOSE.T, cards, help: HELP };
    });
    // The views add keys of their own: every language has the same keys,
    // the shell's among them, and the same placeholders in each text.
    const holes = (v) => (v.match(/\{[^{}]*\}/g) || []).sort().join();
    assert.deepEqual(holes(r.I18N.en.last_n), '{n}');
    for (const l of ['de', 'en', 'fa']) {
      const dict = r.I18N[l];
      assert.deepEqual(Object.keys(dict).sort(), Object.keys(r.I18N.de).sort(), `keys of ${l}`);
      assert.deepEqual(KEYS.filter((k) => !(k in dict)), [], `the shell's keys in ${l}`);
      for (const [k, v] of Object.entries(dict)) {
        assert.ok(typeof v === 'string' && v.length > 0, `${l}.${k} is empty`);
        assert.ok(!/[<>]/.test(v), `${l}.${k} holds markup`);
        assert.equal(holes(v), holes(r.I18N.de[k]), `${l}.${k} placeholders`);
      }
      assert.deepEqual(r.cards[l], [true, true, true, true, true, true], `six help cards in ${l}`);
      assert.deepEqual(Object.keys(r.purpose[l]).sort(), [...PURPOSE_KEYS].sort(), `purpose keys of ${l}`);
      assert.equal(r.purpose[l].items.length, 7);
    }
    assert.equal(r.I18N.fa._dir, 'rtl');
    assert.deepEqual([r.I18N.de._name, r.I18N.en._name, r.I18N.fa._name], ['Deutsch', 'English', 'فارسی']);
    const persian = JSON.stringify([r.I18N.fa, r.purpose.fa, r.help.fa]);
    assert.ok(!NON_LATIN_DIGITS.test(persian), 'Persian texts write numbers with Latin digits');
  }));

  test('language switch: every bound text, direction, side bar and digits', () => withPage(browser, async (page) => {
    const holder = { state: { ...LOADED, backup: { ...LOADED.backup, running: true, copied: 3, total: 10 } } };
    await fakeState(page, holder);
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    const bound = () => page.evaluate(() => ({
      texts: [...document.querySelectorAll('[data-i18n]')].map((e) => [e.dataset.i18n, e.textContent]),
      titles: [...document.querySelectorAll('[data-i18n-title]')].map((e) => [e.dataset.i18nTitle, e.title]),
      heading: document.querySelector('#main h1').textContent,
      bar: document.querySelector('#main > .purposebar').textContent,
      pressed: [...document.querySelectorAll('#langsw button[aria-pressed="true"]')].map((b) => b.textContent),
      dir: document.documentElement.dir,
      lang: document.documentElement.lang,
    }));
    const dicts = await page.evaluate(() => ({ I18N, P: PURPOSE.T }));
    let before = await bound();
    assert.ok(before.texts.length >= 10 && before.titles.length >= 3);
    for (const lang of ['en', 'fa', 'de']) {
      await page.click(`#langsw button[data-lang="${lang}"]`);
      const now = await bound();
      const d = dicts.I18N[lang];
      for (const [k, v] of now.texts) assert.equal(v, d[k], `text of ${k} in ${lang}`);
      for (const [k, v] of now.titles) assert.equal(v, d[k], `tooltip of ${k} in ${lang}`);
      for (let i = 0; i < now.texts.length; i++) {
        assert.notEqual(now.texts[i][1], before.texts[i][1], `${now.texts[i][0]} did not change to ${lang}`);
      }
      assert.equal(now.heading, d.nav_help);
      assert.ok(now.bar.includes(dicts.P[lang].bar));
      assert.deepEqual(now.pressed, [lang.toUpperCase()]);
      assert.equal(now.lang, lang);
      assert.equal(now.dir, lang === 'fa' ? 'rtl' : 'ltr');
      assert.equal(await page.evaluate(() => localStorage.getItem('plm.lang')), JSON.stringify(lang));
      if (lang === 'fa') {
        const geo = await page.evaluate(() => {
          const side = document.querySelector('#side').getBoundingClientRect();
          const main = document.querySelector('#main').getBoundingClientRect();
          const a = document.querySelector('#nav a');
          const icon = a.querySelector('svg').getBoundingClientRect();
          const text = a.querySelector('span').getBoundingClientRect();
          return {
            sideRight: Math.round(side.right), width: innerWidth, sideLeftOfMain: side.left >= main.right - 1,
            iconRightOfText: icon.left >= text.right, sideDir: getComputedStyle(document.querySelector('#side')).direction,
            text: document.body.innerText,
            date: fmtDateLong('2025-03-14'),
          };
        });
        assert.equal(geo.sideRight, geo.width, 'the side bar sits at the right edge');
        assert.ok(geo.sideLeftOfMain && geo.iconRightOfText, 'the side bar runs right to left');
        assert.equal(geo.sideDir, 'rtl');
        assert.ok(!NON_LATIN_DIGITS.test(geo.text), 'only Latin digits on the page');
        assert.ok(geo.text.includes('v' + VERSION) && geo.text.includes('22201559950') && geo.text.includes('3/10'));
        assert.match(geo.date, /^\S+ 24 اسفند 1403 \(\u20662025-03-14\u2069\)$/);
      }
      before = now;
    }
    // The choice survives a reload.
    await page.click('#langsw button[data-lang="fa"]');
    await page.reload();
    await page.waitForSelector('#main[data-view]', { state: 'attached' });
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  }));

  test('t falls back to German, English, then the key; last_n in English', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    await page.click('#langsw button[data-lang="en"]');
    const r = await page.evaluate(() => {
      const out = { lastN: t('last_n', { n: 30 }) };
      const de = I18N.de.nav_help;
      const en = I18N.en.nav_help;
      S.lang = 'fa';
      delete I18N.fa.nav_help;
      out.toGerman = t('nav_help') === de;
      delete I18N.de.nav_help;
      out.toEnglish = t('nav_help') === en;
      delete I18N.en.nav_help;
      out.toKey = t('nav_help');
      out.missing = t('no_such_key', { n: 1 });
      return out;
    });
    assert.deepEqual(r, { lastN: 'Last 30 days', toGerman: true, toEnglish: true, toKey: 'nav_help', missing: 'no_such_key' });
  }));

  test('one text lookup: every placeholder, and each table\'s own chain', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const r = await page.evaluate(() => {
      S.lang = 'fa';
      I18N.en.only_en = 'E';
      PURPOSE.T.de.only_de = 'D';
      return {
        fill: lookup([{ a: '{n} und {n}, {m} {x}' }], 'a', { n: 2, x: '{n}' }),
        list: lookup([{}, { items: ['a', 'b'] }], 'items', { n: 1 }),
        tEnglish: t('only_en'),
        // The reports' and profiles' texts fall back to German, then the
        // key, never to English.
        rt: rt('only_en'),
        pt: pt('only_en'),
        tx: PURPOSE.tx('only_de'),
      };
    });
    assert.deepEqual(r, {
      fill: '2 und 2, {m} {n}', list: ['a', 'b'], tEnglish: 'E', rt: 'only_en', pt: 'only_en', tx: 'D',
    });
  }));

  test('formatting: decimal sign per language, UTC clock times, dates', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const r = await page.evaluate(() => {
      const ts = dayTs('2025-03-14') + 22 * 3600 + 7 * 60 + 31;
      const row = () => [f1(3.333, 2), f1(2.25), f1(null), f1(NaN), f1(undefined, 0)];
      const de = row();
      S.lang = 'en';
      const en = row();
      const long = fmtDateLong('2025-03-14');
      S.lang = 'de';
      return {
        de, en, long, longDe: fmtDateLong('2025-03-14'), bad: fmtDateLong('x'),
        clock: [fmtT(ts), fmtHM(ts), tsDay(ts), dayTs('2025-03-14')],
        hours: [fmtH(0), fmtH(-1), fmtH(undefined), fmtH(7.5), fmtH(1.9999), fmtH(0.004)],
        esc: esc(`<a href="x">&'</a>`),
      };
    });
    assert.deepEqual(r.de, ['3,33', '2,3', '—', '—', '—']);
    assert.deepEqual(r.en, ['3.33', '2.3', '—', '—', '—']);
    assert.deepEqual(r.clock, ['22:07:31', '22:07', '2025-03-14', 1741910400]);
    assert.deepEqual(r.hours, ['0:00', '0:00', '0:00', '7:30', '2:00', '0:00']);
    assert.equal(r.longDe, 'Freitag, 14. März 2025');
    assert.match(r.long, /^Friday,? 14 March 2025$/);
    assert.equal(r.bad, 'x');
    assert.equal(r.esc, '&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;');
  }));

  test('api: the server\'s error text, else the status text', () => withPage(browser, async (page) => {
    await page.route('**/api/overview', (r) => r.fulfill({ status: 404, json: { error: 'no data loaded' } }));
    await page.route('**/api/garbled', (r) => r.fulfill({ status: 500, body: '<html>oops' }));
    await page.route('**/api/empty', (r) => r.fulfill({ status: 200, body: '' }));
    await openShell(page, app.url, { ack: true });
    const r = await page.evaluate(async () => {
      const msg = (p) => api(p).then(() => 'ok', (e) => e.message);
      return [await msg('/api/overview'), await msg('/api/garbled'), JSON.stringify(await api('/api/empty'))];
    });
    assert.deepEqual(r, ['no data loaded', 'Internal Server Error', '{}']);
  }));

  test('theme switch redraws with the dark tokens and is kept', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const look = () => page.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      bg: css('--bg'),
      body: getComputedStyle(document.body).backgroundColor,
      card: getComputedStyle(document.querySelector('.empty')).backgroundColor,
      // Chart colours follow the theme at every drawing: read them now.
      axis: axisStyle().stroke(),
      grid: axisStyle().grid.stroke(),
    }));
    await page.click('#themeBtn');
    assert.deepEqual(await look(), {
      theme: 'dark', bg: '#071426', body: 'rgb(7, 20, 38)', card: 'rgb(15, 38, 69)',
      axis: '#9db1ca', grid: 'rgba(160,190,230,.10)',
    });
    await page.reload();
    await page.waitForSelector('#main[data-view]', { state: 'attached' });
    assert.equal((await look()).theme, 'dark');
    await page.click('#themeBtn');
    const light = await look();
    assert.deepEqual([light.theme, light.body, light.axis], ['light', 'rgb(244, 248, 252)', '#56687d']);
  }));

  test('without a source: other views show the import view; help and profiles work', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const at = async (hash) => {
      await page.evaluate((h) => { location.hash = h; }, hash);
      await waitFor(page, (h) => location.hash === h, hash);
      return page.evaluate(() => ({
        view: document.querySelector('#main').dataset.view,
        active: [...document.querySelectorAll('#nav a.active')].map((a) => a.dataset.view),
        bar: document.querySelectorAll('#main > .purposebar').length,
        last: document.querySelector('#main').lastElementChild.className,
      }));
    };
    for (const hash of ['#/overview', '#/daily/2025-01-01', '#/stats', '#/report', '#/doctor', '#/device', '#/nothing']) {
      assert.deepEqual(await at(hash), { view: 'import', active: ['import'], bar: 1, last: 'purposebar' }, hash);
    }
    assert.deepEqual(await at('#/help'), { view: 'help', active: ['help'], bar: 1, last: 'purposebar' });
    assert.ok(await page.locator('#purpose').isVisible(), 'the purpose card is on the help page');
    assert.deepEqual(await at('#/profiles'), { view: 'profiles', active: ['profiles'], bar: 1, last: 'purposebar' });
    // A click in the navigation routes too.
    await page.click('#nav a[data-view="help"]');
    await waitFor(page, () => document.querySelector('#main').dataset.view === 'help');
  }));

  test('navigation from the registered views; a view registered twice is refused', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true });
    const r = await page.evaluate(() => {
      let twice = '';
      try {
        defineView({ name: 'help', draw() {} });
      } catch (e) {
        twice = e.message;
      }
      return {
        nav: [...document.querySelectorAll('#nav a')].map((a) => [a.getAttribute('href'), a.innerText]),
        twice,
      };
    });
    assert.deepEqual(r.nav, [
      ['#/daily', 'Nacht'], ['#/overview', 'Übersicht'], ['#/stats', 'Statistik'], ['#/report', 'Mein Bericht'],
      ['#/doctor', 'Fachbericht'], ['#/device', 'Gerät'], ['#/profiles', 'Profile'], ['#/help', 'Hilfe'],
      ['#/import', 'Daten laden'],
    ]);
    assert.match(r.twice, /help/);
  }));

  test('leaving a view ends its listeners, timers, frames, popovers and requests', () => withPage(browser, async (page) => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    let aborted = false;
    await page.route('**/api/lifetest', async (r) => {
      await held;
      try {
        await r.fulfill({ json: { late: true } });
      } catch (e) {
        aborted = true;
      }
    });
    page.on('requestfailed', (req) => { if (req.url().endsWith('/api/lifetest')) aborted = true; });
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    await page.evaluate(() => {
      const f = { key: 0, timer: 0, interval: 0, frame: 0, ended: 0, leave: 0, late: 0, lateError: 0 };
      window.lifeTest = f;
      defineView({
        name: 'lifetest',
        data: false,
        draw(el, arg, life) {
          el.innerHTML = '<h1>life</h1>';
          window.addEventListener('keydown', () => { f.key++; }, { signal: life.signal });
          // Armed by the test in the same task that leaves the view, so
          // that a slow machine cannot let it fire before.
          f.arm = () => life.timeout(() => { f.timer++; }, 300);
          life.interval(() => { f.interval++; }, 50);
          const spin = () => {
            f.frame++;
            life.frame(spin);
          };
          life.frame(spin);
          const pop = document.createElement('div');
          pop.className = 'pop lifepop';
          document.body.appendChild(pop);
          life.popover(pop);
          life.onLeave(() => { f.ended++; });
          life.api('/api/lifetest').then(() => {
            f.late++;
            el.innerHTML = '<h1>late</h1>';
          }, () => { f.lateError++; });
        },
        leave() { f.leave++; },
      });
      location.hash = '#/lifetest';
    });
    await waitFor(page, () => document.querySelector('#main').dataset.view === 'lifetest' && lifeTest.interval > 1);
    await page.keyboard.press('a');
    assert.equal(await page.evaluate(() => lifeTest.key), 1, 'the listener works while the view is shown');
    assert.equal(await page.locator('.lifepop').count(), 1);

    const atLeave = await page.evaluate(() => {
      lifeTest.arm();
      location.hash = '#/help';
      route();
      return { ...lifeTest };
    });
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'help');
    release();
    await sleep(700);
    await page.keyboard.press('a');
    const now = await page.evaluate(() => ({ ...lifeTest, heading: document.querySelector('#main h1').textContent }));
    assert.deepEqual(
      { key: now.key, timer: now.timer, interval: now.interval, frame: now.frame, late: now.late },
      { key: 1, timer: 0, interval: atLeave.interval, frame: atLeave.frame, late: 0 },
      'nothing of the view fired after it was left');
    assert.deepEqual([now.ended, now.leave, now.lateError], [1, 1, 1]);
    assert.equal(now.heading, 'Hilfe');
    assert.equal(await page.locator('.lifepop').count(), 0, 'the popover is gone');
    assert.ok(aborted, 'the pending request was cancelled');
  }));

  test('only the intended names are global', () => withPage(browser, async (page) => {
    // An empty page of the same origin: about:blank is no secure context
    // and would lack many of the browser's own names.
    const blank = await page.context().newPage();
    await blank.route(app.url + 'blank.html', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>blank</title>' }));
    await blank.goto(app.url + 'blank.html');
    const base = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
    await blank.close();
    await openShell(page, app.url, { ack: true });
    const own = (await page.evaluate(() => Object.getOwnPropertyNames(window))).filter((n) => !base.has(n));
    const cdp = await page.context().newCDPSession(page);
    const { names: lexical } = await cdp.send('Runtime.globalLexicalScopeNames', {});
    await cdp.detach();
    const expected = [
      // The chart library.
      'uPlot',
      // The basics and the texts.
      'expose', 'EVENT_CODES', 'RANGES', 'S', 'store', '$', 'api', 'apiRequest', 'apiAnswer', 'toast', 'toastErr', 'errParts', 'lookup', 't', 'css', 'esc', 'bd',
      'viewHead', 'setText', 'setAttr', 'setHTML', 'fmtT', 'fmtHM', 'fmtH', 'f1', 'dayTs', 'tsDay', 'fmtDateLong',
      'I18N', 'PERIOD', 'DATEF', 'MAKER', 'HELP', 'PURPOSE', 'KB', 'Explain', 'Story', 'NightOxi', 'OverviewOxi',
      // The lookups the parts of the explanation folder share, none for the views.
      'XPL',
      // Charts, router and shell.
      'tzDate', 'tokenColor', 'tokenStroke', 'axisStyle', 'autoSize', 'tooltipPlugin', 'hlinePlugin', 'refPlugins', 'hlineValues', 'destroyCharts',
      'barChart', 'clickToNight', 'decodeF32', 'bandsPlugin', 'xRangeGroup', 'columnPaths', 'bevelJoinsPlugin',
      'curveSamples', 'offscreenPlugin', 'drawInViewFirst', 'fetchNight',
      // What the parts of the chart module and of the night view share
      // among themselves, one name per folder.
      'ChartParts', 'NightParts',
      // When therapy ran.
      'clockChart',
      'defineView', 'drawNav', 'route', 'go', 'loadAll',
      // The views.
      'renderDaily', 'chanTitle', 'buildDayCharts', 'zoomAll', 'zoomBy', 'panBy', 'clampRange', 'addBookmark',
      'checksOf', 'pressureNames', 'periodPressureNames',
      'renderOverview', 'renderStats', 'rangeDays', 'rangeSel', 'bindRange', 'movAvg',
      'periodStats', 'statKPIs', 'renderCalendar', 'rt', 'renderPatientReport', 'renderDoctorReport',
      'periodDays', 'aggregate', 'periodBar', 'bindPeriod', 'reportHeader',
      // The pieces the parts of the reports share.
      'REPORT',
      'settingRows', 'settingChangeText', 'settingChangeParts', 'settingRawLine', 'settingsRowsHtml',
      'renderDevice', 'settingsCard', 'settingChanges', 'pt', 'renderProfiles', 'profileChip', 'startTour', 'renderHelp',
      'renderImport',
      'RANGE', 'statRows', 'therapyPeriods', 'periodsTable', 'bindPeriodsTable', 'drawPeriods', 'renderCompare', 'compareSpans',
      // Printing.
      'cssString', 'printRules',
    ];
    assert.deepEqual([...own].sort(), [...expected].sort(), 'window properties beyond about:blank');
    assert.deepEqual(lexical, [], 'top-level let, const or class names');
  }));

  test('polling: one state request a round; a failed reload of the summaries is tried again', () => withPage(browser, async (page) => {
    const holder = { state: EMPTY, failOverview: 0 };
    const stateAt = [];
    let overviewCalls = 0;
    await page.route('**/api/state', (r) => {
      stateAt.push(Date.now());
      return r.fulfill({ json: holder.state });
    });
    await page.route('**/api/overview', (r) => {
      overviewCalls++;
      if (holder.failOverview > 0) {
        holder.failOverview--;
        return r.fulfill({ status: 500, json: { error: 'overview failed' } });
      }
      return r.fulfill({ json: { days: [{ date: '2025-03-01', usage: 7.5 }, { date: '2025-03-02', usage: 6 }] } });
    });
    await openShell(page, app.url, { ack: true });
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'import');

    holder.failOverview = 1;
    holder.state = LOADED;
    const deadline = Date.now() + 8000;
    while (overviewCalls < 1 && Date.now() < deadline) await sleep(50);
    assert.equal(overviewCalls, 1, 'the changed state asked for the summaries');
    // The failed round keeps the previous state: still nothing loaded.
    assert.deepEqual(await page.evaluate(() => [S.state.loaded, S.days.length, document.querySelector('#main').dataset.view]),
      [false, 0, 'import']);

    await waitFor(page, () => S.days.length === 2 && location.hash === '#/daily', null, 8000);
    assert.equal(overviewCalls, 2);
    assert.equal(await page.evaluate(() => document.querySelector('#main').dataset.view), 'daily');
    assert.ok(stateAt.length >= 3);
    const gaps = stateAt.slice(1).map((t, i) => t - stateAt[i]);
    assert.ok(gaps.every((g) => g > 1500), `state requests ${gaps.join(', ')} ms apart`);
  }));

  test('polling: an unchanged state changes nothing in the page, a changed one only what differs', () => withPage(browser, async (page) => {
    const holder = { state: LOADED };
    let polls = 0;
    await page.route('**/api/state', (r) => {
      polls++;
      return r.fulfill({ json: holder.state });
    });
    await page.route('**/api/overview', (r) => r.fulfill({ json: { days: [] } }));
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    await sleep(500);
    await page.evaluate(() => {
      window.changes = [];
      new MutationObserver((records) => {
        for (const m of records) {
          const el = m.target.nodeType === 1 ? m.target : m.target.parentElement;
          window.changes.push(`${m.type} ${el.closest('[id]')?.id || el.nodeName} ${m.attributeName || ''}`.trim());
        }
      }).observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    // Two rounds of polling, each answered and drawn.
    const from = polls;
    const deadline = Date.now() + 10000;
    while (polls < from + 2 && Date.now() < deadline) await sleep(50);
    assert.ok(polls >= from + 2, 'two rounds of polling');
    await sleep(400);
    assert.deepEqual(await page.evaluate(() => window.changes), []);

    // A backup starts: the device chip changes, nothing else.
    holder.state = { ...LOADED, backup: { ...LOADED.backup, running: true, dir: '/x/b', copied: 3, total: 9 } };
    await waitFor(page, () => document.querySelector('#devchip .dot.run') !== null, null, 8000);
    const changed = await page.evaluate(() => window.changes);
    assert.ok(changed.length > 0);
    assert.deepEqual(changed.filter((c) => !c.startsWith('childList devchip')), []);
  }));

  test('help texts name the running platform\'s places', () => withPage(browser, async (page) => {
    const holder = { state: { ...EMPTY, os: 'linux' } };
    await fakeState(page, holder);
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    for (const lang of ['de', 'en', 'fa']) {
      await page.click(`#langsw button[data-lang="${lang}"]`);
      const text = await page.locator('.helptext').innerText();
      assert.ok(text.includes('~/.config/Pellumor/app.log') && text.includes('/media'), `Linux places in ${lang}`);
      assert.ok(!text.includes('%APPDATA%') && !text.includes('SmartScreen') && !/D: /.test(text), `no Windows places in ${lang}`);
    }
    holder.state = { ...EMPTY, os: 'windows' };
    await waitFor(page, () => document.documentElement.dataset.os === 'windows');
    const text = await page.locator('.helptext').innerText();
    assert.ok(text.includes('%APPDATA%\\Pellumor\\app.log') && text.includes('SmartScreen') && text.includes('D:'));
    assert.ok(!text.includes('~/.config'));
  }));

  test('device chip, card and backup lines from the state', () => withPage(browser, async (page) => {
    const holder = { state: EMPTY };
    await fakeState(page, holder);
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    const chip = page.locator('#devchip');
    assert.equal(await chip.innerText(), 'Keine Daten geladen');
    assert.equal(await page.locator('#ver').innerText(), 'v' + VERSION);

    // A card appears: reload, toast naming it, night view.
    holder.state = {
      ...LOADED,
      source: '/media/u/SDCARD',
      fromCard: { root: '/media/u/SDCARD', model: 'AirSense 10 AutoSet', serial: '22201559950' },
      backup: { ...LOADED.backup, running: true, dir: '/x/cards/22201559950', copied: 12, total: 40 },
    };
    await waitFor(page, () => location.hash === '#/daily' && document.querySelector('#main').dataset.view === 'daily');
    assert.equal(await page.locator('#toast').innerText(), '✓ SD-Karte geladen · AirSense 10 AutoSet /media/u/SDCARD');
    const lines = (await chip.innerText()).replace(/[\u2066\u2069]/g, '').split('\n');
    assert.deepEqual(lines, ['AirSense 10 AutoSet', 'SN 22201559950',
      'SD-Karte /media/u/SDCARD · verbunden · nur lesend', 'Sicherung läuft 12/40']);
    assert.equal(await chip.locator('.dot.run').count(), 1);

    // The card is pulled and its backup shown; the backup has finished.
    holder.state = {
      ...LOADED,
      device: { model: '', serial: '' },
      source: '/x/cards/22201559950',
      backup: { ...LOADED.backup, dir: '/x/cards/22201559950/', finished: '2025-03-01 22:10:05' },
    };
    await waitFor(page, () => document.querySelector('#devchip').innerText.includes('Aus der Sicherung'));
    assert.deepEqual((await chip.innerText()).replace(/[\u2066\u2069]/g, '').split('\n'),
      ['ResMed', 'SN —', 'Aus der Sicherung (Karte nicht eingesteckt)', 'Sicherung aktuell']);

    // A failed backup shows its message.
    holder.state = { ...holder.state, backup: { ...holder.state.backup, finished: '', error: 'copy failed: disk full' } };
    await waitFor(page, () => document.querySelector('#devchip .dot.bad') !== null);
    assert.ok((await chip.innerText()).includes('copy failed: disk full'));
  }));

  test('loading panel appears while a load runs and goes when it ends', () => withPage(browser, async (page) => {
    const holder = { state: EMPTY };
    await fakeState(page, holder);
    await openShell(page, app.url, { ack: true });
    await page.click('#langsw button[data-lang="en"]');
    holder.state = {
      ...EMPTY,
      loading: {
        active: true, path: '/media/u/SDCARD', stage: 'headers', done: 250, total: 1000, seconds: 12.4,
        slow: ['a.edf (12s)', 'b.edf (13s)', 'c.edf (14s)', 'd.edf (15s)'],
      },
    };
    const panel = page.locator('#loadpanel');
    await panel.waitFor({ timeout: 5000 });
    const text = (await panel.innerText()).replace(/[\u2066\u2069]/g, '');
    assert.deepEqual(text.split('\n'), ['Reading data', '/media/u/SDCARD', 'File headers · 250/1000 · 12 s',
      'Files that are slow to read', 'a.edf (12s)', 'b.edf (13s)', 'c.edf (14s)']);
    assert.equal(await panel.locator('.lp-bar i').evaluate((e) => e.style.width), '25%');
    await page.screenshot({ path: outFile('loading-en-light.png') });

    holder.state = { ...holder.state, loading: { active: true, path: '/p', stage: 'start', done: 0, total: 0, seconds: 0.2 } };
    await waitFor(page, () => document.querySelector('#loadpanel').innerText.includes('Preparing'));
    assert.equal(await panel.locator('.lp-bar i').evaluate((e) => e.style.width), '0%');

    holder.state = { ...EMPTY, loading: { active: false, path: '/p', stage: 'days', done: 5, total: 5, seconds: 0 } };
    await panel.waitFor({ state: 'detached', timeout: 5000 });
  }));

  test('chart helpers: UTC axis, shared tooltip, width following, destruction', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    const setup = await page.evaluate(() => {
      const box = document.createElement('div');
      box.id = 'testchart';
      box.style.width = '600px';
      document.querySelector('#main .view').prepend(box);
      const t0 = dayTs('2025-03-14') + 22 * 3600;
      const u = new uPlot({
        width: 600, height: 200, tzDate, legend: { show: false },
        axes: [axisStyle(), axisStyle()],
        series: [{}, { stroke: css('--c-flow') }],
        plugins: [tooltipPlugin((i) => (i === 1 ? `<b>${fmtT(t0 + 60)}</b>` : ''))],
      }, [[t0, t0 + 60, t0 + 120], [1, 2, 3]], box);
      S.charts.push(u);
      autoSize(u, box);
      return { hour: tzDate(t0).getHours(), t0 };
    });
    // Positions once the chart has laid out its scales.
    await page.waitForFunction(() => Number.isFinite(S.charts[0].valToPos(S.charts[0].data[0][1], 'x')));
    Object.assign(setup, await page.evaluate(() => {
      const u = S.charts[0];
      const r = u.over.getBoundingClientRect();
      return { x1: r.left + u.valToPos(u.data[0][1], 'x'), x0: r.left + u.valToPos(u.data[0][0], 'x'), y: r.top + 50 };
    }));
    assert.equal(setup.hour, 22, 'the chart reads times with the UTC fields');
    await page.mouse.move(setup.x1, setup.y);
    const tip = page.locator('#ctip');
    await tip.waitFor();
    assert.equal(await tip.innerText(), '22:01:00');
    const pos = await tip.boundingBox();
    assert.deepEqual([Math.round(pos.x - setup.x1), Math.round(pos.y - setup.y)], [14, 14]);
    await page.mouse.move(setup.x0, setup.y);
    await tip.waitFor({ state: 'hidden' });
    await page.mouse.move(setup.x1, setup.y);
    await tip.waitFor();
    await page.mouse.move(5, 5);
    await tip.waitFor({ state: 'hidden' });

    await page.evaluate(() => { document.querySelector('#testchart').style.width = '400px'; });
    await page.waitForFunction(() => S.charts[0].width === 400);
    const gone = await page.evaluate(() => {
      destroyCharts();
      return [S.charts.length, document.querySelectorAll('#testchart .uplot').length];
    });
    assert.deepEqual(gone, [0, 0]);
  }));

  test('marker lines: off by default, checked when read, typed with a comma', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    const read = () => page.evaluate(() => ({
      refs: PURPOSE.refs(), on: ['ahi', 'usage', 'leak'].map((k) => PURPOSE.ref(k) ?? 'off'),
    }));
    assert.deepEqual(await read(), {
      refs: { ahi: { on: false, v: 5, u: '/h' }, usage: { on: false, v: 4, u: 'h' }, leak: { on: false, v: 24, u: 'L/min' } },
      on: ['off', 'off', 'off'],
    });
    await page.evaluate(() => localStorage.setItem('plm.refs', JSON.stringify({
      ahi: { on: 1, v: 1000 }, usage: { on: true, v: -1, u: 'x' }, leak: { on: true, v: '12' },
    })));
    assert.deepEqual((await read()).on, [5, 4, 24]);
    await page.evaluate(() => localStorage.setItem('plm.refs', '{"ahi":{"on":true,"v":0}}'));
    assert.deepEqual((await read()).on, [0, 'off', 'off']);
    await page.evaluate(() => localStorage.removeItem('plm.refs'));

    // The help page's form: German decimal comma, empty and out-of-range
    // input keep the stored value.
    await page.evaluate(() => { location.hash = '#/profiles'; location.hash = '#/help'; });
    await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
    const field = page.locator('input[data-refv="leak"]');
    const typeIn = async (text) => {
      await field.fill(text);
      await field.press('Tab');
      return (await read()).refs.leak;
    };
    await page.check('input[data-ref="leak"]');
    assert.equal(await page.locator('#toast').innerText(), '✓ Gespeichert');
    assert.deepEqual(await typeIn('7,5'), { on: true, v: 7.5, u: 'L/min' });
    assert.deepEqual(await typeIn(''), { on: true, v: 7.5, u: 'L/min' });
    assert.deepEqual(await typeIn('1000'), { on: true, v: 7.5, u: 'L/min' });
    assert.deepEqual(await typeIn('0'), { on: true, v: 0, u: 'L/min' });

    // The popover: below its anchor, right edges aligned, one at a time,
    // closed by a press outside.
    const geo = await page.evaluate(() => {
      const a = document.createElement('button');
      a.textContent = 'anchor';
      a.style.cssText = 'position:fixed;top:100px;left:900px;width:120px;height:30px';
      document.body.appendChild(a);
      PURPOSE.refPop(a, () => {});
      PURPOSE.refPop(a, () => {});
      const pops = document.querySelectorAll('.pop.refpop');
      const r = pops[0].getBoundingClientRect();
      return { n: pops.length, right: r.right, top: r.top, heading: pops[0].querySelector('h4').textContent };
    });
    assert.deepEqual(geo, { n: 1, right: 1020, top: 136, heading: 'Markierungslinien (optional)' });
    await page.mouse.click(300, 600);
    assert.equal(await page.locator('.pop.refpop').count(), 0);
  }));

  test('screenshots of the shell in every language and theme', () => withPage(browser, async (page) => {
    const holder = { state: { ...LOADED, fromCard: { root: '/media/u/SDCARD', model: 'AirSense 10 AutoSet' }, source: '/media/u/SDCARD' } };
    await fakeState(page, holder);
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    for (const theme of ['light', 'dark']) {
      for (const lang of ['de', 'en', 'fa']) {
        await page.click(`#langsw button[data-lang="${lang}"]`);
        if (await page.evaluate(() => document.documentElement.dataset.theme) !== theme) await page.click('#themeBtn');
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: outFile(`shell-${lang}-${theme}.png`) });
      }
    }
    // The first-start dialog, right to left.
    await page.evaluate(() => PURPOSE.showOnce(true));
    assert.equal(await page.locator('.pmodal').getAttribute('dir'), 'rtl');
    await page.screenshot({ path: outFile('purpose-fa-dark.png') });
  }));
});
