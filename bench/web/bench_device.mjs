// Speed of the device view over ten years of daily device values whose
// settings change often, in headless Chromium against the real program:
// the view with its changes table drawn in parts, beside the same table
// drawn whole (every row at once) and the view of a month, measured in the
// same run. Each figure is the time from the start of the drawing until
// the page has been laid out and painted, the median of several rounds.
//
// Environment: see common.mjs. Options: -rounds N (default 7).
import {
  keptCard, launch, median, openPage, option, ratioLine, run, startProgram,
} from './common.mjs';

const ROUNDS = Math.max(1, Number(option('rounds', 7)) || 7);
const DAYS = 3650;

// A small card to have a source loaded; the summaries themselves are made
// in the page, since a generated card keeps its settings.
const card = () => keptCard('device-small', ['-nights', '10', '-detail', '1', '-seed', '5', '-serial', 'BENCHDEV1']);

async function main() {
  const app = await startProgram(['-data', card()]);
  const browser = await launch();
  try {
    const { page, context } = await openPage(browser, app.url, '#/help');
    const info = await page.evaluate((n) => {
      // Forty settings, each changing every 30 days, beside a few other values.
      const days = (count) => Array.from({ length: count }, (_, d) => {
        const str = { Mode: 1, AHI: 2, Duration: 420 };
        for (let k = 0; k < 40; k++) str['S.Setting' + k] = Math.floor(d / 30) + k;
        return { date: tsDay(dayTs('2015-01-01') + d * 86400), source: 'detail', sessions: 1, str, mode: 'AutoSet' };
      });
      window.benchDays = { long: days(n), month: days(30) };
      // Tables are laid out and painted after the frame's callbacks: the
      // time runs until the task after that frame, with the layout forced.
      const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      window.benchTime = async (fn) => {
        history.replaceState(null, '', '#/help');
        route();
        await painted();
        const t0 = performance.now();
        fn();
        void document.body.offsetHeight;
        await painted();
        return performance.now() - t0;
      };
      window.benchShow = (which) => {
        S.days = benchDays[which];
        history.replaceState(null, '', '#/device');
        route();
      };
      // The whole table: every part drawn by scrolling, kept as markup.
      benchShow('long');
      const box = document.querySelector('.chgscroll');
      for (let k = 0; k < 100; k++) {
        box.scrollTop = box.scrollHeight;
        box.dispatchEvent(new Event('scroll'));
      }
      window.benchWhole = document.querySelector('#main .view').innerHTML;
      return { changes: settingChanges(benchDays.long).length, rows: document.querySelectorAll('tr.chg').length };
    }, DAYS);
    if (info.rows !== info.changes) throw new Error(`the whole table has ${info.rows} of ${info.changes} rows`);

    const rounds = { month: [], parts: [], whole: [], walk: [] };
    for (let r = 0; r < ROUNDS; r++) {
      rounds.month.push(await page.evaluate(() => benchTime(() => benchShow('month'))));
      rounds.parts.push(await page.evaluate(() => benchTime(() => benchShow('long'))));
      rounds.whole.push(await page.evaluate(() => benchTime(() => {
        S.days = benchDays.long;
        settingChanges(S.days);
        document.querySelector('#main .view').innerHTML = benchWhole;
      })));
      rounds.walk.push(await page.evaluate(() => {
        const t0 = performance.now();
        settingChanges(benchDays.long);
        return performance.now() - t0;
      }));
    }
    await context.close();

    const line = ratioLine(median(rounds.month), 40);
    console.log(`device view: ${DAYS} days, ${info.changes} setting changes, ${ROUNDS} rounds, medians`);
    line('baseline: the view of 30 days', rounds.month);
    line('the view, changes drawn in parts', rounds.parts);
    line('the same table drawn whole', rounds.whole);
    line('the change walk alone', rounds.walk);
  } finally {
    await browser.close();
    await app.stop();
  }
}

run(main);
