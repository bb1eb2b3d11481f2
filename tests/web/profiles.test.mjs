// The profiles view, the profile chip and the guided tour in a real
// Chromium against the real program, which opens a generated card at start:
// the page's actions are checked in profiles.json and the program's log,
// the tour's timing with the page's clock and its placement against the
// shell's own elements.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, launchBrowser, openShell, outFile, sleep, startApp, withPage } from './harness.mjs';

const GENCARD = process.env.PELLUMOR_GENCARD || path.resolve(path.dirname(BIN), '../../tools/gencard/gencard');
const SERIAL = 'PROFGEN1';
const MISSING = '/nonexistent/pellumor-card-gone';

// Text without the direction marks that keep values and names in order.
const plain = (s) => String(s).replace(/[\u2066-\u2069]/g, '');
const NON_LATIN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/;

async function waitFor(page, fn, arg, timeout = 10000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 100 });
}

// Goes to an address of the profiles view and waits for its cards.
async function profilesAt(page, hash = '#/profiles') {
  await page.evaluate((h) => { location.hash = h; }, hash);
  await waitFor(page, (h) => location.hash === h && document.querySelector('#main[data-view="profiles"] .pgrid'), hash);
}

const card = (page, name) => page.locator('.pcard', { has: page.locator('.pname', { hasText: name }) });

describe('profiles view and guided tour', () => {
  let app;
  let browser;
  let tmp;
  let cfg;
  let firstId;

  const profilesFile = () => JSON.parse(readFileSync(path.join(cfg, 'profiles.json'), 'utf8'));

  before(async () => {
    assert.ok(existsSync(GENCARD), `card generator not built: ${GENCARD} (set PELLUMOR_GENCARD)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-webprof-'));
    const zip = path.join(tmp, 'card.zip');
    const gen = spawnSync(GENCARD, ['-out', zip, '-nights', '8', '-serial', SERIAL, '-seed', '3'], { encoding: 'utf8' });
    assert.equal(gen.status, 0, gen.stderr);
    app = await startApp({ args: ['-data', zip], startTimeoutMs: 120000 });
    cfg = path.join(app.dir, 'config', 'Pellumor');
    browser = await launchBrowser();
    const f = profilesFile();
    assert.equal(f.profiles.length, 1);
    firstId = f.active;
    assert.deepEqual(f.profiles[0].serials, [SERIAL], 'the card was assigned to the first profile');
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  // A fresh context per test; every test leaves the first profile alone
  // and active, with its card open.
  async function withPageReset(fn) {
    try {
      await withPage(browser, fn);
    } finally {
      const f = profilesFile();
      for (const p of f.profiles) {
        if (p.id !== firstId) await fetch(app.url + 'api/profiles/delete', { method: 'POST', body: JSON.stringify({ id: p.id }) });
      }
      if (profilesFile().active !== firstId) {
        await fetch(app.url + 'api/profiles/select', { method: 'POST', body: JSON.stringify({ id: firstId }) });
      }
    }
  }

  test('create, edit and remove profiles through the page', () => withPageReset(async (page) => {
    await openShell(page, app.url, { ack: true });
    await profilesAt(page);
    const chip = await page.evaluate(() => {
      const c = document.querySelector('#profileChip');
      return { av: c.querySelector('.pav').textContent, name: c.querySelector('.pcname').textContent,
        title: c.title, href: c.getAttribute('href'), chevron: !!c.querySelector('svg') };
    });
    assert.deepEqual(chip, { av: 'P', name: 'Profil 1', title: 'Profile', href: '#/profiles', chevron: true });

    // The texts: every key in each language's own words (only the English
    // "Name" is the German one), the name put in where asked for, the key
    // itself for an unknown one.
    const KEYS = ['nav', 'title', 'active', 'select', 'edit', 'del', 'add', 'name', 'birth', 'notes', 'save',
      'cancel', 'devices', 'none', 'del_q', 'info', 'switched', 'created', 'birth_bad'];
    const texts = await page.evaluate((keys) => {
      const out = {};
      for (const l of ['de', 'en', 'fa']) {
        S.lang = l;
        out[l] = Object.fromEntries(keys.map((k) => [k, pt(k, { n: 'Xy' })]));
        out[l].unknown = pt('no_such_key');
      }
      S.lang = 'de';
      return out;
    }, KEYS);
    for (const l of ['de', 'en', 'fa']) {
      assert.equal(texts[l].unknown, 'no_such_key');
      for (const k of KEYS) {
        assert.ok(texts[l][k] && texts.de[k] !== k, `${l}.${k}`);
        if (l !== 'de' && !(l === 'en' && k === 'name')) assert.notEqual(texts[l][k], texts.de[k], `${l}.${k} is German`);
        assert.equal(texts[l][k].includes('Xy'), k === 'del_q' || k === 'switched', `${l}.${k} placeholder`);
      }
      assert.ok(!NON_LATIN_DIGITS.test(JSON.stringify(texts[l])));
    }
    assert.equal(texts.en.switched, 'Profile switched: Xy');
    assert.equal(texts.en.created, 'Profile created');

    // One profile: active, its card's serial, nothing to select or remove.
    assert.equal(await page.locator('.pcard').count(), 1);
    const one = await card(page, 'Profil 1').innerText();
    assert.match(one, /aktiv/);
    assert.match(one, new RegExp(`Geräte \\(Seriennummer\\): ${SERIAL}`));
    assert.equal(await page.locator('.pcard [data-act="del"]').count(), 0, 'no Remove with one profile');
    assert.equal(await page.locator('.pcard [data-act="select"]').count(), 0, 'the active profile has no Select');

    // Create.
    await page.click('#pAdd');
    await waitFor(page, () => location.hash === '#/profiles/new' && document.querySelector('#pform'));
    assert.equal(await page.evaluate(() => document.activeElement.name), 'name', 'the name field has the focus');
    assert.equal(await page.locator('#pform h3').innerText(), 'Neues Profil');
    await page.fill('#pform [name=name]', '  Anna Beispiel ');
    await page.fill('#pform [name=birth]', '1961-04-23');
    await page.fill('#pform [name=notes]', 'Maske: Größe M\nseit 2019');
    await page.click('#pform [data-act=save]');
    await waitFor(page, () => location.hash === '#/profiles' && document.querySelectorAll('.pcard').length === 2 &&
      !document.querySelector('#pform'));
    assert.equal(await page.locator('#toast').innerText(), '✓ Profil angelegt');
    let f = profilesFile();
    assert.equal(f.active, firstId, 'a new profile does not become active');
    assert.deepEqual(f.profiles.map((p) => p.name), ['Profil 1', 'Anna Beispiel']);
    const anna = f.profiles[1];
    assert.deepEqual([anna.birth, anna.notes, anna.serials], ['1961-04-23', 'Maske: Größe M\nseit 2019', []]);

    // Two profiles: Remove on both, Select on the other one.
    assert.equal(await page.locator('.pcard [data-act="del"]').count(), 2);
    assert.equal(await page.locator('.pcard [data-act="select"]').count(), 1);
    const a = card(page, 'Anna Beispiel');
    assert.equal(await a.locator('.pav').innerText(), 'A');
    assert.equal(await a.locator('.pnotes').innerText(), 'Maske: Größe M\nseit 2019', 'line breaks kept');
    assert.match(await a.innerText(), /Geräte \(Seriennummer\): werden beim ersten Einlesen einer Karte zugeordnet/);
    assert.match(await a.innerText(), /Geburtsdatum: 1961-04-23/);
    assert.equal(await a.locator('[data-act="select"]').count(), 1);

    // Pictures without the toast of the creation.
    await waitFor(page, () => !document.querySelector('#toast.show'));
    for (const lang of ['en', 'fa', 'de']) {
      await page.click(`#langsw button[data-lang="${lang}"]`);
      await waitFor(page, (l) => document.documentElement.lang === l && document.querySelector('.pgrid'), lang);
      const text = await page.locator('#main').innerText();
      if (lang === 'en') assert.match(text, /Patient profiles[\s\S]*assigned when a card is first read/);
      if (lang === 'fa') {
        assert.ok(text.includes('نمایه‌های بیمار'));
        assert.ok(!NON_LATIN_DIGITS.test(text), 'Latin digits in Persian');
        assert.equal(await page.locator('#profileChip').getAttribute('title'), 'نمایه‌ها');
      }
      await page.screenshot({ path: outFile(`profiles-${lang}.png`) });
    }
    await page.click('#themeBtn');
    await waitFor(page, () => document.documentElement.dataset.theme === 'dark' && document.querySelector('.pgrid'));
    await page.screenshot({ path: outFile('profiles-de-dark.png') });
    await page.click('#themeBtn');

    // Edit: the form holds the stored values; an emptied date and notes
    // remove them.
    await card(page, 'Anna Beispiel').locator('[data-act="edit"]').click();
    await waitFor(page, (id) => location.hash === '#/profiles/' + id && document.querySelector('#pform'), anna.id);
    assert.equal(await page.locator('#pform h3').innerText(), 'Bearbeiten');
    assert.deepEqual(await page.evaluate(() => {
      const e = document.querySelector('#pform').elements;
      return [e.name.value, e.birth.value, e.notes.value];
    }), ['Anna Beispiel', '1961-04-23', 'Maske: Größe M\nseit 2019']);
    await page.screenshot({ path: outFile('profiles-edit-de.png') });
    // A date of birth that is no day of the calendar is said so before it
    // is sent; the form stays as typed.
    await page.fill('#pform [name=birth]', '1961-02-30');
    await page.press('#pform [name=name]', 'Enter');
    await waitFor(page, () => document.querySelector('#toast.show'));
    assert.match(await page.locator('#toast').innerText(), /Geburtsdatum.*1970-04-23/);
    assert.equal(await page.inputValue('#pform [name=birth]'), '1961-02-30');
    assert.equal(profilesFile().profiles[1].birth, '1961-04-23');
    await page.fill('#pform [name=name]', 'Anna B.');
    await page.fill('#pform [name=birth]', '');
    await page.fill('#pform [name=notes]', '');
    await page.press('#pform [name=name]', 'Enter');
    await waitFor(page, () => location.hash === '#/profiles' && !document.querySelector('#pform'));
    f = profilesFile();
    assert.deepEqual(f.profiles[1], { id: anna.id, name: 'Anna B.', serials: [], created: anna.created });

    // Cancel leaves everything as it was.
    await card(page, 'Anna B.').locator('[data-act="edit"]').click();
    await page.waitForSelector('#pform');
    await page.fill('#pform [name=name]', 'Nicht gespeichert');
    await page.click('#pform [data-act=cancel]');
    await waitFor(page, () => location.hash === '#/profiles' && !document.querySelector('#pform'));
    assert.equal(profilesFile().profiles[1].name, 'Anna B.');

    // Remove: a dismissed question removes nothing, an accepted one the
    // profile named in it.
    const before = readFileSync(path.join(cfg, 'profiles.json'), 'utf8');
    let question = '';
    page.once('dialog', (d) => {
      question = d.message();
      d.dismiss();
    });
    await card(page, 'Anna B.').locator('[data-act="del"]').click();
    await sleep(500);
    assert.match(plain(question), /^Das Profil „Anna B\.“ aus der Liste entfernen\?/);
    assert.match(question, /Dateien, Kartensicherungen und Notizen bleiben/);
    assert.equal(readFileSync(path.join(cfg, 'profiles.json'), 'utf8'), before);
    assert.equal(await page.locator('.pcard').count(), 2);

    page.once('dialog', (d) => d.accept());
    await card(page, 'Anna B.').locator('[data-act="del"]').click();
    await waitFor(page, () => document.querySelectorAll('.pcard').length === 1);
    assert.deepEqual(profilesFile().profiles.map((p) => p.id), [firstId]);
    assert.equal(await page.locator('.pcard [data-act="del"]').count(), 0);
    assert.ok(existsSync(path.join(cfg, 'profiles', firstId)), 'the files of the profile stay');
  }));

  test('a name of only spaces sends nothing; a refused save shows no success', () => withPageReset(async (page) => {
    const saves = [];
    page.on('request', (r) => { if (r.url().endsWith('/api/profiles/save')) saves.push(r.postData()); });
    await openShell(page, app.url, { ack: true });
    await profilesAt(page, '#/profiles/new');
    await page.fill('#pform [name=name]', '    ');
    await page.fill('#pform [name=notes]', 'etwas');
    await page.click('#pform [data-act=save]');
    await sleep(300);
    assert.deepEqual(saves, []);
    assert.equal(await page.evaluate(() => document.activeElement.name), 'name');
    assert.equal(await page.locator('#pform [name=notes]').inputValue(), 'etwas', 'the rest of the form stays');

    // A folder where the program writes its temporary copy makes the
    // write fail: the program answers 500.
    const file = path.join(cfg, 'profiles.json');
    const before = readFileSync(file, 'utf8');
    const blocker = path.join(cfg, 'profiles.json.tmp');
    mkdirSync(blocker);
    try {
      await page.fill('#pform [name=name]', 'Carla');
      const answer = page.waitForResponse((r) => r.url().endsWith('/api/profiles/save'));
      await page.click('#pform [data-act=save]');
      assert.equal((await answer).status(), 500);
      await waitFor(page, () => document.querySelector('#toast.show.err'));
      const toastText = await page.locator('#toast').innerText();
      assert.ok(!toastText.includes('Profil angelegt'), `no success: ${toastText}`);
      assert.ok(toastText.startsWith('Pellumor konnte nicht speichern.\n'), toastText);
      assert.match(toastText, /profiles\.json\.tmp/);
      assert.equal(await page.evaluate(() => location.hash), '#/profiles/new');
      assert.equal(await page.locator('#pform [name=name]').inputValue(), 'Carla', 'what was typed stays');
      assert.equal(await page.locator('#pform [data-act=save]').isEnabled(), true, 'the form can be sent again');
      assert.equal(readFileSync(file, 'utf8'), before);
      assert.equal(saves.length, 1);
    } finally {
      rmSync(blocker, { recursive: true, force: true });
    }
  }));

  test('select: without a source to reopen the import view, with its card the night view', () => withPageReset(async (page) => {
    await openShell(page, app.url, { ack: true });
    // A profile whose last source has gone.
    const id = (await page.evaluate(() => api('/api/profiles/save', {
      method: 'POST', body: JSON.stringify({ id: '', name: 'Bernd', birth: '', notes: '' }),
    }))).id;
    mkdirSync(path.join(cfg, 'profiles', id), { recursive: true });
    writeFileSync(path.join(cfg, 'profiles', id, 'last.txt'), MISSING + '\n');

    await profilesAt(page);
    await card(page, 'Bernd').locator('[data-act="select"]').click();
    await waitFor(page, () => location.hash === '#/import' && document.querySelector('#main').dataset.view === 'import',
      null, 30000);
    assert.equal(plain(await page.locator('#toast').innerText()), '✓ Profil gewechselt: Bernd');
    assert.equal(profilesFile().active, id);
    assert.ok(app.log.includes(`reopen ${MISSING}: `), 'the failed reopen is logged');
    assert.deepEqual(await page.evaluate(() => [S.state.loaded, document.querySelector('#profileChip .pcname').textContent,
      document.querySelector('#profileChip .pav').textContent]), [false, 'Bernd', 'B']);

    await profilesAt(page);
    assert.match(await card(page, 'Bernd').innerText(), /aktiv/);
    await card(page, 'Profil 1').locator('[data-act="select"]').click();
    await waitFor(page, () => location.hash === '#/daily' && document.querySelector('#main').dataset.view === 'daily',
      null, 60000);
    assert.equal(plain(await page.locator('#toast').innerText()), '✓ Profil gewechselt: Profil 1');
    assert.deepEqual(await page.evaluate(() => [S.state.loaded, S.state.device.serial,
      document.querySelector('#profileChip .pcname').textContent]), [true, SERIAL, 'Profil 1']);
    assert.equal(profilesFile().active, firstId);
  }));

  test('tour: after the purpose notice, 600 ms later, and Skip ends it for good', () => withPageReset(async (page) => {
    // The page's clock runs with real time until it is paused; from then on
    // only runFor moves it.
    const t0 = Date.UTC(2025, 2, 1, 10, 0, 0);
    await page.clock.install({ time: t0 });
    await openShell(page, app.url, { tour: true });
    await page.locator('.pmodal').waitFor();
    await page.clock.pauseAt(t0 + 60000);
    await page.clock.runFor(3000);
    assert.equal(await page.locator('.tour').count(), 0, 'no tour while the notice is open');
    await page.click('.pmodal button');
    await page.clock.runFor(599);
    assert.equal(await page.locator('.tour').count(), 0, 'not yet at 599 ms');
    await page.clock.runFor(1);
    assert.equal(await page.locator('.tour').count(), 1, 'there at 600 ms');
    assert.equal(plain(await page.locator('.tour-num').innerText()), '1/5');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('tour-next')), true);

    // The tour covers the page: a click on a navigation entry does nothing.
    const box = await page.locator('#nav a[data-view="help"]').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.clock.runFor(100);
    assert.notEqual(await page.evaluate(() => location.hash), '#/help');
    assert.equal(await page.locator('.tour').count(), 1);

    await page.click('.tour-card [data-act="skip"]');
    assert.equal(await page.locator('.tour').count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('plm.tour_done')), 'true');
    await page.reload();
    await page.waitForSelector('#main[data-view]', { state: 'attached' });
    await page.clock.runFor(3000);
    assert.equal(await page.locator('.tour').count(), 0, 'skipped for good');
    assert.equal(await page.locator('.pmodal').count(), 0);
  }));

  // Every step of every language, with a picture each; the card sits beside
  // a narrow target (on the side with room) and over a wide one.
  const TARGETS = ['#profileChip', '#nav', '#main', '#main', '#langsw'];
  const BUTTONS = {
    de: ['Überspringen', 'Weiter', 'Fertig'],
    en: ['Skip', 'Next', 'Done'],
    fa: ['رد کردن', 'بعدی', 'پایان'],
  };
  // The titles of every step, from a tour started in the current language.
  const tourTitles = (page) => page.evaluate(() => {
    startTour(true);
    const titles = [];
    for (let i = 0; i < 5; i++) {
      titles.push(document.querySelector('.tour-card h3').textContent);
      document.querySelector('.tour-card .tour-next').click();
    }
    return titles;
  });
  for (const lang of ['de', 'en', 'fa']) {
    test(`tour in ${lang}: five steps, ring and card placement, Done`, () => withPageReset(async (page) => {
      await page.addInitScript((l) => localStorage.setItem('plm.lang', JSON.stringify(l)), lang);
      await openShell(page, app.url, { ack: true, tour: true });
      await page.locator('.tour-card').waitFor();
      const seen = new Set();
      for (let i = 0; i < TARGETS.length; i++) {
        // The ring glides from one target to the next.
        await waitFor(page, () => document.querySelector('.tour-ring').getAnimations().length === 0);
        const g = await page.evaluate((sel) => {
          const box = (el) => {
            const r = el.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
          };
          const c = document.querySelector('.tour-card');
          return {
            W: innerWidth, H: innerHeight, ring: box(document.querySelector('.tour-ring')), card: box(c),
            t: box(document.querySelector(sel)), dir: getComputedStyle(c).direction,
            lit: !document.querySelector('.tour-ring').classList.contains('none'),
            num: c.querySelector('.tour-num').textContent, title: c.querySelector('h3').textContent,
            text: c.querySelector('p').textContent,
            buttons: [...c.querySelectorAll('button')].map((b) => b.textContent),
          };
        }, TARGETS[i]);
        const near = (x, y, what) => assert.ok(Math.abs(x - y) <= 1, `${lang} step ${i + 1} ${what}: ${x} vs ${y}`);
        assert.equal(plain(g.num), `${i + 1}/5`);
        assert.ok(g.title && g.text.length > 30, 'title and text');
        seen.add(g.title);
        assert.equal(g.dir, lang === 'fa' ? 'rtl' : 'ltr');
        assert.ok(g.lit, 'the target is lit up');
        if (lang === 'fa') assert.ok(!NON_LATIN_DIGITS.test(g.num + g.title + g.text));
        near(g.card.width, 320, 'card width');
        near(g.ring.left, g.t.left - 6, 'ring left');
        near(g.ring.top, g.t.top - 6, 'ring top');
        near(g.ring.width, g.t.width + 12, 'ring width');
        near(g.ring.height, Math.min(g.t.height, g.H - 40) + 12, 'ring height');
        if (g.t.width > g.W / 2) {
          near(g.card.left + g.card.width / 2, g.t.left + g.t.width / 2, 'card centred on the target');
          near(g.card.top, Math.min(g.t.top + 80, g.H - 220), 'card top');
        } else {
          if (lang === 'fa') near(g.card.right, g.t.left - 16, 'card left of the target');
          else near(g.card.left, g.t.right + 16, 'card right of the target');
          near(g.card.top, Math.min(Math.max(16, g.t.top), g.H - 220, g.H - 8 - g.card.height), 'card top');
        }
        assert.ok(g.card.bottom <= g.H && g.card.left >= 0 && g.card.right <= g.W, 'card inside the window');
        const [skip, next, done] = BUTTONS[lang];
        assert.deepEqual(g.buttons, [skip, i === TARGETS.length - 1 ? done : next]);
        await page.screenshot({ path: outFile(`tour-${lang}-${i + 1}.png`) });
        await page.locator('.tour-card .tour-next').click();
      }
      assert.equal(seen.size, 5, 'five different steps');
      if (lang !== 'de') {
        // Steps of the language's own, not the German ones it falls back to.
        await page.click('#langsw button[data-lang="de"]');
        const german = await tourTitles(page);
        assert.equal(new Set(german).size, 5);
        assert.deepEqual(german.filter((x) => seen.has(x)), []);
      }
      assert.equal(await page.locator('.tour').count(), 0, 'Done ends the tour');
      assert.equal(await page.evaluate(() => localStorage.getItem('plm.tour_done')), 'true');
    }));
  }

  test('tour: the help view starts it again; a missing target sits at the top centre', () => withPageReset(async (page) => {
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    await sleep(900);
    assert.equal(await page.locator('.tour').count(), 0, 'done before: not at start');
    await page.click('#tourBtn');
    await page.locator('.tour-card').waitFor();
    assert.equal(plain(await page.locator('.tour-num').innerText()), '1/5');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.tour').count(), 0, 'Escape skips');

    // A hidden target: a box of 200 × 40 at the top centre stands in, and
    // the card takes its place.
    await page.addStyleTag({ content: '#profileChip { display: none !important; }' });
    await page.evaluate(() => startTour(true));
    await waitFor(page, () => document.querySelector('.tour-ring').getAnimations().length === 0);
    const geo = () => page.evaluate(() => {
      const r = document.querySelector('.tour-ring').getBoundingClientRect();
      const c = document.querySelector('.tour-card').getBoundingClientRect();
      return { ring: [r.left, r.top, r.width, r.height], card: [c.left, c.top] };
    });
    assert.deepEqual(await geo(), { ring: [614, 94, 212, 52], card: [560, 100] });
    assert.equal(await page.locator('.tour-ring.none').count(), 1, 'the stand-in box is not lit up');
    await page.screenshot({ path: outFile('tour-missing-target.png') });
    // A smaller window places it anew.
    await page.setViewportSize({ width: 1000, height: 700 });
    await waitFor(page, () => document.querySelector('.tour-card').getBoundingClientRect().left < 500 &&
      document.querySelector('.tour-ring').getAnimations().length === 0);
    assert.deepEqual(await geo(), { ring: [394, 94, 212, 52], card: [340, 100] });
    await page.click('.tour-card [data-act="skip"]');
    assert.equal(await page.locator('.tour').count(), 0);
  }));
});
