// The popover of the chart settings: which charts a night shows, and in
// which order.
(() => {
  'use strict';

  const { GROUPS, LANE, list, chanTitle, loadLayout, saveLayout, effectiveOrder,
    night, rebuild } = NightParts;

  // The lane and the groups this night has, in the effective order, each
  // with a check box and, for groups, ▲/▼. A move swaps the group with the
  // next group shown in the list, passing over the groups this night lacks.
  function chartSettings(btn) {
    const n = night();
    if (!n) return;
    document.querySelectorAll('.pop.ncfg').forEach((p) => p.close());
    const pop = document.createElement('div');
    pop.className = 'pop ncfg';
    pop.dir = document.documentElement.dir || 'ltr';
    document.body.appendChild(pop);
    const have = new Set(list(n.detail.channels).map((c) => c && c.key));
    for (const id of n.empty) for (const k of GROUPS.find((g) => g.id === id).keys) have.delete(k);
    const chanOf = {};
    for (const c of list(n.detail.channels)) if (c) chanOf[c.key] = c;

    const draw = () => {
      const layout = loadLayout();
      const order = effectiveOrder(layout).filter((id) => GROUPS.find((g) => g.id === id).keys.some((k) => have.has(k)));
      const name = (id) => {
        if (id === LANE) return chanTitle(LANE, t('events'));
        const key = GROUPS.find((g) => g.id === id).keys[0];
        return chanTitle(key, (chanOf[key] && chanOf[key].label) || id);
      };
      const rows = [LANE, ...order].map((id, i, all) => {
        const on = !layout.hidden.includes(id);
        const grp = id !== LANE;
        return `<li data-id="${id}"><label><input type="checkbox"${on ? ' checked' : ''}> <span>${esc(name(id))}</span></label>` +
          (grp ? `<span class="ncfg-mv"><button type="button" class="btn sm" data-mv="-1"${i === 1 ? ' disabled' : ''}` +
            ` aria-label="▲">▲</button><button type="button" class="btn sm" data-mv="1"${i === all.length - 1 ? ' disabled' : ''}` +
            ' aria-label="▼">▼</button></span>' : '') + '</li>';
      });
      pop.innerHTML = `<h4>${esc(t('charts_btn'))}</h4><ul>${rows.join('')}</ul>`;
      return order;
    };
    let shown = draw();

    pop.addEventListener('change', (e) => {
      const li = e.target.closest('li[data-id]');
      if (!li) return;
      const layout = loadLayout();
      const id = li.dataset.id;
      layout.hidden = layout.hidden.filter((h) => h !== id);
      if (!e.target.checked) layout.hidden.push(id);
      saveLayout(layout);
      rebuild();
    });
    pop.addEventListener('click', (e) => {
      const b = e.target.closest('button[data-mv]');
      if (!b) return;
      const id = b.closest('li').dataset.id;
      const dir = Number(b.dataset.mv);
      const pos = shown.indexOf(id);
      const other = shown[pos + dir];
      if (!other) return;
      const layout = loadLayout();
      const order = effectiveOrder(layout).filter((x) => x !== id);
      const at = order.indexOf(other);
      order.splice(dir < 0 ? at : at + 1, 0, id);
      layout.order = order;
      saveLayout(layout);
      shown = draw();
      rebuild();
    });

    place(pop, btn);
    const ctl = new AbortController();
    pop.close = () => {
      ctl.abort();
      pop.remove();
    };
    document.addEventListener('mousedown', (ev) => {
      if (!pop.contains(ev.target) && ev.target !== btn && !btn.contains(ev.target)) pop.close();
    }, { capture: true, signal: ctl.signal });
    n.life.popover(pop);
  }

  // 6 px below the anchor, right edges aligned, 8 px inside the window.
  function place(pop, anchor) {
    const a = anchor.getBoundingClientRect();
    const w = pop.offsetWidth;
    const h = pop.offsetHeight;
    let left = Math.min(a.right - w, window.innerWidth - 8 - w);
    let top = Math.min(a.bottom + 6, window.innerHeight - 8 - h);
    left = Math.max(left, 8);
    top = Math.max(top, 8);
    pop.style.left = left + 'px';
    pop.style.top = top + 'px';
  }

  Object.assign(NightParts, { chartSettings });
})();
