// The night narrative Story: a night's stored figures as a few plain
// sentences in the chosen language, for the night view's card. It only
// restates numbers; nothing is compared with a limit.
// Part of the explanation folder: see common.js.
(() => {
  'use strict';

  const { own, isNum, rec, evEntry } = XPL;

  // The narrative's templates. Values arrive formatted, escaped and kept
  // left-to-right; the templates only place them.
  const STORY = {
    de: {
      title: 'Diese Nacht in Zahlen',
      str: 'Für diesen Tag liegen nur die Tageswerte des Geräts vor, keine Detaildaten.',
      usage: 'Das Gerät lief in dieser Nacht insgesamt <b>{h}</b> Stunden.',
      ahi: 'Der AHI dieser Nacht beträgt <b>{ahi}</b> pro Stunde.',
      top: 'Häufigster Ereignistyp: <b>{name}</b> (Anzahl: {n}).',
      leak: 'Leckage: Median <b>{med}</b>, 95. Perzentil <b>{p95}</b>.',
      press: 'Druck: Median <b>{med}</b>, 95. Perzentil <b>{p95}</b>.',
      spo2: 'Sauerstoffsättigung: Mittelwert <b>{mean}</b>, niedrigster Wert <b>{min}</b>.',
      tip: 'Tipp: Diagramme, Zahlen und Ereignisse lassen sich anklicken – dann erscheint eine allgemeine Erklärung.',
    },
    en: {
      title: 'This night in numbers',
      str: 'Only the device\'s daily values exist for this day, no detail data.',
      usage: 'The device ran for a total of <b>{h}</b> hours this night.',
      ahi: 'This night\'s AHI is <b>{ahi}</b> per hour.',
      top: 'Most frequent event type: <b>{name}</b> (count: {n}).',
      leak: 'Leak: median <b>{med}</b>, 95th percentile <b>{p95}</b>.',
      press: 'Pressure: median <b>{med}</b>, 95th percentile <b>{p95}</b>.',
      spo2: 'Oxygen saturation: mean <b>{mean}</b>, lowest value <b>{min}</b>.',
      tip: 'Tip: charts, figures and events can be clicked for a general explanation.',
    },
    fa: {
      title: 'این شب به روایت اعداد',
      str: 'برای این روز فقط مقادیر روزانهٔ دستگاه موجود است و دادهٔ جزئی وجود ندارد.',
      usage: 'دستگاه در این شب در مجموع <b>{h}</b> ساعت کار کرد.',
      ahi: 'AHI این شب <b>{ahi}</b> در ساعت است.',
      top: 'پرتکرارترین نوع رویداد: <b>{name}</b> (تعداد: {n}).',
      leak: 'نشتی: میانه <b>{med}</b>، صدک 95 <b>{p95}</b>.',
      press: 'فشار: میانه <b>{med}</b>، صدک 95 <b>{p95}</b>.',
      spo2: 'اشباع اکسیژن: میانگین <b>{mean}</b>، کمترین مقدار <b>{min}</b>.',
      tip: 'نکته: روی نمودارها، اعداد و رویدادها کلیک کنید تا توضیحی عمومی نمایش داده شود.',
    },
  };

  const STORY_TYPES = ['OA', 'CA', 'H', 'UA'];

  // A night's figures as a few plain sentences. Only stored numbers are
  // restated; nothing is compared with a limit.
  function Story(summary, language, fmt, fmtHours, evName) {
    const L = own(STORY, language) ? language : 'de';
    const tx = (key, vars) => String(lookup([STORY[L], STORY.de], key, vars));
    const n1 = typeof fmt === 'function' ? fmt : f1;
    const hm = typeof fmtHours === 'function' ? fmtHours : fmtH;
    const name = (code) => {
      const n = typeof evName === 'function' ? evName(code) : '';
      if (n) return n;
      const r = rec(evEntry(code));
      return (r && r.t) || code;
    };
    const val = (text) => esc(bd(text));
    const s = summary && typeof summary === 'object' ? summary : {};
    const stats = s.stats && typeof s.stats === 'object' ? s.stats : {};
    const stat = (key) => (own(stats, key) && stats[key] && typeof stats[key] === 'object' ? stats[key] : null);
    const items = [];

    if (s.source === 'str') items.push(tx('str'));
    const hours = Number(s.hours);
    if (isNum(s.hours) && hours > 0) items.push(tx('usage', { h: val(hm(hours)) }));
    if (isNum(s.ahi) && s.ahi >= 0) {
      items.push(tx('ahi', { ahi: val(n1(s.ahi, 2)) }));
      const counts = s.counts && typeof s.counts === 'object' ? s.counts : {};
      let top = null;
      for (const code of STORY_TYPES) {
        const c = own(counts, code) ? Number(counts[code]) : 0;
        if (c > 0 && (!top || c > top.c)) top = { code, c };
      }
      if (top) items.push(tx('top', { name: esc(name(top.code)), n: val(String(top.c)) }));
    }
    const leak = stat('leak');
    if (leak && isNum(leak.p95)) {
      items.push(tx('leak', { med: val(n1(leak.med, 1) + ' L/min'), p95: val(n1(leak.p95, 1) + ' L/min') }));
    }
    const press = stat('press');
    if (press && isNum(press.med) && press.med !== 0) {
      items.push(tx('press', { med: val(n1(press.med, 1) + ' cmH₂O'), p95: val(n1(press.p95, 1) + ' cmH₂O') }));
    }
    const spo2 = stat('spo2');
    if (spo2 && isNum(Number(spo2.n)) && Number(spo2.n) !== 0) {
      items.push(tx('spo2', { mean: val(n1(spo2.mean, 1) + ' %'), min: val(n1(spo2.min, 0) + ' %') }));
    }
    items.push(tx('tip'));
    return { title: tx('title'), items };
  }

  expose({ Story });
})();
