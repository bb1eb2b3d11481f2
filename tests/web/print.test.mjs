// Every view with a print button, printed to A4 on the real cards from both
// themes and read back with poppler-utils: nothing that the screen shows is
// lost on paper (the statistics' columns, every event, setting and setting
// change, every night of the professional report), every page carries the
// running head and foot, and the night's curves are drawn in the light
// colours at paper width and come back in the screen's theme afterwards.
// Pictures of the printed pages in German and Persian go to the test output.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cardsDir, launchBrowser, openShell, outFile, startApp, VERSION, waitView, withPage } from './harness.mjs';

const CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];

// The pages of the professional report of 30 days, at most: a summary page
// and one of therapy periods, trends and nights. The other two cards change
// their settings on 12 and 14 of those days: their periods, and the changes
// the nights table lists under their nights, take a third page.
const MOST_PAGES_30 = { 'airsense10-autoset': 2, 'aircurve10-vauto': 3, 'airsense11-autoset': 3 };

// A quote and a backslash, which the CSS strings of the page margins must
// carry through unchanged.
const NAME = 'Erika "Eri" Muster\\2';

// The flow curve's colour in the light and in the dark theme (--c-flow).
const FLOW_LIGHT = [0x0a, 0x5a, 0x9e];
const FLOW_DARK = [0x5e, 0xc2, 0xff];

// The pages of a PDF as text, laid out as printed, without the isolate
// marks that keep numbers in order inside Persian text.
function pdfPages(file) {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f')
    .map((p) => p.replace(/[\u2066-\u2069]/g, '')).filter((p) => p.trim() !== '');
}

// Pixels of every page near a colour (each channel within 8), counted on
// the pages rendered at 100 dpi.
function paperPixels(file, tmp, colours) {
  const prefix = path.join(tmp, 'px');
  execFileSync('pdftoppm', ['-r', '100', file, prefix]);
  const counts = colours.map(() => 0);
  for (const f of readdirSync(tmp).filter((n) => n.startsWith('px') && n.endsWith('.ppm'))) {
    const buf = readFileSync(path.join(tmp, f));
    // P6 header: magic, width, height, maximum, each followed by white space.
    let at = 0;
    for (let fields = 0; fields < 4; fields++) {
      while (/\s/.test(String.fromCharCode(buf[at]))) at++;
      while (!/\s/.test(String.fromCharCode(buf[at]))) at++;
    }
    at++;
    for (let i = at; i + 2 < buf.length; i += 3) {
      colours.forEach((c, k) => {
        if (Math.abs(buf[i] - c[0]) <= 8 && Math.abs(buf[i + 1] - c[1]) <= 8 && Math.abs(buf[i + 2] - c[2]) <= 8) counts[k]++;
      });
    }
    rmSync(path.join(tmp, f));
  }
  return counts;
}

// The local calendar day, as the page's foot gives it.
function today() {
  const d = new Date();
  const p2 = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
}

const escRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// What the screen says before printing, view by view.
const SCREEN = {
  daily: () => ({
    events: Number((/\((\d+)\)/.exec(document.querySelector('.nevents h3 .num')?.textContent || '(0)') || [])[1]),
    settings: [...document.querySelectorAll('.settings tr td:first-child')].map((td) => td.textContent.trim()),
    sessions: document.querySelectorAll('.nsess tr').length,
  }),
  overview: () => ({ titles: [...document.querySelectorAll('.bchart h3')].map((h) => h.textContent.trim()) }),
  stats: () => ({
    heads: [...document.querySelectorAll('.sttab th[scope="col"]')].map((th) => [th.firstChild.textContent.trim(), th.querySelector('small').textContent.trim()]),
    rows: [...document.querySelectorAll('.sttab tbody th')].map((th) => th.textContent.trim()),
  }),
  report: () => ({}),
  doctor: () => ({
    nights: [...document.querySelectorAll('.rpntab tbody tr.rpnight')].map((tr) => tr.cells[0].textContent.trim()),
    periods: document.querySelectorAll('.rp-doctor .tptab tbody tr').length,
  }),
  doctor30: () => ({
    nights: [...document.querySelectorAll('.rpntab tbody tr.rpnight')].map((tr) => tr.cells[0].textContent.trim()),
    periods: document.querySelectorAll('.rp-doctor .tptab tbody tr').length,
    settings: [...document.querySelectorAll('.rs-dev .settings tr td:first-child')].map((td) => td.textContent.trim()),
    changed: [...document.querySelectorAll('.rs-chg tr.rpchg td:first-child')].map((td) => td.textContent.trim()),
  }),
  device: () => ({
    changes: Number(document.querySelector('.devchanges .count').textContent.replace(/\D/g, '')),
    periods: Number(document.querySelector('.tperiods .count').textContent.replace(/\D/g, '')),
  }),
  compare: () => ({
    spans: [...document.querySelectorAll('.cmptab th[data-col] small:first-of-type')].map((s) => s.textContent.split(' → ')),
    rows: [...document.querySelectorAll('.cmptab tbody th')].map((th) => th.textContent.trim()),
  }),
};

// During printing: the flow chart's width, the width of its box, the theme
// and how many pixels of its plot have the light or the dark flow colour;
// after printing the same again.
function installProbe([light, dark]) {
  window.printLog = [];
  const look = (when) => {
    const info = S.night && S.night.chartInfo.find((c) => c.id === 'flow');
    if (!info) return;
    const u = info.u;
    const { left, top, width, height } = u.bbox;
    const px = u.ctx.getImageData(left, top, width, height).data;
    const count = (c) => {
      let n = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (Math.abs(px[i] - c[0]) <= 2 && Math.abs(px[i + 1] - c[1]) <= 2 && Math.abs(px[i + 2] - c[2]) <= 2) n++;
      }
      return n;
    };
    window.printLog.push({
      when, theme: document.documentElement.dataset.theme, width: u.width,
      box: Math.floor(u.root.parentElement.clientWidth), light: count(light), dark: count(dark),
    });
  };
  window.addEventListener('beforeprint', () => look('before'), { once: true });
  window.addEventListener('afterprint', () => look('after'), { once: true });
}

describe('printing every printable view', () => {
  let app;
  let browser;
  let tmp;
  before(async () => {
    // Fail loudly at once when the cards are missing.
    cardsDir();
    app = await startApp({ args: ['-data', path.join(cardsDir(), CARDS[0])], startTimeoutMs: 120000 });
    browser = await launchBrowser();
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-print-'));
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  async function openCard(card) {
    const r = await fetch(app.url + 'api/open', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: path.join(cardsDir(), card) }),
    });
    assert.equal(r.status, 200, await r.text());
    const prof = await (await fetch(app.url + 'api/profiles')).json();
    const saved = await fetch(app.url + 'api/profiles/save', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ id: prof.active, name: NAME, birth: '', notes: '' }),
    });
    assert.equal(saved.status, 200, await saved.text());
    return (await (await fetch(app.url + 'api/overview')).json()).days;
  }

  // Prints the shown view; returns the PDF's file and its pages as text.
  async function print(page, name) {
    const file = path.join(tmp, name + '.pdf');
    await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
    assert.equal(readFileSync(file).subarray(0, 5).toString(), '%PDF-');
    return { file, pages: pdfPages(file) };
  }

  // Pictures of the printed pages, at most `max` of them.
  function pictures(file, name, max) {
    execFileSync('pdftoppm', ['-png', '-r', '70', '-l', String(max), file, path.join(tmp, name)]);
    const pngs = readdirSync(tmp).filter((f) => f.startsWith(name + '-') && f.endsWith('.png')).sort();
    pngs.forEach((f, i) => {
      copyFileSync(path.join(tmp, f), outFile(`print-${name}-${i + 1}.png`));
      rmSync(path.join(tmp, f));
    });
  }

  for (const [ci, card] of CARDS.entries()) {
    test(`${card}: every view printed whole, with head and foot on every page`, async (t) => {
      const days = await openCard(card);
      assert.ok(days.length > 0);
      // The night with the most events, so that its list is longer than a page.
      const total = (d) => Object.values(d.counts || {}).reduce((a, b) => a + (Number(b) || 0), 0);
      const night = days.filter((d) => d.source !== 'str').sort((a, b) => total(b) - total(a) || (a.date < b.date ? -1 : 1))[0];
      const first = days[0].date;
      const last = days[days.length - 1].date;
      const span = (from, to) => (from === to ? from : `${from} – ${to}`);
      const back = (n) => new Date(Date.parse(last + 'T00:00:00Z') - (n - 1) * 86400e3).toISOString().slice(0, 10);
      const inside = (n) => days.filter((d) => d.date >= back(n));
      const VIEWS = [
        ['daily', `#/daily/${night.date}`, `Nacht vom ${night.date}`],
        ['overview', '#/overview', `Zeitraum ${span(inside(90)[0].date, last)}`],
        ['stats', '#/stats', `Zeitraum ${span(first, last)}`],
        // A period never starts before the first day of data.
        ['report', '#/report', `Zeitraum ${span(back(30) < first ? first : back(30), last)}`],
        ['doctor', '#/doctor', `Zeitraum ${span(first, last)}`],
        ['device', '#/device', `Zeitraum ${span(first, last)}`],
        // The professional report of 30 days, after a view of another
        // route, so that the report is drawn anew for its period.
        ['doctor30', '#/doctor', `Zeitraum ${span(back(30) < first ? first : back(30), last)}`],
        // Both ranges of the comparison, as its columns name them.
        ['compare', '#/compare', 'Zeitraum '],
      ];
      // The period each report prints: "My report" 30 days, the
      // professional report all nights and 30 days.
      const stored = (v) => (v === 'report' || v === 'doctor30' ? '30' : '"all"');
      const routed = (v) => (v === 'doctor30' ? 'doctor' : v);
      const counts = {};
      await withPage(browser, async (page) => {
        await page.addInitScript(() => {
          if (!sessionStorage.getItem('set')) {
            sessionStorage.setItem('set', '1');
            localStorage.setItem('plm.rp', '"all"');
            localStorage.setItem('plm.range', '90');
          }
        });
        await openShell(page, app.url, { ack: true, hash: '#/overview' });
        await page.waitForFunction((n) => S.state && S.state.profile && S.state.profile.name === n, NAME);
        for (const theme of ['light', 'dark']) {
          if (await page.evaluate(() => S.theme) !== theme) await page.click('#themeBtn');
          for (const [view, hash, shown] of VIEWS) {
            // The summary's page is the same from either theme.
            if (view === 'doctor30' && theme === 'dark') continue;
            const what = `${card} ${view} ${theme}`;
            await page.evaluate(([v, h]) => {
              localStorage.setItem('plm.rp', v);
              location.hash = h;
            }, [stored(view), hash]);
            await waitView(page, routed(view));
            const screen = JSON.parse(JSON.stringify(await page.evaluate(`(${SCREEN[view]})()`)).replace(/[\u2066-\u2069]/g, ''));
            const screenWidth = view === 'daily' ? await page.evaluate(() => S.night.chartInfo.find((c) => c.id === 'flow').u.width) : 0;
            if (view === 'daily') await page.evaluate(installProbe, [FLOW_LIGHT, FLOW_DARK]);
            const { file, pages } = await print(page, `${card}-${view}-${theme}`);
            counts[view] = pages.length;
            const all = pages.join('\n');

            // The head and foot of every page.
            pages.forEach((p, i) => {
              for (const want of [`Pellumor v${VERSION}`, `Profil: ${NAME}`, shown, `Gedruckt am ${today()}`, `Seite ${i + 1} von ${pages.length}`]) {
                assert.ok(p.includes(want), `${what}: page ${i + 1} of ${pages.length} lacks ${JSON.stringify(want)}:\n${p.slice(0, 400)}`);
              }
            });
            assert.ok(!/Drucken/.test(all), `${what}: no buttons on paper`);

            if (view === 'daily') {
              const rows = all.split('\n').filter((l) => /^\s*\d{2}:\d{2}:\d{2}\s+\S.*\s\d+\s?s\s*$/.test(l));
              assert.equal(rows.length, screen.events, `${what}: every event of the list`);
              for (const s of screen.settings) assert.ok(all.includes(s), `${what}: setting ${s}`);
              const log = await page.evaluate(() => window.printLog);
              assert.deepEqual(log.map((l) => l.when), ['before', 'after'], what);
              const [during, later] = log;
              assert.equal(during.theme, 'light', what);
              assert.equal(during.width, during.box, `${what}: the flow chart as wide as its box on paper`);
              assert.ok(during.width < screenWidth && during.width > 500, `${what}: paper width ${during.width}, screen ${screenWidth}`);
              assert.ok(during.light > 50 && during.dark === 0, `${what}: the flow curve in the light colour on paper ${JSON.stringify(during)}`);
              assert.equal(later.theme, theme, `${what}: the screen's theme is back`);
              assert.equal(later.width, screenWidth, `${what}: the screen's width is back`);
              const [light, dark] = theme === 'dark' ? [later.dark, later.light] : [later.light, later.dark];
              assert.ok(light > 50 && dark === 0, `${what}: the screen's colour is back ${JSON.stringify(later)}`);
              const [onPaperLight, onPaperDark] = paperPixels(file, tmp, [FLOW_LIGHT, FLOW_DARK]);
              assert.ok(onPaperLight > 50 && onPaperDark === 0, `${what}: flow pixels on paper light ${onPaperLight}, dark ${onPaperDark}`);
            } else if (view === 'stats') {
              assert.equal(screen.heads.length, 6, what);
              for (const [label, range] of screen.heads) {
                assert.ok(all.includes(label), `${what}: column ${label}`);
                // The dates of a column may wrap under its heading.
                for (const date of range.split(/\s*→\s*/).filter(Boolean)) assert.ok(all.includes(date), `${what}: ${label} ${date}`);
              }
              // A long row label may wrap within its cell.
              for (const r of screen.rows) {
                for (const word of r.split(/\s+/)) assert.ok(all.includes(word), `${what}: row ${r}`);
              }
            } else if (view === 'overview') {
              for (const title of screen.titles) assert.ok(all.includes(title), `${what}: chart ${title}`);
            } else if (view === 'doctor' || view === 'doctor30') {
              if (view === 'doctor') assert.equal(screen.nights.length, days.length, what);
              else assert.deepEqual(screen.nights, inside(30).map((d) => d.date).reverse(), what);
              // Every therapy period of the report's period: its first and its last date.
              const periods = all.split('\n').filter((l) => /^\s*\d{4}-\d{2}-\d{2}\s+\d{4}-\d{2}-\d{2}\s+\d/.test(l));
              assert.ok(screen.periods > 0, what);
              assert.equal(periods.length, screen.periods, `${what}: every therapy period`);
              for (const d of screen.nights) {
                // A night's row ends with where its figures come from.
                const re = new RegExp(`^\\s*${escRe(d)}\\s.*\\b(DATALOG|STR)\\s*$`);
                const n = all.split('\n').filter((l) => re.test(l)).length;
                assert.equal(n, 1, `${what}: night ${d} on ${n} lines`);
              }
              if (view === 'doctor30') {
                // Read in the order of drawing: the layout mode splits words
                // of the settings' columns across lines.
                const first = execFileSync('pdftotext', ['-raw', '-l', '1', file, '-'], { encoding: 'utf8' })
                  .replace(/[\u2066-\u2069]/g, '');
                // The first page is the summary, whole and alone: figures,
                // data quality, every setting in effect and every setting
                // changed; the trends and the nights begin on the next.
                for (const want of ['Nutzung / Compliance', 'Atmungsereignisse', 'OAI', 'CAI', 'HI (Hypopnoen)', 'UAI',
                  'Leckage 95. Perzentil', 'Druck', 'Datenqualität', 'Gerät und Einstellungen', 'Einstellungsänderungen im Zeitraum',
                  ...screen.settings, ...screen.changed]) {
                  // A long name may wrap within its cell.
                  assert.ok(first.replace(/\s+/g, ' ').includes(want.replace(/\s+/g, ' ')), `${what}: the summary page lacks ${want}`);
                }
                for (const later of ['Therapiephasen', 'Verläufe', 'Nächte im Einzelnen']) assert.ok(!pages[0].includes(later), `${what}: ${later} on page 1`);
                assert.ok(pages[1].includes('Therapiephasen'), `${what}: page 2 begins with the therapy periods`);
                assert.ok(pages.length <= MOST_PAGES_30[card], `${what}: ${pages.length} pages`);
              }
            } else if (view === 'compare') {
              assert.equal(screen.spans.length, 2, what);
              const both = screen.spans.map(([from, to]) => span(from, to)).join(' | ');
              pages.forEach((p, i) => assert.ok(p.includes(both), `${what}: page ${i + 1} names ${both}`));
              for (const r of screen.rows) {
                for (const word of r.split(/\s+/)) assert.ok(all.includes(word), `${what}: row ${r}`);
              }
            } else if (view === 'device') {
              // A change's row: its date, then the setting; a therapy
              // period's row: its first and its last date.
              const rows = all.split('\n').filter((l) => /^\s*\d{4}-\d{2}-\d{2}\s+(?!\d{4}-)\S.*→/.test(l));
              assert.equal(rows.length, screen.changes, `${what}: every setting change`);
              const periods = all.split('\n').filter((l) => /^\s*\d{4}-\d{2}-\d{2}\s+\d{4}-\d{2}-\d{2}\s+\d/.test(l));
              assert.equal(periods.length, screen.periods, `${what}: every therapy period`);
            }
            if (ci === 0 && theme === 'dark') pictures(file, `de-${view}`, 3);
          }
        }

        // Persian: the same pages from right to left, numbers and charts
        // left to right; looked at in the pictures.
        if (ci === 0) {
          await page.click('#langsw button[data-lang="fa"]');
          for (const [view, hash] of VIEWS) {
            await page.evaluate(([v, h]) => {
              localStorage.setItem('plm.rp', v);
              location.hash = h;
            }, [stored(view), hash]);
            await waitView(page, routed(view));
            const { file, pages } = await print(page, `fa-${view}`);
            pages.forEach((p, i) => {
              // The text extraction reorders combining marks of Persian
              // words: look for words without them, and the page numbers.
              const plain = p.replace(/[\u202a-\u202e]/g, '');
              for (const want of [`Pellumor v${VERSION}`, 'تاریخ چاپ', 'نمایه']) {
                assert.ok(plain.includes(want), `fa ${view}: page ${i + 1} lacks ${want}`);
              }
              // Right-to-left lines come out in either order of their runs.
              const n = i + 1;
              const m = pages.length;
              assert.match(plain, new RegExp(`(^|\\D)(${n}\\s*از\\s*${m}|${m}\\s*از\\s*${n})(\\D|$)`), `fa ${view}: page ${n} of ${m}`);
            });
            pictures(file, `fa-${view}`, 3);
          }
          await page.click('#langsw button[data-lang="de"]');
        }
      });
      t.diagnostic(`${card} pages: ${JSON.stringify(counts)}`);
    });
  }
});
