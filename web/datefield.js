// A date field written as every view writes dates, "2025-03-04", whatever
// the browser's language: the browser's own date field shows its
// language's order instead ("03/04/2025" in American English), beside
// figures dated 2025-03-04, and even in a German or Persian page. The
// calendar button opens the browser's picker on a hidden date field and
// writes the day picked into the text, which then reports a change as a
// typed date does.
(() => {
  'use strict';

  const ISO = /^\d{4}-\d{2}-\d{2}$/;
  const CAL = '<svg viewBox="0 0 16 16" width="15" height="15" aria-hidden="true" focusable="false">' +
    '<rect x="2" y="3" width="12" height="11" rx="2" fill="none" stroke="currentColor" stroke-width="1.4"/>' +
    '<path d="M2 6.5h12M5.5 1.8v2.6M10.5 1.8v2.6" stroke="currentColor" stroke-width="1.4" fill="none"/></svg>';

  // Whether `text` is a day of the calendar written YYYY-MM-DD.
  function valid(text) {
    if (!ISO.test(text)) return false;
    const [y, m, d] = text.split('-').map(Number);
    const day = new Date(Date.UTC(y, m - 1, d));
    return day.getUTCFullYear() === y && day.getUTCMonth() === m - 1 && day.getUTCDate() === d;
  }

  // The field's markup. `o`: name, value, min, max, cls (classes of the
  // text field), label (its accessible name when no visible label has it),
  // optional (true when the field may stay empty).
  function html(o) {
    const lim = (k) => (o[k] && ISO.test(o[k]) ? ` ${k}="${esc(o[k])}"` : '');
    return `<span class="datef">` +
      `<input type="text" name="${esc(o.name || '')}" class="${esc(o.cls || '')}" value="${esc(o.value || '')}"` +
      ` dir="ltr" inputmode="numeric" autocomplete="off" spellcheck="false" maxlength="10"` +
      (o.optional ? '' : ' required') +
      (o.label ? ` aria-label="${esc(o.label)}"` : '') + '>' +
      `<input type="date" class="datef-pick" tabindex="-1" aria-hidden="true"${lim('min')}${lim('max')}>` +
      `<button type="button" class="datef-btn" aria-label="${esc(t('date_pick'))}" title="${esc(t('date_pick'))}">${CAL}</button>` +
      `</span>`;
  }

  // Wires every field below `root`; `life` (an AbortController's signal
  // holder) ends the listeners with the view.
  function bind(root, life) {
    const opt = life ? { signal: life.signal } : undefined;
    root.querySelectorAll('.datef').forEach((box) => {
      const text = box.querySelector('input[type="text"]');
      const pick = box.querySelector('.datef-pick');
      box.querySelector('.datef-btn').addEventListener('click', () => {
        if (ISO.test(text.value)) pick.value = text.value;
        try {
          pick.showPicker();
        } catch (e) {
          // No picker (an old browser, or no user gesture): the text stays
          // the way to enter a date.
          text.focus();
        }
      }, opt);
      pick.addEventListener('change', () => {
        if (!ISO.test(pick.value) || pick.value === text.value) return;
        text.value = pick.value;
        text.dispatchEvent(new Event('change', { bubbles: true }));
      }, opt);
    });
  }

  expose({ DATEF: { html, bind, valid } });
})();
