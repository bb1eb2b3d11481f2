// The shell's state polling while nothing changes, in headless Chromium
// against the real program: the professional report of a year of nights
// stays open, and every poll of /api/state (one each 3 s) is timed from its
// answer's arrival in the page until after the next frame was drawn, so
// that any styling and layout it caused is counted. The baseline of the
// same page and run: a frame with nothing to do, timed the same way.
// Tasks of 50 ms and more (the browser's long tasks) are counted too.
// With -before PATH a second program (an older build) is measured in the
// same run, the programs taking turns.
//
// Environment: see common.mjs. Options: -polls N (default 6), -rounds N
// (default 2), -before PATH.
import { keptCard, launch, median, openPage, option, run } from './common.mjs';
import { BIN, startApp } from '../../tests/web/harness.mjs';

const POLLS = Math.max(2, Number(option('polls', 6)) || 6);
const ROUNDS = Math.max(1, Number(option('rounds', 2)) || 2);
const BEFORE = option('before', '');
const NIGHTS = 365;

const card = () => keptCard(`shell-${NIGHTS}n`, ['-nights', String(NIGHTS), '-start', '2024-01-01', '-detail', '2',
  '-seed', '17', '-oximeter', 'on', '-serial', 'BENCHSH1']);

async function measure(program, browser) {
  const app = await startApp({ args: ['-data', card()], startTimeoutMs: 300000, program });
  try {
    const { page, context } = await openPage(browser, app.url, '#/doctor');
    await page.waitForTimeout(1500);
    const r = await page.evaluate(async (polls) => {
      const afterFrame = () => new Promise((res) => requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => res();
        ch.port2.postMessage(0);
      }));
      const long = [];
      const obs = new PerformanceObserver((list) => { for (const e of list.getEntries()) long.push(e.duration); });
      obs.observe({ type: 'longtask' });
      let mutations = 0;
      const mo = new MutationObserver((recs) => { mutations += recs.length; });
      mo.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
      const times = [];
      const base = [];
      const orig = window.api;
      await new Promise((done) => {
        window.api = async (p, o) => {
          const body = await orig(p, o);
          if (p === '/api/state') {
            const t0 = performance.now();
            afterFrame().then(() => {
              times.push(performance.now() - t0);
              if (times.length >= polls) done();
            });
          }
          return body;
        };
      });
      window.api = orig;
      for (let i = 0; i < polls; i++) {
        const t0 = performance.now();
        await afterFrame();
        base.push(performance.now() - t0);
      }
      obs.disconnect();
      mo.disconnect();
      return { times, base, long, mutations, rows: document.querySelectorAll('#main *').length };
    }, POLLS);
    await context.close();
    return r;
  } finally {
    await app.stop();
  }
}

async function main() {
  const programs = [BIN, ...(BEFORE ? [BEFORE] : [])];
  const browser = await launch();
  const res = programs.map(() => ({ times: [], base: [], long: [], mutations: 0, rows: 0 }));
  try {
    for (let r = 0; r < ROUNDS; r++) {
      for (let i = 0; i < programs.length; i++) {
        const m = await measure(programs[i], browser);
        res[i].times.push(...m.times);
        res[i].base.push(...m.base);
        res[i].long.push(...m.long);
        res[i].mutations += m.mutations;
        res[i].rows = m.rows;
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`shell: unchanged state polled ${POLLS}x per round, ${ROUNDS} rounds, professional report of ${NIGHTS} nights`);
  programs.forEach((p, i) => {
    const x = res[i];
    const poll = median(x.times);
    const base = median(x.base);
    console.log(`  ${p}\n    poll to drawn frame: median ${poll.toFixed(1)} ms, max ${Math.max(...x.times).toFixed(1)} ms;` +
      ` idle frame ${base.toFixed(1)} ms; ratio ${(poll / base).toFixed(2)}x;` +
      ` long tasks ${x.long.length}${x.long.length ? ' (longest ' + Math.max(...x.long).toFixed(0) + ' ms)' : ''};` +
      ` page changes ${x.mutations}; elements in view ${x.rows}`);
  });
}

run(main);
