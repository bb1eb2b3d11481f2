// Speed of the overview over three years of nights, in headless Chromium
// against the real program: the overview with every night ("all"), the
// statistics table, and a change of period. Each figure is the time from
// the start of the drawing to the next animation frame (the charts paint
// by then), the median of several rounds, beside a baseline measured in
// the same run: one empty chart of the same size as an overview chart.
// Canvases are drawn in software here, so the ratios say more than the
// milliseconds.
//
// Environment: see common.mjs. Options: -rounds N (default 7).
import {
  installViewTiming, launch, median, openPage, option, ratioLine, run, startProgram, yearsCard,
} from './common.mjs';

const ROUNDS = Math.max(1, Number(option('rounds', 7)) || 7);
const NIGHTS = 1100;

async function main() {
  const app = await startProgram(['-data', yearsCard(NIGHTS)]);
  const browser = await launch();
  try {
    const { page, context } = await openPage(browser, app.url, '#/help');
    const nights = await page.evaluate(() => S.days.length);

    await installViewTiming(page);

    const rounds = { baseline: [], overview: [], stats: [], switch: [] };
    const perPeriod = {};
    for (let r = 0; r < ROUNDS; r++) {
      // Baseline: one empty chart as wide and high as an overview chart.
      await page.evaluate(() => benchShow('#/help'));
      rounds.baseline.push(await page.evaluate(() => {
        const box = document.createElement('div');
        box.style.width = (document.querySelector('#main .view').clientWidth - 38) + 'px';
        document.querySelector('#main .view').prepend(box);
        let u;
        return benchTime(() => {
          u = new uPlot({
            width: box.clientWidth, height: 200, legend: { show: false },
            axes: [axisStyle(), axisStyle()], series: [{}, { stroke: css('--accent') }],
          }, [[], []], box);
        }).then((ms) => {
          u.destroy();
          box.remove();
          return ms;
        });
      }));

      await page.evaluate(() => { S.range = 'all'; });
      rounds.overview.push(await page.evaluate(() => benchTime(() => benchShow('#/overview'))));
      // A change of period: every period in turn, ending with "all".
      for (const p of [365, 180, 90, 30, 7, 'all']) {
        const ms = await page.evaluate((v) => benchTime(() => document.querySelector(`.rangesel [data-range="${v}"]`).click()), p);
        rounds.switch.push(ms);
        (perPeriod[p] ||= []).push(ms);
      }
      rounds.stats.push(await page.evaluate(() => benchTime(() => benchShow('#/stats'))));
    }
    const check = await page.evaluate(() => ({ charts: S.charts.length, rows: document.querySelectorAll('.sttab tbody tr').length }));
    await context.close();

    const line = ratioLine(median(rounds.baseline), 34);
    console.log(`overview of ${nights} nights, ${ROUNDS} rounds, medians (statistics table: ${check.rows} rows)`);
    line('baseline: one empty chart', rounds.baseline);
    line('overview, all nights', rounds.overview, 300);
    line('statistics table', rounds.stats, 100);
    line('change of period (any)', rounds.switch, 200);
    for (const [p, v] of Object.entries(perPeriod)) line(`  to ${p === 'all' ? 'all' : p + ' days'}`, v);
    console.log(`change of period, slowest single round: ${Math.max(...rounds.switch).toFixed(1)} ms`);
  } finally {
    await browser.close();
    await app.stop();
  }
}

run(main);
