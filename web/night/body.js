// The night's page below its head: tiles, notices and the story, the
// card of the curves with its tools, the event list, the sessions, the
// settings and the other annotations, with their explanations.
(() => {
  'use strict';

  const { num, isObj, evName, explain, saveLayout, zoomAll, zoomBy, panBy, checksOf,
    checkNotice, tiles, chips, eventExtra, rebuild, chartSettings } = NightParts;

  function drawBody(n, detail, summary) {
    const { el, life } = n;
    const signal = life.signal;
    const sessionDay = summary.source !== 'str';
    const subs = [];
    if (summary.mode) subs.push(summary.mode);
    if (summary.noCard) subs.push(t('oxi_rec'));
    else if (!sessionDay) subs.push(t('summary_only'));
    else {
      const k = num(summary.sessions) ? Number(summary.sessions) : detail.sessions.length;
      subs.push(`${k} ${t(k === 1 ? 'session' : 'sessions')}`);
    }
    el.querySelector('.nsub').textContent = subs.join(' · ');

    let h = summary.noCard ? NightOxi.tilesHTML(detail) : tiles(summary) + NightOxi.tilesHTML(detail) + checkNotice(summary);
    if (summary.noCard) {
      h += `<div class="nwarn oxi-nocard" role="note"><span class="nwarn-i" aria-hidden="true">!</span><div>${esc(t('oxs_nocard'))}</div></div>`;
    } else if (!sessionDay) {
      h += `<div class="nwarn" role="note"><span class="nwarn-i" aria-hidden="true">!</span><div>${esc(t('str_only'))}` +
        (Number(summary.hours) > 0 ? '' : ` ${esc(t('no_usage'))}`) + '</div></div>';
    } else {
      h += chips(summary);
    }
    // Without an event file the night's own index is no figure to narrate.
    const story = summary.noCard ? '' : storyOf(checksOf(summary).some((c) => c.k === 'noEvents') ? { ...summary, ahi: -1 } : summary);
    if (story) h += story;
    if (detail.channels.length) {
      h += `<div class="card ncharts"><div class="nc-head"><h3>${esc(t('curves'))}</h3><div class="nc-tools noprint">` +
        // Like the charts, the zoom and pan buttons run left to right.
        `<span class="nc-zoom" dir="ltr">` +
        `<button type="button" class="btn sm" data-z="out" title="${esc(t('zoom_out'))}" aria-label="${esc(t('zoom_out'))}">−</button>` +
        `<button type="button" class="btn sm" data-z="in" title="${esc(t('zoom_in'))}" aria-label="${esc(t('zoom_in'))}">+</button>` +
        `<button type="button" class="btn sm" data-z="left" title="${esc(t('pan_left'))}" aria-label="${esc(t('pan_left'))}">◀</button>` +
        `<button type="button" class="btn sm" data-z="right" title="${esc(t('pan_right'))}" aria-label="${esc(t('pan_right'))}">▶</button></span>` +
        `<button type="button" class="btn sm" data-z="all">${esc(t('reset_zoom'))}</button>` +
        `<button type="button" class="btn sm" data-z="reset" title="${esc(t('reset_view_hint'))}">${esc(t('reset_view'))}</button>` +
        `<button type="button" class="btn sm" data-z="cfg">${esc(t('charts_btn'))}</button>` +
        `<button type="button" class="btn sm" data-z="ref">${esc(PURPOSE.tx('ref_btn'))}</button>` +
        `</div></div><div class="nc-hint noprint">${esc(t('chart_hint'))}</div><div class="nc-box"></div></div>`;
    }
    const evs = detail.events.filter((e) => e && num(e.t) && EVENT_CODES.includes(e.k));
    let left = '';
    if (evs.length) {
      left = `<div class="card nevents"><h3>${esc(t('event_list'))} <span class="num muted">(${evs.length})</span></h3>` +
        `<div class="tscroll" style="max-height:360px"><table class="tbl"><thead><tr><th>${esc(t('time'))}</th>` +
        `<th>${esc(t('type'))}</th><th>${esc(t('duration'))}</th></tr></thead><tbody>` +
        evs.map((e, i) => `<tr data-i="${i}" tabindex="0"><td class="num">${fmtT(e.t)}</td>` +
          `<td><i class="tdot" style="background:var(--c-${e.k})"></i>${esc(evName(e.k))}</td>` +
          `<td class="num">${Math.round(Number(e.d) || 0)} s</td></tr>`).join('') + '</tbody></table></div></div>';
    }
    let right = '<div class="nnote-slot"></div>';
    if (detail.sessions.length) {
      right += `<div class="card nsess"><h3>${esc(t('sessions_head'))}</h3><table class="tbl"><tbody>` +
        detail.sessions.map((s) => {
          const len = num(s.hours) ? Number(s.hours) : (Number(s.end) - Number(s.start)) / 3600;
          return `<tr><td class="num">${fmtT(s.start)} → ${fmtT(s.end)}</td><td class="num">${fmtH(len)}` +
            `${s.short ? ` <span class="muted">(${esc(t('short_session'))})</span>` : ''}</td></tr>`;
        }).join('') + '</tbody></table></div>';
    }
    if (isObj(summary.str) && Object.keys(summary.str).length) right += settingsCard(summary);
    if (detail.otherAnnotations.length) {
      right += `<div class="card nother"><h3>${esc(t('other_ann'))}</h3><p>${esc(detail.otherAnnotations.join(', '))}</p></div>`;
    }
    // Without an event list the cards share the whole width.
    h += left ? `<div class="grid2 ncols"><div class="ncol">${left}</div><div class="ncol">${right}</div></div>`
      : `<div class="ncards">${right}</div>`;
    const body = el.querySelector('.nbody');
    body.innerHTML = h;
    n.box = body.querySelector('.nc-box');

    body.querySelectorAll('.ntile').forEach((tl) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        const v = tl.querySelector('.v');
        explain('kpi', tl.dataset.xpl, e.clientX, e.clientY, v ? `<b>${esc(v.textContent)}</b>` : '');
      };
      for (const type of ['click', 'dblclick', 'contextmenu']) tl.addEventListener(type, open, { signal });
      tl.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') open(atElement(e, tl)); }, { signal });
    });
    // The notice of the comparison with the device explains itself like a tile.
    body.querySelectorAll('.ncheck').forEach((nc) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        explain('kpi', 'check', e.clientX, e.clientY);
      };
      for (const type of ['click', 'contextmenu']) nc.addEventListener(type, open, { signal });
      nc.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') open(atElement(e, nc)); }, { signal });
    });
    body.querySelectorAll('.nchip').forEach((c) => {
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        explain('event', c.dataset.ev, e.clientX, e.clientY);
      };
      c.addEventListener('click', open, { signal });
      c.addEventListener('contextmenu', open, { signal });
    });
    body.querySelectorAll('.nevents tr[data-i]').forEach((tr) => {
      const e0 = evs[Number(tr.dataset.i)];
      const open = (e) => {
        if (e.type === 'contextmenu') e.preventDefault();
        if (n.charts.length) zoomAll(e0.t - 90, e0.t + (Number(e0.d) || 0) + 90);
        explain('event', e0.k, e.clientX, e.clientY, eventExtra(e0));
      };
      tr.addEventListener('click', open, { signal });
      tr.addEventListener('contextmenu', open, { signal });
      tr.addEventListener('keydown', (e) => { if (e.key === 'Enter') open(atElement(e, tr)); }, { signal });
    });
    const tools = body.querySelector('.nc-tools');
    if (tools) {
      tools.addEventListener('click', (e) => {
        const b = e.target.closest('button[data-z]');
        if (!b) return;
        const z = b.dataset.z;
        if (z === 'in') zoomBy(0.5);
        else if (z === 'out') zoomBy(2);
        else if (z === 'left') panBy(-0.5);
        else if (z === 'right') panBy(0.5);
        else if (z === 'all' && n.full) zoomAll(n.full[0], n.full[1]);
        else if (z === 'reset') {
          saveLayout({ order: [], hidden: [], heights: {} });
          rebuild();
          toast('✓ ' + t('reset_view'));
        } else if (z === 'cfg') {
          const open = document.querySelector('.pop.ncfg');
          if (open) open.close();
          else chartSettings(b);
        } else if (z === 'ref') {
          life.popover(PURPOSE.refPop(b, () => { if (life.alive) rebuild(); }));
        }
      }, { signal });
    }
  }

  // A key press on an element, placed like a click at the element's corner.
  function atElement(e, el) {
    e.preventDefault();
    const r = el.getBoundingClientRect();
    return { type: 'key', clientX: r.left + 12, clientY: r.bottom - 4, preventDefault() {} };
  }

  function storyOf(summary) {
    let s = null;
    try {
      s = Story(summary, S.lang, f1, fmtH, evName);
    } catch (e) {
      return '';
    }
    if (!s || !Array.isArray(s.items) || !s.items.length) return '';
    return `<div class="card nstory">${s.title ? `<h3>${esc(s.title)}</h3>` : ''}<ul>` +
      s.items.map((it) => `<li>${it}</li>`).join('') + '</ul></div>';
  }

  Object.assign(NightParts, { drawBody });
})();
