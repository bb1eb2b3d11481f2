// The profiles view, the profile chip of the side bar and the guided tour.
//
// A household often shares one computer between several patients, each
// with a device of their own: the profiles keep their data apart, and the
// chip always says whose data are on screen. The tour shows a first-time
// user where things are and that everything can be explained and zoomed.
(() => {
  'use strict';

  // The texts of the profiles view, one table per language.
  const PT = {
    de: {
      nav: 'Profile',
      title: 'Patientenprofile',
      active: 'aktiv',
      select: 'Auswählen',
      edit: 'Bearbeiten',
      del: 'Aus Liste entfernen',
      add: 'Neues Profil',
      name: 'Name',
      birth: 'Geburtsdatum',
      notes: 'Notizen',
      save: 'Speichern',
      cancel: 'Abbrechen',
      devices: 'Geräte (Seriennummer)',
      none: 'werden beim ersten Einlesen einer Karte zugeordnet',
      del_q: 'Das Profil „{n}“ aus der Liste entfernen?\n\nSeine Dateien, Kartensicherungen und Notizen bleiben auf diesem Computer erhalten.',
      info: 'Jedes Profil hat eigene Daten, Kartensicherungen, Notizen und Lesezeichen. Eine Karte wird ihrem Profil über die Seriennummer des Geräts zugeordnet. Alles bleibt auf diesem Computer.',
      switched: 'Profil gewechselt: {n}',
      created: 'Profil angelegt',
      birth_bad: 'Bitte das Geburtsdatum als Jahr-Monat-Tag eingeben, z. B. 1970-04-23.',
    },
    en: {
      nav: 'Profiles',
      title: 'Patient profiles',
      active: 'active',
      select: 'Select',
      edit: 'Edit',
      del: 'Remove from list',
      add: 'New profile',
      name: 'Name',
      birth: 'Date of birth',
      notes: 'Notes',
      save: 'Save',
      cancel: 'Cancel',
      devices: 'Devices (serial number)',
      none: 'assigned when a card is first read',
      del_q: 'Remove the profile “{n}” from the list?\n\nIts files, card backups and notes stay on this computer.',
      info: 'Each profile has its own data, card backups, notes and bookmarks. A card is assigned to its profile by the device serial number. Everything stays on this computer.',
      switched: 'Profile switched: {n}',
      created: 'Profile created',
      birth_bad: 'Please enter the date of birth as year-month-day, e.g. 1970-04-23.',
    },
    fa: {
      nav: 'نمایه‌ها',
      title: 'نمایه‌های بیمار',
      active: 'فعال',
      select: 'انتخاب',
      edit: 'ویرایش',
      del: 'حذف از فهرست',
      add: 'نمایهٔ جدید',
      name: 'نام',
      birth: 'تاریخ تولد',
      notes: 'یادداشت‌ها',
      save: 'ذخیره',
      cancel: 'انصراف',
      devices: 'دستگاه‌ها (شمارهٔ سریال)',
      none: 'با نخستین خواندن کارت اختصاص داده می‌شود',
      del_q: 'نمایهٔ «{n}» از فهرست حذف شود؟\n\nپرونده‌ها، نسخه‌های پشتیبان کارت و یادداشت‌های آن روی همین رایانه باقی می‌مانند.',
      info: 'هر نمایه داده‌ها، نسخه‌های پشتیبان کارت، یادداشت‌ها و نشانک‌های خودش را دارد. هر کارت از روی شمارهٔ سریال دستگاه به نمایهٔ خودش اختصاص می‌یابد. همه‌چیز روی همین رایانه می‌ماند.',
      switched: 'نمایه عوض شد: {n}',
      created: 'نمایه ساخته شد',
      birth_bad: 'لطفاً تاریخ تولد را به شکل سال-ماه-روز وارد کنید، مثلاً 1970-04-23.',
    },
  };

  // The tour: per language five steps (the element pointed at, title, text).
  const TOUR = {
    de: [
      {
        sel: '#profileChip',
        title: 'Ihr Patientenprofil',
        text: 'Hier sehen Sie, wessen Daten gerade angezeigt werden, und wechseln das Profil. Jede Person mit einem eigenen Gerät bekommt ein eigenes Profil.',
      },
      {
        sel: '#nav',
        title: 'Die Ansichten',
        text: '„Nacht“ zeigt eine Nacht im Detail, die Übersicht den Verlauf. „Mein Bericht“ fasst die Gerätewerte einfach zusammen, der Fachbericht zeigt alle Kennzahlen für Fachleute – beide ohne Bewertung.',
      },
      {
        sel: '#main',
        title: 'Alles lässt sich erklären',
        text: 'Ein Doppelklick auf ein Diagramm oder einen Punkt darin erklärt, was Sie sehen. Kennzahlen und Ereignisse erklären sich schon mit einem Klick.',
      },
      {
        sel: '#main',
        title: 'Zoomen und verschieben',
        text: 'Mit gedrückter linker Maustaste nach rechts ziehen vergrößert, nach links ziehen verkleinert. Mit der rechten Maustaste ziehen verschiebt den Ausschnitt. Das Mausrad blättert die Seite, Strg mit Mausrad zoomt. Die Schaltfläche „Standardansicht“ setzt alles zurück.',
      },
      {
        sel: '#langsw',
        title: 'Sprache',
        text: 'Deutsch, Englisch oder Persisch – jederzeit umschaltbar.',
      },
    ],
    en: [
      {
        sel: '#profileChip',
        title: 'Your patient profile',
        text: 'Here you see whose data are shown, and switch profiles. Everyone with a device of their own gets a profile of their own.',
      },
      {
        sel: '#nav',
        title: 'The views',
        text: '“Night” shows one night in detail, the overview the trend. “My report” sums up the device values simply; the professional report shows every figure for professionals. Neither assesses anything.',
      },
      {
        sel: '#main',
        title: 'Everything can be explained',
        text: 'Double-click any chart, or any point in it, to have it explained. Figures and events explain themselves with a single click.',
      },
      {
        sel: '#main',
        title: 'Zoom and pan',
        text: 'Drag with the left mouse button to the right to zoom in, to the left to zoom out. Drag with the right button to pan. The wheel scrolls the page; Ctrl with the wheel zooms. The “Default view” button resets everything.',
      },
      {
        sel: '#langsw',
        title: 'Language',
        text: 'German, English or Persian – switch at any time.',
      },
    ],
    fa: [
      {
        sel: '#profileChip',
        title: 'نمایهٔ بیمار',
        text: 'اینجا می‌بینید داده‌های چه کسی نمایش داده می‌شود و می‌توانید نمایه را عوض کنید. هر کسی که دستگاه خودش را دارد، نمایهٔ خودش را می‌گیرد.',
      },
      {
        sel: '#nav',
        title: 'نماها',
        text: '«شب» یک شب را با جزئیات نشان می‌دهد و «نمای کلی» روند را. «گزارش من» مروری ساده بر مقادیر دستگاه است و «گزارش تخصصی» همهٔ شاخص‌ها را برای متخصصان نشان می‌دهد؛ هر دو بدون هیچ ارزیابی.',
      },
      {
        sel: '#main',
        title: 'همه‌چیز توضیح دارد',
        text: 'با دوبار کلیک روی هر نمودار یا هر نقطه از آن، توضیحش را می‌بینید. شاخص‌ها و رویدادها با یک کلیک توضیح داده می‌شوند.',
      },
      {
        sel: '#main',
        title: 'بزرگ‌نمایی و جابه‌جایی',
        text: 'کشیدن با دکمهٔ چپ ماوس به سمت راست بزرگ‌نمایی می‌کند و به سمت چپ کوچک‌نمایی. کشیدن با دکمهٔ راست، نما را جابه‌جا می‌کند. چرخ ماوس صفحه را پیمایش می‌کند و کلید Ctrl همراه با چرخ، زوم می‌کند. دکمهٔ «نمای پیش‌فرض» همه‌چیز را به حالت اول برمی‌گرداند.',
      },
      {
        sel: '#langsw',
        title: 'زبان',
        text: 'آلمانی، انگلیسی یا فارسی؛ هر وقت بخواهید می‌توانید زبان را عوض کنید.',
      },
    ],
  };

  // The tour's buttons, per language.
  const TOURB = {
    de: { next: 'Weiter', done: 'Fertig', skip: 'Überspringen' },
    en: { next: 'Next', done: 'Done', skip: 'Skip' },
    fa: { next: 'بعدی', done: 'پایان', skip: 'رد کردن' },
  };

  // A profiles text: current language, else German, else the key.
  const pt = (key, vars) => lookup([PT[S.lang], PT.de], key, vars);

  // A name inside a sentence takes its direction from its own first letter,
  // so that a Latin name reads right in Persian text and the other way round.
  const iso = (text) => '\u2068' + String(text ?? '') + '\u2069';

  // The first letter of a name, in capitals, for the round avatar: a whole
  // character as the reader sees it (an accent or an emoji is not split),
  // and one letter even where capitals are longer ("ß" gives "S").
  function initial(name) {
    const s = String(name ?? '').trim();
    if (!s) return '?';
    const first = (text) => {
      if (typeof Intl !== 'undefined' && Intl.Segmenter) {
        for (const seg of new Intl.Segmenter().segment(text)) return seg.segment;
      }
      return [...text][0];
    };
    return first(first(s).toUpperCase());
  }

  const chevron = '<svg class="pchev" viewBox="0 0 24 24" aria-hidden="true"><path d="m6 9 6 6 6-6"/></svg>';

  // ------------------------------------------------------------ the view

  const byId = (list, id) => list.find((p) => p && p.id === id);

  function formHtml(p) {
    const isNew = !p;
    const v = p || {};
    return `<form class="card pform" id="pform" novalidate>` +
      `<h3>${esc(isNew ? pt('add') : pt('edit'))}</h3>` +
      `<div class="pfields">` +
      `<label class="pfield"><span>${esc(pt('name'))}</span>` +
      `<input type="text" name="name" maxlength="100" dir="auto" autocomplete="off" value="${esc(v.name || '')}"></label>` +
      `<label class="pfield"><span>${esc(pt('birth'))}</span>` +
      `${DATEF.html({ name: 'birth', value: v.birth || '', min: '1900-01-01', max: '2099-12-31', optional: true })}</label>` +
      `<label class="pfield pwide"><span>${esc(pt('notes'))}</span>` +
      `<textarea name="notes" rows="3" maxlength="4000" dir="auto">${esc(v.notes || '')}</textarea></label>` +
      `</div><div class="pbtns">` +
      `<button type="submit" class="btn primary" data-act="save">${esc(pt('save'))}</button>` +
      `<button type="button" class="btn" data-act="cancel">${esc(pt('cancel'))}</button></div></form>`;
  }

  function cardHtml(p, active, many) {
    const on = p.id === active;
    const serials = Array.isArray(p.serials) ? p.serials.filter((s) => typeof s === 'string') : [];
    const devs = serials.length ?
      `<span class="mono">${serials.map((s) => esc(s)).join(', ')}</span>` :
      `<span class="muted">${esc(pt('none'))}</span>`;
    const name = String(p.name ?? '');
    return `<div class="card pcard${on ? ' on' : ''}" data-id="${esc(p.id)}">` +
      `<div class="phead"><span class="pav" aria-hidden="true">${esc(initial(name))}</span>` +
      `<div class="ptitle"><b class="pname"><bdi>${esc(name.trim() || '—')}</bdi></b>` +
      (on ? ` <span class="ptag">${esc(pt('active'))}</span>` : '') +
      (p.birth ? `<div class="pbirth">${esc(pt('birth'))}: <span class="num">${esc(p.birth)}</span></div>` : '') +
      `</div></div>` +
      `<div class="pdev">${esc(pt('devices'))}: ${devs}</div>` +
      (p.notes ? `<div class="pnotes" dir="auto">${esc(p.notes)}</div>` : '') +
      `<div class="pbtns">` +
      (on ? '' : `<button type="button" class="btn primary" data-act="select">${esc(pt('select'))}</button>`) +
      `<button type="button" class="btn" data-act="edit">${esc(pt('edit'))}</button>` +
      (many ? `<button type="button" class="btn" data-act="del">${esc(pt('del'))}</button>` : '') +
      `</div></div>`;
  }

  // editId: empty for the list alone, "new" for the form of a new profile,
  // or the ID of the profile to edit (an unknown ID shows the list alone).
  async function renderProfiles(main, editId, life) {
    const call = life ? (path, opts) => life.api(path, opts) : api;
    const alive = () => !life || life.alive;
    const data = await call('/api/profiles');
    if (!alive()) return;
    const list = Array.isArray(data.profiles) ? data.profiles.filter((p) => p && typeof p.id === 'string') : [];
    const active = typeof data.active === 'string' ? data.active : '';
    const id = String(editId || '');
    const editing = id === 'new' ? null : byId(list, id);
    const showForm = id === 'new' || !!editing;

    const add = `<div class="vtools"><button type="button" class="btn primary" id="pAdd">` +
      `<span aria-hidden="true">+</span> ${esc(pt('add'))}</button></div>`;
    main.innerHTML = viewHead(pt('title'), add) +
      `<div class="pinfo"><svg viewBox="0 0 24 24" aria-hidden="true"><circle cx="12" cy="12" r="9"/>` +
      `<path d="M12 11v6M12 7.5h.01"/></svg><span>${esc(pt('info'))}</span></div>` +
      (showForm ? formHtml(editing) : '') +
      `<div class="pgrid">${list.map((p) => cardHtml(p, active, list.length > 1)).join('')}</div>`;

    const opts = life ? { signal: life.signal } : {};
    // One change at a time: a second click on Save while the first is on
    // its way would create the profile twice.
    let busy = false;
    const lock = (on) => {
      busy = on;
      main.querySelectorAll('button').forEach((b) => { b.disabled = on; });
      main.classList.toggle('pbusy', on);
    };

    $('#pAdd', main).addEventListener('click', () => go('#/profiles/new'), opts);

    const form = $('#pform', main);
    if (form) {
      const nameField = form.elements.name;
      nameField.focus();
      DATEF.bind(form, life);
      form.querySelector('[data-act="cancel"]').addEventListener('click', () => go('#/profiles'), opts);
      form.addEventListener('submit', async (ev) => {
        ev.preventDefault();
        if (busy) return;
        const name = nameField.value.trim();
        if (!name) {
          nameField.value = '';
          nameField.focus();
          return;
        }
        const birthField = form.elements.birth;
        birthField.value = birthField.value.trim();
        if (birthField.value && !DATEF.valid(birthField.value)) {
          toast(pt('birth_bad'));
          birthField.focus();
          return;
        }
        lock(true);
        try {
          await api('/api/profiles/save', {
            method: 'POST',
            body: JSON.stringify({
              id: editing ? editing.id : '',
              name,
              birth: form.elements.birth.value || '',
              notes: form.elements.notes.value,
            }),
          });
        } catch (e) {
          // The form keeps what was typed, so nothing is lost; the message
          // says why it was not stored.
          if (alive()) lock(false);
          toastErr(e);
          return;
        }
        if (!editing) toast('✓ ' + pt('created'));
        try { await loadAll(); } catch (e) { /* the next poll catches up */ }
        if (alive()) go('#/profiles');
      }, opts);
    }

    main.querySelector('.pgrid').addEventListener('click', async (ev) => {
      const b = ev.target.closest('button[data-act]');
      const card = b && b.closest('.pcard');
      if (!card || busy) return;
      const p = byId(list, card.dataset.id);
      if (!p) return;
      const act = b.dataset.act;
      if (act === 'edit') {
        go('#/profiles/' + encodeURIComponent(p.id));
      } else if (act === 'select') {
        await selectProfile(p, lock, alive);
      } else if (act === 'del') {
        await removeProfile(p, lock, alive);
      }
    }, opts);
  }

  // Switching the profile closes the current source and reopens the
  // profile's own; the answer comes once that load is over. The request is
  // not tied to the view: the switch happens on the program's side anyway,
  // and the user should hear where it led.
  async function selectProfile(p, lock, alive) {
    lock(true);
    try {
      await api('/api/profiles/select', { method: 'POST', body: JSON.stringify({ id: p.id }) });
    } catch (e) {
      if (alive()) lock(false);
      toastErr(e);
      return;
    }
    try { await loadAll(); } catch (e) { /* the next poll catches up */ }
    const st = S.state || {};
    const now = (st.profile && st.profile.name) || p.name;
    toast('✓ ' + pt('switched', { n: iso(now) }));
    go(st.loaded ? '#/daily' : '#/import');
  }

  async function removeProfile(p, lock, alive) {
    if (!window.confirm(pt('del_q', { n: iso(String(p.name ?? '').trim() || '—') }))) return;
    lock(true);
    try {
      await api('/api/profiles/delete', { method: 'POST', body: JSON.stringify({ id: p.id }) });
    } catch (e) {
      if (alive()) lock(false);
      toastErr(e);
      return;
    }
    try { await loadAll(); } catch (e) { /* the next poll catches up */ }
    if (alive()) go('#/profiles');
  }

  // ------------------------------------------------------- the side bar chip

  // Redrawn after every state update; the markup is replaced only when it
  // changes, so that a pointer resting on the chip does not flicker.
  const chipDrawn = new WeakMap();
  function profileChip() {
    const el = $('#profileChip');
    if (!el) return;
    const prof = (S.state && S.state.profile) || {};
    const name = String(prof.name ?? '').trim();
    const h = `<span class="pav" aria-hidden="true">${esc(initial(name))}</span>` +
      `<span class="pcname"><bdi>${esc(name || '—')}</bdi></span>${chevron}`;
    if (chipDrawn.get(el) !== h || !el.firstChild) {
      el.innerHTML = h;
      chipDrawn.set(el, h);
    }
    setAttr(el, 'title', pt('nav'));
    setAttr(el, 'aria-label', pt('nav') + ': ' + (name || '—'));
    setAttr(el, 'href', '#/profiles');
  }

  // -------------------------------------------------------------- the tour

  const RING_PAD = 6;
  const CARD_W = 320;
  const GAP = 16;

  let tour = null;

  // Where a step points: its element, or, when that is missing, hidden or
  // outside the window, a small box near the top centre.
  function targetRect(sel) {
    const el = sel ? document.querySelector(sel) : null;
    if (el) {
      const r = el.getBoundingClientRect();
      const shown = r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 &&
        r.top < window.innerHeight && r.left < window.innerWidth;
      if (shown) return { left: r.left, top: r.top, width: r.width, height: r.height };
    }
    return { left: window.innerWidth / 2 - 100, top: 100, width: 200, height: 40, missing: true };
  }

  function place(card, ring, r) {
    const W = window.innerWidth;
    const H = window.innerHeight;
    ring.style.left = (r.left - RING_PAD) + 'px';
    ring.style.top = (r.top - RING_PAD) + 'px';
    ring.style.width = (r.width + 2 * RING_PAD) + 'px';
    ring.style.height = (Math.min(r.height, H - 40) + 2 * RING_PAD) + 'px';
    // Without its target the ring lights up nothing: an empty bright box
    // would only puzzle.
    ring.classList.toggle('none', !!r.missing);
    if (ring.parentElement) ring.parentElement.classList.toggle('dim', !!r.missing);

    let left;
    let top;
    if (r.missing) {
      // Nothing to stand beside: the card itself takes the top centre.
      left = r.left + r.width / 2 - CARD_W / 2;
      top = r.top;
    } else if (r.width > W / 2) {
      left = r.left + r.width / 2 - CARD_W / 2;
      top = Math.min(r.top + 80, H - 220);
    } else {
      left = r.left + r.width + GAP;
      if (left + CARD_W > W - GAP) left = Math.max(GAP, r.left - GAP - CARD_W);
      top = Math.max(GAP, r.top);
    }
    top = Math.min(top, H - 220);
    // A card taller than the room below moves up rather than being cut off.
    const h = card.offsetHeight;
    if (top + h > H - 8) top = H - 8 - h;
    card.style.left = Math.round(Math.max(0, left)) + 'px';
    card.style.top = Math.round(Math.max(0, top)) + 'px';
  }

  function showStep() {
    const { card, ring, steps, btn, i } = tour;
    const step = steps[i];
    const last = i === steps.length - 1;
    card.innerHTML = `<div class="tour-num">${esc(bd((i + 1) + '/' + steps.length))}</div>` +
      `<h3 id="tourTitle">${esc(step.title)}</h3><p id="tourText">${esc(step.text)}</p>` +
      `<div class="tour-btns"><button type="button" class="btn tour-skip" data-act="skip">${esc(btn.skip)}</button>` +
      `<button type="button" class="btn primary tour-next" data-act="next">${esc(last ? btn.done : btn.next)}</button></div>`;
    const el = document.querySelector(step.sel);
    // A target in a scrolled side bar (a low window) comes into view first.
    if (el && el !== $('#main')) {
      try { el.scrollIntoView({ block: 'nearest', inline: 'nearest' }); } catch (e) { /* measured as it is */ }
    }
    place(card, ring, targetRect(step.sel));
    card.querySelector('.tour-next').focus({ preventScroll: true });
  }

  function endTour() {
    if (!tour) return;
    const { layer, ctl, back } = tour;
    tour = null;
    ctl.abort();
    layer.remove();
    store.set('tour_done', true);
    if (back && back.isConnected && typeof back.focus === 'function') {
      try { back.focus({ preventScroll: true }); } catch (e) { /* nothing to return to */ }
    }
  }

  // The tour covers the window while it runs (a click beside the card does
  // nothing), so the page cannot change under it by the user's hand. It
  // outlives a change of view, such as a card inserted meanwhile: its
  // targets are the shell's own elements, which stay.
  function startTour(force) {
    if (!force && store.get('tour_done', false) === true) return;
    if (tour) endTour();
    const lang = TOUR[S.lang] ? S.lang : 'de';
    const steps = TOUR[lang];
    const btn = TOURB[lang] || TOURB.de;
    const layer = document.createElement('div');
    layer.className = 'tour';
    const ring = document.createElement('div');
    ring.className = 'tour-ring';
    const card = document.createElement('div');
    card.className = 'tour-card';
    card.dir = lang === 'fa' ? 'rtl' : 'ltr';
    card.lang = lang;
    card.setAttribute('role', 'dialog');
    card.setAttribute('aria-modal', 'true');
    card.setAttribute('aria-labelledby', 'tourTitle');
    card.setAttribute('aria-describedby', 'tourText');
    layer.append(ring, card);
    document.body.appendChild(layer);
    const ctl = new AbortController();
    tour = { layer, ring, card, steps, btn, i: 0, ctl, back: document.activeElement };

    card.addEventListener('click', (e) => {
      const b = e.target.closest('button[data-act]');
      if (!b || !tour) return;
      if (b.dataset.act === 'skip' || tour.i >= tour.steps.length - 1) {
        endTour();
      } else {
        tour.i++;
        showStep();
      }
    }, { signal: ctl.signal });
    document.addEventListener('keydown', (e) => {
      if (!tour) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        endTour();
      } else if (e.key === 'Tab') {
        // Focus stays on the card's buttons.
        const bs = [...card.querySelectorAll('button')];
        const at = bs.indexOf(document.activeElement);
        e.preventDefault();
        const n = at < 0 ? 0 : (at + (e.shiftKey ? bs.length - 1 : 1)) % bs.length;
        bs[n].focus();
      }
    }, { capture: true, signal: ctl.signal });
    window.addEventListener('resize', () => {
      if (tour) place(tour.card, tour.ring, targetRect(tour.steps[tour.i].sel));
    }, { signal: ctl.signal });
    showStep();
  }

  defineView({
    name: 'profiles',
    data: false,
    nav: { key: 'nav_profiles', icon: '<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>' },
    draw: (el, editId, life) => renderProfiles(el, editId || '', life),
  });

  expose({ pt, renderProfiles, profileChip, startTour });
})();
