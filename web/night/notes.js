// The night's note and bookmarks: read once with the night, stored
// through one queue, drawn into their card.
(() => {
  'use strict';

  const { BOOKMARKS_MAX, LABEL_MAX, NOTE_MAX, num, list, explain, night, zoomAll } = NightParts;

  const clip = (s, max) => {
    const cps = Array.from(String(s));
    return cps.length > max ? cps.slice(0, max).join('') : String(s);
  };
  const byTime = (a, b) => a.t - b.t;

  function cleanBookmarks(v) {
    return list(v).filter((b) => b && num(b.t))
      .map((b) => ({ t: Math.round(Number(b.t)), label: typeof b.label === 'string' ? b.label : '' }))
      .sort(byTime);
  }

  // Reads the night's note. A failed read shows an empty note, but the
  // note remembers that it was not read: before anything is stored, it
  // is read again, so that a note the page never saw is not overwritten.
  async function loadNote(n) {
    const note = { text: '', bookmarks: [], loaded: false, chain: Promise.resolve() };
    n.note = note;
    try {
      const r = await n.life.api('/api/notes?date=' + encodeURIComponent(n.date));
      note.text = typeof r.text === 'string' ? r.text : '';
      note.bookmarks = cleanBookmarks(r.bookmarks);
      note.loaded = true;
    } catch (e) {
      if (!n.life.alive) throw e;
    }
    return note;
  }

  // Stores the note through one queue, so that quick changes reach the
  // program in order, each built on the one before. `change(note)` gives
  // {text, bookmarks} to store; the note takes them only once stored. A
  // failure leaves the note as it was and rejects.
  function storeNote(n, change) {
    const note = n.note;
    const job = note.chain.then(async () => {
      if (!note.loaded) {
        // The earlier read failed: read the stored note now and build on it.
        const r = await api('/api/notes?date=' + encodeURIComponent(n.date));
        const stored = cleanBookmarks(r.bookmarks);
        const seen = new Set(stored.map((b) => b.t + '\u0000' + b.label));
        note.bookmarks = stored.concat(note.bookmarks.filter((b) => !seen.has(b.t + '\u0000' + b.label))).sort(byTime);
        if (!note.textChanged) note.text = typeof r.text === 'string' ? r.text : '';
        note.loaded = true;
      }
      const next = change(note);
      if (next.bookmarks.length > BOOKMARKS_MAX) throw new Error(t('bookmark_full'));
      await api('/api/notes', {
        method: 'POST',
        body: JSON.stringify({ date: n.date, text: next.text, bookmarks: next.bookmarks }),
      });
      note.text = next.text;
      note.bookmarks = next.bookmarks.slice().sort(byTime);
    });
    note.chain = job.catch(() => {});
    return job;
  }

  function drawNote(n) {
    const slot = n.el && n.el.querySelector('.nnote-slot');
    if (!slot || !n.note) return;
    const note = n.note;
    // Text typed but not yet saved stays in the field across redraws.
    const old = slot.querySelector('textarea');
    const text = old && note.textChanged ? old.value : note.text;
    const bms = note.bookmarks;
    slot.innerHTML = `<div class="card nnote"><h3>${esc(t('notes'))}</h3>` +
      `<textarea rows="3" maxlength="${NOTE_MAX}" placeholder="${esc(t('note_ph'))}" dir="auto"></textarea>` +
      `<div class="nn-act"><button type="button" class="btn primary nn-save">${esc(t('save'))}</button>` +
      `<span class="small">${esc(t('bookmark_hint'))}</span></div>` +
      (bms.length ? `<h4>${esc(t('bookmarks'))}</h4><div class="tscroll nn-bms"><table class="tbl"><tbody>` +
        bms.map((b, i) => `<tr class="nn-bm" data-i="${i}" tabindex="0"><td class="num">${fmtT(b.t)}</td>` +
          `<td class="nn-label">${esc(b.label)}</td><td class="nn-del"><button type="button" class="xbtn" data-del="${i}"` +
          ` title="${esc(t('delete'))}" aria-label="${esc(t('delete'))}">×</button></td></tr>`).join('') +
        '</tbody></table></div>' : '') + '</div>';
    const ta = slot.querySelector('textarea');
    ta.value = text;
    const signal = n.life.signal;
    ta.addEventListener('input', () => { note.textChanged = true; }, { signal });
    slot.querySelector('.nn-save').addEventListener('click', async () => {
      const value = ta.value;
      try {
        await storeNote(n, (cur) => ({ text: value, bookmarks: cur.bookmarks }));
        note.textChanged = false;
        if (n.life.alive) toast('✓ ' + t('saved'));
      } catch (e) {
        if (n.life.alive) toastErr(e);
      }
    }, { signal });
    slot.querySelectorAll('tr.nn-bm').forEach((tr) => {
      const b = bms[Number(tr.dataset.i)];
      const go = (e) => {
        if (e.target.closest('button')) return;
        zoomAll(b.t - 120, b.t + 120);
        const box = n.el.querySelector('.ncharts');
        if (box) box.scrollIntoView({ behavior: 'smooth', block: 'start' });
      };
      tr.addEventListener('click', go, { signal });
      tr.addEventListener('keydown', (e) => { if (e.key === 'Enter') go(e); }, { signal });
    });
    slot.querySelectorAll('button[data-del]').forEach((btn) => {
      const b = bms[Number(btn.dataset.del)];
      btn.addEventListener('click', async () => {
        try {
          await storeNote(n, (cur) => {
            const i = cur.bookmarks.findIndex((x) => x.t === b.t && x.label === b.label);
            return { text: cur.text, bookmarks: cur.bookmarks.filter((x, j) => j !== i) };
          });
          if (n.life.alive) drawNote(n);
        } catch (e) {
          if (n.life.alive) toastErr(e);
        }
      }, { signal });
    });
  }

  // Asks for a label and stores a bookmark at `time` of the night on
  // screen. The label is trimmed; an empty one becomes the time.
  async function addBookmark(detail, time) {
    explain('hide');
    const n = night();
    if (!n || !n.life.alive || !num(time)) return false;
    const date = detail && detail.summary && detail.summary.date;
    if (date && date !== n.date) return false;
    const at = Math.round(Number(time));
    const def = fmtT(at);
    // eslint-disable-next-line no-alert
    const answer = window.prompt(t('bookmark_label'), def);
    if (answer === null) return false;
    const label = clip(String(answer).trim() || def, LABEL_MAX);
    try {
      await n.noteReady;
      await storeNote(n, (cur) => ({ text: cur.text, bookmarks: [...cur.bookmarks, { t: at, label }] }));
    } catch (e) {
      if (n.life.alive) toastErr(e);
      return false;
    }
    if (n.life.alive) {
      drawNote(n);
      toast('✓ ' + t('bookmark_saved'));
    }
    return true;
  }

  Object.assign(NightParts, { loadNote, drawNote, addBookmark });
})();
