#!/usr/bin/env node
// How many A4 pages each printable view takes on each real card: prints
// every view to PDF with headless Chromium, as the print button would, and
// counts the pages with pdfinfo. A measurement for notes and reviews, not a
// test: it checks nothing and prints a table.
//
//   node scripts/print-pages.mjs [--bin build/src/app/pellumor] [--lang de] [--theme light] [--keep DIR]
//
// The professional report is printed for 30 and 90 days and for all
// nights; "My report" for 30 days; the night is the one with the most
// events, as the print test chooses it.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cardsDir, launchBrowser, openShell, startApp, waitView, withPage } from '../tests/web/harness.mjs';

const CARDS = ['airsense10-autoset', 'aircurve10-vauto', 'airsense11-autoset'];

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const program = path.resolve(option('bin', 'build/src/app/pellumor'));
const lang = option('lang', 'de');
const theme = option('theme', 'light');
const keep = option('keep', '');

// [column, route, stored report period]
const VIEWS = [
  ['night', null, null],
  ['overview', '#/overview', null],
  ['stats', '#/stats', null],
  ['report30', '#/report', 30],
  ['doctor30', '#/doctor', 30],
  ['doctor90', '#/doctor', 90],
  ['doctorAll', '#/doctor', 'all'],
  ['device', '#/device', null],
];

const pagesOf = (file) => Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);

async function main() {
  const tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-pages-'));
  const browser = await launchBrowser();
  const table = {};
  try {
    for (const card of CARDS) {
      const app = await startApp({ program, args: ['-data', path.join(cardsDir(), card)], startTimeoutMs: 120000 });
      try {
        const days = (await (await fetch(app.url + 'api/overview')).json()).days;
        const total = (d) => Object.values(d.counts || {}).reduce((a, b) => a + (Number(b) || 0), 0);
        const night = days.filter((d) => d.source !== 'str').sort((a, b) => total(b) - total(a) || (a.date < b.date ? -1 : 1))[0];
        const row = { nights: days.length };
        await withPage(browser, async (page) => {
          await page.addInitScript(([l, th]) => {
            if (sessionStorage.getItem('set')) return;
            sessionStorage.setItem('set', '1');
            localStorage.setItem('plm.lang', JSON.stringify(l));
            localStorage.setItem('plm.theme', JSON.stringify(th));
            localStorage.setItem('plm.range', '90');
          }, [lang, theme]);
          await openShell(page, app.url, { ack: true, hash: '#/overview' });
          for (const [col, route, rp] of VIEWS) {
            const hash = route || `#/daily/${night.date}`;
            const view = hash.slice(2).split('/')[0];
            await page.evaluate(([h, p]) => {
              if (p !== null) localStorage.setItem('plm.rp', JSON.stringify(p));
              // Leave the view first, so that a report drawn for another
              // period is drawn again for this one.
              location.hash = '#/help';
            }, [hash, rp]);
            await page.waitForFunction(() => document.querySelector('#main').dataset.view === 'help');
            await page.evaluate((h) => { location.hash = h; }, hash);
            await waitView(page, view);
            const file = path.join(tmp, `${card}-${col}.pdf`);
            await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
            row[col] = pagesOf(file);
            if (keep) {
              mkdirSync(keep, { recursive: true });
              copyFileSync(file, path.join(keep, path.basename(file)));
            }
          }
        }, { pageErrors: false });
        table[card] = row;
      } finally {
        await app.stop();
      }
    }
  } finally {
    await browser.close();
    rmSync(tmp, { recursive: true, force: true });
  }
  const cols = ['nights', ...VIEWS.map((v) => v[0])];
  const w = Math.max(...CARDS.map((c) => c.length));
  console.log(`pages on A4 (${path.relative(process.cwd(), program) || program}, ${lang}, ${theme})`);
  console.log('card'.padEnd(w) + cols.map((c) => c.padStart(10)).join(''));
  for (const card of CARDS) console.log(card.padEnd(w) + cols.map((c) => String(table[card][c]).padStart(10)).join(''));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
