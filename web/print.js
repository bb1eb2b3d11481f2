// The running head and foot of every printed page: program and version,
// the profile, what the page shows (its period or night), the day it was
// printed and "page N of M". The browser draws them in the page margins
// from @page rules; their texts are this page's state at the moment of
// printing, so the rules are written just before the browser lays the page
// out for paper, in the language and direction of the page.
(() => {
  'use strict';

  // A text as a CSS string. Quotes, backslashes and control characters
  // become hex escapes (the space after each ends the escape), so that no
  // profile name can end the string or the rule.
  function cssString(text) {
    return '"' + String(text).replace(/[\\"\u0000-\u001f\u007f-\u009f\u2028\u2029]/g,
      (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '"';
  }

  // Dates and numbers keep their left-to-right order inside Persian text.
  // The margin boxes hold plain text, not markup, so the isolation is done
  // with the Unicode isolate marks.
  const ltr = (text) => (S.lang === 'fa' ? '\u2066' + text + '\u2069' : text);
  // A name keeps its own direction, whatever the script it is written in.
  const own = (text) => (S.lang === 'fa' ? '\u2068' + text + '\u2069' : text);

  const spanOf = (list) => {
    const days = (list || []).filter((d) => d && typeof d.date === 'string');
    if (!days.length) return '';
    const from = days[0].date;
    const to = days[days.length - 1].date;
    return from === to ? ltr(from) : `${ltr(from)} – ${ltr(to)}`;
  };
  const period = (span) => (span ? t('print_period', { span }) : '');

  // What the printed view shows: the night, or the period of its figures.
  function shownOf(view) {
    switch (view) {
      case 'daily':
        return S.night && S.night.date ? t('print_night', { date: ltr(S.night.date) }) : '';
      case 'overview':
        return period(spanOf(typeof rangeDays === 'function' ? rangeDays() : S.days));
      case 'report':
      case 'doctor': {
        if (typeof periodDays !== 'function') return period(spanOf(S.days));
        const p = periodDays();
        return p.from ? period(p.from === p.to ? ltr(p.from) : `${ltr(p.from)} – ${ltr(p.to)}`) : '';
      }
      case 'compare':
        return typeof compareSpans === 'function' ?
          period(compareSpans().map(([f, to]) => `${ltr(f)} – ${ltr(to)}`).join(' | ')) : '';
      case 'stats': {
        // A range in the address is the statistics' only column.
        const r = PERIOD.parseRange(((/^#\/stats\/([0-9.-]+)$/.exec(location.hash) || [])[1]) || '');
        if (!r) return period(spanOf(S.days));
        const p = PERIOD.period(r);
        return p.from ? period(p.from === p.to ? ltr(p.from) : `${ltr(p.from)} – ${ltr(p.to)}`) : '';
      }
      case 'device':
        return period(spanOf(S.days));
      default:
        return '';
    }
  }

  // The local calendar day: the day the user printed on, not a device time.
  function today() {
    const d = new Date();
    const p2 = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
  }

  // "Page {n} of {m}" with the two page counters in place of the
  // placeholders, in whatever order the language puts them.
  function pageContent() {
    const parts = t('print_page').split(/(\{n\}|\{m\})/);
    return parts.filter((p) => p !== '').map((p) => (p === '{n}' ? 'counter(page)' : p === '{m}' ? 'counter(pages)' : cssString(p))).join(' ');
  }

  // The @page rules for the current page. The start of a line is on the
  // right in Persian, so the head's first item and the foot's page number
  // change sides.
  function pageRules() {
    const st = S.state || {};
    const main = document.getElementById('main');
    const view = (main && main.dataset.view) || '';
    const rtl = S.lang === 'fa';
    const program = ltr(`${st.app || 'Pellumor'} v${st.version || ''}`.trim());
    const name = st.profile && typeof st.profile.name === 'string' ? st.profile.name.trim() : '';
    const who = name ? `${program} · ${t('print_profile', { name: own(name) })}` : program;
    const start = rtl ? 'right' : 'left';
    const end = rtl ? 'left' : 'right';
    const box = `font: 8pt Barlow, "Segoe UI", Vazirmatn, sans-serif; color: #555; direction: ${rtl ? 'rtl' : 'ltr'};`;
    return '@page {\n' +
      `  @top-${start} { content: ${cssString(who)}; ${box} text-align: ${start}; }\n` +
      `  @top-${end} { content: ${cssString(shownOf(view))}; ${box} text-align: ${end}; }\n` +
      `  @bottom-${start} { content: ${cssString(t('print_date', { date: ltr(today()) }))}; ${box} text-align: ${start}; }\n` +
      `  @bottom-${end} { content: ${pageContent()}; ${box} text-align: ${end}; }\n` +
      '}\n';
  }

  function writeRules() {
    let el = document.getElementById('printhead');
    if (!el) {
      el = document.createElement('style');
      el.id = 'printhead';
      document.head.appendChild(el);
    }
    el.textContent = pageRules();
  }

  window.addEventListener('beforeprint', writeRules);

  expose({ cssString, printRules: pageRules });
})();
