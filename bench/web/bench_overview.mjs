// Speed of the overview over three years of nights, in headless Chromium
// against the real program: the overview with every night ("all"), the
// statistics table, and a change of period. Each figure is the time from
// the start of the drawing to the next animation frame (the charts paint
// by then), the median of several rounds, beside a baseline measured in
// the same run: one empty chart of the same size as an overview chart.
// Canvases are drawn in software here, so the ratios say more than the
// milliseconds.
//
// Environment (set by the wrapper in the build tree): PELLUMOR_BIN,
// PELLUMOR_GENCARD, PELLUMOR_BENCH_DATA (where the generated card is kept).
// Options: -rounds N (default 7).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, openShell, startApp } from '../../tests/web/harness.mjs';

const argv = process.argv.slice(2);
const opt = (name, def) => {
  const i = argv.indexOf('-' + name);
  return i >= 0 && argv[i + 1] !== undefined ? argv[i + 1] : def;
};
const ROUNDS = Math.max(1, Number(opt('rounds', 7)) || 7);
const NIGHTS = 1100;

const gencard = process.env.PELLUMOR_GENCARD;
const dataDir = process.env.PELLUMOR_BENCH_DATA || path.resolve('bench-data');

// The card: three years of nights, only the last two with detail files so
// that the load stays quick; the overview works from the summaries alone.
function card() {
  const dir = path.join(dataDir, `overview-${NIGHTS}n`);
  if (existsSync(dir)) return dir;
  if (!gencard || !existsSync(gencard)) throw new Error(`card generator not found: ${gencard} (set PELLUMOR_GENCARD)`);
  mkdirSync(dataDir, { recursive: true });
  const tmp = dir + '.tmp';
  rmSync(tmp, { recursive: true, force: true });
  const r = spawnSync(gencard, ['-out', tmp, '-nights', String(NIGHTS), '-start', '2022-03-01', '-detail', '2',
    '-seed', '11', '-oximeter', 'on', '-serial', 'BENCHOV1'], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`gencard failed: ${r.stderr}`);
  renameSync(tmp, dir);
  return dir;
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

async function main() {
  const app = await startApp({ args: ['-data', card()], startTimeoutMs: 300000 });
  const browser = await launchBrowser();
  try {
    const { page, context } = await browser.newPage();
    await openShell(page, app.url, { ack: true, hash: '#/help' });
    const nights = await page.evaluate(() => S.days.length);

    // Helpers in the page: a drawing timed up to the next frame, and a
    // view drawn without a hash change (which would draw it twice).
    await page.evaluate(() => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      window.benchTime = async (fn) => {
        const t0 = performance.now();
        fn();
        await frame();
        return performance.now() - t0;
      };
      window.benchShow = (hash) => {
        history.replaceState(null, '', hash);
        route();
      };
    });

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

    const base = median(rounds.baseline);
    const line = (name, v, limit) => {
      const m = median(v);
      console.log(`${name.padEnd(34)} ${m.toFixed(1).padStart(8)} ms  ${(m / base).toFixed(1).padStart(6)} × baseline` +
        (limit ? `   (limit ${limit} ms: ${m <= limit ? 'within' : 'OVER'})` : ''));
    };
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

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
