// The night view on the longest nights there are: a generated card with
// full-rate flow and pressure, and the longest night of the real cards.
// For each night:
//   open  — from setting "#/daily/DATE" until every chart is drawn (the
//           frame after the build), with its split: the /api/day request,
//           the decoding of the curves and the building of the charts;
//   step  — one zoom or pan step over all charts of the night until the
//           next frame (median of 50 steps), with the decoder's count
//           before and after, which must not change;
// beside the baseline of the same run: an empty chart of the same width
// built and drawn, and one x-range step on it.
// Options: -runs N (default 5).
import path from 'node:path';
import { readdirSync } from 'node:fs';
import {
  baseline, cardsDir, frameSteps, genCard, launch, median, ms, openPage, option, startProgram,
} from './common.mjs';

const RUNS = Math.max(1, Number(option('runs', 5)) || 5);

// The night with the most hours among those with curves.
async function longestNight(app) {
  const { days } = await app.api('api/overview');
  const nights = days.filter((d) => d.source === 'detail').sort((a, b) => b.hours - a.hours);
  if (!nights.length) throw new Error('no night with curves');
  return nights[0];
}

async function openNight(page, date) {
  return page.evaluate(async (d) => {
    // Start from another view, so that the night is built from nothing.
    if (!location.hash.startsWith('#/overview')) {
      location.hash = '#/overview';
      await new Promise((r) => setTimeout(r, 200));
    }
    const t0 = performance.now();
    location.hash = '#/daily/' + d;
    for (;;) {
      await new Promise((r) => setTimeout(r, 5));
      const n = S.night;
      if (n && n.date === d && n.timing && n.timing.drawn) {
        return {
          total: n.timing.drawn - t0,
          request: n.timing.request,
          decode: n.timing.decode,
          build: n.timing.build,
          charts: n.charts.length,
          points: n.charts.reduce((a, u) => a + u.data[0].length, 0),
          width: n.box.clientWidth,
        };
      }
    }
  }, date);
}

async function measure(browser, app, label) {
  const night = await longestNight(app);
  const { page, context } = await openPage(browser, app.url, '#/overview');
  try {
    const opens = [];
    for (let i = 0; i < RUNS; i++) opens.push(await openNight(page, night.date));
    const pick = (k) => median(opens.map((o) => o[k]));
    const o = opens[0];
    const base = await baseline(page, o.width, 140);

    const before = await page.evaluate(() => decodeF32.calls);
    // Alternating zoom and pan steps at many spans, as a user would.
    const steps = await frameSteps(page, `
      const k = i % 10;
      if (k < 4) zoomBy(0.6);
      else if (k < 6) panBy(k === 4 ? 0.3 : -0.3);
      else zoomBy(1 / 0.6);
    `, 50);
    const after = await page.evaluate(() => decodeF32.calls);
    const whole = await frameSteps(page, `
      const n = S.night; zoomAll(n.full[0] + (i % 2), n.full[1]);
    `, 10);

    const bBuild = median(base.build);
    const bStep = median(base.steps);
    console.log(`${label}: ${night.date}, ${night.hours.toFixed(2)} h, ${o.charts} charts, ${o.points} points`);
    console.log(`  open   ${ms(pick('total'))}  (request ${ms(pick('request'))}, decode ${ms(pick('decode'))}, ` +
      `build ${ms(pick('build'))}; median of ${opens.length})`);
    console.log(`  step   ${ms(median(steps))} median of ${steps.length} zoom/pan steps over all charts, ` +
      `${ms(median(steps.sync))} of it the step itself (whole night shown: ${ms(median(whole))}, ${ms(median(whole.sync))})`);
    console.log(`  decode count ${before} → ${after} over the steps${before === after ? '' : '  ** decoded again **'}`);
    console.log(`  baseline, empty chart ${o.width}×140: build ${ms(bBuild)}, step ${ms(bStep)}; ` +
      `open = ${(pick('total') / bBuild).toFixed(1)}× baseline build, step = ${(median(steps) / bStep).toFixed(1)}× baseline step`);
    return after === before;
  } finally {
    await context.close();
  }
}

async function main() {
  const browser = await launch();
  let ok = true;
  try {
    // A generated card: the longest of a few full nights with curves.
    const gen = genCard(['-nights', '4', '-detail', '4', '-seed', '11', '-oximeter', 'on', '-serial', 'BENCH1']);
    const app = await startProgram(['-data', gen]);
    try {
      ok = (await measure(browser, app, 'generated card')) && ok;
      // The real card with the longest night.
      const cards = cardsDir();
      let best = null;
      for (const name of readdirSync(cards, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name).sort()) {
        const dir = path.join(cards, name);
        await app.open(dir);
        const n = await longestNight(app);
        if (!best || n.hours > best.hours) best = { dir, name, hours: n.hours };
      }
      if (!best) throw new Error(`no real card in ${cards}`);
      await app.open(best.dir);
      ok = (await measure(browser, app, `real card ${best.name} (its longest night)`)) && ok;
    } finally {
      await app.stop();
    }
  } finally {
    await browser.close();
  }
  if (!ok) process.exitCode = 1;
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
