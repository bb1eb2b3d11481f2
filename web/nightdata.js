// A night's detail as the night view loads it: only the channels it draws,
// and their samples as raw floats rather than Base64 inside the JSON, which
// spares the page the text's transfer, parse and decoding. The program
// answers with the binary body only when asked for it (see the server's
// day_curves.h for the layout); anything else that comes back (an error,
// an older program, a plain JSON answer) is read as JSON as api() reads it.
(() => {
  'use strict';

  const BINARY = 'application/vnd.pellumor.night';

  // The head and the samples of a binary body of `size` bytes; each
  // segment gets its samples in `f32`, a view into the body (no copy).
  function parseNight(buf, size = buf.byteLength) {
    if (size < 4) return {};
    const dv = new DataView(buf, 0, size);
    const headLen = dv.getUint32(0, true);
    if (4 + headLen > size) return {};
    const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 4, headLen)));
    if (head === null || typeof head !== 'object') return {};
    const segs = [];
    for (const ch of Array.isArray(head.channels) ? head.channels : []) {
      for (const s of (ch && Array.isArray(ch.segments) ? ch.segments : [])) segs.push(s);
    }
    let at = (4 + headLen + 3) & ~3;
    const counts = [];
    for (let i = 0; i < segs.length; i++, at += 4) counts.push(at + 4 <= size ? dv.getUint32(at, true) : 0);
    const le = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
    segs.forEach((s, i) => {
      const n = Math.max(0, Math.min(counts[i], Math.floor((size - at) / 4)));
      if (le) s.f32 = new Float32Array(buf, at, n);
      else {
        s.f32 = new Float32Array(n);
        for (let k = 0; k < n; k++) s.f32[k] = dv.getFloat32(at + 4 * k, true);
      }
      at += 4 * n;
    });
    return head;
  }

  // The body of an answer as [buffer, size]. With `alloc(bytes)`, which
  // gives an ArrayBuffer of at least that many bytes, and a known length,
  // the body is read piece by piece into that buffer: a night is several
  // megabytes, and reading it whole into a buffer of the browser's own,
  // which grows as the bytes arrive, took the page half again as long as
  // the transfer. A body longer than announced (a compressed transfer)
  // moves on to a larger buffer of its own.
  async function readBody(r, alloc) {
    const len = Number(r.headers.get('Content-Length'));
    if (!alloc || !(len > 0) || !r.body || typeof r.body.getReader !== 'function') {
      const buf = await r.arrayBuffer();
      return [buf, buf.byteLength];
    }
    let dst = new Uint8Array(alloc(len), 0, len);
    let at = 0;
    const reader = r.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > dst.length) {
        const grown = new Uint8Array(Math.max(2 * dst.length, at + value.length));
        grown.set(dst.subarray(0, at));
        dst = grown;
      }
      dst.set(value, at);
      at += value.length;
    }
    return [dst.buffer, at];
  }

  // GET /api/day for `date` with the channels `keys`; errors as api().
  // `alloc` (optional) gives the buffer the binary body is read into.
  async function fetchNight(date, keys, signal, alloc) {
    const headers = { Accept: `${BINARY}, application/json` };
    if (Array.isArray(keys)) headers['X-Pellumor-Channels'] = keys.join(',');
    const path = '/api/day?date=' + encodeURIComponent(date);
    const r = await apiRequest(path, { cache: 'no-store', headers, signal });
    if (r.ok && (r.headers.get('Content-Type') || '').startsWith('application/octet-stream')) {
      try {
        const [buf, size] = await readBody(r, alloc);
        return parseNight(buf, size);
      } catch (e) {
        if (e && e.name === 'AbortError') throw e;
        return {};
      }
    }
    return apiAnswer(r);
  }

  expose({ fetchNight });
})();
