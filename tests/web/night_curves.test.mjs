// How the night view gets and draws its curves, on the longest real night
// (aircurve10-vauto 2025-02-02, flow at 25 samples a second): the page
// asks for the channels it draws in the binary form and ends with the same
// chart data as the Base64 answer gives; the line of every chart holds, in
// each pixel column, the lowest and highest value of the full data and is
// the same line the plain pass over every sample draws; and a zoom draws
// the curves of the charts in view only, the others before they show.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { cardsDir, launchBrowser, openShell, startApp, withPage } from './harness.mjs';

const CARD = 'aircurve10-vauto';
const DATE = '2025-02-02';

async function nightReady(page, date) {
  await page.waitForFunction((d) => {
    const n = S.night;
    return n && n.date === d && n.timing && n.timing.drawn && n.charts.length > 0;
  }, date, { timeout: 120000 });
}

const frames = (page, k = 2) => page.evaluate(async (count) => {
  for (let i = 0; i < count; i++) await new Promise((r) => requestAnimationFrame(() => r()));
}, k);

// Every chart's line as columnPaths draws it, and as the same pass draws
// it over the plain array of every sample (no blocks), with the envelope
// of the full data per pixel column: {group: {drawn, plain, ref}} where
// drawn and plain are the vertex lists and ref maps column → [min, max].
async function lines(page) {
  return page.evaluate(() => {
    const Real = window.Path2D;
    class Recorder {
      constructor() { this.v = []; }
      moveTo(x, y) { this.v.push(['M', x, y]); }
      lineTo(x, y) { this.v.push(['L', x, y]); }
    }
    const out = {};
    try {
      window.Path2D = Recorder;
      for (const u of S.night.charts) {
        const group = u.root.closest('.nchart').dataset.group;
        if (group === 'events') continue;
        // Charts out of view draw no line: here every one is drawn.
        const off = u.offscreen;
        u.offscreen = false;
        const xs = u.data[0];
        const sx = u.scales.x;
        // The visible points as the chart library hands them over.
        let i0 = 0;
        while (i0 < xs.length && xs[i0] < sx.min) i0++;
        let i1 = xs.length - 1;
        while (i1 > 0 && xs[i1] > sx.max) i1--;
        const res = [];
        for (let s = 1; s < u.data.length; s++) {
          const drawn = columnPaths(u, s, i0, i1).stroke.v;
          const plainData = Array.from(u.data[s]);
          const fake = { data: [xs, ...u.data.slice(1, s), plainData], scales: u.scales, series: u.series, bbox: u.bbox };
          const plain = columnPaths(fake, s, i0, i1).stroke.v;
          // The envelope of the full data per device-pixel column.
          const sy = u.scales[u.series[s].scale];
          const { left, top, width, height } = u.bbox;
          const kx = width / (sx.max - sx.min);
          const ky = height / (sy.max - sy.min);
          const ref = {};
          const ys = u.data[s];
          for (let i = i0; i <= i1; i++) {
            const y = ys[i];
            if (y === null) continue;
            const c = Math.round(left + (xs[i] - sx.min) * kx);
            const py = top + (sy.max - y) * ky;
            const r = ref[c] || (ref[c] = [py, py]);
            if (py < r[0]) r[0] = py;
            if (py > r[1]) r[1] = py;
          }
          res.push({ drawn, plain, ref, points: i1 - i0 + 1, width });
        }
        u.offscreen = off;
        out[group] = res;
      }
    } finally {
      window.Path2D = Real;
    }
    return out;
  });
}

// The drawn line's lowest and highest point in each column.
function envelope(vertices) {
  const env = {};
  for (const [, x, y] of vertices) {
    const r = env[x] || (env[x] = [y, y]);
    if (y < r[0]) r[0] = y;
    if (y > r[1]) r[1] = y;
  }
  return env;
}

function checkLines(all, what) {
  let dense = 0;
  for (const [group, series] of Object.entries(all)) {
    for (const [k, s] of series.entries()) {
      const name = `${what}: ${group} series ${k + 1}`;
      if (s.points > 32 * s.width) dense++;
      // The same line as the plain pass over every sample.
      assert.deepEqual(s.drawn, s.plain, `${name}: the line differs from the plain pass`);
      // Per column at most one pixel from the full data's lowest and highest value.
      const env = envelope(s.drawn);
      assert.deepEqual(Object.keys(env).sort(), Object.keys(s.ref).sort(), `${name}: columns`);
      for (const [c, [lo, hi]] of Object.entries(s.ref)) {
        assert.ok(Math.abs(env[c][0] - lo) <= 1 && Math.abs(env[c][1] - hi) <= 1,
          `${name}: column ${c} drawn ${env[c]}, data ${lo}..${hi}`);
      }
    }
  }
  return dense;
}

// Every chart's line painted as columnPaths draws it and as a line through
// every visible sample, each at its pixel column (the line the user would
// see if every sample were drawn), with the series' width and joins, in
// black on a transparent canvas. Per chart and series: the number of
// columns, and those where one painting inks a row (alpha at least half)
// more than one pixel above or below every row the other one shades at
// all (alpha at least an eighth): the two may shade an edge pixel a little
// differently, but neither may draw where the other leaves a hole.
async function paintedLines(page) {
  return page.evaluate(() => {
    const out = [];
    for (const u of S.night.charts) {
      const group = u.root.closest('.nchart').dataset.group;
      if (group === 'events') continue;
      const off = u.offscreen;
      u.offscreen = false;
      const xs = u.data[0];
      const sx = u.scales.x;
      let i0 = 0;
      while (i0 < xs.length && xs[i0] < sx.min) i0++;
      let i1 = xs.length - 1;
      while (i1 > 0 && xs[i1] > sx.max) i1--;
      const { width: cw, height: ch } = u.ctx.canvas;
      for (let s = 1; s < u.data.length; s++) {
        const sy = u.scales[u.series[s].scale];
        const { left, top, width, height } = u.bbox;
        const kx = width / (sx.max - sx.min);
        const ky = height / (sy.max - sy.min);
        const every = new Path2D();
        let open = false;
        for (let i = i0; i <= i1; i++) {
          const y = u.data[s][i];
          if (y === null) {
            open = false;
            continue;
          }
          const px = Math.round(left + (xs[i] - sx.min) * kx);
          const py = top + (sy.max - y) * ky;
          if (open) every.lineTo(px, py);
          else every.moveTo(px, py);
          open = true;
        }
        const paint = (path) => {
          const c = document.createElement('canvas');
          c.width = cw;
          c.height = ch;
          const ctx = c.getContext('2d');
          ctx.lineWidth = u.series[s].width * uPlot.pxRatio;
          ctx.lineJoin = 'bevel';
          ctx.strokeStyle = '#000';
          ctx.stroke(path);
          const d = ctx.getImageData(0, 0, cw, ch).data;
          // Per column the first and last row at each of the two alphas.
          const ext = (min) => {
            const m = new Map();
            for (let y = 0; y < ch; y++) {
              for (let x = 0; x < cw; x++) {
                if (d[(y * cw + x) * 4 + 3] < min) continue;
                const e = m.get(x);
                if (e) e[1] = y;
                else m.set(x, [y, y]);
              }
            }
            return m;
          };
          return { ink: ext(128), shade: ext(32) };
        };
        const drawn = paint(columnPaths(u, s, i0, i1).stroke);
        const ref = paint(every);
        const bad = [];
        const holes = (p, q) => {
          for (const [x, [a, b]] of p.ink) {
            const e = q.shade.get(x);
            if (!e || e[0] > a + 1 || e[1] < b - 1) bad.push([x, [a, b], e || null]);
          }
        };
        holes(drawn, ref);
        holes(ref, drawn);
        out.push({ name: `${group} series ${s}`, width: u.series[s].width, columns: ref.ink.size, bad: bad.slice(0, 5), badCount: bad.length });
      }
      u.offscreen = off;
    }
    return out;
  });
}

describe('night curves', () => {
  let app;
  let browser;
  before(async () => {
    app = await startApp({ args: ['-data', path.join(cardsDir(), CARD)], startTimeoutMs: 120000 });
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  test('the page takes the drawn channels in binary and gets the data of the Base64 answer', () => withPage(browser, async (page) => {
    const asked = [];
    page.on('response', async (r) => {
      if (!r.url().includes('/api/day?')) return;
      asked.push({ headers: r.request().headers(), type: r.headers()['content-type'] });
    });
    await openShell(page, app.url, { ack: true, hash: `#/daily/${DATE}` });
    await nightReady(page, DATE);
    assert.equal(asked.length, 1);
    assert.equal(asked[0].type, 'application/octet-stream');
    const keys = asked[0].headers['x-pellumor-channels'].split(',');
    assert.ok(keys.includes('flow') && !keys.includes('press_hi'), `asked for ${keys}`);

    // The same night through the plain answer (Base64, every channel),
    // built into charts by the same code: equal series, point by point.
    const same = await page.evaluate(async (d) => {
      const fromBinary = S.night.charts.map((u) => u.data.map((a) => Array.from(a)));
      const plain = await api('/api/day?date=' + d);
      const channels = plain.channels.map((c) => c.key);
      S.night.detail = Object.assign(S.night.detail, { channels: plain.channels });
      buildDayCharts(S.night.detail);
      const fromText = S.night.charts.map((u) => u.data.map((a) => Array.from(a)));
      return { channels, equal: JSON.stringify(fromBinary) === JSON.stringify(fromText), charts: fromText.length };
    }, DATE);
    assert.ok(same.channels.includes('press_hi'), 'the plain answer still has every channel');
    assert.ok(same.charts > 5);
    assert.ok(same.equal, 'the charts from the binary answer differ from those of the Base64 answer');
  }));

  test('envelope: each column holds the full data\'s lowest and highest value, whole night and zoomed', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: `#/daily/${DATE}` });
    await nightReady(page, DATE);
    // Whole night: the flow chart has hundreds of samples per column.
    const whole = await lines(page);
    assert.ok(checkLines(whole, 'whole night') >= 1, 'no chart dense enough to be summed up by blocks');
    // A third of the night, and its first forty minutes.
    await page.evaluate(() => {
      const [a, b] = S.night.full;
      zoomAll(a + (b - a) / 3, a + (2 * (b - a)) / 3);
    });
    checkLines(await lines(page), 'a third');
    await page.evaluate(() => zoomAll(S.night.full[0] - 600, S.night.full[0] + 1800));
    checkLines(await lines(page), 'the first half hour');
  }));

  test('the painted line covers the columns a line through every sample covers, whole night and zoomed', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: `#/daily/${DATE}` });
    await nightReady(page, DATE);
    // Lines of a pixel or less are anti-aliased segment by segment, so how
    // dark a pixel gets depends on how often the line passes over it: the
    // envelope test above holds them to the samples instead.
    const check = (all, what) => {
      const wide = all.filter((c) => c.width > 1);
      assert.ok(wide.length > 3, `${what}: only ${wide.length} lines wider than a pixel`);
      for (const c of wide) {
        assert.ok(c.columns > 100, `${what}: ${c.name} painted ${c.columns} columns`);
        assert.equal(c.badCount, 0, `${what}: ${c.name}: columns inked differently ${JSON.stringify(c.bad)}`);
      }
    };
    check(await paintedLines(page), 'whole night');
    await page.evaluate(() => {
      const [a, b] = S.night.full;
      zoomAll(a + (b - a) / 3, a + (b - a) / 2);
    });
    check(await paintedLines(page), 'a sixth');
  }));

  test('a night drawn in the buffers of the night shown before holds its own data', () => withPage(browser, async (page) => {
    // Another day of the card, served as a hand-made night: flow at 25
    // samples a second in two sessions 10 minutes apart (so its gap lies
    // elsewhere than the real night's), pressure on the same times.
    const r = await fetch(app.url + 'api/overview');
    const { days } = await r.json();
    const other = days.find((d) => d.date !== DATE).date;
    const t0 = Date.UTC(+other.slice(0, 4), +other.slice(5, 7) - 1, +other.slice(8, 10)) / 1000 + 22 * 3600;
    const f32 = (n, fn) => {
      const b = Buffer.alloc(n * 4);
      for (let i = 0; i < n; i++) b.writeFloatLE(fn(i), i * 4);
      return b.toString('base64');
    };
    const len = 2400;
    const s2 = t0 + len + 600;
    const wave = (k) => (i) => 30 * Math.sin((i + k) / 12.5) + (i % 7) / 8;
    await page.route(`**/api/day?date=${other}`, (rt) => rt.fulfill({ json: {
      summary: days.find((d) => d.date === other),
      sessions: [{ id: 'a', start: t0, end: t0 + len }, { id: 'b', start: s2, end: s2 + len }],
      events: [],
      channels: [
        { key: 'flow', label: 'Flow', unit: 'L/min', rate: 25,
          segments: [{ t0, data: f32(25 * len, wave(0)) }, { t0: s2, data: f32(25 * len, wave(3)) }] },
        { key: 'press', label: 'Pressure', unit: 'cmH2O', rate: 0.5,
          segments: [{ t0, data: f32(len / 2, (i) => 8 + (i % 40) / 10) }, { t0: s2, data: f32(len / 2, (i) => 9 + (i % 30) / 10) }] },
      ],
      otherAnnotations: [],
    } }));
    // Every series summed up: length, gaps, sum and a sum weighted by position.
    const digest = () => page.evaluate(() => S.night.charts.map((u) => u.data.map((a) => {
      let nul = 0;
      let sum = 0;
      let weighted = 0;
      for (let i = 0; i < a.length; i++) {
        const v = a[i];
        if (v === null) nul++;
        else {
          sum += v;
          weighted += v * ((i % 101) + 1);
        }
      }
      return [a.length, nul, sum, weighted];
    })));
    const show = async (d) => {
      await page.evaluate((x) => { location.hash = '#/daily/' + x; }, d);
      await nightReady(page, d);
    };
    // The other night first, in a page that has drawn no night before.
    await openShell(page, app.url, { ack: true, hash: `#/daily/${other}` });
    await nightReady(page, other);
    const otherFresh = await digest();
    await show(DATE);
    const dateFirst = await digest();
    await page.evaluate(() => {
      window.seenBuffers = new Set(S.night.charts.flatMap((u) => u.data.map((a) => (a.f64 || a).buffer)).filter(Boolean));
    });
    await show(other);
    assert.deepEqual(await digest(), otherFresh, `${other} drawn after ${DATE}`);
    await show(DATE);
    // Only the buffers of its first showing are large enough for it.
    const reused = await page.evaluate(() => S.night.charts.some((u) => u.data.some((a) => window.seenBuffers.has((a.f64 || a).buffer))));
    assert.ok(reused, 'the night did not take the buffers of the nights before: the test shows nothing');
    assert.deepEqual(await digest(), dateFirst, `${DATE} drawn again, after ${other}`);
  }));

  test('a zoom draws the curves of the charts in view; the others catch up before they show', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: `#/daily/${DATE}` });
    await nightReady(page, DATE);
    await page.evaluate(() => document.querySelector('#main .nchart[data-group="flow"]').scrollIntoView({ block: 'start' }));
    await frames(page, 3);
    await page.evaluate(() => zoomBy(0.5));
    await frames(page, 2);
    const state = await page.evaluate(() => {
      const main = document.getElementById('main').getBoundingClientRect();
      return S.night.charts.map((u) => {
        const r = u.root.getBoundingClientRect();
        return {
          group: u.root.closest('.nchart').dataset.group,
          far: r.top > main.bottom + 0.3 * main.height || r.bottom < main.top - 0.3 * main.height,
          inView: r.bottom > main.top && r.top < main.bottom,
          owed: !!u.curvesOwed,
          range: [u.scales.x.min, u.scales.x.max],
        };
      });
    });
    const view = await page.evaluate(() => S.night.view);
    for (const c of state) {
      // Every chart knows the range; only those far from view owe their curves.
      assert.ok(Math.abs(c.range[0] - view[0]) < 1e-3 && Math.abs(c.range[1] - view[1]) < 1e-3, c.group);
      if (c.inView) assert.equal(c.owed, false, `${c.group} is in view`);
    }
    const far = state.filter((c) => c.far && c.group !== 'events');
    assert.ok(far.length > 0, 'no chart far from view: the test needs a taller night');
    for (const c of far) assert.equal(c.owed, true, `${c.group} drew its curves out of view`);

    // Scrolled until the last chart is just under the visible part: it is
    // drawn before it shows.
    const last = far[far.length - 1].group;
    const near = await page.evaluate(async (g) => {
      const main = document.getElementById('main');
      const el = document.querySelector(`#main .nchart[data-group="${g}"]`);
      const box = main.getBoundingClientRect();
      main.scrollTop += el.getBoundingClientRect().top - box.bottom - 40;
      for (let i = 0; i < 3; i++) await new Promise((res) => requestAnimationFrame(() => res()));
      const u = S.night.charts.find((c) => c.root.closest('.nchart').dataset.group === g);
      return { owed: !!u.curvesOwed, below: el.getBoundingClientRect().top > box.bottom };
    }, last);
    assert.deepEqual(near, { owed: false, below: true });

    // A jump from far away straight into view: drawn in the frame of the
    // scroll, before the frame is painted.
    const jump = await page.evaluate(async () => {
      const main = document.getElementById('main');
      main.scrollTop = 0;
      const flow = document.querySelector('#main .nchart[data-group="flow"]');
      main.scrollTop += flow.getBoundingClientRect().top - main.getBoundingClientRect().top;
      for (let i = 0; i < 3; i++) await new Promise((res) => requestAnimationFrame(() => res()));
      zoomBy(0.5);
      const owedBefore = S.night.charts.filter((u) => u.curvesOwed).length;
      const lastEl = [...document.querySelectorAll('#main .nchart')].pop();
      main.scrollTop += lastEl.getBoundingClientRect().top - main.getBoundingClientRect().top;
      const u = S.night.charts.find((c) => c.root.closest('.nchart') === lastEl);
      await new Promise((res) => requestAnimationFrame(() => res()));
      return { owedBefore, owedAtFrame: !!u.curvesOwed };
    });
    assert.ok(jump.owedBefore > 0, 'no chart owed its curves after the zoom');
    assert.equal(jump.owedAtFrame, false, 'the chart scrolled into view was not drawn before its frame');
  }));
  test('a gesture\'s steps draw thin lines; a single step and the charts at rest draw them as they stand', () => withPage(browser, async (page) => {
    await openShell(page, app.url, { ack: true, hash: `#/daily/${DATE}` });
    await nightReady(page, DATE);
    // The width each chart in view last drew its wide lines with. A chart
    // builds its lines when its range is set, before the frame.
    await page.evaluate(() => {
      window.lineWidths = () => {
        const main = document.getElementById('main').getBoundingClientRect();
        const out = {};
        for (const u of S.night.charts) {
          const r = u.root.getBoundingClientRect();
          if (!(r.bottom > main.top && r.top < main.bottom) || u.offscreen) continue;
          for (let s = 1; s < u.series.length; s++) {
            const sr = u.series[s];
            if (!(sr.width > 1) || !sr._paths || !sr.show) continue;
            out[`${u.root.closest('.nchart').dataset.group}/${s}`] = sr._paths._width ?? sr.width;
          }
        }
        return out;
      };
      document.querySelector('#main .nchart[data-group="press"]').scrollIntoView({ block: 'start' });
    });
    // One step well after the last change of range: drawn as it stands.
    await page.waitForTimeout(700);
    const single = await page.evaluate(() => {
      zoomBy(0.6);
      return lineWidths();
    });
    assert.ok(Object.keys(single).length > 0, 'no wide line in view');
    for (const [k, w] of Object.entries(single)) assert.equal(w, 1.4, k);
    // A run of steps in quick succession, as a drag or the wheel makes
    // them: thin lines from the second step on.
    const moving = await page.evaluate(() => {
      for (let i = 0; i < 6; i++) {
        if (i % 2) panBy(0.1);
        else zoomBy(0.8);
      }
      return { view: S.night.view, widths: lineWidths() };
    });
    assert.deepEqual(Object.keys(moving.widths).sort(), Object.keys(single).sort());
    for (const [k, w] of Object.entries(moving.widths)) assert.equal(w, 1, k);
    // At rest the charts are drawn again as they stand, at the same range.
    await page.waitForFunction(() => S.night.charts.every((u) => !u.drawnThin), null, { timeout: 20000 });
    const after = await page.evaluate(() => lineWidths());
    assert.deepEqual(Object.keys(after).sort(), Object.keys(single).sort());
    for (const [k, w] of Object.entries(after)) assert.equal(w, 1.4, k);
    assert.deepEqual(await page.evaluate(() => S.night.view), moving.view);
  }));
});
