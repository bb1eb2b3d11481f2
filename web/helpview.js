// The help view: the purpose card, the technical log, the marker lines and
// the help text of the current language.
(() => {
  'use strict';

  function renderHelp(main, life) {
    const head = viewHead(t('nav_help'),
      `<div class="vtools noprint"><button type="button" class="btn" id="tourBtn">${esc(t('tour_start'))}</button>` +
      `<button type="button" class="btn" id="printBtn">${esc(t('print'))}</button></div>`);
    main.innerHTML = `${head}<div class="helpwrap">${PURPOSE.card()}` +
      `<div class="card"><h3>${esc(t('diag_title'))}</h3><p>${esc(t('diag_sub'))}</p>` +
      `<button type="button" class="btn noprint" id="diagBtn">${esc(t('diag_btn'))}</button>` +
      `<pre class="logbox" id="logBox" dir="ltr" hidden></pre></div>` +
      `<div class="card" id="refCard"><h3>${esc(PURPOSE.tx('ref_title'))}</h3>${PURPOSE.refForm()}</div>` +
      `<div class="helptext">${(HELP[S.lang] || HELP.de).replace(/\{m\}/g, PERIOD.minUseMin())}</div>` +
      // How to bring an oximeter's nights in; the import view's hint says
      // it in short.
      `<div class="card helpoxi"><h3>${esc(t('help_oxi_title'))}</h3><p>${esc(t('help_oxi_text'))}</p></div></div>`;
    $('#tourBtn', main).addEventListener('click', () => startTour(true), { signal: life.signal });
    $('#printBtn', main).addEventListener('click', () => window.print(), { signal: life.signal });
    PURPOSE.bindRefForm($('#refCard', main), () => toast('✓ ' + t('saved')));
    // The log is fetched anew on every press and shown from its end, where
    // the latest lines are.
    const btn = $('#diagBtn', main);
    btn.addEventListener('click', async () => {
      const box = $('#logBox', main);
      btn.disabled = true;
      let r = null;
      try {
        r = await life.api('/api/log');
      } catch (e) {
        r = null;
      }
      if (!life.alive) return;
      btn.disabled = false;
      if (!r) {
        box.hidden = true;
        return;
      }
      const lines = Array.isArray(r.lines) ? r.lines.map(String) : [];
      box.textContent = ['Pellumor ' + (r.version || '')].concat(lines).join('\n');
      box.hidden = false;
      box.scrollTop = box.scrollHeight;
    }, { signal: life.signal });
  }

  defineView({
    name: 'help',
    data: false,
    nav: {
      key: 'nav_help',
      icon: '<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7v.5M12 17.5h.01"/>',
    },
    draw: (el, arg, life) => renderHelp(el, life),
  });

  expose({ renderHelp });
})();
