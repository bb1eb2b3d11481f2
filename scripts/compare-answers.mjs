#!/usr/bin/env node
// Records what a build of the program answers, so that two builds can be
// compared byte for byte: node scripts/compare-answers.mjs BINARY OUTDIR
// [BIGCARD], then diff -r the two OUTDIRs.
//
// For each real card (../shared/cards, or PELLUMOR_CARDS) the program is
// started on a fresh home with -data (cold: no cache file), and once more
// on the same home (warm: the cache file is read). Each time it writes
// /api/state, /api/overview, /api/day of every night and /api/export.csv.
// Then one more run records the answers to requests that fail: a body that
// is not JSON, invalid UTF-8, keys given twice in other letter cases, an
// open without a usable path (none, empty, with an escaped NUL), a body
// over the cap (with a declared length and in chunks), a wrong method, an
// unknown path, and an open or an
// upload while another open runs (BIGCARD: a large card, so that its open
// lasts long enough; made with the card generator).
//
// Every file holds the status line and the body. Random profile IDs are
// replaced by a placeholder; nothing else is changed.
import { spawn } from 'node:child_process';
import http from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [bin, outDir, bigCard] = process.argv.slice(2);
if (!bin || !outDir) {
  console.error('usage: compare-answers.mjs BINARY OUTDIR [BIGCARD]');
  process.exit(2);
}
const cards = process.env.PELLUMOR_CARDS || path.resolve(here, '../../shared/cards');
if (!existsSync(cards)) throw new Error(`the real cards are missing: ${cards}`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function start(home, args) {
  mkdirSync(path.join(home, 'home'), { recursive: true });
  const proc = spawn(bin, ['-port', '0', '-nobrowser', ...args], {
    env: { ...process.env, HOME: path.join(home, 'home'), XDG_CONFIG_HOME: path.join(home, 'config') },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (s) => { log += s; });
  const deadline = Date.now() + 120000;
  for (;;) {
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log);
    if (m) return { proc, url: m[1], get log() { return log; } };
    if (proc.exitCode !== null || Date.now() > deadline) throw new Error(`did not start:\n${log}`);
    await sleep(50);
  }
}

async function stop(app) {
  try { await fetch(app.url + 'api/quit', { method: 'POST' }); } catch { /* going */ }
  const end = Date.now() + 5000;
  while (app.proc.exitCode === null && app.proc.signalCode === null && Date.now() < end) await sleep(50);
  if (app.proc.exitCode === null) app.proc.kill('SIGKILL');
}

const anon = (text) => text.replace(/"id":"[0-9a-f]{12}"/g, '"id":"<id>"');

async function record(file, res) {
  const body = Buffer.from(await res.arrayBuffer()).toString('latin1');
  writeFileSync(file, `${res.status}\n${res.headers.get('content-type') || ''}\n${anon(body)}`, 'latin1');
  return body;
}

async function answers(app, dir) {
  mkdirSync(dir, { recursive: true });
  await record(path.join(dir, 'state.json'), await fetch(app.url + 'api/state'));
  const overview = JSON.parse(await record(path.join(dir, 'overview.json'), await fetch(app.url + 'api/overview')));
  for (const d of overview.days || []) {
    await record(path.join(dir, `day-${d.date}.json`), await fetch(app.url + `api/day?date=${d.date}`));
  }
  await record(path.join(dir, 'export.csv'), await fetch(app.url + 'api/export.csv'));
}

// One request on a connection of its own, so that no answer depends on
// what an earlier request left on a shared connection. Resolves to an
// object with the parts of a fetch answer that record() reads.
function request(url, { method = 'GET', body, headers = {}, chunked = false } = {}) {
  // A declared length unless the body is to be sent in chunks.
  if (body !== undefined && !chunked) headers = { ...headers, 'Content-Length': Buffer.byteLength(body) };
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers, agent: false }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => {
        const data = Buffer.concat(parts);
        resolve({
          status: res.statusCode,
          headers: { get: (k) => res.headers[k.toLowerCase()] },
          arrayBuffer: async () => data,
          json: async () => JSON.parse(data.toString('utf8')),
        });
      });
    });
    req.on('error', reject);
    if (body !== undefined && chunked) {
      const half = Math.floor(body.length / 2);
      req.write(body.slice(0, half));
      req.write(body.slice(half));
    } else if (body !== undefined) {
      req.write(body);
    }
    req.end();
  });
}

const post = (url, body, type = 'application/json') =>
  request(url, { method: 'POST', body, headers: { 'Content-Type': type } });

async function failures(dir) {
  mkdirSync(dir, { recursive: true });
  const home = mkdtempSync(path.join(os.tmpdir(), 'plm-compare-'));
  const app = await start(home, []);
  const missing = '/nonexistent-plm';
  const cases = [
    ['open-not-json', () => post(app.url + 'api/open', 'not json')],
    ['open-invalid-utf8', () => post(app.url + 'api/open', Buffer.from(`{"path":"${missing}/a\xffb"}`, 'latin1'))],
    ['open-path-then-Path', () => post(app.url + 'api/open', `{"path":"${missing}/lower","Path":"${missing}/upper"}`)],
    ['open-Path-then-path', () => post(app.url + 'api/open', `{"Path":"${missing}/upper","path":"${missing}/lower"}`)],
    ['open-path-number', () => post(app.url + 'api/open', '{"path":5}')],
    ['open-array', () => post(app.url + 'api/open', '["x"]')],
    ['open-empty-object', () => post(app.url + 'api/open', '{}')],
    ['open-null', () => post(app.url + 'api/open', 'null')],
    ['open-empty-path', () => post(app.url + 'api/open', '{"path":""}')],
    ['open-escaped-nul', () => post(app.url + 'api/open', `{"path":"${missing}/a\\u0000.zip"}`)],
    ['open-chunked', () => request(app.url + 'api/open', { method: 'POST', body: `{"path":"${missing}/chunked"}`, headers: { 'Content-Type': 'application/json' }, chunked: true })],
    ['open-chunked-over-cap', () => request(app.url + 'api/open', { method: 'POST', body: `{"path":"${'x'.repeat(70000)}"}`, headers: { 'Content-Type': 'application/json' }, chunked: true })],
    ['open-over-cap', () => post(app.url + 'api/open', `{"path":"${'x'.repeat(70000)}"}`)],
    ['open-get', () => request(app.url + 'api/open')],
    ['notes-put', () => request(app.url + 'api/notes', { method: 'PUT', body: '{}' })],
    ['notes-not-json', () => post(app.url + 'api/notes', '{"date":')],
    ['notes-invalid-utf8', () => post(app.url + 'api/notes', Buffer.from('{"date":"2024-01-01","text":"a\xffb"}', 'latin1'))],
    ['notes-read-back', () => request(app.url + 'api/notes?date=2024-01-01')],
    ['notes-over-cap', () => post(app.url + 'api/notes', `{"date":"2024-01-02","text":"${'x'.repeat(300000)}"}`)],
    ['profile-save-dup', () => post(app.url + 'api/profiles/save', '{"name":"First","NAME":"Second"}')],
    ['profile-select-dup', () => post(app.url + 'api/profiles/select', '{"id":"aaaaaaaaaaaa","ID":"bbbbbbbbbbbb"}')],
    ['profile-delete-get', () => request(app.url + 'api/profiles/delete')],
    ['quit-get', () => request(app.url + 'api/quit')],
    ['unknown-path', () => request(app.url + 'api/nothing')],
    ['export-lookalike', () => request(app.url + 'api/exportXcsv')],
    ['day-no-data', () => request(app.url + 'api/day?date=2024-01-01')],
    ['upload-get', () => request(app.url + 'api/upload')],
  ];
  for (const [name, run] of cases) {
    let res;
    try {
      res = await run();
    } catch (e) {
      writeFileSync(path.join(dir, name), `failed: ${e.cause ? e.cause.code : e.message}\n`);
      continue;
    }
    await record(path.join(dir, name), res);
  }
  // The profile names and the created stamps vary; keep only the names.
  const list = await (await request(app.url + 'api/profiles')).json();
  writeFileSync(path.join(dir, 'profile-names'), list.profiles.map((p) => p.name).join('\n') + '\n');

  if (bigCard) {
    const long = post(app.url + 'api/open', JSON.stringify({ path: bigCard }));
    // The large card may be read in a fraction of a second once the system
    // holds its files in memory: wait until the open is seen running rather
    // than for a fixed time.
    let seen = false;
    for (const end = Date.now() + 10000; !seen && Date.now() < end;) {
      const state = await (await request(app.url + 'api/state')).json();
      seen = state.loading && state.loading.active;
      if (!seen) await sleep(5);
    }
    if (!seen) writeFileSync(path.join(dir, 'busy-not-seen'), 'the open of BIGCARD was never seen running\n');
    await record(path.join(dir, 'busy-open'), await post(app.url + 'api/open', JSON.stringify({ path: path.join(cards, 'airsense10-autoset') })));
    await record(path.join(dir, 'busy-upload'), await post(app.url + 'api/upload', Buffer.from('PK\x05\x06' + '\0'.repeat(18), 'latin1'), 'application/zip'));
    const first = await long;
    writeFileSync(path.join(dir, 'busy-first'), `${first.status}\n`);
  }
  await stop(app);
  rmSync(home, { recursive: true, force: true });
}

rmSync(outDir, { recursive: true, force: true });
for (const name of readdirSync(cards).sort()) {
  const card = path.join(cards, name);
  if (!existsSync(path.join(card, 'STR.edf'))) continue;
  const home = mkdtempSync(path.join(os.tmpdir(), 'plm-compare-'));
  for (const pass of ['cold', 'warm']) {
    const app = await start(home, ['-data', card]);
    await answers(app, path.join(outDir, name, pass));
    await stop(app);
  }
  rmSync(home, { recursive: true, force: true });
}
await failures(path.join(outDir, 'failures'));
console.log(`answers written to ${outDir}`);
