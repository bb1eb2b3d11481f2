// What the browser benchmarks share: the program of this build and Debian's
// Chromium, started as the browser tests start them (tests/web/harness.mjs),
// time measured in the page, and a baseline measured in the same run.
// Times in the page are performance.now() around the work and one
// requestAnimationFrame after it, so that the drawing the work caused is
// counted. The machine is shared and draws canvases in software: compare
// the figures with the baseline of the same run rather than with absolute
// times.
//
// Environment (set by the wrappers in the build tree): PELLUMOR_BIN,
// PELLUMOR_GENCARD, PELLUMOR_CARDS (else ../shared/cards beside the
// repository), PELLUMOR_BENCH_DATA (where generated cards are kept between
// runs, else ./bench-data).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cardsDir, launchBrowser, openShell, startApp } from '../../tests/web/harness.mjs';

export { cardsDir };

// Options of the form -name value.
export function option(name, def) {
  const argv = process.argv.slice(2);
  const i = argv.indexOf('-' + name);
  return i >= 0 && argv[i + 1] !== undefined ? argv[i + 1] : def;
}

const tmpdirs = new Set();
process.on('exit', () => {
  for (const d of tmpdirs) rmSync(d, { recursive: true, force: true });
});

function runGencard(out, args) {
  const gencard = process.env.PELLUMOR_GENCARD;
  if (!gencard || !existsSync(gencard)) throw new Error(`card generator not found: ${gencard} (set PELLUMOR_GENCARD)`);
  const r = spawnSync(gencard, ['-out', out, ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`gencard failed: ${r.stderr}`);
}

// Writes a synthetic card with the generator into a folder removed at the
// end; returns the card's folder.
export function genCard(args) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'pellumor-bench-card-'));
  tmpdirs.add(dir);
  const out = path.join(dir, 'card');
  runGencard(out, args);
  return out;
}

// A synthetic card kept between runs as `name` in PELLUMOR_BENCH_DATA, so
// that a large one is written only once. It is written beside its place
// and renamed into it: a run broken off never leaves half a card there.
export function keptCard(name, args) {
  const dataDir = process.env.PELLUMOR_BENCH_DATA || path.resolve('bench-data');
  const dir = path.join(dataDir, name);
  if (existsSync(dir)) return dir;
  mkdirSync(dataDir, { recursive: true });
  const tmp = dir + '.tmp';
  rmSync(tmp, { recursive: true, force: true });
  runGencard(tmp, args);
  renameSync(tmp, dir);
  return dir;
}

// The program in a home of its own, with two helpers: api(path, options)
// and open(source), which replaces the data source and waits for the load.
// `program` runs another build than this one (a benchmark's "before").
export async function startProgram(args = [], program = undefined) {
  const app = await startApp({ args, startTimeoutMs: 300000, ...(program ? { program } : {}) });
  app.api = async (p, opts) => {
    const r = await fetch(app.url + p.replace(/^\//, ''), opts);
    const body = await r.json();
    if (!r.ok) throw new Error(`${p}: ${body.error || r.status}`);
    return body;
  };
  app.open = (source) => app.api('api/open', {
    method: 'POST', body: JSON.stringify({ path: source }), headers: { 'Content-Type': 'application/json' },
  });
  return app;
}

export const launch = launchBrowser;

// A page of the program, opened at `hash` with the purpose notice
// acknowledged, once the shell has drawn.
export async function openPage(browser, url, hash = '') {
  const { page, context } = await browser.newPage();
  await openShell(page, url, { ack: true, hash });
  return { page, context };
}

// Runs `step` (a function source taking the step number) `n` times in the
// page; each time is performance.now() from before the step until the
// next animation frame. Returns the times in ms, and in `.sync` the times
// of the steps themselves (without waiting for the frame).
export async function frameSteps(page, step, n, arg) {
  const r = await page.evaluate(async ({ src, n: count, arg: a }) => {
    const fn = new Function('i', 'arg', src);
    const out = [];
    const sync = [];
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      await fn(i, a);
      sync.push(performance.now() - t0);
      await new Promise((res) => requestAnimationFrame(() => res()));
      out.push(performance.now() - t0);
    }
    return { out, sync };
  }, { src: step, n, arg });
  r.out.sync = r.sync;
  return r.out;
}

// The baseline of this run: an empty chart of the given size built and
// drawn (to the next frame), and one x-range step on it, both in the page.
export async function baseline(page, width, height, n = 20) {
  return page.evaluate(async ({ w, h, count }) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const host = document.createElement('div');
    host.style.cssText = 'position:fixed;left:0;top:0;opacity:0;pointer-events:none';
    document.body.appendChild(host);
    const build = [];
    const steps = [];
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      const u = new uPlot({
        width: w, height: h, legend: { show: false },
        scales: { x: { time: true } },
        series: [{}, { stroke: 'red' }],
      }, [[0, 3600], [0, 1]], host);
      await frame();
      build.push(performance.now() - t0);
      const t1 = performance.now();
      u.batch(() => u.setScale('x', { min: 100 + i, max: 3000 - i }));
      await frame();
      steps.push(performance.now() - t1);
      u.destroy();
    }
    host.remove();
    return { build, steps };
  }, { w: width, h: height, count: n });
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

export const ms = (v) => `${v.toFixed(1)} ms`;

// The card of the overview and comparison benchmarks: three years of
// nights, only the last two with detail files, so that it loads quickly;
// both views work from the summaries alone.
export const yearsCard = (nights) => keptCard(`overview-${nights}n`, ['-nights', String(nights), '-start', '2022-03-01',
  '-detail', '2', '-seed', '11', '-oximeter', 'on', '-serial', 'BENCHOV1']);

// Two helpers in the page: benchTime(fn), a drawing timed up to the next
// frame, and benchShow(hash), a view drawn without a hash change (which
// would draw it twice).
export function installViewTiming(page) {
  return page.evaluate(() => {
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
}

// A printer of one figure a line: its median, and its ratio to `base`
// with the limit it is held to, if any.
export const ratioLine = (base, width) => (name, v, limit) => {
  const m = median(v);
  console.log(`${name.padEnd(width)} ${m.toFixed(1).padStart(8)} ms  ${(m / base).toFixed(1).padStart(6)} × baseline` +
    (limit ? `   (limit ${limit} ms: ${m <= limit ? 'within' : 'OVER'})` : ''));
};

// Runs a benchmark's main; a failure ends the process with status 1.
export function run(main) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
