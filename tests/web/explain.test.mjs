// The explanation engine in a real Chromium against the real program: the
// list functions behind the panel, the panel itself (opened on the help
// view, which needs no data, with hand-made chart contexts), the night
// narrative, the knowledge base's completeness in all three languages
// against the server's channel table, and the panel opened by the gestures
// of the night view on a real night.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { REPO, cardsDir, launchBrowser, openShell, outFile, startApp, withPage } from './harness.mjs';

const ISOLATES = /[\u2066-\u2069]/g;
const plain = (s) => String(s).replace(ISOLATES, '').replace(/\s+/g, ' ').trim();
const NON_LATIN_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/;
const PERSIAN_LETTERS = /[\u0600-\u06FF]/;

// 02:13:45 wall-clock time of the device, encoded as UTC.
const T = Date.UTC(2024, 0, 15, 2, 13, 45) / 1000;

// The channel keys of the server's channel table, read from its source.
function serverChannels() {
  const src = readFileSync(path.join(REPO, 'src/analysis/channels.cc'), 'utf8');
  const keys = [...src.matchAll(/\{\s*"([a-z0-9_]+)"\s*,\s*"[^"]*"\s*,\s*"[A-Z0-9]{3}"\s*,/g)].map((m) => m[1]);
  assert.ok(keys.includes('flow') && keys.includes('spo2'), `channel table not found in channels.cc: ${keys}`);
  return keys;
}

// The panel as the user sees it.
async function panelState(page) {
  return page.evaluate(() => {
    const el = document.getElementById('xpl');
    if (!el || el.hidden) return { open: false };
    const r = el.getBoundingClientRect();
    const q = (sel) => [...el.querySelectorAll(sel)].map((e) => e.textContent);
    return {
      open: true,
      dir: el.dir,
      direction: getComputedStyle(el).direction,
      rect: { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height },
      win: { w: document.documentElement.clientWidth, h: document.documentElement.clientHeight },
      titles: q('h4'),
      labels: q('.xl'),
      rows: [...el.querySelectorAll('.xrow')].map((row) => [...row.children].map((c) => c.textContent)),
      subs: q('.xctx > .xs'),
      none: q('.xnone'),
      events: q('.xev'),
      ref: q('.xref'),
      bm: q('.xbm'),
      patterns: [...el.querySelectorAll('.xsec')].map((s) => s.querySelectorAll('li').length),
      note: q('.xnote'),
      more: [...el.querySelectorAll('.xmore')].map((a) => a.getAttribute('href')),
      val: q('.xval'),
      ctx: q('.xctx'),
      text: el.textContent,
      html: el.innerHTML,
    };
  });
}

describe('explanation engine', () => {
  let app;
  let browser;
  before(async () => {
    app = await startApp();
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  // A fresh page on the help view, in the given language.
  function withHelp(lang, fn) {
    return withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: '#/help' });
      await page.waitForSelector('#main[data-view="help"] .helptext');
      await fn(page);
    }, { lang });
  }

  test('rank, median and 95th percentile of a night\'s values', () => withHelp('de', async (page) => {
    const cases = [
      // list, value for the rank, rank, median, 95th percentile
      { list: [1, 2, 3, 4], v: 3, rank: 50, median: 3, p95: 3 },
      { list: [4, 3, 2, 1], v: 0, rank: 0, median: 3, p95: 3 },
      { list: [1, 2, 3, 4], v: 5, rank: 100, median: 3, p95: 3 },
      { list: [5], v: 5, rank: 0, median: 5, p95: 5 },
      { list: [1, 1, 1], v: 1, rank: 0, median: 1, p95: 1 },
      { list: [1, 2, 3], v: 2, rank: 33, median: 2, p95: 2 },
      // 1 of 8 below: 12.5 rounds to 13.
      { list: [1, 2, 3, 4, 5, 6, 7, 8], v: 2, rank: 13, median: 5, p95: 7 },
      { list: 'range100', v: 95, rank: 94, median: 51, p95: 95 },
      // Absent entries and non-numbers do not count.
      { list: [3, null, 'NaN', 'x', 'undef', 1, 2, 'Inf'], v: 3, rank: 67, median: 2, p95: 2 },
      { list: 'f32', v: 2, rank: 25, median: 3, p95: 3 },
      { list: [], v: 1, rank: undefined, median: undefined, p95: undefined },
      { list: [null, 'NaN'], v: 1, rank: undefined, median: undefined, p95: undefined },
      { list: [1, 2], v: 'NaN', rank: undefined, median: 2, p95: 1 },
    ];
    const got = await page.evaluate((cs) => cs.map((c) => {
      const fix = (v) => ({ NaN: NaN, Inf: Infinity, undef: undefined })[v] ?? v;
      let list;
      if (c.list === 'range100') list = Array.from({ length: 100 }, (_, i) => i + 1);
      else if (c.list === 'f32') list = Float32Array.from([4, NaN, 1, 2, 3]);
      else list = c.list.map(fix);
      const v = fix(c.v);
      return { rank: Explain.rank(list, v), median: Explain.median(list), p95: Explain.p95(list) };
    }), cases);
    cases.forEach((c, i) => {
      assert.deepEqual(got[i], { rank: c.rank, median: c.median, p95: c.p95 }, JSON.stringify(c.list));
    });
  }));

  test('rank phrases at the edges of the middle range', () => withHelp('de', async (page) => {
    // Over the values 0 … 99 a value v has the rank v.
    const ranks = [85, 80, 20, 10, 0, 100, ...Array.from({ length: 59 }, (_, i) => 21 + i)];
    const lines = await page.evaluate(({ ranks, T }) => ranks.map((v) => {
      Explain.chart({
        keys: ['press'], labels: { press: 'Druck' }, units: { press: 'cmH2O' }, t: T,
        values: { press: v }, series: { press: Array.from({ length: 100 }, (_, i) => i) },
        events: [], fmtT, f1,
      }, 100, 100);
      return document.querySelector('#xpl .xctx > .xs').textContent;
    }), { ranks, T });
    const expect = (r) => {
      if (r >= 80) return `höher als ${r} % der Werte dieser Nacht`;
      if (r <= 20) return `niedriger als ${100 - r} % der Werte dieser Nacht`;
      return 'innerhalb des üblichen Bereichs dieser Nacht';
    };
    ranks.forEach((r, i) => {
      assert.equal(plain(lines[i]), `${expect(r)} · Median dieser Nacht: 50,0 · 95. Perzentil dieser Nacht: 94,0`, `rank ${r}`);
    });
    assert.match(lines[0], /höher als 85 %/);
    assert.match(lines[3], /niedriger als 90 %/);

    // Equal values: a steady pressure is lower than none of the night's
    // values, and a value shared by many is lower only than those above it.
    const tied = await page.evaluate((T) => [
      { series: Array(100).fill(10), v: 10 },
      { series: [...Array(30).fill(5), ...Array.from({ length: 70 }, (_, i) => 10 + i)], v: 5 },
      { series: [...Array(10).fill(5), ...Array.from({ length: 90 }, (_, i) => 10 + i)], v: 5 },
      { series: [...Array.from({ length: 90 }, (_, i) => i), ...Array(10).fill(99)], v: 99 },
    ].map((c) => {
      Explain.chart({ keys: ['press'], t: T, values: { press: c.v }, series: { press: c.series }, fmtT, f1 }, 100, 100);
      return document.querySelector('#xpl .xctx > .xs').textContent;
    }), T);
    assert.deepEqual(tied.map((x) => plain(x).split(' · ')[0]), ['innerhalb des üblichen Bereichs dieser Nacht', 'innerhalb des üblichen Bereichs dieser Nacht',
      'niedriger als 91 % der Werte dieser Nacht', 'höher als 90 % der Werte dieser Nacht']);
  }));

  test('a point on the flow chart shows the value only; the pressure chart adds rank, median and 95th percentile', () => withHelp('de', async (page) => {
    await page.evaluate((T) => {
      Explain.chart({
        keys: ['flow'], labels: { flow: 'Atemfluss' }, units: { flow: 'L/min' }, t: T,
        values: { flow: 12.5 }, series: { flow: [-20, -5, 0, 5, 12.5, 20, 30] }, events: [], fmtT, f1,
      }, 200, 150);
    }, T);
    let p = await panelState(page);
    assert.ok(p.open);
    assert.equal(plain(p.labels[0]), 'An dieser Stelle (02:13:45)');
    assert.deepEqual(p.rows.map((r) => r.map(plain)), [['Atemfluss', '12,50 L/min']]);
    assert.deepEqual(p.subs, [], 'no rank, median or percentile for the flow');
    assert.deepEqual(p.titles, ['Atemfluss']);
    assert.deepEqual(p.patterns, [4]);
    assert.doesNotMatch(p.text, /Median|Perzentil|höher|niedriger|üblichen/);

    // The pressure group, with the mask pressure missing at this point and
    // its fields given as lists in the order of the keys.
    await page.evaluate((T) => {
      Explain.chart({
        keys: ['press', 'epap', 'maskpress'],
        labels: ['Therapiedruck', 'EPAP', 'Maskendruck'],
        units: ['cmH2O', 'cmH2O', 'cmH2O'],
        t: T,
        values: [11.2, 8.25, null],
        series: [[8, 9, 10, 11.2, 12, null, NaN], [8, 8.25, 8.5, 9], [10, 11]],
        events: [], fmtT, f1,
      }, 200, 150);
    }, T);
    p = await panelState(page);
    assert.deepEqual(p.rows.map((r) => r.map(plain)), [['Therapiedruck', '11,20 cmH2O'], ['EPAP', '8,25 cmH2O']]);
    assert.deepEqual(p.subs.map(plain), [
      // 3 of 5 numbers below 11.2: rank 60.
      'innerhalb des üblichen Bereichs dieser Nacht · Median dieser Nacht: 10,0 · 95. Perzentil dieser Nacht: 11,2',
      // 1 of 4 below 8.25: rank 25.
      'innerhalb des üblichen Bereichs dieser Nacht · Median dieser Nacht: 8,5 · 95. Perzentil dieser Nacht: 8,5',
    ]);
    assert.deepEqual(p.titles, ['Therapiedruck / IPAP', 'Ausatemdruck (EPAP / EPR)', 'Maskendruck']);
    assert.deepEqual(p.patterns, [3, 2, 2]);
    assert.deepEqual(p.none, []);

    // Without a time: the explanations only.
    await page.evaluate(() => Explain.chart({ keys: ['leak'], t: null }, 50, 50));
    p = await panelState(page);
    assert.deepEqual([p.ctx, p.titles, p.bm], [[], ['Leckage'], []]);
  }));

  test('a point without any value, an event at the point, the leak marker line and the bookmark', () => withHelp('de', async (page) => {
    // A gap: no key has a value.
    await page.evaluate((T) => {
      Explain.chart({
        keys: ['press', 'epap'], labels: { press: 'Druck', epap: 'EPAP' }, units: { press: 'cmH2O', epap: 'cmH2O' },
        t: T, values: { press: null, epap: NaN }, series: { press: [1, 2], epap: [1, 2] }, events: [], fmtT, f1,
      }, 10, 10);
    }, T);
    let p = await panelState(page);
    assert.deepEqual(p.rows, []);
    assert.deepEqual(p.none, ['Hier wurde kein Wert aufgezeichnet (Maske abgenommen oder Pause).']);

    // The leak chart with the marker line on, two events at the point (one
    // of a type the knowledge base does not know) and a bookmark action.
    await page.evaluate((T) => {
      store.set('refs', { ahi: { on: false, v: 5 }, usage: { on: false, v: 4 }, leak: { on: true, v: 30.5 } });
      window.__marks = [];
      Explain.chart({
        keys: ['leak'], labels: { leak: 'Leckage' }, units: { leak: 'L/min' }, t: T,
        values: { leak: 4 }, series: { leak: [0, 2, 4, 6, 40] },
        events: [{ k: 'OA', t: T - 5, d: 12.6 }, { k: 'ZZ', t: T, d: 3 }],
        fmtT, f1, bookmark: (t) => window.__marks.push(t),
      }, 10, 10);
    }, T);
    p = await panelState(page);
    assert.equal(p.events.length, 1);
    assert.match(plain(p.events[0]), /^Ereignis an dieser Stelle ?Obstruktive Apnoe \(OA\) 02:13:40 · 13 s ?Der Atemfluss setzt/);
    assert.deepEqual(p.ref.map(plain), ['Die graue gestrichelte Linie bei 30,5 L/min ist Ihre eigene Markierungslinie (keine Bewertung).']);
    assert.deepEqual(p.bm, ['Lesezeichen hier setzen']);
    await page.click('#xpl .xbm');
    assert.deepEqual(await page.evaluate(() => window.__marks), [T]);
    assert.equal((await panelState(page)).open, false, 'the bookmark action closes the panel');

    // Marker line off: no sentence; no bookmark function: no button.
    await page.evaluate((T) => {
      store.set('refs', { leak: { on: false, v: 30.5 } });
      Explain.chart({ keys: ['leak'], t: T, values: { leak: 4 }, series: { leak: [4] }, fmtT, f1 }, 10, 10);
    }, T);
    p = await panelState(page);
    assert.deepEqual([p.ref, p.bm], [[], []]);
    // Without labels the channel's title names the row.
    assert.deepEqual(p.rows.map((r) => r.map(plain)), [['Leckage', '4,00']]);
  }));

  test('knowledge-base texts and context labels are escaped; caller markup is kept', () => withHelp('de', async (page) => {
    await page.evaluate((T) => {
      KB.ch.leak.de.what = 'A <img src=x onerror="window.__x=1"> & "quoted" \'text\'';
      Explain.chart({
        keys: ['leak'], labels: { leak: '<i>label</i>' }, units: { leak: '<u>&</u>' }, t: T,
        values: { leak: 1 }, series: { leak: [1] }, fmtT, f1,
      }, 10, 10);
    }, T);
    const p = await panelState(page);
    assert.doesNotMatch(p.html, /<img|<i>|<u>/);
    assert.match(p.text, /A <img src=x onerror="window.__x=1"> & "quoted" 'text'/);
    assert.deepEqual(p.rows.map((r) => r.map(plain)), [['<i>label</i>', '1,00 <u>&</u>']]);
    await page.evaluate(() => Explain.event('OA', 10, 10, '<span class="mine">02:00:00 · 12 s</span>'));
    assert.equal(await page.locator('#xpl .xctx .mine').textContent(), '02:00:00 · 12 s');
  }));

  test('figures, aliases, events and the lane', () => withHelp('de', async (page) => {
    const cases = [
      { call: ['kpi', 'usage'], title: 'Nutzung' },
      { call: ['kpi', 'ahi'], title: 'AHI – Apnoe-Hypopnoe-Index' },
      { call: ['kpi', 'events'], title: 'Ereignisse gesamt' },
      { call: ['kpi', 'check'], title: 'Abweichung von den Tageswerten des Geräts' },
      { call: ['kpi', 'clock'], title: 'Wann die Therapie lief' },
      { call: ['kpi', 'months'], title: 'Statistik nach Monat' },
      { call: ['kpi', 'leak95'], title: 'Leckage' },
      { call: ['kpi', 'press'], title: 'Therapiedruck / IPAP' },
      { call: ['kpi', 'ipap'], title: 'Therapiedruck / IPAP' },
      { call: ['kpi', 'epap'], title: 'Ausatemdruck (EPAP / EPR)' },
      { call: ['kpi', 'spo2min'], title: 'Sauerstoffsättigung (SpO₂)' },
      { call: ['kpi', 'rr'], title: 'Atemfrequenz' },
      { call: ['kpi', 'vt'], title: 'Atemzugvolumen' },
      { call: ['kpi', 'tperiods'], title: 'Therapiephasen' },
      { call: ['kpi', 'compare'], title: 'Vergleich zweier Zeiträume' },
      { call: ['kpi', 'range'], title: 'Frei gewählter Zeitraum' },
      { call: ['event', 'CSR'], title: 'Cheyne-Stokes-Atmung (CSR)' },
      { call: ['event', 'RERA'], title: 'Atmungsbedingte Weckreaktion (RERA)' },
      { call: ['lane'], title: 'Ereignisspur' },
    ];
    for (const c of cases) {
      await page.evaluate((call) => {
        Explain.hide();
        if (call[0] === 'lane') Explain.lane(30, 30);
        else Explain[call[0]](call[1], 30, 30);
      }, c.call);
      const p = await panelState(page);
      assert.ok(p.open, c.call.join(' '));
      assert.equal(p.titles[0], c.title, c.call.join(' '));
      assert.equal(p.note[0], await page.evaluate(() => KB.ui.de.note));
      assert.deepEqual(p.more, ['#/help']);
    }
    // A tile's value is shown under its label.
    await page.evaluate(() => Explain.kpi('ahi', 30, 30, '2,13 <small>/h</small>'));
    const p = await panelState(page);
    assert.deepEqual([p.labels[0], plain(p.val[0])], ['Wert dieser Nacht aus den Gerätedaten', '2,13 /h']);
    assert.equal(await page.evaluate(() => Explain.hint()), await page.evaluate(() => KB.ui.de.hint));
  }));

  test('an unknown identifier opens nothing', () => withHelp('de', async (page) => {
    const calls = [
      ['kpi', 'nope'], ['kpi', 'toString'], ['kpi', '__proto__'], ['kpi', 'constructor'], ['kpi', undefined],
      ['event', 'XX'], ['event', 'hasOwnProperty'], ['event', null],
      ['chart', { keys: ['nope'], t: null }], ['chart', { keys: [], t: null }], ['chart', null],
    ];
    for (const call of calls) {
      await page.evaluate((c) => Explain[c[0]](c[1], 20, 20), call);
      assert.equal((await panelState(page)).open, false, JSON.stringify(call));
    }
  }));

  test('placement: 14 px from the pointer, at least 8 px from every window edge', () => withHelp('de', async (page) => {
    const open = (x, y) => page.evaluate(([x, y]) => Explain.kpi('usage', x, y), [x, y]).then(() => panelState(page));
    // Edges to within a pixel: the panel's height may be fractional.
    const near = (got, want, what) => got.forEach((g, i) => assert.ok(Math.abs(g - want[i]) < 1, `${what}: ${got} against ${want}`));
    let p = await open(100, 120);
    near([p.rect.left, p.rect.top], [114, 134], 'beside the pointer');
    const { w, h } = p.win;
    p = await open(w - 3, h - 3);
    near([p.rect.right, p.rect.bottom], [w - 8, h - 8], 'bottom right corner');
    p = await open(-40, -40);
    near([p.rect.left, p.rect.top], [8, 8], 'top left corner');
    // A window smaller than the panel: it shrinks to keep every margin.
    await page.setViewportSize({ width: 320, height: 240 });
    p = await open(300, 200);
    near([p.rect.left, p.rect.top, p.rect.right, p.rect.bottom], [8, 8, 312, 232], 'small window');
  }));

  test('closing: ×, Escape, the help link and a press outside, but not a tile or a plot area', () => withHelp('de', async (page) => {
    await page.evaluate(() => {
      const main = document.getElementById('main');
      main.insertAdjacentHTML('afterbegin',
        '<div id="tileX" data-xpl="usage" style="height:40px;width:200px">tile</div>' +
        '<div class="u-over" id="overX" style="height:40px;width:200px">plot</div>' +
        '<div id="elseX" style="height:40px;width:200px">else</div>');
    });
    const open = () => page.evaluate(() => Explain.kpi('usage', 600, 100));
    const isOpen = async () => (await panelState(page)).open;

    await open();
    await page.click('#xpl .xclose');
    assert.equal(await isOpen(), false, '×');

    await open();
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(), false, 'Escape');

    await open();
    await page.click('#xpl .xmore');
    assert.equal(await isOpen(), false, 'help link');

    await open();
    await page.click('#xpl .xnote');
    assert.equal(await isOpen(), true, 'a press inside keeps it');
    await page.click('#tileX');
    assert.equal(await isOpen(), true, 'a figure tile keeps it');
    await page.click('#overX');
    assert.equal(await isOpen(), true, 'a plot area keeps it');
    await page.click('#elseX');
    assert.equal(await isOpen(), false, 'a press elsewhere');

    await open();
    await page.click('#xpl .xclose');
    // Leaving the view closes it too.
    await open();
    await page.evaluate(() => go('#/import'));
    await page.waitForSelector('#main[data-view="import"]', { state: 'attached' });
    assert.equal(await isOpen(), false, 'view change');
  }));

  test('Persian runs right to left; an entry without a Persian record falls back to German', () => withHelp('fa', async (page) => {
    await page.evaluate(() => Explain.kpi('leak95', 100, 100));
    let p = await panelState(page);
    assert.deepEqual([p.dir, p.direction], ['rtl', 'rtl']);
    assert.equal(p.titles[0], 'نشتی');
    assert.equal(p.note[0], await page.evaluate(() => KB.ui.fa.note));

    await page.evaluate(() => {
      delete KB.ch.leak.fa;
      Explain.kpi('leak95', 100, 100);
    });
    p = await panelState(page);
    assert.deepEqual([p.dir, p.titles[0]], ['rtl', 'Leckage']);
    assert.equal(p.labels[0], 'چه چیزی را نشان می‌دهد؟', 'the labels stay Persian');

    // A missing Persian label table falls back to German as a whole.
    await page.evaluate(() => {
      delete KB.ui.fa;
      Explain.event('OA', 100, 100);
    });
    p = await panelState(page);
    assert.deepEqual([p.titles[0], p.labels[0]], ['آپنهٔ انسدادی (OA)', 'Was zeigt es?']);
  }));

  test('the knowledge base is complete in three languages and covers the server\'s channels', () => withHelp('de', async (page) => {
    const kb = await page.evaluate(() => JSON.parse(JSON.stringify(KB)));
    const langs = ['de', 'en', 'fa'];
    assert.equal(kb.LEAK_LINE, 24);
    const UI = ['at', 'night_med', 'night_p95', 'rank_hi', 'rank_lo', 'rank_mid', 'no_value', 'ev_here', 'what', 'how',
      'patterns', 'close', 'learn', 'hint', 'note', 'leak_line', 'night_value', 'bm'];
    const placeholders = (s) => [...String(s).matchAll(/\{([^{}]+)\}/g)].map((m) => m[1]).sort();
    for (const l of langs) {
      assert.deepEqual(Object.keys(kb.ui[l]).sort(), [...UI].sort(), `ui ${l}`);
      for (const k of UI) {
        assert.ok(kb.ui[l][k].trim(), `ui ${l} ${k}`);
        assert.deepEqual(placeholders(kb.ui[l][k]), placeholders(kb.ui.de[k]), `placeholders of ${l} ${k}`);
      }
    }
    assert.deepEqual(placeholders(kb.ui.de.at), ['t']);
    assert.deepEqual(placeholders(kb.ui.de.rank_hi), ['p']);
    assert.deepEqual(placeholders(kb.ui.de.leak_line), ['v']);

    // The server's channels, the event lane, and the two curves of an
    // imported oximeter recording.
    assert.deepEqual(Object.keys(kb.ch).sort(), [...serverChannels(), 'events', 'oxi_spo2', 'oxi_pulse'].sort(), 'channel entries');
    const PATTERNS = {
      flow: 4, press: 3, epap: 2, maskpress: 2, leak: 3, rr: 2, vt: 2, mv: 1, tgmv: 0, ie: 0, ti: 0, te: 0,
      snore: 1, flg: 1, spo2: 1, pulse: 0, press_hi: 0, events: 1, oxi_spo2: 1, oxi_pulse: 0,
    };
    const texts = [];
    const check = (table, kind, fields) => {
      for (const [key, entry] of Object.entries(table)) {
        assert.deepEqual(Object.keys(entry).sort(), [...langs].sort(), `${kind} ${key} languages`);
        for (const l of langs) {
          const r = entry[l];
          for (const f of fields) assert.ok(typeof r[f] === 'string' && r[f].trim(), `${kind} ${key} ${l} ${f}`);
          texts.push({ l, where: `${kind} ${key}`, s: [r.t, r.what, r.how, ...(r.pat || [])].join(' ') });
        }
      }
    };
    check(kb.ch, 'ch', ['t', 'what', 'how']);
    for (const [key, entry] of Object.entries(kb.ch)) {
      for (const l of langs) assert.equal(entry[l].pat.length, PATTERNS[key], `patterns of ${key} ${l}`);
    }
    check(kb.ev, 'ev', ['t', 'what', 'how']);
    assert.deepEqual(Object.keys(kb.ev).sort(), ['CA', 'CSR', 'DESAT', 'H', 'OA', 'RERA', 'UA']);
    check(kb.kpi, 'kpi', ['t', 'what', 'how']);
    assert.deepEqual(Object.keys(kb.kpi).sort(), ['ahi', 'check', 'clock', 'compare', 'compliance', 'events', 'months', 'nights',
      'oxi_med', 'oxi_odi', 'oxi_pulse', 'oxi_t90', 'range', 'setting_changes', 'settings', 'tperiods', 'usage']);
    assert.deepEqual(kb.kpiAlias, { leak95: 'leak', press: 'press', ipap: 'press', epap: 'epap', spo2min: 'spo2', rr: 'rr', vt: 'vt' });
    for (const l of langs) for (const s of Object.values(kb.ui[l])) texts.push({ l, where: 'ui', s });

    // Persian is written in Persian, with Latin digits; no language grades.
    const GRADES = {
      de: /\b(normal|gut|schlecht|zu hoch|zu niedrig|auffällig|Zielwert|empfehlen|sollten)\b/i,
      en: /\b(normal|good|bad|too high|too low|abnormal|should)\b/i,
      fa: /(?<![\u0600-\u06FF\u200c])(طبیعی|خوب|بد|خیلی زیاد|خیلی کم|غیرعادی|باید)(?![\u0600-\u06FF\u200c])/,
    };
    for (const { l, where, s } of texts) {
      assert.doesNotMatch(s, NON_LATIN_DIGITS, `${where} ${l}`);
      assert.doesNotMatch(s, GRADES[l], `${where} ${l}: ${s}`);
      if (l === 'fa') assert.match(s, PERSIAN_LETTERS, `${where} fa`);
    }
  }));

  test('the night story', () => withHelp('de', async (page) => {
    const detail = {
      date: '2024-01-14', sessions: 2, hours: 6.25, counts: { OA: 3, H: 3, CA: 1, RERA: 9 }, ahi: 1.12, idx: {},
      stats: {
        leak: { med: 2.4, p95: 10.56, max: 30, min: 0, mean: 3, n: 1000 },
        press: { med: 9.84, p95: 11.2, max: 12, min: 8, mean: 10, n: 1000 },
        spo2: { med: 95, p95: 97, max: 99, min: 88, mean: 94.56, n: 3600 },
      },
      csrMin: 0, source: 'detail',
    };
    const cases = [
      {
        name: 'OA 3 and H 3: OA is named',
        lang: 'de', summary: detail,
        items: [
          'Das Gerät lief in dieser Nacht insgesamt <b>6:15</b> Stunden.',
          'Der AHI dieser Nacht beträgt <b>1,12</b> pro Stunde.',
          'Häufigster Ereignistyp: <b>Obstruktive Apnoe</b> (Anzahl: 3).',
          'Leckage: Median <b>2,4 L/min</b>, 95. Perzentil <b>10,6 L/min</b>.',
          'Druck: Median <b>9,8 cmH₂O</b>, 95. Perzentil <b>11,2 cmH₂O</b>.',
          'Sauerstoffsättigung: Mittelwert <b>94,6 %</b>, niedrigster Wert <b>88 %</b>.',
          'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
        ],
        title: 'Diese Nacht in Zahlen',
      },
      {
        name: 'negative AHI: no AHI and no type sentence',
        lang: 'de',
        summary: { ...detail, ahi: -1, stats: {} },
        items: [
          'Das Gerät lief in dieser Nacht insgesamt <b>6:15</b> Stunden.',
          'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
        ],
      },
      {
        name: 'a device-only day',
        lang: 'de',
        summary: {
          date: '2024-01-10', sessions: 0, hours: 7.5, counts: {}, ahi: 0.8, idx: { AI: 0.4, HI: 0.4 },
          stats: {
            leak: { med: 1.2, p95: 8, max: 20, min: 0, mean: 0, n: 0 },
            press: { med: 0, p95: 0, max: 0, min: 0, mean: 0, n: 0 },
          },
          csrMin: 0, source: 'str', str: { AHI: 0.8 },
        },
        items: [
          'Für diesen Tag liegen nur die Tageswerte des Geräts vor, keine Detaildaten.',
          'Das Gerät lief in dieser Nacht insgesamt <b>7:30</b> Stunden.',
          'Der AHI dieser Nacht beträgt <b>0,80</b> pro Stunde.',
          'Leckage: Median <b>1,2 L/min</b>, 95. Perzentil <b>8,0 L/min</b>.',
          'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
        ],
      },
      {
        name: 'a day without use: only the tip; equal counts name the earlier type',
        lang: 'de',
        summary: { hours: 0, ahi: 0, counts: { UA: 2, CA: 2, RERA: 5 }, stats: { spo2: { mean: 0, min: 0, n: 0 }, leak: { med: 1 } }, source: 'detail' },
        items: [
          'Der AHI dieser Nacht beträgt <b>0,00</b> pro Stunde.',
          'Häufigster Ereignistyp: <b>Zentrale Apnoe</b> (Anzahl: 2).',
          'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
        ],
      },
      {
        name: 'English',
        lang: 'en', summary: { ...detail, stats: { leak: detail.stats.leak } },
        items: [
          'The device ran for a total of <b>6:15</b> hours this night.',
          'This night\'s AHI is <b>1.12</b> per hour.',
          'Most frequent event type: <b>Obstructive apnea</b> (count: 3).',
          'Leak: median <b>2.4 L/min</b>, 95th percentile <b>10.6 L/min</b>.',
          'Tip: charts, figures and events can be clicked for a general explanation.',
        ],
        title: 'This night in numbers',
      },
      {
        name: 'Persian',
        lang: 'fa', summary: { ...detail, stats: { press: detail.stats.press } },
        items: [
          'دستگاه در این شب در مجموع <b>6:15</b> ساعت کار کرد.',
          'AHI این شب <b>1.12</b> در ساعت است.',
          'پرتکرارترین نوع رویداد: <b>آپنهٔ انسدادی</b> (تعداد: 3).',
          'فشار: میانه <b>9.8 cmH₂O</b>، صدک 95 <b>11.2 cmH₂O</b>.',
          'نکته: روی نمودارها، اعداد و رویدادها کلیک کنید تا توضیحی عمومی نمایش داده شود.',
        ],
        title: 'این شب به روایت اعداد',
      },
      {
        name: 'an unknown language tells the story in German',
        lang: 'it', summary: { hours: 1 },
        items: [
          'Das Gerät lief in dieser Nacht insgesamt <b>1:00</b> Stunden.',
          'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
        ],
        title: 'Diese Nacht in Zahlen',
      },
    ];
    for (const c of cases) {
      const got = await page.evaluate(({ summary, lang }) => {
        // The night view formats in the language it shows.
        const prev = S.lang;
        S.lang = ['de', 'en', 'fa'].includes(lang) ? lang : 'de';
        try {
          return Story(summary, lang, f1, fmtH, (code) => t('ev_' + code));
        } finally {
          S.lang = prev;
        }
      }, c);
      assert.deepEqual(got.items.map(plain), c.items, c.name);
      if (c.title) assert.equal(got.title, c.title, c.name);
    }
    // Names from the caller are escaped.
    const names = await page.evaluate(() => Story({ ahi: 1, counts: { H: 1 } }, 'en', f1, fmtH, () => '<i>H</i>').items[1]);
    assert.equal(plain(names), 'Most frequent event type: <b>&lt;i&gt;H&lt;/i&gt;</b> (count: 1).');
  }));

  test('the panel in every language: a chart point, an event and a tile (screenshots)', async () => {
    for (const lang of ['de', 'en', 'fa']) {
      await withHelp(lang, async (page) => {
        const shots = [
          ['chart', () => page.evaluate((T) => {
            store.set('refs', { leak: { on: true, v: 24 } });
            Explain.chart({
              keys: ['leak'], labels: { leak: (KB.ch.leak[S.lang] || KB.ch.leak.de).t }, units: { leak: 'L/min' }, t: T,
              values: { leak: 18.4 }, series: { leak: Array.from({ length: 200 }, (_, i) => i / 10) },
              events: [{ k: 'H', t: T - 8, d: 16 }], fmtT, f1, bookmark: () => {},
            }, 420, 60);
          }, T)],
          ['event', () => page.evaluate((T) => {
            Explain.event('OA', 420, 60, `<div class="xl">${esc(t('time'))}</div><div class="xv">${bd(fmtT(T) + ' · 14 s')}</div>`);
          }, T)],
          ['tile', () => page.evaluate(() => Explain.kpi('ahi', 420, 60, bd(f1(2.13, 2) + ' /h')))],
        ];
        for (const [what, open] of shots) {
          await open();
          const p = await panelState(page);
          assert.ok(p.open, `${lang} ${what}`);
          assert.equal(p.dir, lang === 'fa' ? 'rtl' : 'ltr');
          assert.equal(p.note[0], await page.evaluate((l) => KB.ui[l].note, lang), `${lang} ${what}: the note ends the panel`);
          assert.doesNotMatch(p.text, NON_LATIN_DIGITS);
          await page.screenshot({
            path: outFile(`explain-${what}-${lang}.png`),
            clip: { x: p.rect.left - 8, y: p.rect.top - 8, width: p.rect.width + 16, height: p.rect.height + 16 },
          });
        }
        if (lang === 'de') {
          // Both themes use the tokens.
          await page.evaluate(() => { document.documentElement.dataset.theme = 'dark'; });
          await shots[0][1]();
          const p = await panelState(page);
          await page.screenshot({
            path: outFile('explain-chart-de-dark.png'),
            clip: { x: p.rect.left - 8, y: p.rect.top - 8, width: p.rect.width + 16, height: p.rect.height + 16 },
          });
        }
      });
    }
  });
});

// The panel as the night view opens it on a real night of the bilevel
// card: a night of five sessions with gaps between them.
describe('explanations on a real night', () => {
  const CARD = 'aircurve10-vauto';
  let app;
  let browser;
  let night;
  before(async () => {
    app = await startApp({ args: ['-data', path.join(cardsDir(), CARD)], startTimeoutMs: 60000 });
    browser = await launchBrowser();
    const get = async (p) => (await fetch(app.url + p)).json();
    const { days } = await get('api/overview');
    // The detail night with the most sessions.
    const candidates = days.filter((d) => d.source === 'detail').sort((a, b) => b.sessions - a.sessions || (a.date < b.date ? 1 : -1));
    assert.ok(candidates.length && candidates[0].sessions >= 2, `${CARD}: no detail night of several sessions`);
    const date = candidates[0].date;
    const detail = await get(`api/day?date=${date}`);
    const sess = detail.sessions.filter((x) => !x.short).sort((a, b) => a.start - b.start);
    // The widest gap between two sessions, and a moment well inside the
    // second one.
    let gap = null;
    for (let i = 1; i < sess.length; i++) {
      if (!gap || sess[i].start - sess[i - 1].end > gap[1] - gap[0]) gap = [sess[i - 1].end, sess[i].start];
    }
    assert.ok(gap[1] - gap[0] > 600, `${CARD} ${date}: a gap of more than ten minutes between sessions`);
    night = { date, gap, inside: Math.round(sess[0].start + (sess[0].end - sess[0].start) / 2) };
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  function withNight(lang, fn) {
    return withPage(browser, async (page) => {
      await openShell(page, app.url, { ack: true, hash: `#/daily/${night.date}` });
      await page.waitForFunction((d) => {
        const n = S.night;
        const el = document.querySelector('section.view[data-view="daily"]');
        return n && n.date === d && el && el.dataset.ready === '1' && n.timing && n.timing.drawn;
      }, night.date, { timeout: 30000, polling: 50 });
      await fn(page);
    }, { lang });
  }

  // Double-clicks the chart of `group` at time `tm` and returns the panel.
  async function dblclickChart(page, group, tm) {
    // A panel still open could lie over the point.
    await page.keyboard.press('Escape');
    const p = await page.evaluate(({ g, t }) => {
      const el = document.querySelector(`#main .nchart[data-group="${g}"]`);
      el.scrollIntoView({ block: 'center' });
      const u = S.night.charts.find((c) => el.contains(c.root));
      const r = u.over.getBoundingClientRect();
      return { x: r.left + u.valToPos(t, 'x'), y: r.top + r.height * 0.5 };
    }, { g: group, t: tm });
    await page.mouse.dblclick(p.x, p.y);
    const state = await panelState(page);
    assert.ok(state.open, `a panel for ${group}`);
    return state;
  }

  test('chart points: the flow value without a rank, the pressure with rank, median and 95th percentile, no value in a gap', () => withNight('de', async (page) => {
    let p = await dblclickChart(page, 'flow', night.inside);
    assert.equal(p.rows.length, 1);
    assert.match(plain(p.rows[0].join(' ')), /^Atemfluss -?\d+,\d{2} L\/min$/);
    assert.deepEqual(p.subs, []);
    assert.doesNotMatch(p.text, /Median dieser Nacht|Perzentil dieser Nacht/);

    p = await dblclickChart(page, 'press', night.inside);
    assert.ok(p.rows.length >= 2, 'IPAP and EPAP at this point');
    assert.equal(p.subs.length, p.rows.length);
    for (const sub of p.subs) {
      assert.match(plain(sub), /(höher|niedriger|innerhalb).*· Median dieser Nacht: \d+,\d · 95\. Perzentil dieser Nacht: \d+,\d$/);
    }

    // Half-way into the gap between two sessions: no sample is near.
    const mid = Math.round((night.gap[0] + night.gap[1]) / 2);
    p = await dblclickChart(page, 'press', mid);
    // The panel's time is the pointer's, within a pixel of the whole night.
    const [, hh, mm, ss] = plain(p.labels[0]).match(/\((\d\d):(\d\d):(\d\d)\)/);
    const secs = (x) => (x % 86400 + 86400) % 86400;
    assert.ok(Math.abs(secs(+hh * 3600 + +mm * 60 + +ss) - secs(mid)) < 120, `${p.labels[0]}: the point in the gap`);
    assert.deepEqual(p.rows, []);
    assert.deepEqual(p.none, ['Hier wurde kein Wert aufgezeichnet (Maske abgenommen oder Pause).']);
    await page.keyboard.press('Escape');
    assert.equal((await panelState(page)).open, false, 'Escape closes');
  }));

  test('a tile and an event chip open their panels; the bookmark of a chart point is stored', () => withNight('de', async (page) => {
    await page.click('#main .ntile[data-xpl="ahi"]');
    let p = await panelState(page);
    assert.ok(p.open);
    assert.match(p.titles[0], /AHI/);
    assert.match(plain(p.val.join(' ')), /\d+,\d{2}/, 'the tile\'s value');
    await page.keyboard.press('Escape');

    const chip = await page.$('#main .nchip[data-ev]');
    assert.ok(chip, 'an event chip');
    const code = await chip.getAttribute('data-ev');
    await chip.click();
    p = await panelState(page);
    assert.ok(p.open);
    assert.match(p.titles[0], new RegExp(`\\(${code}\\)|${code}`));
    await page.keyboard.press('Escape');

    await dblclickChart(page, 'press', night.inside);
    page.once('dialog', (d) => d.accept('Kurz wach'));
    await page.click('#xpl .xbm');
    await page.waitForSelector('#main .nn-bm');
    assert.equal(plain(await page.textContent('#main .nn-bm .nn-label')), 'Kurz wach');
    const notes = await (await fetch(`${app.url}api/notes?date=${night.date}`)).json();
    assert.equal(notes.bookmarks.length, 1);
    assert.equal(notes.bookmarks[0].label, 'Kurz wach');
    assert.ok(Math.abs(notes.bookmarks[0].t - night.inside) < 120, 'at the point double-clicked');
  }));

  test('Persian: the panel runs right to left; an entry without its Persian record shows the German one', () => withNight('fa', async (page) => {
    let p = await dblclickChart(page, 'press', night.inside);
    assert.equal(p.dir, 'rtl');
    assert.equal(p.direction, 'rtl');
    assert.match(p.text, /[\u0600-\u06FF]/);
    assert.doesNotMatch(p.text, NON_LATIN_DIGITS);
    await page.screenshot({
      path: outFile('explain-night-fa.png'),
      clip: { x: Math.max(0, p.rect.left - 8), y: Math.max(0, p.rect.top - 8), width: p.rect.width + 16, height: p.rect.height + 16 },
    });
    await page.keyboard.press('Escape');

    const german = await page.evaluate(() => {
      const de = KB.ch.leak.de.t;
      delete KB.ch.leak.fa;
      return de;
    });
    await page.click('#main .nchart[data-group="leak"] .nc-q');
    p = await panelState(page);
    assert.deepEqual(p.titles, [german]);
    // An unknown figure opens nothing.
    await page.keyboard.press('Escape');
    await page.evaluate(() => Explain.kpi('no-such-figure', 100, 100));
    assert.equal((await panelState(page)).open, false);
  }));
});
