// Runs the real program in a home of its own and drives Debian's Chromium
// against it. The program always finds a fake browser first on PATH, so it
// never starts a real window of its own, even without -nobrowser.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const REPO = path.resolve(here, '../..');
export const BIN = process.env.PELLUMOR_BIN || path.join(REPO, 'build/src/app/pellumor');
export const CHROMIUM = process.env.PELLUMOR_CHROMIUM || '/usr/bin/chromium';
export const OUT = process.env.PELLUMOR_TEST_OUT || path.join(os.tmpdir(), 'pellumor-web-test-output');
// The program's version, as package.json gives it to the build.
export const VERSION = JSON.parse(readFileSync(path.join(REPO, 'package.json'), 'utf8')).version;

export function cardsDir() {
  const dir = process.env.PELLUMOR_CARDS || path.resolve(REPO, '../shared/cards');
  if (!existsSync(dir)) throw new Error(`the real cards are missing: ${dir} (set PELLUMOR_CARDS)`);
  return dir;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Programs still running when this process ends, even by a crash, are
// killed (with -nobrowser they would otherwise run forever), and their
// homes removed.
const running = new Set();
const homes = new Set();
process.on('exit', () => {
  for (const p of running) {
    try { p.kill('SIGKILL'); } catch (e) { /* already gone */ }
  }
  for (const d of homes) rmSync(d, { recursive: true, force: true });
});

// Starts the program. Options: args (extra command-line arguments),
// window (true: run without -nobrowser, so that the exit watch runs),
// startTimeoutMs, program (another build of the program), env (extra
// environment). Resolves once the "listening on" line has appeared.
export async function startApp({ args = [], window = false, startTimeoutMs = 20000, program = BIN, env = {} } = {}) {
  if (!existsSync(program)) throw new Error(`program not built: ${program}`);
  const dir = mkdtempSync(path.join(os.tmpdir(), 'pellumor-web-'));
  homes.add(dir);
  const bin = path.join(dir, 'bin');
  mkdirSync(bin);
  mkdirSync(path.join(dir, 'home'));
  // Every browser name the launcher looks for, and the default-browser
  // command: each exits at once, as a window that was closed.
  for (const name of ['microsoft-edge', 'microsoft-edge-stable', 'google-chrome',
    'google-chrome-stable', 'chromium', 'chromium-browser', 'xdg-open']) {
    const f = path.join(bin, name);
    writeFileSync(f, '#!/bin/sh\nexit 0\n');
    chmodSync(f, 0o755);
  }
  const argv = ['-port', '0', ...(window ? [] : ['-nobrowser']), ...args];
  const proc = spawn(program, argv, {
    env: {
      ...process.env,
      ...env,
      HOME: path.join(dir, 'home'),
      XDG_CONFIG_HOME: path.join(dir, 'config'),
      PATH: bin + path.delimiter + (process.env.PATH || ''),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (s) => { stderr += s; });
  running.add(proc);
  const exited = new Promise((resolve) => {
    proc.on('exit', (code, signal) => {
      running.delete(proc);
      resolve({ code, signal, at: Date.now() });
    });
  });
  let exitInfo = null;
  exited.then((e) => { exitInfo = e; });

  const deadline = Date.now() + startTimeoutMs;
  let url = null;
  while (!url) {
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(stderr);
    if (m) {
      url = m[1];
    } else if (exitInfo) {
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`program ended before listening (${exitInfo.code}):\n${stderr}`);
    } else if (Date.now() > deadline) {
      proc.kill('SIGKILL');
      await exited;
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`program did not listen within ${startTimeoutMs} ms:\n${stderr}`);
    } else {
      await sleep(50);
    }
  }

  const app = {
    url,
    dir,
    proc,
    exited,
    get log() { return stderr; },
    get running() { return exitInfo === null; },
    async waitForLog(text, timeoutMs = 10000) {
      const end = Date.now() + timeoutMs;
      while (!stderr.includes(text)) {
        if (Date.now() > end) throw new Error(`log line ${JSON.stringify(text)} did not appear:\n${stderr}`);
        await sleep(50);
      }
    },
    // Ends the program if it still runs, and removes its home.
    async stop() {
      if (exitInfo === null) {
        try { await fetch(url + 'api/quit', { method: 'POST' }); } catch (e) { /* already going */ }
        const done = await Promise.race([exited, sleep(3000).then(() => null)]);
        if (!done) {
          proc.kill('SIGKILL');
          await exited;
        }
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
  return app;
}

// Debian's Chromium, headless. Playwright starts it with a new, empty
// --user-data-dir of its own; each page gets a fresh context on top, so
// every test begins without stored settings.
export async function launchBrowser() {
  const args = [
    '--disable-dev-shm-usage', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args });
  return {
    browser,
    // A page in a context of its own; `errors` collects the page's
    // uncaught exceptions, `violations` what the page's content security
    // policy refused in any page of the context.
    async newPage() {
      const context = await browser.newContext({
        viewport: { width: 1440, height: 920 },
        locale: 'de-DE',
        // Far from UTC, so that a clock time read in local time shows.
        timezoneId: 'America/New_York',
      });
      const violations = [];
      // The browser reports a refusal on the console; the event tells what
      // was refused and where, also for refusals the console leaves out.
      context.on('console', (msg) => {
        if (msg.text().includes('Content Security Policy')) violations.push(msg.text());
      });
      await context.addInitScript(() => {
        document.addEventListener('securitypolicyviolation', (e) => {
          console.error(`Content Security Policy violation: ${e.violatedDirective} blocked ${e.blockedURI || '(inline)'} at ${e.sourceFile}:${e.lineNumber}`);
        });
      });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      return { page, context, errors, violations };
    },
    async close() {
      try { await browser.close(); } catch (e) { /* already gone */ }
    },
  };
}

// Runs fn(page) on a fresh page of its own context (`b` is what
// launchBrowser returns). Options: lang (the stored language before the
// first load), pageErrors (false: uncaught exceptions of the page are not
// checked), message (for the failed check). Anything the page's content
// security policy refused fails the test in any case.
export async function withPage(b, fn, { lang, pageErrors = true, message = 'uncaught errors in the page' } = {}) {
  const { page, context, errors, violations } = await b.newPage();
  try {
    if (lang) {
      await page.addInitScript((l) => {
        try { localStorage.setItem('plm.lang', JSON.stringify(l)); } catch (e) { /* about:blank */ }
      }, lang);
    }
    try {
      await fn(page);
    } catch (e) {
      // A wait that timed out usually has an exception of the page behind it.
      if (errors.length) e.message += `\npage errors:\n${errors.join('\n')}`;
      throw e;
    }
    if (pageErrors) assert.deepEqual(errors, [], message);
    assert.deepEqual(violations, [], 'content security policy violations');
  } finally {
    // A route that forwards a polling request may still be waiting for the
    // program's answer: it must not outlive the page. A page the test
    // closed itself has no routes left to end.
    if (!page.isClosed()) await page.unrouteAll({ behavior: 'ignoreErrors' });
    await context.close();
  }
}

// Opens the program's page and waits until the shell has drawn its first
// view. With `ack` the purpose notice counts as acknowledged beforehand.
// The guided tour covers the window on a first start, and with it other
// tests' clicks and screenshots: it counts as done unless `tour` asks for a
// first-time user.
export async function openShell(page, url, { ack = false, hash = '', tour = false } = {}) {
  if (ack) {
    await page.addInitScript(() => {
      try { localStorage.setItem('plm.purposeAck', '1'); } catch (e) { /* about:blank */ }
    });
  }
  if (!tour) {
    await page.addInitScript(() => {
      try { localStorage.setItem('plm.tour_done', 'true'); } catch (e) { /* about:blank */ }
    });
  }
  await page.goto(url + hash);
  await page.waitForSelector('#main[data-view]', { state: 'attached' });
}

// What /api/state answers for a loaded card, as hand-made pages serve it;
// `extra` adds or replaces fields.
export function loadedState(extra = {}) {
  return {
    app: 'Pellumor',
    version: VERSION,
    os: 'linux',
    loaded: true,
    source: '/home/u/card',
    device: { model: 'AirSense 10 AutoSet', serial: '22201559950', productCode: '37028' },
    profile: { id: '', name: '' },
    loading: { active: false, done: 0, total: 0, seconds: 0 },
    cards: [],
    backup: { running: false, dir: '', serial: '', files: 0, copied: 0, bytes: 0, total: 0, finished: '' },
    ...extra,
  };
}

// Opens the shell at `hash` on a page whose /api answers are hand-made:
// `api` maps a name ("state", "overview", "profiles", …) to the JSON to
// answer /api/<name> with, or to a route handler of its own. `settings`
// are stored under their "plm." keys before the page loads.
export async function openHandMade(page, url, { api = {}, settings = {}, hash = '' } = {}) {
  for (const [name, answer] of Object.entries(api)) {
    await page.route(`**/api/${name}`, typeof answer === 'function' ? answer : (r) => r.fulfill({ json: answer }));
  }
  await page.addInitScript((set) => {
    for (const [k, v] of Object.entries(set)) localStorage.setItem('plm.' + k, JSON.stringify(v));
  }, settings);
  await openShell(page, url, { ack: true, hash });
}

// Waits until view `name` is drawn whole and its fonts have loaded, as
// printing needs it: the night with its charts, a report with its body,
// the device view with its changes table, any other view with its head.
export async function waitView(page, name) {
  await page.waitForFunction((n) => {
    const main = document.querySelector('#main');
    if (main.dataset.view !== n) return false;
    if (n === 'daily') {
      const el = document.querySelector('section.view[data-view="daily"]');
      return !!(S.night && el && el.dataset.ready === '1' && S.night.timing && S.night.timing.drawn);
    }
    if (n === 'report' || n === 'doctor') return !!main.querySelector('.rp');
    if (n === 'device') return !!main.querySelector('.devchanges tbody tr');
    return !!main.querySelector('.vhead');
  }, name, { timeout: 60000, polling: 50 });
  await page.evaluate(() => document.fonts.ready);
}

export function outFile(name) {
  mkdirSync(OUT, { recursive: true });
  return path.join(OUT, name);
}

export { sleep };
