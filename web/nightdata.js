// A night's detail as the night view loads it: only the channels it draws,
// and their samples as raw floats rather than Base64 inside the JSON, which
// spares the page the text's transfer, parse and decoding. The program
// answers with the binary body only when asked for it (see the server's
// day_curves.h for the layout); anything else that comes back (an error,
// an older program, a plain JSON answer) is read as JSON as api() reads it.
(() => {
  'use strict';

  const BINARY = 'application/vnd.pellumor.night';

  // The head and the samples of a binary body; each segment gets its
  // samples in `f32`, a view into the body (no copy).
  function parseNight(buf) {
    if (buf.byteLength < 4) return {};
    const dv = new DataView(buf);
    const headLen = dv.getUint32(0, true);
    if (4 + headLen > buf.byteLength) return {};
    const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 4, headLen)));
    if (head === null || typeof head !== 'object') return {};
    const segs = [];
    for (const ch of Array.isArray(head.channels) ? head.channels : []) {
      for (const s of (ch && Array.isArray(ch.segments) ? ch.segments : [])) segs.push(s);
    }
    let at = (4 + headLen + 3) & ~3;
    const counts = [];
    for (let i = 0; i < segs.length; i++, at += 4) counts.push(at + 4 <= buf.byteLength ? dv.getUint32(at, true) : 0);
    const le = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
    segs.forEach((s, i) => {
      const n = Math.max(0, Math.min(counts[i], Math.floor((buf.byteLength - at) / 4)));
      if (le) s.f32 = new Float32Array(buf, at, n);
      else {
        s.f32 = new Float32Array(n);
        for (let k = 0; k < n; k++) s.f32[k] = dv.getFloat32(at + 4 * k, true);
      }
      at += 4 * n;
    });
    return head;
  }

  // GET /api/day for `date` with the channels `keys`; errors as api().
  async function fetchNight(date, keys, signal) {
    const headers = { Accept: `${BINARY}, application/json` };
    if (Array.isArray(keys)) headers['X-Pellumor-Channels'] = keys.join(',');
    const path = '/api/day?date=' + encodeURIComponent(date);
    const r = await apiRequest(path, { cache: 'no-store', headers, signal });
    if (r.ok && (r.headers.get('Content-Type') || '').startsWith('application/octet-stream')) {
      try {
        return parseNight(await r.arrayBuffer());
      } catch (e) {
        if (e && e.name === 'AbortError') throw e;
        return {};
      }
    }
    return apiAnswer(r);
  }

  expose({ fetchNight });
})();
