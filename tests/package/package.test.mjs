// The Debian package as a user gets it: built by CPack from this build
// folder, checked with Debian's own tools (dpkg-deb, lintian,
// desktop-file-validate, appstreamcli), then unpacked into a temporary
// folder, so that the machine stays unchanged, and run on a real card.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(here, '../..');
const BUILD = process.env.PELLUMOR_BUILD_DIR || path.join(REPO, 'build');
const VERSION = JSON.parse(readFileSync(path.join(REPO, 'package.json'), 'utf8')).version;
const CARD = path.join(process.env.PELLUMOR_CARDS || path.resolve(REPO, '../shared/cards'), 'airsense10-autoset');

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...opts });
  if (r.error) throw new Error(`${cmd}: ${r.error.message}`);
  return r;
}

function ok(cmd, args, opts) {
  const r = run(cmd, args, opts);
  assert.equal(r.status, 0, `${cmd} ${args.join(' ')} failed:\n${r.stdout}\n${r.stderr}`);
  return r.stdout;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('Debian package', () => {
  let tmp;
  let deb;
  let root;
  before(() => {
    assert.ok(existsSync(CARD), `the real cards are missing: ${CARD} (set PELLUMOR_CARDS)`);
    tmp = mkdtempSync(path.join(os.tmpdir(), 'pellumor-package-'));
    ok('cpack', ['--config', path.join(BUILD, 'CPackConfig.cmake'), '-B', path.join(tmp, 'out')]);
    const arch = ok('dpkg', ['--print-architecture']).trim();
    deb = path.join(tmp, 'out', `pellumor_${VERSION}_${arch}.deb`);
    assert.ok(existsSync(deb), `${deb} was not made`);
    root = path.join(tmp, 'root');
    ok('dpkg-deb', ['-x', deb, root]);
  });
  after(() => {
    if (tmp) rmSync(tmp, { recursive: true, force: true });
  });

  test('control data: name, version, maintainer, computed dependencies, description', () => {
    const info = ok('dpkg-deb', ['--info', deb]);
    const field = (name) => (new RegExp(`^ ${name}: (.*)$`, 'm').exec(info) || [])[1];
    assert.equal(field('Package'), 'pellumor');
    assert.equal(field('Version'), VERSION);
    assert.equal(field('Maintainer'), 'Halvoratek <info@halvoratek.example>');
    assert.equal(field('Section'), 'science');
    // Computed from the executable by dpkg-shlibdeps, not written by hand.
    const depends = field('Depends') || '';
    for (const lib of ['libc6', 'libstdc++6', 'libssl3', 'libzip4']) {
      assert.match(depends, new RegExp(`(^|, )${lib.replace('+', '\\+')} \\(>= `), `Depends lacks ${lib}: ${depends}`);
    }
    assert.doesNotMatch(depends, /chromium|chrome|edge/, 'a browser is no dependency');
    assert.match(field('Recommends') || '', /^chromium \| /);
    assert.match(info, / Description: viewer for the therapy data of ResMed CPAP devices\n  Pellumor shows /);
    // No maintainer scripts.
    for (const script of ['preinst', 'postinst', 'prerm', 'postrm']) {
      assert.doesNotMatch(info, new RegExp(`\\b${script}\\b`), script);
    }
  });

  test('contents: the program, desktop entry, icons, manual page, metainfo and documents only', () => {
    const files = ok('dpkg-deb', ['--contents', deb]).split('\n')
      .filter((l) => l && !l.startsWith('d'))
      .map((l) => l.split(/\s+/).pop().replace(/^\.\//, '/'))
      .sort();
    const icons = [16, 22, 24, 32, 48, 64, 128, 256].map((n) => `/usr/share/icons/hicolor/${n}x${n}/apps/pellumor.png`);
    assert.deepEqual(files, [
      '/usr/bin/pellumor',
      '/usr/share/applications/pellumor.desktop',
      '/usr/share/doc/pellumor/changelog.gz',
      '/usr/share/doc/pellumor/copyright',
      ...icons,
      '/usr/share/icons/hicolor/scalable/apps/pellumor.svg',
      '/usr/share/man/man1/pellumor.1.gz',
      '/usr/share/metainfo/example.halvoratek.Pellumor.metainfo.xml',
    ].sort());
    const png = readFileSync(path.join(root, icons[4]));
    assert.equal(png.readUInt32BE(16), 48, 'the 48-px icon is 48 px wide');
  });

  test('lintian reports no error', () => {
    const r = run('lintian', ['--fail-on', 'error', '--display-info', '--no-tag-display-limit', deb]);
    const errors = r.stdout.split('\n').filter((l) => /^E: /.test(l));
    assert.deepEqual(errors, [], r.stdout + r.stderr);
    assert.equal(r.status, 0, r.stdout + r.stderr);
    // What remains is printed for the record.
    if (r.stdout.trim()) console.log(r.stdout.trim());
  });

  test('desktop entry and metainfo pass their validators', () => {
    ok('desktop-file-validate', [path.join(root, 'usr/share/applications/pellumor.desktop')]);
    ok('appstreamcli', ['validate', '--no-net', path.join(root, 'usr/share/metainfo/example.halvoratek.Pellumor.metainfo.xml')]);
  });

  test('manual page, changelog and copyright carry the version and every embedded licence', () => {
    const man = gunzipSync(readFileSync(path.join(root, 'usr/share/man/man1/pellumor.1.gz'))).toString();
    assert.match(man, new RegExp(`^\\.TH PELLUMOR 1 "\\d{4}-\\d{2}-\\d{2}" "Pellumor ${VERSION.replaceAll('.', '\\.')}"`));
    for (const opt of ['port', 'nobrowser', 'data', 'scan']) assert.ok(man.includes(`\\-${opt}`), opt);
    const changelog = gunzipSync(readFileSync(path.join(root, 'usr/share/doc/pellumor/changelog.gz'))).toString();
    assert.ok(changelog.startsWith(`pellumor (${VERSION}) unstable; urgency=medium\n`), changelog);
    const copyright = readFileSync(path.join(root, 'usr/share/doc/pellumor/copyright'), 'utf8');
    for (const name of ['Leon Sorokin', 'Vazirmatn', 'Archivo', 'Barlow', 'Halvoratek']) {
      assert.ok(copyright.includes(name), name);
    }
    assert.match(copyright, /^License: MIT\n Permission is hereby granted/m);
    assert.match(copyright, /^License: OFL-1\.1\n SIL OPEN FONT LICENSE/m);
  });

  test('the unpacked program serves its page, its version and a night of a real card', async () => {
    const home = path.join(tmp, 'home');
    const proc = spawn(path.join(root, 'usr/bin/pellumor'), ['-nobrowser', '-port', '0', '-data', CARD], {
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config') },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let log = '';
    proc.stderr.setEncoding('utf8');
    proc.stderr.on('data', (s) => { log += s; });
    const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
    try {
      let url = null;
      for (let i = 0; i < 600 && !url; i++) {
        url = (/listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log) || [])[1];
        if (!url) await sleep(100);
      }
      assert.ok(url, `the program did not listen:\n${log}`);
      const page = await (await fetch(url)).text();
      assert.match(page, /<title>Pellumor<\/title>/);
      const state = await (await fetch(url + 'api/state')).json();
      assert.equal(state.version, VERSION);
      assert.equal(state.loaded, true);
      const { days } = await (await fetch(url + 'api/overview')).json();
      const night = days.filter((d) => d.source === 'detail').pop();
      assert.ok(night, 'a night with detail data');
      const r = await fetch(url + 'api/day?date=' + night.date);
      assert.equal(r.status, 200);
      const detail = await r.json();
      assert.ok(detail.sessions.length > 0 && detail.channels.length > 0, 'sessions and curves');
      await fetch(url + 'api/quit', { method: 'POST' });
      assert.equal(await Promise.race([exited, sleep(5000).then(() => 'still running')]), 0);
    } finally {
      proc.kill('SIGKILL');
    }
  });
});
