// What every browser benchmark shares: the program of this build in a home
// of its own, headless Chromium, time measured in the page and a baseline
// measured in the same run. Times in the page are performance.now() around
// the work and one requestAnimationFrame after it, so that the drawing the
// work caused is counted. The machine is shared and draws canvases in
// software: compare the figures with the baseline of the same run rather
// than with absolute times.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.PELLUMOR_CHROMIUM || '/usr/bin/chromium';

// -program, -gencard, -cards (the wrapper made by CMake passes them), -runs.
export function parseArgs(argv) {
  const out = { runs: 5 };
  for (let i = 0; i < argv.length; i++) {
    const m = /^--?(\w+)$/.exec(argv[i]);
    if (!m || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    out[m[1]] = argv[++i];
  }
  out.runs = Number(out.runs) || 5;
  for (const k of ['program', 'gencard']) {
    if (!out[k] || !existsSync(out[k])) throw new Error(`-${k}: not found: ${out[k]}`);
  }
  return out;
}

const tmpdirs = new Set();
const procs = new Set();
process.on('exit', () => {
  for (const p of procs) {
    try { p.kill('SIGKILL'); } catch (e) { /* gone */ }
  }
  for (const d of tmpdirs) rmSync(d, { recursive: true, force: true });
});

export function tempDir(prefix) {
  const d = mkdtempSync(path.join(os.tmpdir(), prefix));
  tmpdirs.add(d);
  return d;
}

// Writes a synthetic card with the generator; returns its folder.
export function genCard(gencard, args) {
  const out = path.join(tempDir('pellumor-bench-card-'), 'card');
  const r = spawnSync(gencard, ['-out', out, ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`gencard failed: ${r.stderr}`);
  return out;
}

// Starts the program without a window in a home of its own; resolves with
// its address once it listens.
export async function startProgram(program, args = []) {
  const dir = tempDir('pellumor-bench-');
  const bin = path.join(dir, 'bin');
  mkdirSync(bin);
  mkdirSync(path.join(dir, 'home'));
  // Every browser the launcher might start exits at once.
  for (const name of ['microsoft-edge', 'google-chrome', 'chromium', 'chromium-browser', 'xdg-open']) {
    writeFileSync(path.join(bin, name), '#!/bin/sh\nexit 0\n');
    chmodSync(path.join(bin, name), 0o755);
  }
  const proc = spawn(program, ['-port', '0', '-nobrowser', ...args], {
    env: {
      ...process.env,
      HOME: path.join(dir, 'home'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      PATH: bin + path.delimiter + (process.env.PATH || ''),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  procs.add(proc);
  let log = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (s) => { log += s; });
  const deadline = Date.now() + 180000;
  for (;;) {
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log);
    if (m) break;
    if (proc.exitCode !== null) throw new Error(`program ended:\n${log}`);
    if (Date.now() > deadline) throw new Error(`program did not listen:\n${log}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const url = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log)[1];
  return {
    url,
    async api(p, opts) {
      const r = await fetch(url + p.replace(/^\//, ''), opts);
      const body = await r.json();
      if (!r.ok) throw new Error(`${p}: ${body.error || r.status}`);
      return body;
    },
    // Opens another source and waits for the load to end.
    async open(source) {
      return this.api('api/open', { method: 'POST', body: JSON.stringify({ path: source }), headers: { 'Content-Type': 'application/json' } });
    },
    async stop() {
      try { await fetch(url + 'api/quit', { method: 'POST' }); } catch (e) { /* going */ }
      await new Promise((r) => setTimeout(r, 300));
      try { proc.kill('SIGKILL'); } catch (e) { /* gone */ }
      procs.delete(proc);
    },
  };
}

export async function launch() {
  const args = ['--disable-dev-shm-usage', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

// A page of the program with the purpose notice acknowledged, opened at
// `hash` and waited for until the shell has drawn.
export async function openPage(browser, url, hash = '') {
  const context = await browser.newContext({ viewport: { width: 1440, height: 920 }, locale: 'de-DE' });
  await context.addInitScript(() => {
    try { localStorage.setItem('plm.purposeAck', '1'); } catch (e) { /* about:blank */ }
  });
  const page = await context.newPage();
  await page.goto(url + hash);
  await page.waitForSelector('#main[data-view]', { state: 'attached' });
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
