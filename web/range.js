// A from–to range beside the preset periods. The range is part of the
// address ("#/overview/2025-01-01..2025-03-31"), so that a bookmark or a
// reload opens the same days; its figures come from the period module like
// those of every preset, clamped there to the days of the data.
(() => {
  'use strict';

  const firstLast = () => {
    const list = Array.isArray(S.days) ? S.days : [];
    return list.length ? [list[0].date, list[list.length - 1].date] : ['', ''];
  };

  // The date field pair of a period `p` (from the period module): the range
  // asked for when there is one, else the period's own days. `slot` names
  // the pair where a view has more than one.
  function fields(p, slot) {
    const [first, last] = firstLast();
    const r = p && p.asked ? p.asked : null;
    const from = r ? r.from : (p && p.from) || first;
    const to = r ? r.to : (p && p.to) || last;
    const input = (name, value) => `<label class="rangef"><span>${esc(t(name === 'from' ? 'range_from' : 'range_to'))}</span>` +
      `${DATEF.html({ name, value })}</label>`;
    // The browser's own check of the fields is off: a date outside the
    // data is taken and clamped (with a notice), not refused.
    return `<form class="rangeform noprint" data-slot="${esc(slot || '')}" novalidate>` +
      input('from', from) + input('to', to) +
      `<button type="submit" class="btn${r ? ' on' : ''}" aria-pressed="${!!r}">${esc(t('range_show'))}</button>` +
      `<button type="button" class="infobtn" data-xpl="range" aria-label="${esc(t('range_explain'))}">ⓘ</button></form>`;
  }

  // The notice of a range that had to be clamped to the data, or nothing.
  function note(p) {
    if (!p || !p.asked || !p.clamped) return '';
    const text = p.from ? t('range_clamped', { from: bd(p.from), to: bd(p.to) }) : t('range_empty');
    return `<p class="rangenote" role="status">${esc(text)}</p>`;
  }

  // The range of a form, or null (and a toast) when a field holds no date.
  function read(form) {
    const r = PERIOD.parseRange(`${form.elements.from.value}..${form.elements.to.value}`);
    if (!r) toast(t('range_bad'));
    return r;
  }

  // A range sent from a form of `root` goes to `onRange(range, slot)`, or by
  // default into the address of the view shown.
  function bind(root, onRange, life) {
    root.querySelectorAll('form.rangeform').forEach((form) => {
      DATEF.bind(form, life);
      form.querySelector('[data-xpl="range"]').addEventListener('click', (e) => {
        try { Explain.kpi('range', e.clientX, e.clientY); } catch (err) { /* no explanation to show */ }
      }, life ? { signal: life.signal } : undefined);
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        const r = read(form);
        if (!r) return;
        if (onRange) onRange(r, form.dataset.slot);
        else go(`#/${$('#main').dataset.view}/${PERIOD.rangeText(r)}`);
      }, life ? { signal: life.signal } : undefined);
    });
  }

  expose({ RANGE: { fields, note, bind } });
})();
