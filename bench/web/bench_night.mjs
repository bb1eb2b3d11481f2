// The night view on the longest real night (aircurve10-vauto 2025-02-02,
// or whichever night of the real cards is longest), for this build and,
// with -before PATH, an older program measured in the same run, the two
// taking turns round by round:
//   open  — from setting "#/daily/DATE" until the view is drawn (the
//           frame after the build), with its split: the /api/day request,
//           the decoding of the curves and the building of the charts;
//           as a ratio to an empty chart of the same width built and drawn;
//           and until the charts far below the view have drawn their
//           curves as well (in the idle time after that frame);
//   step  — one zoom or pan step until the next frame, with the flow chart
//           in view (median of 50 steps at many spans, and the share of
//           them painted in the next frame), and the same at the whole
//           night; the decoder's count before and after, which must not
//           change. Steps a frame apart are one running gesture, which
//           draws its wide lines thin until it rests; "single" is one step
//           after a rest (median of 8), drawn as it stands.
// With -gen a generated card of full nights is measured as well.
// Options: -runs N (opens per round, default 3), -rounds N (default 2),
// -before PATH, -gen.
import os from 'node:os';
import path from 'node:path';
import { readdirSync } from 'node:fs';
import {
  baseline, cardsDir, frameSteps, genCard, launch, median, ms, openPage, option, run, startProgram,
} from './common.mjs';

const RUNS = Math.max(1, Number(option('runs', 3)) || 3);
const ROUNDS = Math.max(1, Number(option('rounds', 2)) || 2);
const BEFORE = option('before', '');
const GEN = process.argv.includes('-gen');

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
        // Charts far from the view draw their curves after the frame that
        // shows the view; `all` is when the last of them has.
        const until = performance.now() + 10000;
        while (n.charts.some((u) => u.curvesOwed) && performance.now() < until) await new Promise((r) => setTimeout(r, 5));
        return {
          total: n.timing.drawn - t0,
          all: performance.now() - t0,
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

// One round on one program: opens, then steps with the flow chart in view.
async function round(browser, app, date) {
  const { page, context } = await openPage(browser, app.url, '#/overview');
  try {
    const opens = [];
    for (let i = 0; i < RUNS; i++) opens.push(await openNight(page, date));
    const base = await baseline(page, opens[0].width, 140);
    await page.evaluate(async () => {
      const flow = document.querySelector('#main .nchart[data-group="flow"]');
      if (flow) flow.scrollIntoView({ block: 'start' });
      for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(() => r()));
    });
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
    const single = [];
    for (let i = 0; i < 8; i++) {
      await page.waitForTimeout(400);
      single.push(...await frameSteps(page, `zoomBy(${i % 2 ? 1 / 0.7 : 0.7});`, 1));
    }
    return { opens, base, steps, whole, single, decodedAgain: after !== before };
  } finally {
    await context.close();
  }
}

function report(label, rs) {
  const opens = rs.flatMap((r) => r.opens);
  const pick = (k) => median(opens.map((o) => o[k]));
  const bBuild = median(rs.flatMap((r) => r.base.build));
  const bStep = median(rs.flatMap((r) => r.base.steps));
  const steps = rs.flatMap((r) => r.steps);
  const sync = rs.flatMap((r) => r.steps.sync);
  const whole = rs.flatMap((r) => r.whole);
  const p90 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(0.9 * (xs.length - 1))];
  // Steps are painted in whole frames: the share that made the next one
  // (within a tenth of the empty chart's step) tells more than a median
  // that sits on a frame's edge.
  const inFrame = (xs) => Math.round((100 * xs.filter((v) => v <= 1.1 * bStep).length) / xs.length);
  const o = opens[0];
  console.log(`  ${label}: ${o.charts} charts, ${o.points} points`);
  console.log(`    open   ${ms(pick('total'))} (request ${ms(pick('request'))}, decode ${ms(pick('decode'))}, ` +
    `build ${ms(pick('build'))}; median of ${opens.length}) = ${(pick('total') / bBuild).toFixed(1)}× an empty chart's build (${ms(bBuild)}); ` +
    `every chart's curves drawn: ${ms(pick('all'))}`);
  console.log(`    step   ${ms(median(steps))} median, p90 ${ms(p90(steps))} of ${steps.length} zoom/pan steps, flow chart in view; ` +
    `${ms(median(sync))} of it the step itself; ${inFrame(steps)} % in the next frame; whole night shown: ${ms(median(whole))}; ` +
    `= ${(median(steps) / bStep).toFixed(1)}× an empty chart's step (${ms(bStep)}); ` +
    `single step after a rest: ${ms(median(rs.flatMap((r) => r.single)))}`);
  if (rs.some((r) => r.decodedAgain)) console.log('    ** curves decoded again while zooming **');
  return !rs.some((r) => r.decodedAgain);
}

const load = () => os.loadavg().map((v) => v.toFixed(2)).join(' ');

// Measures one card's longest night on every program, taking turns.
async function measureCard(browser, programs, args, title) {
  const apps = [];
  try {
    for (const p of programs) apps.push(await startProgram([...args], p));
    const night = await longestNight(apps[0]);
    console.log(`${title}: ${night.date}, ${night.hours.toFixed(2)} h`);
    const res = programs.map(() => []);
    for (let r = 0; r < ROUNDS; r++) {
      for (let i = 0; i < apps.length; i++) res[i].push(await round(browser, apps[i], night.date));
    }
    let ok = true;
    programs.forEach((p, i) => { ok = report(i === 0 ? `this build (${p})` : `before (${p})`, res[i]) && ok; });
    return ok;
  } finally {
    for (const a of apps) await a.stop();
  }
}

async function main() {
  const programs = [process.env.PELLUMOR_BIN, ...(BEFORE ? [BEFORE] : [])];
  const browser = await launch();
  let ok = true;
  console.log(`night view; load average at start ${load()}`);
  try {
    // The real card with the longest night.
    const cards = cardsDir();
    let best = null;
    {
      const app = await startProgram([]);
      try {
        for (const name of readdirSync(cards, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name).sort()) {
          const dir = path.join(cards, name);
          await app.open(dir);
          const n = await longestNight(app);
          if (!best || n.hours > best.hours) best = { dir, name, hours: n.hours };
        }
      } finally {
        await app.stop();
      }
    }
    if (!best) throw new Error(`no real card in ${cards}`);
    ok = (await measureCard(browser, programs, ['-data', best.dir], `real card ${best.name}, its longest night`)) && ok;
    if (GEN) {
      const gen = genCard(['-nights', '4', '-detail', '4', '-seed', '11', '-oximeter', 'on', '-serial', 'BENCH1']);
      ok = (await measureCard(browser, programs, ['-data', gen], 'generated card, its longest night')) && ok;
    }
  } finally {
    await browser.close();
  }
  console.log(`load average at end ${load()}`);
  if (!ok) process.exitCode = 1;
}

run(main);
