// What Pellumor is for, and the user's own marker lines.
//
// The display rule for the whole interface: Pellumor only reads stored
// device data, computes traceable figures from it (sums, means, medians,
// percentiles) and shows them. It rates no one's values, makes no
// diagnosis, gives no therapy or settings recommendation and gives no
// warnings; values are never coloured as good or abnormal. The marker lines
// below are the only reference values in the program: chosen by the user,
// off by default, drawn neutral grey and dashed.
(() => {
  'use strict';

  const T = {
    de: {
      bar: 'Pellumor ist ein Programm zum Ansehen und Verstehen gespeicherter Gerätedaten: Es bewertet keine Werte, stellt keine Diagnose und gibt keine Empfehlung zu Therapie oder Einstellungen.',
      title: 'Zweckbestimmung',
      intro: 'Bitte vor der Nutzung lesen',
      items: [
        'Pellumor liest die Daten, die Ihr Therapiegerät auf seiner SD-Karte gespeichert hat, ausschließlich lesend und zeigt sie als Zahlen, Tabellen und Kurven.',
        'Alle Kennzahlen werden aus diesen Daten berechnet (Summen, Mittelwerte, Mediane, Perzentile). Die Ereignisse (OA, CA, H, UA, RERA, CSR) hat das Gerät erkannt; Pellumor zählt sie nur.',
        'Ihre Werte werden nicht bewertet: keine Ampelfarben, keine Einstufung als gut oder auffällig, keine Warnungen, keine Zielwerte.',
        'Erklärungen und Begriffe sind allgemeine Informationen zum Lernen, wie in einem Lehrbuch. Sie beziehen sich nie auf Ihre Werte.',
        'Pellumor stellt keine Diagnose, ersetzt keine ärztliche Untersuchung und gibt keine Empfehlung zu Therapie, Druck oder Einstellungen. Diese legt allein Ihre behandelnde Ärztin oder Ihr behandelnder Arzt fest.',
        'Bei Beschwerden oder Fragen zu Ihrer Therapie wenden Sie sich bitte an Ihre Ärztin oder Ihren Arzt.',
        'Pellumor ist kein Medizinprodukt und wurde nicht als solches geprüft oder zugelassen.',
      ],
      ok: 'Verstanden',
      ref_title: 'Markierungslinien (optional)',
      ref_intro: 'Eigene waagerechte Hilfslinien zum Ablesen: neutral grau, anfangs ausgeschaltet, ohne jede Bewertung; den Wert wählen Sie selbst.',
      ref_ahi: 'AHI-Diagramme (/h)',
      ref_usage: 'Nutzungsdiagramme (h)',
      ref_leak: 'Leckagediagramme (L/min)',
      ref_btn: 'Markierungslinien',
      gen_title: 'Allgemeine Informationen zum Lernen',
      gen_note: 'Allgemeines Wissen – bezieht sich nicht auf Ihre Werte.',
      scale: 'Farbstärke = Größe des Werts im gewählten Zeitraum (keine Bewertung)',
      // Therapy periods and the comparison of two ranges.
      p_periods: 'Die Therapiephasen teilen die Daten an jeder Änderung der Geräteeinstellungen und zeigen die Zahlen jeder Phase so, wie die Statistik sie für diese Tage berechnet – ohne Bewertung einer Phase oder einer Einstellung.',
      p_compare: 'Der Vergleich stellt die Zahlen zweier Zeiträume und ihre Differenz als reine Zahlen nebeneinander: ohne Farbe, Pfeil oder Wort, das eine Differenz bewertet. Was eine Änderung bedeutet, beurteilt allein Ihre Ärztin oder Ihr Arzt.',
    },
    en: {
      bar: 'Pellumor is a program for viewing and learning about stored device data: it assesses no values, makes no diagnosis and gives no therapy or settings recommendation.',
      title: 'Intended purpose',
      intro: 'Please read before use',
      items: [
        'Pellumor reads the data that your therapy device stored on its SD card, strictly read-only, and shows them as numbers, tables and curves.',
        'All figures are computed from these data (sums, means, medians, percentiles). The events (OA, CA, H, UA, RERA, CSR) were detected by the device; Pellumor only counts them.',
        'Your values are not assessed: no traffic-light colours, no rating as good or abnormal, no warnings, no targets.',
        'Explanations and terms are general information for learning, like a textbook. They never refer to your values.',
        'Pellumor makes no diagnosis, does not replace a medical examination and gives no recommendation on therapy, pressure or settings. These are set by your treating physician alone.',
        'If you have symptoms or questions about your therapy, please contact your physician.',
        'Pellumor is not a medical device and has not been tested or approved as one.',
      ],
      ok: 'Understood',
      ref_title: 'Marker lines (optional)',
      ref_intro: 'Your own horizontal guide lines for reading values: neutral grey, off at first, assessing nothing; you choose the value.',
      ref_ahi: 'AHI charts (/h)',
      ref_usage: 'Usage charts (h)',
      ref_leak: 'Leak charts (L/min)',
      ref_btn: 'Marker lines',
      gen_title: 'General information for learning',
      gen_note: 'General knowledge – does not refer to your values.',
      scale: 'Colour strength = size of the value within the chosen period (no assessment)',
      // Therapy periods and the comparison of two ranges.
      p_periods: 'The therapy periods divide the data at every change of the device settings and show the figures of each period as the statistics compute them for those days – without assessing any period or setting.',
      p_compare: 'The comparison sets the figures of two ranges and their difference side by side as plain numbers: no colour, arrow or word grades a difference. What a change means is for your physician alone to judge.',
    },
    fa: {
      bar: 'Pellumor برنامه‌ای برای مشاهده و شناخت داده‌های ذخیره‌شدهٔ دستگاه است: هیچ مقداری را ارزیابی نمی‌کند، تشخیص نمی‌دهد و هیچ توصیه‌ای دربارهٔ درمان یا تنظیمات نمی‌کند.',
      title: 'هدف کاربرد',
      intro: 'لطفاً پیش از استفاده بخوانید',
      items: [
        'Pellumor داده‌هایی را که دستگاه درمانی شما روی کارت SD ذخیره کرده است، فقط می‌خواند و آن‌ها را به شکل عدد، جدول و منحنی نشان می‌دهد.',
        'همهٔ شاخص‌ها از همین داده‌ها محاسبه می‌شوند (مجموع، میانگین، میانه، صدک). رویدادها (OA،\u00a0CA،\u00a0H،\u00a0UA،\u00a0RERA،\u00a0CSR) را خود دستگاه تشخیص داده است و Pellumor فقط آن‌ها را می‌شمارد.',
        'مقادیر شما ارزیابی نمی‌شوند: نه رنگ‌های چراغ راهنمایی، نه درجه‌بندی خوب یا غیرعادی، نه هشدار و نه مقدار هدف.',
        'توضیحات و اصطلاحات، اطلاعات عمومی برای یادگیری‌اند، مانند یک کتاب درسی، و هرگز به مقادیر شما اشاره ندارند.',
        'Pellumor تشخیص نمی‌دهد، جای معاینهٔ پزشکی را نمی‌گیرد و هیچ توصیه‌ای دربارهٔ درمان، فشار یا تنظیمات نمی‌کند. این‌ها را فقط پزشک معالج شما تعیین می‌کند.',
        'اگر علائمی دارید یا دربارهٔ درمان خود پرسشی دارید، لطفاً با پزشک خود تماس بگیرید.',
        'Pellumor وسیلهٔ پزشکی نیست و به‌عنوان وسیلهٔ پزشکی آزموده یا تأیید نشده است.',
      ],
      ok: 'متوجه شدم',
      ref_title: 'خطوط نشانه (اختیاری)',
      ref_intro: 'خطوط افقی راهنمای شخصی برای خواندن مقادیر: خاکستری و خنثی، در آغاز خاموش و بدون هیچ ارزیابی؛ مقدار را خودتان انتخاب می‌کنید.',
      ref_ahi: 'نمودارهای AHI (/h)',
      ref_usage: 'نمودارهای استفاده (h)',
      ref_leak: 'نمودارهای نشتی (L/min)',
      ref_btn: 'خطوط نشانه',
      gen_title: 'اطلاعات عمومی برای یادگیری',
      gen_note: 'دانش عمومی – به مقادیر شما مربوط نیست.',
      scale: 'شدت رنگ = بزرگی مقدار در بازهٔ انتخاب‌شده (بدون ارزیابی)',
      // Therapy periods and the comparison of two ranges.
      p_periods: 'دوره‌های درمان داده‌ها را در هر تغییر تنظیمات دستگاه از هم جدا می‌کنند و اعداد هر دوره را همان‌گونه نشان می‌دهند که آمار برای آن روزها محاسبه می‌کند – بی‌آنکه دوره یا تنظیمی ارزیابی شود.',
      p_compare: 'مقایسه، اعداد دو بازه و تفاوت آن‌ها را به صورت عدد ساده کنار هم می‌گذارد: هیچ رنگ، پیکان یا واژه‌ای تفاوت را ارزیابی نمی‌کند. معنای یک تغییر را تنها پزشک شما می‌سنجد.',
    },
  };

  // Fixed order of the marker lines, with their defaults.
  const REFS = [
    { key: 'ahi', on: false, v: 5, u: '/h', label: 'ref_ahi' },
    { key: 'usage', on: false, v: 4, u: 'h', label: 'ref_usage' },
    { key: 'leak', on: false, v: 24, u: 'L/min', label: 'ref_leak' },
  ];

  const lang = () => (T[S.lang] ? S.lang : 'de');

  // A text of the current language, else the German one.
  const tx = (key) => lookup([T[lang()], T.de], key);

  const okValue = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v < 1000;

  function refs() {
    const stored = store.get('refs', null);
    const out = {};
    for (const d of REFS) {
      const e = stored && typeof stored === 'object' ? stored[d.key] : null;
      const ok = e && typeof e === 'object';
      out[d.key] = {
        on: ok ? !!e.on : d.on,
        v: ok && okValue(e.v) ? e.v : d.v,
        u: d.u,
      };
    }
    return out;
  }

  function setRefs(table) {
    store.set('refs', table);
  }

  function ref(key) {
    const r = refs()[key];
    return r && r.on ? r.v : undefined;
  }

  // The value fields are text fields: a number field of the browser drops
  // a decimal comma ("7,5" became 75), and the comma must count as the
  // decimal sign. Values from 0 up to but excluding 1000 are taken.
  function refForm() {
    const r = refs();
    let h = `<p class="refintro">${esc(tx('ref_intro'))}</p><div class="refform">`;
    for (const d of REFS) {
      const e = r[d.key];
      h += `<label class="refrow"><input type="checkbox" data-ref="${d.key}"${e.on ? ' checked' : ''}>` +
        `<span class="reflabel">${esc(tx(d.label))}</span>` +
        `<input type="text" inputmode="decimal" class="refv" data-refv="${d.key}" value="${esc(e.v)}" dir="ltr"` +
        ` autocomplete="off" spellcheck="false"></label>`;
    }
    return h + '</div>';
  }

  // Reads "7,5" as 7.5; anything that is not a finite value in [0, 1000)
  // keeps the stored value.
  function parseValue(text) {
    const s = String(text).trim().replace(',', '.');
    if (s === '' || !/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(s)) return undefined;
    const v = Number(s);
    return okValue(v) ? v : undefined;
  }

  function bindRefForm(root, onChange) {
    const update = () => {
      const r = refs();
      root.querySelectorAll('input[data-ref]').forEach((cb) => {
        if (r[cb.dataset.ref]) r[cb.dataset.ref].on = cb.checked;
      });
      root.querySelectorAll('input[data-refv]').forEach((f) => {
        const v = parseValue(f.value);
        if (r[f.dataset.refv] && v !== undefined) r[f.dataset.refv].v = v;
      });
      setRefs(r);
      if (onChange) onChange();
    };
    root.querySelectorAll('input[data-ref], input[data-refv]').forEach((el) => {
      el.addEventListener('change', update);
    });
  }

  function closePops() {
    document.querySelectorAll('.pop.refpop').forEach((p) => (p.close ? p.close() : p.remove()));
  }

  function refPop(anchor, onChange) {
    closePops();
    const pop = document.createElement('div');
    pop.className = 'pop refpop';
    pop.dir = lang() === 'fa' ? 'rtl' : 'ltr';
    pop.innerHTML = `<h4>${esc(tx('ref_title'))}</h4>${refForm()}`;
    document.body.appendChild(pop);
    bindRefForm(pop, onChange);
    const a = anchor.getBoundingClientRect();
    const w = pop.offsetWidth;
    const h = pop.offsetHeight;
    let left = a.right - w;
    let top = a.bottom + 6;
    // Keep 8 px inside the window; when it does not fit, top and left win.
    left = Math.min(left, window.innerWidth - 8 - w);
    top = Math.min(top, window.innerHeight - 8 - h);
    left = Math.max(left, 8);
    top = Math.max(top, 8);
    pop.style.left = left + 'px';
    pop.style.top = top + 'px';
    // close() removes the popover together with its listener, whoever
    // closes it: a press outside, the next popover, or the view's end.
    const ctl = new AbortController();
    pop.close = () => {
      ctl.abort();
      pop.remove();
    };
    document.addEventListener('mousedown', (ev) => {
      if (!pop.contains(ev.target)) pop.close();
    }, { capture: true, signal: ctl.signal });
    return pop;
  }

  function card() {
    const items = tx('items').map((s) => `<li>${esc(s)}</li>`).join('');
    return `<div class="card purpose" id="purpose"><h3>${esc(tx('title'))}</h3><ul>${items}</ul></div>`;
  }

  function bar() {
    const el = document.createElement('div');
    el.className = 'purposebar';
    el.setAttribute('role', 'note');
    el.innerHTML = `<span class="pi" aria-hidden="true">ⓘ</span><span>${esc(tx('bar'))}</span> ` +
      `<a href="#/help">${esc(tx('title'))}</a>`;
    return el;
  }

  // Stored as the text "1".
  const acknowledged = () => store.get('purposeAck', 0) === 1;

  function showOnce(force, done) {
    if (!force && acknowledged()) {
      if (done) done();
      return;
    }
    document.querySelectorAll('.pmodal').forEach((m) => m.remove());
    const layer = document.createElement('div');
    layer.className = 'pmodal';
    layer.dir = lang() === 'fa' ? 'rtl' : 'ltr';
    layer.innerHTML = `<div class="pdialog" role="dialog" aria-modal="true" aria-labelledby="pintro">` +
      `<p class="pintro" id="pintro">${esc(tx('intro'))}</p>${card()}` +
      `<div class="pactions"><button type="button" class="btn primary">${esc(tx('ok'))}</button></div></div>`;
    document.body.appendChild(layer);
    const btn = layer.querySelector('button');
    btn.addEventListener('click', () => {
      store.set('purposeAck', 1);
      layer.remove();
      if (done) done();
    });
    btn.focus();
  }

  const PURPOSE = { T, tx, refs, setRefs, ref, refForm, bindRefForm, refPop, card, bar, showOnce };

  expose({ PURPOSE });
})();
