// The knowledge base KB: general learning information about the terms
// of sleep therapy, in German, English and Persian side by side. This part
// makes the object with the leak limit the reports count with and the
// panel's own labels; the entries follow in parts by topic: kb_channels.js
// (the curves of a night), kb_events.js (the event types), kb_figures.js
// (the figures that are no curve) and kb_oximetry.js (imported oximeter
// recordings).
//
// None of it assesses the values on screen, and none of it advises. German
// is the reference text; English and Persian say the same. Technical terms,
// units and numbers stay in Latin script in all three languages; in
// Persian, a value with its unit is kept in one left-to-right run (the
// isolates LRI … PDI), so that "24 L/min" does not come apart inside
// right-to-left text.
//
// KB stays a plain, writable object: views read it (channel titles), and a
// record missing from a language falls back to the German one.
(() => {
  'use strict';

  const { LRI, PDI } = XPL;

  const KB = {
    // The counting limit of the reports' "time with leak above" figure, the
    // same 24 L/min above which the server counts leak samples. A limit for
    // counting, never a judgement.
    LEAK_LINE: 24,

    ui: {
      de: {
        at: 'An dieser Stelle ({t})',
        night_med: 'Median dieser Nacht',
        night_p95: '95. Perzentil dieser Nacht',
        rank_hi: 'höher als {p} % der Werte dieser Nacht',
        rank_lo: 'niedriger als {p} % der Werte dieser Nacht',
        rank_mid: 'innerhalb des üblichen Bereichs dieser Nacht',
        no_value: 'Hier wurde kein Wert aufgezeichnet (Maske abgenommen oder Pause).',
        ev_here: 'Ereignis an dieser Stelle',
        what: 'Was zeigt es?',
        how: 'So lesen Sie es',
        patterns: 'Typische Muster',
        close: 'Schließen',
        learn: 'Mehr dazu in der Hilfe',
        hint: 'Tipp: Jedes Diagramm, jede Kennzahl und jedes Ereignis erklärt sich selbst – einfach anklicken, Diagramme doppelt anklicken.',
        note: 'Allgemeine Informationen zum Lernen – keine Bewertung Ihrer Werte, keine Diagnose, keine Therapieempfehlung. Druck und Einstellungen legt allein Ihre Ärztin oder Ihr Arzt fest.',
        leak_line: 'Die graue gestrichelte Linie bei {v} L/min ist Ihre eigene Markierungslinie (keine Bewertung).',
        night_value: 'Wert dieser Nacht aus den Gerätedaten',
        bm: 'Lesezeichen hier setzen',
      },
      en: {
        at: 'At this point ({t})',
        night_med: 'Median of this night',
        night_p95: '95th percentile of this night',
        rank_hi: 'higher than {p} % of this night\'s values',
        rank_lo: 'lower than {p} % of this night\'s values',
        rank_mid: 'within this night\'s usual range',
        no_value: 'No value was recorded here (mask off or pause).',
        ev_here: 'Event at this point',
        what: 'What does it show?',
        how: 'How to read it',
        patterns: 'Typical patterns',
        close: 'Close',
        learn: 'Read more in Help',
        hint: 'Tip: every chart, figure and event explains itself – just click it (double-click on charts).',
        note: 'General information for learning – no assessment of your values, no diagnosis, no therapy recommendation. Pressure and settings are set by your physician only.',
        leak_line: 'The grey dashed line at {v} L/min is your own marker line (no assessment).',
        night_value: 'Device value this night',
        bm: 'Set bookmark here',
      },
      fa: {
        at: 'در این لحظه ({t})',
        night_med: 'میانهٔ این شب',
        night_p95: 'صدک 95 این شب',
        rank_hi: 'بیشتر از {p} درصد مقادیر این شب',
        rank_lo: 'کمتر از {p} درصد مقادیر این شب',
        rank_mid: 'در محدودهٔ معمولِ همین شب',
        no_value: 'در این لحظه هیچ مقداری ثبت نشده است (ماسک برداشته شده یا وقفه).',
        ev_here: 'رویداد در این لحظه',
        what: 'چه چیزی را نشان می‌دهد؟',
        how: 'شیوهٔ خواندن',
        patterns: 'الگوهای رایج',
        close: 'بستن',
        learn: 'اطلاعات بیشتر در راهنما',
        hint: 'نکته: هر نمودار، عدد و رویداد توضیح خودش را دارد؛ کافی است روی آن کلیک کنید (روی نمودارها دوبار کلیک کنید).',
        note: 'این‌ها اطلاعات عمومی برای یادگیری‌اند – نه ارزیابی مقادیر شما، نه تشخیص و نه توصیهٔ درمانی. فشار و تنظیمات را فقط پزشک شما تعیین می‌کند.',
        leak_line: `خط خاکستریِ خط‌چین در ${LRI}{v} L/min${PDI} خط نشانهٔ شخصی شماست (بدون ارزیابی).`,
        night_value: 'مقدار این شب طبق داده‌های دستگاه',
        bm: 'افزودن نشانک در این لحظه',
      },
    },
  };

  expose({ KB });
})();
