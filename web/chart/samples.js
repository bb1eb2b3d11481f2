// A night's curves as samples: the decoder of the curve text (Base64 of
// little-endian 32-bit floats) and the samples of a segment, whichever
// form the night's answer brought them in.
(() => {
  'use strict';

  const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

  // The bytes of a Base64 text. Uint8Array.fromBase64 is several times
  // faster than a loop over atob where the browser has it.
  function base64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // A curve's samples from their text form: little-endian 32-bit floats in
  // Base64. A text that is not Base64, or whose length is no whole number
  // of samples, yields the samples it holds (none for a broken text).
  // decodeF32.calls counts the decoded texts, so that a benchmark can tell
  // that zooming never decodes again.
  function decodeF32(text) {
    decodeF32.calls++;
    if (typeof text !== 'string' || text === '') return new Float32Array(0);
    let bytes;
    try {
      bytes = base64Bytes(text);
    } catch (e) {
      return new Float32Array(0);
    }
    const n = bytes.length >> 2;
    if (littleEndian && bytes.byteOffset % 4 === 0) return new Float32Array(bytes.buffer, bytes.byteOffset, n);
    const out = new Float32Array(n);
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let i = 0; i < n; i++) out[i] = dv.getFloat32(i * 4, true);
    return out;
  }
  decodeF32.calls = 0;

  // A segment's samples: the Float32Array the binary night answer carries
  // (fetchNight), else its Base64 text decoded. Counted with decodeF32.
  function curveSamples(seg) {
    if (seg && seg.f32 instanceof Float32Array) {
      decodeF32.calls++;
      return seg.f32;
    }
    return decodeF32(seg && seg.data);
  }

  expose({ decodeF32, curveSamples });
})();
