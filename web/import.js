// The import view: the way in for a card that was not detected, and the
// place that says which source is open. A card comes in every way a person
// would try: a detected SD card, a ZIP chosen or dropped, a folder chosen or
// dropped, a path typed or found in the disk browser.
(() => {
  'use strict';

  // The files of a card the program reads; everything else in a chosen or
  // dropped folder (photos, documents) stays on the computer.
  const CARD_FILE = /\.(edf|tgt|json|crc)$/i;
  const isZip = (name) => /\.zip$/i.test(String(name || ''));
  // Oximeter exports are CSV files; which of the known layouts a file has
  // is the program's to tell from its header line.
  const OXI_FILE = /\.csv$/i;
  const isOxi = (name) => OXI_FILE.test(String(name || ''));

  const ICON = {
    sd: '<path d="M9 3h8a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V7z"/><path d="M10 7v2.5M13 7v2.5M16 7v2.5"/>',
    upload: '<path d="M12 15V4M7.5 8.5 12 4l4.5 4.5"/><path d="M4 15v3a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-3"/>',
    folder: '<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>',
    file: '<path d="M7 3h7l4 4v14H7z"/><path d="M14 3v4h4"/>',
    zip: '<path d="M7 3h7l4 4v14H7z"/><path d="M14 3v4h4M11 7h1M11 10h1M11 13h1M10.5 16h2v2h-2z"/>',
    up: '<path d="M12 19V6M6.5 11.5 12 6l5.5 5.5"/>',
    disk: '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 14h18M16.5 16.5h.01"/>',
  };
  const icon = (name) => `<svg viewBox="0 0 24 24" aria-hidden="true">${ICON[name]}</svg>`;

  // A file dropped beside the zone, or anywhere while another view is shown,
  // would make the browser navigate the program's window to that file (or
  // to a dropped link) and the page would be gone. Such drops are refused
  // for the whole page; only text dragged into a text field keeps its
  // ordinary behaviour.
  function editable(el) {
    return !!(el && el.closest && el.closest('input, textarea, [contenteditable=""], [contenteditable="true"]'));
  }
  function carriesFiles(dt) {
    return !!(dt && dt.types && Array.prototype.indexOf.call(dt.types, 'Files') >= 0);
  }
  function refuseDrop(e) {
    if (e.defaultPrevented) return; // the drop zone took it
    if (editable(e.target) && !carriesFiles(e.dataTransfer)) return;
    e.preventDefault();
    if (e.type === 'dragover' && e.dataTransfer) e.dataTransfer.dropEffect = 'none';
  }
  window.addEventListener('dragover', refuseDrop);
  window.addEventListener('drop', refuseDrop);

  // ------------------------------------------------------------ sending

  // Runs one open or upload. Success reloads everything, counts the days and
  // shows the night; failure leaves the view as it was. The request is not
  // bound to the view: it must finish even when the view is left meanwhile
  // (the state poll may switch to the night view as soon as the new source
  // is current, before the answer has arrived).
  async function send(ctx, request) {
    if (ctx.busy) return;
    setBusy(ctx, true);
    try {
      await request();
    } catch (e) {
      if (ctx.life.alive) setBusy(ctx, false);
      toastErr(e, t('open_failed'));
      return;
    }
    try {
      await loadAll();
    } catch (e) {
      toastErr(e);
      if (ctx.life.alive) setBusy(ctx, false);
      return;
    }
    toast('✓ ' + S.days.length + ' ' + t('days'));
    if (ctx.life.alive) setBusy(ctx, false);
    go('#/daily');
  }

  function setBusy(ctx, on) {
    ctx.busy = on;
    const el = ctx.el;
    $('#impProgress', el).hidden = !on;
    $('#dropZone', el).classList.toggle('busy', on);
    el.querySelectorAll('.imp-act').forEach((b) => { b.disabled = on; });
  }

  function openPath(ctx, path) {
    const p = String(path || '').trim();
    if (!p) return;
    send(ctx, () => api('/api/open', { method: 'POST', body: JSON.stringify({ path: p }) }));
  }

  function uploadZip(ctx, file) {
    send(ctx, () => api('/api/upload', { method: 'POST', headers: { 'Content-Type': 'application/zip' }, body: file }));
  }

  // files: [{ path: relative path with "/", file }]. Only the card's files
  // travel, each in a field named by its path, so that the server rebuilds
  // the folder tree.
  function uploadFolder(ctx, files) {
    const keep = files.filter((f) => f && f.file && CARD_FILE.test(f.path));
    if (!keep.length) {
      toast(t('open_failed') + ': ' + t('no_edf_files'), true);
      return;
    }
    const form = new FormData();
    for (const f of keep) form.append('path:' + f.path, f.file, f.file.name);
    send(ctx, () => api('/api/upload', { method: 'POST', body: form }));
  }

  // ---------------------------------------------------- oximeter files

  // Says what an import did: how many recordings came in, how many were
  // kept already, and each refused file with the program's reason.
  function oxiReport(r) {
    const files = r && Array.isArray(r.files) ? r.files : [];
    const added = files.filter((f) => f && f.id && !f.duplicate).length;
    const dup = files.filter((f) => f && f.id && f.duplicate).length;
    const bad = files.filter((f) => f && !f.id);
    const said = [];
    if (added) said.push(t('oxi_imported', { n: added }));
    if (dup) said.push(t('oxi_dup', { n: dup }));
    if (said.length) toast('✓ ' + said.join(' · '));
    for (const f of bad) toast(t('oxi_failed') + ': ' + String(f.name || ''), true, String(f.error || ''));
  }

  async function oxiSend(ctx, request) {
    if (ctx.busy) return;
    setBusy(ctx, true);
    try {
      oxiReport(await request());
    } catch (e) {
      toastErr(e, t('oxi_failed'));
    }
    if (ctx.life.alive) {
      setBusy(ctx, false);
      drawOxiList(ctx);
    }
  }

  function uploadOxi(ctx, files) {
    const keep = files.filter((f) => f && isOxi(f.name));
    if (!keep.length) return;
    const form = new FormData();
    for (const f of keep) form.append('file', f, f.name);
    oxiSend(ctx, () => api('/api/oximetry/upload', { method: 'POST', body: form }));
  }

  function importOxiPaths(ctx, paths) {
    oxiSend(ctx, () => api('/api/oximetry/import', { method: 'POST', body: JSON.stringify({ paths }) }));
  }

  const fmtDur = (secs) => fmtH(Number(secs) / 3600);
  const fmtStamp = (ts) => `${esc(tsDay(ts))} ${esc(fmtHM(ts))}`;

  function oxiRowsHTML(list) {
    if (!list.length) return `<p class="muted oxi-none">${esc(t('oxi_none'))}</p>`;
    return `<div class="tscroll"><table class="tbl oxi-tbl"><thead><tr><th>${esc(t('oxi_file'))}</th>` +
      `<th>${esc(t('oxi_start'))}</th><th>${esc(t('oxi_end'))}</th><th>${esc(t('duration'))}</th>` +
      `<th>${esc(t('oxi_night'))}</th><th>${esc(t('oxi_shift'))}</th><th></th></tr></thead><tbody>` +
      list.map((r, i) => `<tr data-i="${i}" data-id="${esc(r.id)}"><td dir="ltr" class="oxi-name">${esc(r.name)}</td>` +
        `<td class="num" dir="ltr">${fmtStamp(r.start)}</td><td class="num" dir="ltr">${fmtStamp(r.end)}</td>` +
        `<td class="num">${esc(fmtDur(r.secs))}</td>` +
        `<td class="num"><a href="#/daily/${esc(r.night)}" dir="ltr">${esc(r.night)}</a></td>` +
        `<td class="num"><input type="number" class="oxi-shift" min="-120" max="120" step="1" value="${Number(r.shift) || 0}"` +
        ` aria-label="${esc(t('oxi_shift'))}" dir="ltr"> ${esc(t('oxi_min'))}</td>` +
        `<td><button type="button" class="btn sm oxi-del">${esc(t('oxi_delete'))}</button></td></tr>`).join('') +
      '</tbody></table></div>';
  }

  async function drawOxiList(ctx) {
    let r;
    try {
      r = await ctx.life.api('/api/oximetry');
    } catch (e) {
      if (ctx.life.alive && !(e && e.name === 'AbortError')) toastErr(e);
      return;
    }
    if (!ctx.life.alive) return;
    ctx.oxi = r && Array.isArray(r.recordings) ? r.recordings.filter((x) => x && typeof x.id === 'string') : [];
    $('#oxiRows', ctx.el).innerHTML = oxiRowsHTML(ctx.oxi);
  }

  async function oxiChange(ctx, path, body) {
    try {
      await api(path, { method: 'POST', body: JSON.stringify(body) });
    } catch (e) {
      toastErr(e);
    }
    if (ctx.life.alive) drawOxiList(ctx);
  }

  // ------------------------------------------------------------- drops

  // One batch of a folder's entries; an unreadable folder gives nothing.
  function readBatch(reader) {
    return new Promise((resolve) => {
      try {
        reader.readEntries((list) => resolve(Array.from(list || [])), () => resolve(null));
      } catch (e) {
        resolve(null);
      }
    });
  }

  function entryFile(entry) {
    return new Promise((resolve) => {
      try {
        entry.file((f) => resolve(f || null), () => resolve(null));
      } catch (e) {
        resolve(null);
      }
    });
  }

  // Collects the card's files below a dropped folder, with their paths
  // relative to the drop. A folder hands out its entries in batches until
  // an empty one; entries that cannot be read are left out.
  async function walkFolder(dir, prefix, out) {
    let reader;
    try {
      reader = dir.createReader();
    } catch (e) {
      return;
    }
    for (;;) {
      const batch = await readBatch(reader);
      if (!batch || !batch.length) return;
      for (const entry of batch) {
        if (!entry) continue;
        const path = prefix + '/' + entry.name;
        if (entry.isDirectory) {
          await walkFolder(entry, path, out);
        } else if (entry.isFile && CARD_FILE.test(path)) {
          const file = await entryFile(entry);
          if (file) out.push({ path, file });
        }
      }
    }
  }

  // items: what the drop handler took from the event, [{ entry, file }].
  async function dropped(ctx, items) {
    if (!items.length || ctx.busy) return;
    // Plain files that are all oximeter exports are recordings, not a card.
    if (items.every(({ entry, file }) => (!entry || entry.isFile) && isOxi(entry ? entry.name : file && file.name))) {
      const files = [];
      for (const { entry, file } of items) {
        const f = file || await entryFile(entry);
        if (f) files.push(f);
      }
      uploadOxi(ctx, files);
      return;
    }
    if (items.length === 1) {
      const { entry, file } = items[0];
      const name = entry ? entry.name : file && file.name;
      if ((!entry || entry.isFile) && isZip(name)) {
        const zip = file || await entryFile(entry);
        if (zip) {
          uploadZip(ctx, zip);
          return;
        }
      }
    }
    // Walking a large folder takes a while: the stripe runs meanwhile, and
    // another drop meanwhile is ignored.
    setBusy(ctx, true);
    const files = [];
    try {
      for (const { entry, file } of items) {
        if (entry && entry.isDirectory) {
          await walkFolder(entry, entry.name, files);
        } else if (entry && entry.isFile) {
          if (!CARD_FILE.test(entry.name)) continue;
          const f = file || await entryFile(entry);
          if (f) files.push({ path: entry.name, file: f });
        } else if (file) {
          files.push({ path: file.name, file });
        }
      }
    } finally {
      setBusy(ctx, false);
    }
    uploadFolder(ctx, files);
  }

  // Everything is taken from the event before the handler returns: once it
  // yields, the browser empties the list of dropped items.
  function takeDrop(dt) {
    const out = [];
    const items = dt && dt.items ? Array.from(dt.items) : [];
    for (const item of items) {
      if (item.kind && item.kind !== 'file') continue;
      let entry = null;
      let file = null;
      try { entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null; } catch (e) { entry = null; }
      try { file = item.getAsFile ? item.getAsFile() : null; } catch (e) { file = null; }
      if (entry || file) out.push({ entry, file });
    }
    if (!items.length && dt && dt.files) {
      for (const file of Array.from(dt.files)) out.push({ entry: null, file });
    }
    return out;
  }

  // ------------------------------------------------------------ drawing

  function statusHTML(st) {
    if (st.loaded) {
      return `<div class="card impsrc"><span class="impsrc-l">${esc(t('source'))}</span>` +
        `<span class="path" dir="ltr">${esc(st.source || '')}</span></div>`;
    }
    return `<div class="empty"><h2>${esc(t('no_data_title'))}</h2><p>${esc(t('no_data_text'))}</p></div>`;
  }

  function cardsHTML(cards) {
    if (!cards.length) return '';
    return `<div class="card impcards"><h3>${esc(t('cards_detected'))}</h3><ul class="cardlist">` +
      cards.map((c, i) => `<li>${icon('sd')}<div class="cl-id"><b>${esc(c.model || 'ResMed')}</b>` +
        `<span class="num">${esc(bd('SN ' + (c.serial || '—')))}</span>` +
        `<span class="path" dir="ltr">${esc(c.root || '')}</span></div>` +
        `<button type="button" class="btn primary imp-act cardopen" data-i="${i}">${esc(t('open'))}</button></li>`).join('') +
      '</ul></div>';
  }

  function drawStatus(ctx) {
    const st = S.state || {};
    const cards = Array.isArray(st.cards) ? st.cards.filter((c) => c && c.root) : [];
    const key = JSON.stringify([!!st.loaded, st.source || '', cards]);
    if (key === ctx.statusKey) return;
    ctx.statusKey = key;
    ctx.cards = cards;
    $('#impStatus', ctx.el).innerHTML = statusHTML(st);
    $('#impCards', ctx.el).innerHTML = cardsHTML(cards);
    if (ctx.busy) setBusy(ctx, true);
  }

  function entriesHTML(list) {
    if (!list.length) return `<li class="br-none">${esc(t('none'))}</li>`;
    return list.map((e, i) => {
      const kind = e.dir ? (e.valid ? 'sd' : 'folder') : (isZip(e.name) ? 'zip' : 'file');
      const oxi = !e.dir && isOxi(e.name);
      return `<li><button type="button" class="br-ent${e.valid ? ' valid' : ''}" data-i="${i}">${icon(kind)}` +
        `<span class="br-name" dir="ltr">${esc(e.name)}</span>` +
        (e.valid ? `<span class="tag">${esc(t('card_found'))}</span>` : '') +
        (oxi ? `<span class="tag">${esc(t('oxi_badge'))}</span>` : '') + '</button></li>';
    }).join('');
  }

  // Shows the folder the server listed; an answer that arrives after a
  // newer request was sent is dropped.
  async function browse(ctx, path) {
    const seq = ++ctx.seq;
    let r;
    try {
      r = await ctx.life.api('/api/browse?files=oximetry&path=' + encodeURIComponent(path));
    } catch (e) {
      if (ctx.life.alive && seq === ctx.seq && !(e && e.name === 'AbortError')) toastErr(e);
      return;
    }
    if (!ctx.life.alive || seq !== ctx.seq) return;
    ctx.path = typeof r.path === 'string' ? r.path : path;
    ctx.parent = typeof r.parent === 'string' ? r.parent : '';
    ctx.entries = Array.isArray(r.entries) ? r.entries.filter((e) => e && typeof e.path === 'string') : [];
    const el = ctx.el;
    $('#brPath', el).value = ctx.path;
    $('#brUp', el).disabled = ctx.path === '';
    $('#brOpen', el).classList.toggle('primary', !!r.valid);
    const list = $('#brList', el);
    list.innerHTML = entriesHTML(ctx.entries);
    list.scrollTop = 0;
  }

  function renderImport(main, life) {
    const ctx = {
      el: main, life, busy: false, seq: 0, path: '', parent: '', entries: [], cards: [], statusKey: '', oxi: [],
    };
    main.innerHTML = viewHead(t('nav_import')) +
      '<div id="impStatus"></div>' +
      `<div class="hint">${icon('sd')}<span>${esc(t('auto_hint'))}</span></div>` +
      '<div id="impCards"></div>' +
      '<div class="impgrid">' +
      `<div class="dropzone" id="dropZone"><div class="dz-icon">${icon('upload')}</div>` +
      `<div class="dz-title">${esc(t('drop_here'))}</div>` +
      '<div class="dz-files" dir="ltr">STR.edf · DATALOG · Identification.tgt</div>' +
      '<div class="dz-btns">' +
      `<button type="button" class="btn imp-act" id="zipBtn">${icon('zip')}${esc(t('choose_zip'))}</button>` +
      `<button type="button" class="btn imp-act" id="dirBtn">${icon('folder')}${esc(t('choose_folder'))}</button>` +
      `<button type="button" class="btn imp-act" id="oxiBtn">${icon('file')}${esc(t('oxi_choose'))}</button></div>` +
      '<input type="file" id="oxiInput" accept=".csv,.CSV,text/csv" multiple hidden>' +
      '<input type="file" id="zipInput" accept=".zip,.ZIP,application/zip" hidden>' +
      '<input type="file" id="dirInput" webkitdirectory multiple hidden>' +
      '<div class="stripe" id="impProgress" role="progressbar" hidden></div></div>' +
      `<div class="card browser"><h3>${icon('disk')}${esc(t('browse_disk'))}</h3>` +
      `<div class="br-bar"><button type="button" class="btn" id="brUp" title="${esc(t('up'))}" aria-label="${esc(t('up'))}" disabled>` +
      `${icon('up')}</button><input type="text" id="brPath" dir="ltr" spellcheck="false" autocomplete="off">` +
      `<button type="button" class="btn imp-act" id="brOpen">${esc(t('open'))}</button></div>` +
      '<ul class="br-list" id="brList"></ul></div>' +
      '</div>' +
      `<div class="card oxi-card" id="oxiCard"><h3>${esc(t('oxi_title'))}</h3>` +
      `<p class="muted oxi-hint">${esc(t('oxi_hint'))}</p><div id="oxiRows"></div></div>`;

    const on = (sel, type, fn) => $(sel, main).addEventListener(type, fn, { signal: life.signal });

    drawStatus(ctx);
    life.interval(() => drawStatus(ctx), 1000);
    on('#impCards', 'click', (e) => {
      const b = e.target.closest('button.cardopen');
      const card = b && ctx.cards[Number(b.dataset.i)];
      if (card) openPath(ctx, card.root);
    });

    // The chosen file or folder; the input is emptied so that choosing the
    // same again counts as a new choice.
    on('#zipBtn', 'click', () => $('#zipInput', main).click());
    on('#dirBtn', 'click', () => $('#dirInput', main).click());
    on('#oxiBtn', 'click', () => $('#oxiInput', main).click());
    on('#oxiInput', 'change', (e) => {
      const files = Array.from(e.target.files || []);
      e.target.value = '';
      uploadOxi(ctx, files);
    });
    on('#oxiRows', 'click', (e) => {
      const b = e.target.closest('button.oxi-del');
      const row = b && b.closest('tr');
      if (!row) return;
      if (!window.confirm(t('oxi_delete_q', { name: (ctx.oxi[Number(row.dataset.i)] || {}).name || '' }))) return;
      oxiChange(ctx, '/api/oximetry/delete', { id: row.dataset.id });
    });
    on('#oxiRows', 'change', (e) => {
      const inp = e.target.closest('input.oxi-shift');
      const row = inp && inp.closest('tr');
      if (!row) return;
      const m = Math.round(Number(inp.value));
      if (!Number.isFinite(m) || m < -120 || m > 120) {
        toast(t('oxi_shift_range'), true);
        return;
      }
      oxiChange(ctx, '/api/oximetry/shift', { id: row.dataset.id, minutes: m });
    });
    drawOxiList(ctx);
    on('#zipInput', 'change', (e) => {
      const file = e.target.files && e.target.files[0];
      e.target.value = '';
      if (file) uploadZip(ctx, file);
    });
    on('#dirInput', 'change', (e) => {
      const files = Array.from(e.target.files || []).map((file) => ({ path: file.webkitRelativePath || file.name, file }));
      e.target.value = '';
      uploadFolder(ctx, files);
    });

    const zone = $('#dropZone', main);
    const hover = (onOff) => zone.classList.toggle('over', onOff);
    on('#dropZone', 'dragenter', (e) => {
      e.preventDefault();
      hover(true);
    });
    on('#dropZone', 'dragover', (e) => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = ctx.busy ? 'none' : 'copy';
      hover(true);
    });
    on('#dropZone', 'dragleave', (e) => {
      if (!e.relatedTarget || !zone.contains(e.relatedTarget)) hover(false);
    });
    on('#dropZone', 'drop', (e) => {
      e.preventDefault();
      hover(false);
      dropped(ctx, takeDrop(e.dataTransfer));
    });

    on('#brUp', 'click', () => { if (ctx.path !== '') browse(ctx, ctx.parent); });
    on('#brPath', 'keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        browse(ctx, e.target.value.trim());
      }
    });
    on('#brOpen', 'click', () => openPath(ctx, $('#brPath', main).value));
    on('#brList', 'click', (e) => {
      const b = e.target.closest('button.br-ent');
      const entry = b && ctx.entries[Number(b.dataset.i)];
      if (!entry) return;
      if (entry.dir && !entry.valid) browse(ctx, entry.path);
      else if (!entry.dir && isOxi(entry.name)) importOxiPaths(ctx, [entry.path]);
      else openPath(ctx, entry.path);
    });
    browse(ctx, '');
  }

  defineView({
    name: 'import',
    data: false,
    nav: {
      key: 'nav_import',
      icon: '<path d="M9 3h8a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V7z"/><path d="M10 7v2.5M13 7v2.5M16 7v2.5M12 13v5M9.5 15.5 12 18l2.5-2.5"/>',
    },
    draw: (el, arg, life) => renderImport(el, life),
  });

  expose({ renderImport });
})();
