// Speed of the comparison of two ranges over three years of nights, in
// headless Chromium against the real program: the comparison of the first
// and the last year, the default comparison (the last two therapy periods,
// found by walking every setting change), and the periods table alone.
// Each figure is the time from the start of the drawing to the next
// animation frame, the median of several rounds, beside a baseline
// measured in the same run: the same view drawn with no nights at all.
// Canvases are drawn in software here, so the ratios say more than the
// milliseconds.
//
// Environment: see common.mjs. Options: -rounds N (default 7).
import {
  installViewTiming, launch, median, openPage, option, ratioLine, run, startProgram, yearsCard,
} from './common.mjs';

const ROUNDS = Math.max(1, Number(option('rounds', 7)) || 7);
const NIGHTS = 1100;
const LIMIT_MS = 300;

async function main() {
  const app = await startProgram(['-data', yearsCard(NIGHTS)]);
  const browser = await launch();
  try {
    const { page, context } = await openPage(browser, app.url, '#/help');
    const info = await page.evaluate(() => {
      const d = S.days;
      const first = d[0].date;
      const last = d[d.length - 1].date;
      const shift = (date, n) => tsDay(dayTs(date) + n * 86400);
      return {
        nights: d.length,
        periods: therapyPeriods().length,
        pair: `${first}..${shift(first, 364)}/${shift(last, -364)}..${last}`,
      };
    });

    await installViewTiming(page);

    const rounds = { empty: [], ranges: [], periods: [], table: [] };
    for (let r = 0; r < ROUNDS; r++) {
      // Baseline: the comparison with no nights loaded.
      rounds.empty.push(await page.evaluate(async (pair) => {
        const days = S.days;
        S.days = [];
        try {
          return await benchTime(() => benchShow('#/compare/' + pair));
        } finally {
          S.days = days;
        }
      }, info.pair));
      await page.evaluate(() => benchShow('#/help'));
      rounds.ranges.push(await page.evaluate((pair) => benchTime(() => benchShow('#/compare/' + pair)), info.pair));
      await page.evaluate(() => benchShow('#/help'));
      rounds.periods.push(await page.evaluate(() => benchTime(() => benchShow('#/compare'))));
      rounds.table.push(await page.evaluate(() => benchTime(() => {
        const box = document.createElement('div');
        box.innerHTML = periodsTable();
        document.querySelector('#main .view').appendChild(box);
      })));
    }
    const check = await page.evaluate(() => ({
      rows: document.querySelectorAll('.cmptab tbody tr').length,
      hash: decodeURIComponent(location.hash),
    }));
    await context.close();

    const line = ratioLine(median(rounds.empty), 38);
    console.log(`comparison over ${info.nights} nights, ${info.periods} therapy periods, ${ROUNDS} rounds, medians ` +
      `(table: ${check.rows} rows)`);
    line('baseline: the comparison without nights', rounds.empty);
    line('first year against last year', rounds.ranges, LIMIT_MS);
    line('default: the last two periods', rounds.periods, LIMIT_MS);
    line('periods table alone', rounds.table);
  } finally {
    await browser.close();
    await app.stop();
  }
}

run(main);
