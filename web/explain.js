// The explanation engine: the knowledge base KB, the floating explanation
// panel Explain and the night narrative Story.
//
// Every text here is general learning information about sleep-therapy
// terms. None of it assesses the values on screen, and none of it advises:
// the narrative only restates stored figures, and every panel ends with the
// note that says so. German is the reference text; English and Persian say
// the same. Technical terms, units and numbers stay in Latin script in all
// three languages; in Persian, a value with its unit is kept in one
// left-to-right run (the isolates U+2066 … U+2069), so that "24 L/min" does
// not come apart inside right-to-left text.
//
// KB stays a plain, writable object: views read it (channel titles), and a
// record missing from a language falls back to the German one.
(() => {
  'use strict';

  const own = (obj, key) => obj !== null && typeof obj === 'object' && Object.prototype.hasOwnProperty.call(obj, key);
  const LRI = '\u2066';
  const PDI = '\u2069';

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

    // One entry per channel of the server's channel table, plus the event
    // lane. Pattern lists have the same length in every language.
    ch: {
      flow: {
        de: {
          t: 'Atemfluss',
          what: 'Der Atemfluss zeigt, wie viel Luft in jedem Moment ein- und ausströmt, in Litern pro Minute (L/min). Jede Welle ist ein Atemzug: Werte über null bedeuten Einatmen, Werte unter null Ausatmen.',
          how: 'Über die ganze Nacht verschmelzen die Wellen zu einem Band. Um einzelne Atemzüge zu erkennen, vergrößern Sie einen Ausschnitt von 1 bis 3 Minuten.',
          pat: [
            'Gleichmäßige Wellen: ruhiges, regelmäßiges Atmen.',
            'Eine flache Linie über mindestens 10 Sekunden: eine Atempause; so erkennt das Gerät eine Apnoe.',
            'Deutlich kleinere Wellen über mindestens 10 Sekunden: vermindertes Atmen; so erkennt das Gerät eine Hypopnoe.',
            'Abgeflachte, fast eckige Wellenkuppen: Flusslimitation – die Luft strömt beim Einatmen gebremst ein.',
          ],
        },
        en: {
          t: 'Flow rate',
          what: 'The flow rate shows how much air flows in and out at each moment, in litres per minute (L/min). Each wave is one breath: values above zero mean inhalation, values below zero exhalation.',
          how: 'Over the whole night the waves merge into a band. To see single breaths, zoom in to a section of 1 to 3 minutes.',
          pat: [
            'Even waves: calm, regular breathing.',
            'A flat line lasting at least 10 seconds: a pause in breathing; this is how the device detects an apnea.',
            'Clearly smaller waves for at least 10 seconds: reduced breathing; this is how the device detects a hypopnea.',
            'Flattened, almost square wave tops: flow limitation – the air flows in against resistance.',
          ],
        },
        fa: {
          t: 'جریان هوا',
          what: 'این نمودار نشان می‌دهد که در هر لحظه چه مقدار هوا وارد و خارج می‌شود، بر حسب لیتر در دقیقه (L/min). هر موج یک نفس است: مقادیر بالای صفر یعنی دم و مقادیر زیر صفر یعنی بازدم.',
          how: 'در نمای کل شب، موج‌ها به نواری پیوسته تبدیل می‌شوند. برای دیدن تک‌تک نفس‌ها، روی بازه‌ای 1 تا 3 دقیقه‌ای بزرگ‌نمایی کنید.',
          pat: [
            'موج‌های یکنواخت: تنفس آرام و منظم.',
            'خطی صاف به مدت دست‌کم 10 ثانیه: وقفهٔ تنفسی؛ دستگاه آپنه را این‌گونه تشخیص می‌دهد.',
            'موج‌هایی به‌وضوح کوچک‌تر به مدت دست‌کم 10 ثانیه: تنفس کاهش‌یافته؛ دستگاه هیپوپنه را این‌گونه تشخیص می‌دهد.',
            'قلهٔ موج‌ها پهن و تقریباً چهارگوش: محدودیت جریان؛ هوا هنگام دم با مقاومت وارد می‌شود.',
          ],
        },
      },
      press: {
        de: {
          t: 'Therapiedruck / IPAP',
          what: 'Der Druck, den das Gerät erzeugt, in cmH₂O. Bei automatischen Geräten steigt und fällt er im Lauf der Nacht; bei Bilevel-Geräten ist es der Einatemdruck (IPAP).',
          how: 'Am meisten sagt der Druck zusammen mit dem Atemfluss und den Ereignissen desselben Zeitabschnitts.',
          pat: [
            'Eine gerade Linie: fester Druck (CPAP-Modus).',
            'Stufen nach oben nach Ereignissen: Ein automatisches Gerät reagiert auf erkannte Ereignisse.',
            'Langsames Absinken in ruhigen Phasen: Das Gerät nimmt den Druck schrittweise zurück.',
          ],
        },
        en: {
          t: 'Therapy pressure / IPAP',
          what: 'The pressure the device generates, in cmH₂O. On automatic devices it rises and falls during the night; on bilevel devices it is the inspiratory pressure (IPAP).',
          how: 'It says most when read together with the flow rate and the events of the same period.',
          pat: [
            'A straight line: fixed pressure (CPAP mode).',
            'Steps up after events: an automatic device responds to detected events.',
            'A slow decline in calm phases: the device lowers the pressure step by step.',
          ],
        },
        fa: {
          t: 'فشار درمانی / IPAP',
          what: 'فشاری که دستگاه ایجاد می‌کند، بر حسب cmH₂O. در دستگاه‌های خودکار این فشار در طول شب بالا و پایین می‌رود؛ در دستگاه‌های Bilevel همان فشار دمی (IPAP) است.',
          how: 'این نمودار وقتی بیشترین اطلاعات را می‌دهد که همراه با جریان هوا و رویدادهای همان بازهٔ زمانی خوانده شود.',
          pat: [
            'خطی صاف: فشار ثابت (حالت CPAP).',
            'پله‌هایی رو به بالا پس از رویدادها: دستگاه خودکار به رویدادهای تشخیص‌داده‌شده واکنش نشان می‌دهد.',
            'کاهش آهسته در دوره‌های آرام: دستگاه فشار را گام‌به‌گام پایین می‌آورد.',
          ],
        },
      },
      epap: {
        de: {
          t: 'Ausatemdruck (EPAP / EPR)',
          what: 'Der Druck während des Ausatmens, in cmH₂O. Der Abstand zum Therapiedruck ist die Druckunterstützung (bei Bilevel-Geräten) oder die Ausatementlastung EPR.',
          how: 'Lesen Sie die Linie zusammen mit dem Therapiedruck: Der senkrechte Abstand zwischen beiden Linien zeigt, um wie viel der Druck beim Ausatmen niedriger ist.',
          pat: [
            'Ein gleichbleibender Abstand: feste Druckunterstützung oder feste EPR-Stufe.',
            'Die Linie liegt auf dem Therapiedruck: keine Ausatementlastung.',
          ],
        },
        en: {
          t: 'Expiratory pressure (EPAP / EPR)',
          what: 'The pressure during exhalation, in cmH₂O. Its distance from the therapy pressure is the pressure support (on bilevel devices) or the expiratory pressure relief, EPR.',
          how: 'Read the line together with the therapy pressure: the vertical gap between the two lines shows how much lower the pressure is during exhalation.',
          pat: [
            'A constant gap: fixed pressure support or a fixed EPR level.',
            'The line lies on the therapy pressure: no expiratory pressure relief.',
          ],
        },
        fa: {
          t: 'فشار بازدمی (EPAP / EPR)',
          what: 'فشار هنگام بازدم، بر حسب cmH₂O. فاصلهٔ آن تا فشار درمانی همان پشتیبانی فشار (در دستگاه‌های Bilevel) یا کاهش فشار بازدمی، EPR، است.',
          how: 'این خط را همراه با فشار درمانی بخوانید: فاصلهٔ عمودی میان دو خط نشان می‌دهد که فشار هنگام بازدم چقدر کمتر است.',
          pat: [
            'فاصله‌ای ثابت: پشتیبانی فشار ثابت یا سطح ثابت EPR.',
            'خط روی فشار درمانی قرار دارد: کاهش فشار بازدمی در کار نیست.',
          ],
        },
      },
      maskpress: {
        de: {
          t: 'Maskendruck',
          what: 'Der an der Maske gemessene Druck in cmH₂O. Er schwankt mit jedem Atemzug leicht um den eingestellten Druck; größere Abweichungen treten bei hoher Leckage oder Problemen mit dem Schlauch auf.',
          how: 'Vergleichen Sie die Linie mit dem Therapiedruck und der Leckage desselben Zeitabschnitts.',
          pat: [
            'Ein feines Auf und Ab im Atemrhythmus: Jeder Atemzug verschiebt den Druck an der Maske ein wenig.',
            'Plötzliche Einbrüche: Sie fallen oft mit Abschnitten hoher Leckage zusammen.',
          ],
        },
        en: {
          t: 'Mask pressure',
          what: 'The pressure measured at the mask, in cmH₂O. It moves slightly around the set pressure with every breath; larger deviations occur with high leak or tubing problems.',
          how: 'Compare the line with the therapy pressure and the leak of the same period.',
          pat: [
            'A fine ripple in the breathing rhythm: every breath shifts the pressure at the mask a little.',
            'Sudden drops: they often coincide with periods of high leak.',
          ],
        },
        fa: {
          t: 'فشار ماسک',
          what: 'فشاری که در ماسک اندازه‌گیری می‌شود، بر حسب cmH₂O. این فشار با هر نفس کمی حول فشار تنظیم‌شده نوسان می‌کند؛ انحراف‌های بزرگ‌تر هنگام نشتی زیاد یا مشکل شیلنگ پیش می‌آیند.',
          how: 'این خط را با فشار درمانی و نشتیِ همان بازهٔ زمانی مقایسه کنید.',
          pat: [
            'نوسانی ریز هم‌آهنگ با ریتم تنفس: هر نفس فشار ماسک را اندکی جابه‌جا می‌کند.',
            'افت‌های ناگهانی: اغلب با دوره‌های نشتی زیاد هم‌زمان‌اند.',
          ],
        },
      },
      leak: {
        de: {
          t: 'Leckage',
          what: 'Die unbeabsichtigte Leckage in L/min: Luft, die an der Maske oder durch den geöffneten Mund entweicht. Die gewollte Ausatemöffnung der Maske ist nicht mitgezählt.',
          how: 'Wie lange eine Leckage anhält, sagt mehr als einzelne Spitzen. Das 95. Perzentil ist der Wert, den die Leckage in 95 % der Zeit nicht überschritten hat.',
          pat: [
            'Eine niedrige, ruhige Linie: wenig unbeabsichtigte Leckage.',
            'Kurze Spitzen: meist Bewegungen im Schlaf.',
            'Lange hohe Abschnitte: etwa eine verrutschte Maske oder ein geöffneter Mund; in dieser Zeit erkennt das Gerät Ereignisse weniger genau.',
          ],
        },
        en: {
          t: 'Leak',
          what: 'Unintentional leak in L/min: air escaping at the mask or through an open mouth. The mask\'s intended exhalation vent is not included.',
          how: 'How long a leak lasts says more than single peaks. The 95th percentile is the value that the leak did not exceed during 95% of the time.',
          pat: [
            'A low, calm line: little unintentional leak.',
            'Short spikes: usually movements during sleep.',
            'Long high sections: for example a shifted mask or an open mouth; during these, the device detects events less accurately.',
          ],
        },
        fa: {
          t: 'نشتی',
          what: 'نشتی ناخواسته بر حسب L/min: هوایی که از کنار ماسک یا از راه دهانِ باز بیرون می‌رود. دریچهٔ بازدمیِ عمدیِ ماسک در این عدد حساب نمی‌شود.',
          how: 'مدت‌زمان نشتی بیش از تک‌قله‌ها گویاست. صدک 95 مقداری است که نشتی در 95 درصد زمان از آن بیشتر نشده است.',
          pat: [
            'خطی پایین و آرام: نشتی ناخواستهٔ اندک.',
            'قله‌های کوتاه: معمولاً حرکت در خواب.',
            'بخش‌های طولانیِ بالا: برای نمونه ماسکی که جابه‌جا شده یا دهانی که باز مانده است؛ در این مدت دستگاه رویدادها را با دقت کمتری تشخیص می‌دهد.',
          ],
        },
      },
      rr: {
        de: {
          t: 'Atemfrequenz',
          what: 'Die Zahl der Atemzüge pro Minute, vom Gerät aus dem Atemfluss berechnet.',
          how: 'Bei Erwachsenen liegt sie im ruhigen Schlaf oft bei etwa 12 bis 20 Atemzügen pro Minute.',
          pat: [
            'Eine gleichmäßige Linie: stabiler Schlaf.',
            'Unruhige Abschnitte: Wachphasen oder Bewegung.',
          ],
        },
        en: {
          t: 'Respiratory rate',
          what: 'The number of breaths per minute, calculated by the device from the flow rate.',
          how: 'In calm adult sleep it is often around 12 to 20 breaths per minute.',
          pat: [
            'An even line: stable sleep.',
            'Restless sections: wake phases or movement.',
          ],
        },
        fa: {
          t: 'نرخ تنفس',
          what: 'تعداد نفس‌ها در هر دقیقه که دستگاه از روی جریان هوا محاسبه می‌کند.',
          how: 'در بزرگسالان، هنگام خواب آرام، این عدد اغلب حدود 12 تا 20 نفس در دقیقه است.',
          pat: [
            'خطی یکنواخت: خواب پایدار.',
            'بخش‌های ناآرام: دوره‌های بیداری یا حرکت.',
          ],
        },
      },
      vt: {
        de: {
          t: 'Atemzugvolumen',
          what: 'Die Luftmenge eines einzelnen Atemzugs in Millilitern (mL).',
          how: 'Mal der Atemfrequenz ergibt es das Atemminutenvolumen; am besten liest man es zusammen mit dem Atemfluss.',
          pat: [
            'Plötzlich kleine Werte passen zu vermindertem Atmen.',
            'Werte während hoher Leckage sind weniger genau.',
          ],
        },
        en: {
          t: 'Tidal volume',
          what: 'The amount of air in a single breath, in millilitres (mL).',
          how: 'Multiplied by the respiratory rate it gives the minute ventilation; it is best read together with the flow rate.',
          pat: [
            'Suddenly small values match reduced breathing.',
            'Values during high leak are less accurate.',
          ],
        },
        fa: {
          t: 'حجم جاری',
          what: 'مقدار هوای یک نفس، بر حسب میلی‌لیتر (mL).',
          how: 'حاصل‌ضرب آن در نرخ تنفس، تهویهٔ دقیقه‌ای است؛ بهتر است همراه با جریان هوا خوانده شود.',
          pat: [
            'مقادیری که ناگهان کوچک می‌شوند با تنفس کاهش‌یافته هم‌خوانی دارند.',
            'مقادیر هنگام نشتی زیاد دقت کمتری دارند.',
          ],
        },
      },
      mv: {
        de: {
          t: 'Atemminutenvolumen',
          what: 'Die Luftmenge pro Minute in Litern (L/min): Atemzugvolumen mal Atemfrequenz.',
          how: 'Bei Geräten, die auf eine Zielventilation regeln, zeigt dasselbe Diagramm diese als zweite Linie.',
          pat: [
            'Ein wellenförmiges Auf und Ab über mehrere Minuten kann zu periodischer Atmung passen.',
          ],
        },
        en: {
          t: 'Minute ventilation',
          what: 'The amount of air per minute, in litres (L/min): tidal volume times respiratory rate.',
          how: 'On devices that regulate towards a target ventilation, the same chart shows it as a second line.',
          pat: [
            'A wave-like rise and fall over several minutes can match periodic breathing.',
          ],
        },
        fa: {
          t: 'تهویهٔ دقیقه‌ای',
          what: 'مقدار هوای جابه‌جاشده در هر دقیقه، بر حسب لیتر (L/min): حجم جاری ضرب در نرخ تنفس.',
          how: 'در دستگاه‌هایی که بر اساس تهویهٔ هدف تنظیم می‌کنند، همین نمودار آن را به صورت خط دوم نشان می‌دهد.',
          pat: [
            'بالا و پایین رفتنِ موج‌مانند در طول چند دقیقه می‌تواند با تنفس دوره‌ای هم‌خوانی داشته باشد.',
          ],
        },
      },
      tgmv: {
        de: {
          t: 'Zielventilation',
          what: 'Das Atemminutenvolumen in L/min, das ein Gerät mit Zielventilation anstrebt.',
          how: 'Das Gerät passt die Druckunterstützung so an, dass das Atemminutenvolumen in die Nähe dieses Werts kommt. Lesen Sie beide Linien im selben Diagramm.',
          pat: [],
        },
        en: {
          t: 'Target ventilation',
          what: 'The minute ventilation in L/min that a device with target ventilation aims for.',
          how: 'The device adjusts the pressure support to bring the minute ventilation close to this value. Read both lines in the same chart.',
          pat: [],
        },
        fa: {
          t: 'تهویهٔ هدف',
          what: 'تهویهٔ دقیقه‌ای بر حسب L/min که دستگاهِ دارای تهویهٔ هدف برای رسیدن به آن تلاش می‌کند.',
          how: 'دستگاه پشتیبانی فشار را طوری تنظیم می‌کند که تهویهٔ دقیقه‌ای به این مقدار نزدیک شود. هر دو خط را در همان نمودار بخوانید.',
          pat: [],
        },
      },
      ie: {
        de: {
          t: 'Atemzeitverhältnis (I:E)',
          what: 'Das Verhältnis der Einatemzeit zur Ausatemzeit eines Atemzugs, ohne Einheit.',
          how: 'Ein Wert von 0,5 bedeutet: Das Ausatmen dauert doppelt so lange wie das Einatmen.',
          pat: [],
        },
        en: {
          t: 'I:E ratio',
          what: 'The ratio of inspiratory time to expiratory time of a breath, without a unit.',
          how: 'A value of 0.5 means that exhalation lasts twice as long as inhalation.',
          pat: [],
        },
        fa: {
          t: 'نسبت I:E',
          what: 'نسبت زمان دم به زمان بازدم در یک نفس، بدون واحد.',
          how: 'مقدار 0.5 یعنی بازدم دو برابرِ دم طول می‌کشد.',
          pat: [],
        },
      },
      ti: {
        de: {
          t: 'Ein- und Ausatemzeit',
          what: 'Die Dauer des Einatmens (Ti) und des Ausatmens (Te) in Sekunden, Atemzug für Atemzug.',
          how: 'Beide Linien stehen im selben Diagramm; zusammen ergeben sie die Dauer eines Atemzugs.',
          pat: [],
        },
        en: {
          t: 'Inspiratory and expiratory time',
          what: 'The duration of inhalation (Ti) and exhalation (Te) in seconds, breath by breath.',
          how: 'Both lines share one chart; together they make up the length of one breath.',
          pat: [],
        },
        fa: {
          t: 'زمان دم و بازدم',
          what: 'مدت دم (Ti) و بازدم (Te) بر حسب ثانیه، نفس به نفس.',
          how: 'هر دو خط در یک نمودارند؛ مجموع آن‌ها طول یک نفس است.',
          pat: [],
        },
      },
      te: {
        de: {
          t: 'Ausatemzeit (Te)',
          what: 'Die Dauer des Ausatmens in Sekunden, Atemzug für Atemzug.',
          how: 'Lesen Sie sie zusammen mit der Einatemzeit (Ti) im selben Diagramm.',
          pat: [],
        },
        en: {
          t: 'Expiratory time (Te)',
          what: 'The duration of exhalation in seconds, breath by breath.',
          how: 'Read it together with the inspiratory time (Ti) in the same chart.',
          pat: [],
        },
        fa: {
          t: 'زمان بازدم (Te)',
          what: 'مدت بازدم بر حسب ثانیه، نفس به نفس.',
          how: 'آن را همراه با زمان دم (Ti) در همان نمودار بخوانید.',
          pat: [],
        },
      },
      snore: {
        de: {
          t: 'Schnarchen',
          what: 'Ein Index für Vibrationen im Atemweg, die das Gerät im Luftstrom erkennt. Er ist ein relatives Maß, keine Lautstärke.',
          how: 'Höhere Werte bedeuten eine stärkere erkannte Vibration; eine Einheit hat der Index nicht.',
          pat: [
            'Meist null: Das Gerät hat kein Schnarchen erkannt.',
          ],
        },
        en: {
          t: 'Snore',
          what: 'An index of airway vibration that the device detects in the airflow. It is a relative measure, not a loudness.',
          how: 'Higher values mean a stronger detected vibration; the index has no unit.',
          pat: [
            'Mostly zero: the device detected no snoring.',
          ],
        },
        fa: {
          t: 'خروپف',
          what: 'شاخصی از لرزش راه هوایی که دستگاه در جریان هوا تشخیص می‌دهد. این شاخص نسبی است و بلندی صدا را نشان نمی‌دهد.',
          how: 'مقادیر بالاتر یعنی لرزش شدیدتری تشخیص داده شده است؛ این شاخص واحد ندارد.',
          pat: [
            'بیشتر وقت‌ها صفر: دستگاه خروپفی تشخیص نداده است.',
          ],
        },
      },
      flg: {
        de: {
          t: 'Flusslimitation',
          what: 'Ein Index von 0 bis 1, der angibt, wie stark die Einatemkurve abgeflacht ist. 0 steht für runde, freie Atemzüge.',
          how: 'Einzelne kurze Ausschläge sind häufig; mehr sagen Häufungen, etwa kurz vor Ereignissen.',
          pat: [
            'Häufig erhöhte Werte bedeuten einen teilweise verengten Atemweg, ohne dass ein Ereignis gezählt wird.',
          ],
        },
        en: {
          t: 'Flow limitation',
          what: 'An index from 0 to 1 that shows how flattened the inspiratory flow curve is. 0 stands for round, free breaths.',
          how: 'Single short blips are common; clusters say more, for example shortly before events.',
          pat: [
            'Frequently raised values mean a partly narrowed airway without a counted event.',
          ],
        },
        fa: {
          t: 'محدودیت جریان',
          what: 'شاخصی از 0 تا 1 که نشان می‌دهد منحنی دم تا چه اندازه صاف و پهن شده است. 0 یعنی نفس‌های گرد و آزاد.',
          how: 'جهش‌های کوتاه و تکی رایج‌اند؛ تجمع آن‌ها، برای نمونه اندکی پیش از رویدادها، گویاتر است.',
          pat: [
            'مقادیری که بارها بالا می‌روند یعنی راه هوایی تا حدی تنگ شده است، بی‌آنکه رویدادی شمرده شود.',
          ],
        },
      },
      spo2: {
        de: {
          t: 'Sauerstoffsättigung (SpO₂)',
          what: 'Der Anteil des sauerstoffbeladenen Hämoglobins im Blut in %, gemessen mit einem Finger-Pulsoximeter.',
          how: 'Wie viel der Zeit die Werte unter 90 % lagen, zeigt Pellumor als Zeitanteil. Ein kurzer Abfall direkt nach Ereignissen ist ein bekanntes Muster.',
          pat: [
            'Plötzliche Sprünge auf sehr niedrige Werte sind oft Messfehler, etwa durch einen verrutschten Sensor.',
          ],
        },
        en: {
          t: 'Oxygen saturation (SpO₂)',
          what: 'The share of oxygen-carrying haemoglobin in the blood, in %, measured with a finger pulse oximeter.',
          how: 'Pellumor shows how much of the time the values were below 90% as a share of time. A short dip right after events is a known pattern.',
          pat: [
            'Sudden jumps to very low values are often measurement errors, for example from a shifted sensor.',
          ],
        },
        fa: {
          t: 'اشباع اکسیژن (SpO₂)',
          what: 'سهم هموگلوبینِ حامل اکسیژن در خون، بر حسب درصد، که با پالس‌اکسیمترِ انگشتی اندازه‌گیری می‌شود.',
          how: 'Pellumor مدت زمانی را که مقادیر زیر 90 درصد بوده‌اند به صورت سهمی از زمان نشان می‌دهد. افتی کوتاه درست پس از رویدادها الگویی شناخته‌شده است.',
          pat: [
            'پرش‌های ناگهانی به مقادیر بسیار پایین اغلب خطای اندازه‌گیری‌اند، برای نمونه به دلیل جابه‌جا شدن حسگر.',
          ],
        },
      },
      pulse: {
        de: {
          t: 'Puls',
          what: 'Die Herzschläge pro Minute, gemessen vom Pulsoximeter.',
          how: 'Lesen Sie den Puls zusammen mit der Sauerstoffsättigung desselben Zeitabschnitts.',
          pat: [],
        },
        en: {
          t: 'Pulse',
          what: 'Heart beats per minute, measured by the pulse oximeter.',
          how: 'Read the pulse together with the oxygen saturation of the same period.',
          pat: [],
        },
        fa: {
          t: 'ضربان قلب',
          what: 'تعداد ضربان قلب در دقیقه که پالس‌اکسیمتر اندازه‌گیری می‌کند.',
          how: 'ضربان را همراه با اشباع اکسیژنِ همان بازهٔ زمانی بخوانید.',
          pat: [],
        },
      },
      press_hi: {
        de: {
          t: 'Maskendruck (hohe Auflösung)',
          what: 'Der Druck an der Maske, 25-mal pro Sekunde gemessen, in cmH₂O.',
          how: 'Die feine Auflösung zeigt erst in stark vergrößerten Ausschnitten Einzelheiten, etwa den Druckverlauf innerhalb eines Atemzugs.',
          pat: [],
        },
        en: {
          t: 'Mask pressure (high resolution)',
          what: 'The pressure at the mask, measured 25 times a second, in cmH₂O.',
          how: 'The fine resolution shows details only in strongly zoomed views, for example the course of the pressure within one breath.',
          pat: [],
        },
        fa: {
          t: 'فشار ماسک (وضوح بالا)',
          what: 'فشار ماسک که 25 بار در ثانیه اندازه‌گیری می‌شود، بر حسب cmH₂O.',
          how: 'این وضوح بالا فقط در نماهای بسیار بزرگ‌نمایی‌شده جزئیات را نشان می‌دهد، برای نمونه تغییر فشار در طول یک نفس.',
          pat: [],
        },
      },
      events: {
        de: {
          t: 'Ereignisspur',
          what: 'Eine Markierung für jedes vom Gerät erkannte Ereignis, eine Zeile je Ereignistyp. Die Breite einer Markierung entspricht der Dauer des Ereignisses.',
          how: 'Ein Doppelklick auf eine Markierung erklärt ihren Typ. Häufungen sagen mehr als einzelne Ereignisse.',
          pat: [
            'Vergrößern Sie eine Häufung und lesen Sie Atemfluss und Leckage derselben Zeit mit.',
          ],
        },
        en: {
          t: 'Event lane',
          what: 'One mark for each event the device detected, one row per event type. The width of a mark matches the event\'s duration.',
          how: 'Double-click a mark to have its type explained. Clusters say more than single events.',
          pat: [
            'Zoom in on a cluster and read the flow rate and the leak of the same time alongside.',
          ],
        },
        fa: {
          t: 'نوار رویدادها',
          what: 'برای هر رویدادی که دستگاه تشخیص داده یک نشانه، و برای هر نوع رویداد یک ردیف. پهنای هر نشانه با مدت رویداد متناسب است.',
          how: 'با دوبار کلیک روی یک نشانه، نوع آن توضیح داده می‌شود. تجمع رویدادها گویاتر از رویدادهای تکی است.',
          pat: [
            'روی یک تجمع بزرگ‌نمایی کنید و جریان هوا و نشتیِ همان زمان را هم‌زمان بخوانید.',
          ],
        },
      },
    },

    // The event types, by the device's event codes.
    ev: {
      OA: {
        de: {
          t: 'Obstruktive Apnoe (OA)',
          what: 'Der Atemfluss setzt für mindestens 10 Sekunden aus, obwohl die Atemanstrengung weitergeht: Der Atemweg ist verschlossen.',
          how: 'Im Atemfluss zeigt sich eine flache Linie. Obstruktive Apnoen zählen zum AHI.',
        },
        en: {
          t: 'Obstructive apnea (OA)',
          what: 'The airflow stops for at least 10 seconds although the effort to breathe continues: the airway is closed.',
          how: 'The flow rate shows a flat line. Obstructive apneas count towards the AHI.',
        },
        fa: {
          t: 'آپنهٔ انسدادی (OA)',
          what: 'جریان هوا دست‌کم 10 ثانیه قطع می‌شود، با آنکه تلاش برای نفس کشیدن ادامه دارد: راه هوایی بسته است.',
          how: 'در نمودار جریان هوا به شکل خطی صاف دیده می‌شود. آپنه‌های انسدادی در AHI شمرده می‌شوند.',
        },
      },
      CA: {
        de: {
          t: 'Zentrale Apnoe / Clear Airway (CA)',
          what: 'Eine Atempause von mindestens 10 Sekunden bei offenem Atemweg. Das Gerät prüft den Atemweg mit kleinen Druckimpulsen und erkennt so, dass er offen ist.',
          how: 'Einzelne zentrale Apnoen sind häufig, etwa beim Einschlafen. Wie oft sie vorkommen, ist eine Information für Ihre Ärztin oder Ihren Arzt. Zentrale Apnoen zählen zum AHI.',
        },
        en: {
          t: 'Central apnea / clear airway (CA)',
          what: 'A pause in breathing of at least 10 seconds with an open airway. The device probes the airway with small pressure pulses and so detects that it is open.',
          how: 'Single central apneas are common, for example when falling asleep. How often they occur is information for your physician. Central apneas count towards the AHI.',
        },
        fa: {
          t: 'آپنهٔ مرکزی / راه هوایی باز (CA)',
          what: 'وقفهٔ تنفسیِ دست‌کم 10 ثانیه‌ای در حالی که راه هوایی باز است. دستگاه راه هوایی را با ضربه‌های کوچک فشار می‌آزماید و به این ترتیب باز بودن آن را تشخیص می‌دهد.',
          how: 'آپنه‌های مرکزیِ تکی رایج‌اند، برای نمونه هنگام به خواب رفتن. تعداد دفعات آن‌ها اطلاعاتی برای پزشک شماست. آپنه‌های مرکزی در AHI شمرده می‌شوند.',
        },
      },
      H: {
        de: {
          t: 'Hypopnoe (H)',
          what: 'Der Atemfluss ist für mindestens 10 Sekunden deutlich vermindert, aber nicht ganz unterbrochen.',
          how: 'Im Atemfluss zeigen sich deutlich kleinere Wellen. Hypopnoen zählen zum AHI.',
        },
        en: {
          t: 'Hypopnea (H)',
          what: 'The airflow is clearly reduced for at least 10 seconds, but not completely stopped.',
          how: 'The flow rate shows clearly smaller waves. Hypopneas count towards the AHI.',
        },
        fa: {
          t: 'هیپوپنه (H)',
          what: 'جریان هوا دست‌کم 10 ثانیه به‌وضوح کاهش می‌یابد، اما به‌طور کامل قطع نمی‌شود.',
          how: 'در نمودار جریان هوا، موج‌ها به‌وضوح کوچک‌تر می‌شوند. هیپوپنه‌ها در AHI شمرده می‌شوند.',
        },
      },
      UA: {
        de: {
          t: 'Nicht zugeordnete Apnoe (UA)',
          what: 'Eine Atempause, die das Gerät weder als obstruktiv noch als zentral einordnen konnte, zum Beispiel während hoher Leckage.',
          how: 'Nicht zugeordnete Apnoen zählen zum AHI. Lesen Sie die Leckage desselben Zeitabschnitts mit.',
        },
        en: {
          t: 'Unclassified apnea (UA)',
          what: 'A pause in breathing that the device could classify neither as obstructive nor as central, for example during high leak.',
          how: 'Unclassified apneas count towards the AHI. Read the leak of the same period alongside.',
        },
        fa: {
          t: 'آپنهٔ طبقه‌بندی‌نشده (UA)',
          what: 'وقفهٔ تنفسی‌ای که دستگاه نتوانسته آن را انسدادی یا مرکزی طبقه‌بندی کند، برای نمونه هنگام نشتی زیاد.',
          how: 'آپنه‌های طبقه‌بندی‌نشده در AHI شمرده می‌شوند. نشتیِ همان بازهٔ زمانی را هم بخوانید.',
        },
      },
      RERA: {
        de: {
          t: 'Atmungsbedingte Weckreaktion (RERA)',
          what: 'Eine kurze Weckreaktion nach einer Folge von Atemzügen mit zunehmender Anstrengung, ohne dass eine Apnoe oder Hypopnoe vorliegt.',
          how: 'RERAs werden getrennt gezählt und gehen nicht in den AHI ein.',
        },
        en: {
          t: 'Respiratory effort related arousal (RERA)',
          what: 'A brief arousal after a series of breaths with increasing effort, without an apnea or hypopnea.',
          how: 'RERAs are counted separately and are not part of the AHI.',
        },
        fa: {
          t: 'بیداری ناشی از تلاش تنفسی (RERA)',
          what: 'بیداریِ کوتاهی پس از چند نفسِ پیاپی با تلاش فزاینده، بی‌آنکه آپنه یا هیپوپنه‌ای رخ داده باشد.',
          how: 'RERAها جداگانه شمرده می‌شوند و در AHI به حساب نمی‌آیند.',
        },
      },
      CSR: {
        de: {
          t: 'Cheyne-Stokes-Atmung (CSR)',
          what: 'Ein periodisches An- und Abschwellen der Atmung über mehrere Minuten, oft mit Atempausen am Tiefpunkt.',
          how: 'Das Gerät markiert solche Zeiträume; Pellumor gibt ihre Gesamtdauer in Minuten an.',
        },
        en: {
          t: 'Cheyne-Stokes respiration (CSR)',
          what: 'A periodic waxing and waning of breathing over several minutes, often with pauses in breathing at its lowest point.',
          how: 'The device marks such periods; Pellumor gives their total length in minutes.',
        },
        fa: {
          t: 'تنفس چین-استوکس (CSR)',
          what: 'کم و زیاد شدنِ دوره‌ایِ تنفس در طول چند دقیقه، اغلب همراه با وقفهٔ تنفسی در پایین‌ترین نقطه.',
          how: 'دستگاه این دوره‌ها را علامت‌گذاری می‌کند؛ Pellumor مدت کل آن‌ها را بر حسب دقیقه نشان می‌دهد.',
        },
      },
    },

    // The figures that are no channel.
    kpi: {
      usage: {
        de: {
          t: 'Nutzung',
          what: 'Die Summe aller Sitzungen der Nacht in Stunden:Minuten – jede Zeit, in der die Maske getragen wurde und das Gerät lief.',
          how: 'Pausen zwischen den Sitzungen zählen nicht mit. Kostenträger und Ärzte achten oft darauf, in wie vielen Nächten die Nutzung mindestens 4 Stunden betrug.',
          pat: [],
        },
        en: {
          t: 'Usage',
          what: 'The sum of all sessions of the night in hours:minutes – every period in which the mask was worn and the device was running.',
          how: 'Breaks between sessions do not count. Payers and physicians often look at how many nights had at least 4 hours of use.',
          pat: [],
        },
        fa: {
          t: 'مدت استفاده',
          what: 'مجموع همهٔ جلسه‌های شب به صورت ساعت:دقیقه – هر مدتی که ماسک بر صورت بوده و دستگاه کار کرده است.',
          how: 'فاصلهٔ میان جلسه‌ها حساب نمی‌شود. بیمه‌ها و پزشکان اغلب به این نگاه می‌کنند که در چند شب دست‌کم 4 ساعت استفاده شده است.',
          pat: [],
        },
      },
      ahi: {
        de: {
          t: 'AHI – Apnoe-Hypopnoe-Index',
          what: 'Die Zahl der Apnoen und Hypopnoen pro Stunde Nutzung: (OA\u00a0+\u00a0CA\u00a0+\u00a0H\u00a0+\u00a0UA) geteilt durch die Nutzungsstunden.',
          how: 'Die Ereignisse erkennt das Gerät; Pellumor zählt sie nur und teilt durch die Stunden. In der Fachliteratur dienen die Grenzen 5, 15 und 30 pro Stunde dazu, eine Schlafapnoe bei der Diagnose ohne Therapiegerät einzustufen.',
          pat: [],
        },
        en: {
          t: 'AHI – apnea-hypopnea index',
          what: 'The number of apneas and hypopneas per hour of use: (OA\u00a0+\u00a0CA\u00a0+\u00a0H\u00a0+\u00a0UA) divided by the hours of use.',
          how: 'The device detects the events; Pellumor only counts them and divides by the hours. In the medical literature, the limits of 5, 15 and 30 per hour are used to grade sleep apnea at diagnosis, without a therapy device.',
          pat: [],
        },
        fa: {
          t: 'AHI – شاخص آپنه-هیپوپنه',
          what: `تعداد آپنه‌ها و هیپوپنه‌ها در هر ساعت استفاده: ${LRI}(OA\u00a0+\u00a0CA\u00a0+\u00a0H\u00a0+\u00a0UA)${PDI} تقسیم بر ساعت‌های استفاده.`,
          how: 'رویدادها را دستگاه تشخیص می‌دهد؛ Pellumor فقط آن‌ها را می‌شمارد و بر تعداد ساعت‌ها تقسیم می‌کند. در منابع پزشکی، مرزهای 5، 15 و 30 در ساعت برای درجه‌بندی آپنهٔ خواب هنگام تشخیص، بدون دستگاه درمانی، به کار می‌روند.',
          pat: [],
        },
      },
      events: {
        de: {
          t: 'Ereignisse gesamt',
          what: 'Die Summe der Ereignisse OA, CA, H, UA und RERA, die das Gerät in dieser Nacht erkannt hat.',
          how: 'Die Chips darunter zeigen jeden Typ mit seiner Anzahl und seiner Rate pro Stunde; ein Klick auf einen Chip erklärt den Typ.',
          pat: [],
        },
        en: {
          t: 'Total events',
          what: 'The sum of the events OA, CA, H, UA and RERA that the device detected this night.',
          how: 'The chips below show each type with its count and its rate per hour; click a chip to have the type explained.',
          pat: [],
        },
        fa: {
          t: 'مجموع رویدادها',
          what: 'مجموع رویدادهای OA،\u00a0CA،\u00a0H،\u00a0UA و RERA که دستگاه در این شب تشخیص داده است.',
          how: 'برچسب‌های زیر هر نوع را با تعداد و نرخ آن در ساعت نشان می‌دهند؛ با کلیک روی هر برچسب، آن نوع توضیح داده می‌شود.',
          pat: [],
        },
      },
      check: {
        de: {
          t: 'Abweichung von den Tageswerten des Geräts',
          what: 'Pellumor vergleicht jede Nacht, die es aus den Sitzungsdateien der Karte berechnet, mit den Tageswerten, die das Gerät selbst in STR.edf speichert. Ein Hinweis erscheint, wenn die Nutzung aus den Sitzungen und die Nutzung laut Gerät um mehr als 10 Minuten auseinanderliegen, oder wenn zu einer Nacht die Ereignisdatei (EVE) fehlt, obwohl das Gerät Ereignisse gezählt hat.',
          how: 'Der Hinweis nennt beide Werte. Sind es weniger Stunden auf der Karte, fehlen dort meist Aufzeichnungen, etwa weil die Karte während der Nacht nicht im Gerät steckte; mehr Stunden entstehen, wenn Sitzungen einer anderen Nacht zugeordnet sind. Ohne Ereignisdatei kann Pellumor keine Ereignisse zählen: Die AHI-Kachel zeigt dann den AHI laut Gerät, mit dem Zeichen „Gerät“.',
          pat: [],
        },
        en: {
          t: 'Differs from the device\'s daily values',
          what: 'Pellumor compares every night that it computes from the card\'s session files with the daily values that the device itself stores in STR.edf. A notice appears when the usage from the sessions and the usage according to the device are more than 10 minutes apart, or when a night has no event file (EVE) although the device counted events.',
          how: 'The notice gives both values. Fewer hours on the card usually mean that recordings are missing there, for example because the card was not in the device during the night; more hours come from sessions that were assigned to another night. Without an event file Pellumor cannot count events: the AHI tile then shows the AHI according to the device, marked "device".',
          pat: [],
        },
        fa: {
          t: 'ناهمخوانی با مقادیر روزانهٔ دستگاه',
          what: 'Pellumor هر شبی را که از فایل‌های جلسهٔ کارت محاسبه می‌کند با مقادیر روزانه‌ای می‌سنجد که خود دستگاه در STR.edf ذخیره می‌کند. اگر مدت استفاده بر پایهٔ جلسه‌ها و مدت استفاده به گزارش دستگاه بیش از 10 دقیقه با هم فرق داشته باشند، یا اگر فایل رویدادهای یک شب (EVE) وجود نداشته باشد در حالی که دستگاه رویدادهایی شمرده است، یادداشتی نشان داده می‌شود.',
          how: 'یادداشت هر دو مقدار را نشان می‌دهد. ساعت‌های کمتر روی کارت معمولاً یعنی بخشی از ثبت‌ها روی کارت نیست، مثلاً چون کارت در طول شب در دستگاه نبوده است؛ ساعت‌های بیشتر از جلسه‌هایی می‌آید که به شب دیگری نسبت داده شده‌اند. بدون فایل رویدادها Pellumor نمی‌تواند رویدادها را بشمارد: در این حالت کاشی AHI مقدار AHI به گزارش دستگاه را با نشان «دستگاه» نشان می‌دهد.',
          pat: [],
        },
      },
      // The figures of a period. {m} is the shortest session that counts
      // as use, in minutes, as the program states it.
      nights: {
        de: {
          t: 'Nächte mit Nutzung',
          what: 'Die Nächte des Zeitraums, in denen das Gerät mit Maske lief, gezählt gegen die Kalendertage des Zeitraums („16 von 17 Tagen“). Der Zeitraum endet mit dem letzten Tag der Daten und beginnt frühestens mit dem ersten.',
          how: 'Als Nacht mit Nutzung zählt eine Nacht mit mindestens einer Sitzung von {m} Minuten oder länger. Eine Nacht nur aus kürzeren Sitzungen, etwa einem kurzen Aufsetzen der Maske, steht weiter mit ihren Sitzungen in der Nachtansicht, zählt aber weder hier noch bei Durchschnitten, Medianen und der Compliance mit.',
          pat: [],
        },
        en: {
          t: 'Nights with use',
          what: 'The nights of the period in which the device ran with the mask on, counted against the calendar days of the period ("16 of 17 days"). The period ends with the last day of the data and starts no earlier than its first.',
          how: 'A night with use has at least one session of {m} minutes or more. A night of shorter sessions only, such as putting the mask on briefly, still shows its sessions in the night view, but counts neither here nor in averages, medians or compliance.',
          pat: [],
        },
        fa: {
          t: 'شب‌های دارای استفاده',
          what: 'شب‌هایی از بازه که دستگاه با ماسک کار کرده است، در برابر روزهای تقویمی بازه شمرده می‌شوند («16 از 17 روز»). بازه با آخرین روز داده‌ها پایان می‌یابد و زودتر از نخستین روز آن‌ها آغاز نمی‌شود.',
          how: 'شبی دارای استفاده به شمار می‌آید که دست‌کم یک جلسهٔ {m} دقیقه‌ای یا طولانی‌تر داشته باشد. شبی که فقط جلسه‌های کوتاه‌تر دارد، مثلاً گذاشتنِ کوتاهِ ماسک، همچنان با جلسه‌هایش در نمای شب دیده می‌شود، اما نه اینجا و نه در میانگین‌ها، میانه‌ها و پایبندی به درمان به حساب نمی‌آید.',
          pat: [],
        },
      },
      compliance: {
        de: {
          t: 'Nächte ≥ 4 h (Compliance)',
          what: 'Die Zahl der Nächte mit mindestens 4 Stunden Nutzung geteilt durch alle Kalendertage des Zeitraums, als Anzahl („4 von 17 Tagen“) und in Prozent. Tage ohne Daten zählen als Tage ohne Nutzung; der Zeitraum beginnt frühestens mit dem ersten Tag der Daten.',
          how: 'Dieselbe Rechnung steht in der Übersicht, der Statistik und beiden Berichten. Median und 95. Perzentil eines Zeitraums sind dort überall die nach Nutzungsstunden gewichteten Mittel der Werte der einzelnen Nächte. Nächte nur aus Sitzungen unter {m} Minuten zählen nicht mit.',
          pat: [],
        },
        en: {
          t: 'Nights ≥ 4 h (compliance)',
          what: 'The number of nights with at least 4 hours of use divided by all calendar days of the period, as a count ("4 of 17 days") and in per cent. Days without data count as days without use; the period starts no earlier than the first day of the data.',
          how: 'The same computation stands in the overview, the statistics and both reports. There, a period\'s median and 95th percentile are always the nightly values weighted by the hours of use. Nights made only of sessions under {m} minutes do not count.',
          pat: [],
        },
        fa: {
          t: 'شب‌های دارای دست‌کم 4 ساعت (پایبندی به درمان)',
          what: 'تعداد شب‌های دارای دست‌کم 4 ساعت استفاده تقسیم بر همهٔ روزهای تقویمی بازه، به صورت شمار («4 از 17 روز») و درصد. روزهای بدون داده، روز بدون استفاده شمرده می‌شوند؛ بازه زودتر از نخستین روز داده‌ها آغاز نمی‌شود.',
          how: 'همین محاسبه در نمای کلی، آمار و هر دو گزارش آمده است. در همهٔ آن‌ها میانه و صدک 95 یک بازه، میانگینِ مقادیر شب‌ها با وزن ساعت‌های استفاده است. شب‌هایی که فقط جلسه‌های کوتاه‌تر از {m} دقیقه دارند به حساب نمی‌آیند.',
          pat: [],
        },
      },
      // Settings in words: the settings card and the table of changes.
      settings: {
        de: {
          t: 'Geräteeinstellungen',
          what: 'Die Einstellungen, die das Gerät für diesen Tag in seiner Tagesdatei (STR.edf) gespeichert hat, in Worten und nach Druck, Komfort, Befeuchtung und Zubehör geordnet. Das Gerät speichert sie als Zahlen; wo die Bedeutung einer Zahl bekannt ist, steht hier das Wort, etwa „EPR: ganze Zeit, Stufe 3 cmH₂O“.',
          how: 'Fährt man mit der Maus über eine Zeile, erscheinen die Schlüssel und Zahlen, wie das Gerät sie speichert. Ist die Bedeutung einer Zahl nicht bekannt, steht die Zahl selbst da – Pellumor rät nicht. Beim AirSense 11 bleiben alle Codes Zahlen, weil dieses Gerät sie anders vergibt. Werte, die Pellumor gar nicht kennt, stehen unter „Weitere Gerätewerte“ mit ihrem Schlüssel.',
          pat: [],
        },
        en: {
          t: 'Device settings',
          what: 'The settings that the device stored for this day in its daily file (STR.edf), in words and ordered by pressure, comfort, humidification and accessories. The device stores them as numbers; where the meaning of a number is known, the word stands here, such as "EPR: full time, level 3 cmH₂O".',
          how: 'Hovering over a line shows the keys and numbers as the device stores them. Where the meaning of a number is not known, the number itself stands – Pellumor does not guess. On the AirSense 11 every code stays a number, because that device assigns them differently. Values that Pellumor does not know at all are listed under "Other device values" with their key.',
          pat: [],
        },
        fa: {
          t: 'تنظیمات دستگاه',
          what: `تنظیماتی که دستگاه برای این روز در فایل روزانهٔ خود (STR.edf) ذخیره کرده است، به زبان ساده و به ترتیب فشار، راحتی، رطوبت‌دهی و لوازم جانبی. دستگاه آن‌ها را به صورت عدد ذخیره می‌کند؛ هر جا معنای عدد روشن است، واژهٔ آن اینجا می‌آید، مثلاً «EPR: تمام وقت، سطح ${LRI}3 cmH₂O${PDI}».`,
          how: 'با بردن نشانگر روی هر سطر، کلیدها و عددها همان‌گونه که دستگاه ذخیره کرده نشان داده می‌شوند. اگر معنای عددی روشن نباشد، خودِ عدد می‌آید – Pellumor حدس نمی‌زند. در AirSense 11 همهٔ کدها عدد می‌مانند، چون این دستگاه آن‌ها را به شیوهٔ دیگری شماره‌گذاری می‌کند. مقادیری که Pellumor اصلاً نمی‌شناسد، با کلید خود زیر «دیگر مقادیر دستگاه» می‌آیند.',
          pat: [],
        },
      },
      setting_changes: {
        de: {
          t: 'Einstellungsänderungen',
          what: 'Jede Einstellung, deren Wert sich von einem Tag mit gespeicherten Einstellungen zum nächsten geändert hat, als Satz: der Name der Einstellung, der alte und der neue Wert, etwa „EPR: ganze Zeit → nur Rampe“.',
          how: 'Fehlt eine Einstellung an einem Tag, gilt ihr letzter Wert weiter; das ist keine Änderung. Die Zeile führt zu ihrer Nacht; mit der Maus darüber erscheinen Schlüssel und Zahlen, wie das Gerät sie speichert. Wer eine Einstellung geändert hat und warum, steht nicht auf der Karte.',
          pat: [],
        },
        en: {
          t: 'Setting changes',
          what: 'Every setting whose value changed from one day with stored settings to the next, as a sentence: the name of the setting, the old and the new value, such as "EPR: full time → ramp only".',
          how: 'When a setting is missing on a day, its last value still holds; that is no change. A row leads to its night; hovering over it shows the keys and numbers as the device stores them. Who changed a setting, and why, is not on the card.',
          pat: [],
        },
        fa: {
          t: 'تغییرات تنظیمات',
          what: 'هر تنظیمی که مقدارش از یک روزِ دارای تنظیمات ذخیره‌شده تا روز بعد تغییر کرده است، به صورت یک جمله: نام تنظیم، مقدار پیشین و مقدار تازه، مثلاً «EPR: تمام وقت → فقط هنگام رمپ».',
          how: 'اگر تنظیمی در روزی ثبت نشده باشد، آخرین مقدارش همچنان برقرار است و این تغییر به شمار نمی‌آید. هر سطر به شب خودش می‌رود؛ با بردن نشانگر روی آن، کلیدها و عددها همان‌گونه که دستگاه ذخیره کرده نشان داده می‌شوند. اینکه چه کسی تنظیمی را تغییر داده و چرا، روی کارت نیست.',
          pat: [],
        },
      },
      // When therapy ran, and the statistics by calendar month.
      clock: {
        de: {
          t: 'Wann die Therapie lief',
          what: 'Eine Zeile pro Kalendertag des Zeitraums, der erste oben. Jede Sitzung der Nacht ist ein Balken von ihrem Beginn bis zu ihrem Ende, auf einer Uhrzeitachse vom Abend bis zum Mittag des nächsten Tages; sie wird breiter, wenn eine Sitzung früher beginnt oder später endet. Die Zeiten sind die Uhrzeit des Geräts.',
          how: 'Lücken zwischen den Balken einer Zeile sind Pausen, in denen das Gerät nicht lief, etwa weil die Maske abgenommen wurde. Ein blasser Balken steht für einen Tag, von dem nur die Tageswerte des Geräts vorliegen: Er reicht vom ersten Aufsetzen bis zum letzten Absetzen, Pausen darin sind nicht bekannt. Eine leere Zeile ist ein Tag ohne Sitzung. Ein Klick auf eine Zeile öffnet die Nacht.',
          pat: [],
        },
        en: {
          t: 'When therapy ran',
          what: 'One row per calendar day of the period, the first at the top. Each session of the night is a bar from its start to its end, on a clock axis from the evening to noon of the next day; the axis widens when a session starts earlier or ends later. The times are the device\'s clock time.',
          how: 'Gaps between the bars of a row are breaks in which the device did not run, for example because the mask was taken off. A pale bar stands for a day known only from the device\'s daily values: it reaches from the first mask-on to the last mask-off, and breaks within it are not known. An empty row is a day without a session. Click a row to open the night.',
          pat: [],
        },
        fa: {
          t: 'زمان اجرای درمان',
          what: 'برای هر روز تقویمیِ بازه یک ردیف، نخستین روز در بالا. هر جلسهٔ شب میله‌ای است از آغاز تا پایان آن، روی محور ساعت از عصر تا ظهر روز بعد؛ اگر جلسه‌ای زودتر آغاز شود یا دیرتر پایان یابد، محور گسترده‌تر می‌شود. زمان‌ها همان ساعت دستگاه‌اند.',
          how: 'فاصله‌های میان میله‌های یک ردیف وقفه‌هایی‌اند که دستگاه در آن‌ها کار نکرده است، مثلاً چون ماسک برداشته شده بود. میلهٔ کم‌رنگ روزی را نشان می‌دهد که فقط مقادیر روزانهٔ دستگاه از آن موجود است: از نخستین گذاشتن ماسک تا آخرین برداشتن آن، و وقفه‌های درون آن معلوم نیست. ردیف خالی روزی بدون جلسه است. با کلیک روی یک ردیف، همان شب باز می‌شود.',
          pat: [],
        },
      },
      months: {
        de: {
          t: 'Statistik nach Monat',
          what: 'Jede Spalte ist ein Kalendermonat, der neueste zuerst, höchstens die letzten 12 Monate der Daten. Alle Zahlen einer Spalte sind genauso gerechnet wie die der Zeiträume daneben, nur über die Tage dieses Monats.',
          how: 'Der erste und der letzte Monat der Daten sind oft nur teilweise erfasst: Ihre Spalte nennt dann unter dem Monatsnamen die Tage, die sie umfasst, und zählt nur diese Kalendertage. Ein Monat ohne Nutzung bleibt als Spalte stehen, mit 0 Nächten.',
          pat: [],
        },
        en: {
          t: 'Statistics by month',
          what: 'Each column is a calendar month, the newest first, at most the last 12 months of the data. Every figure of a column is computed exactly like those of the periods beside it, only over the days of that month.',
          how: 'The first and the last month of the data are often only partly recorded: their column then names the days it covers below the month\'s name, and counts only those calendar days. A month without use stays as a column, with 0 nights.',
          pat: [],
        },
        fa: {
          t: 'آمار به تفکیک ماه',
          what: 'هر ستون یک ماه تقویمی است، جدیدترین در ابتدا، حداکثر 12 ماه آخرِ داده‌ها. همهٔ اعداد یک ستون درست مانند اعداد بازه‌های کنار آن محاسبه می‌شوند، فقط روی روزهای همان ماه.',
          how: 'ماه نخست و ماه آخر داده‌ها اغلب فقط تا حدی ثبت شده‌اند: در این صورت زیر نام ماه روزهایی که ستون در بر می‌گیرد آمده است و فقط همین روزهای تقویمی شمرده می‌شوند. ماهی بدون استفاده همچنان به صورت ستون با 0 شب باقی می‌ماند.',
          pat: [],
        },
      },
      // Therapy periods, chosen ranges and the comparison of two ranges.
      tperiods: {
        de: {
          t: 'Therapiephasen',
          what: 'Eine Therapiephase reicht von einer Änderung der Geräteeinstellungen bis zum Tag vor der nächsten; die erste beginnt mit den Daten, die letzte endet mit ihnen. Jede Zeile zeigt die Tage der Phase, die Nächte mit Nutzung, die Nächte mit mindestens 4 Stunden, die mittlere Nutzung, den nach Stunden gewichteten AHI, das 95. Perzentil der Leckage, den Median des Drucks und was sich zu Beginn der Phase geändert hat.',
          how: 'Die Zahlen sind dieselben, die die Statistik für diese Tage zeigt. Eine Änderung, die am nächsten Tag wieder zurückgenommen wurde, bildet keine eigene Phase. Ein Klick auf eine Zeile stellt die Phase der Phase davor gegenüber.',
          pat: [],
        },
        en: {
          t: 'Therapy periods',
          what: 'A therapy period runs from one change of the device settings to the day before the next; the first starts with the data, the last ends with them. Each row shows the days of the period, the nights with use, the nights with at least 4 hours, the average use, the AHI weighted by hours, the 95th percentile of leak, the median pressure and what changed at the start of the period.',
          how: 'The figures are the ones the statistics show for those days. A change that was taken back on the next day makes no period of its own. A click on a row sets the period beside the one before it.',
          pat: [],
        },
        fa: {
          t: 'دوره‌های درمان',
          what: 'هر دورهٔ درمان از یک تغییر تنظیمات دستگاه تا روزِ پیش از تغییر بعدی است؛ نخستین دوره با داده‌ها آغاز می‌شود و آخرین دوره با آن‌ها پایان می‌یابد. هر سطر روزهای دوره، شب‌های دارای استفاده، شب‌های دارای دست‌کم 4 ساعت، میانگین استفاده، AHI وزن‌دار بر پایهٔ ساعت، صدک 95 نشتی، میانهٔ فشار و آنچه در آغاز دوره تغییر کرده است را نشان می‌دهد.',
          how: 'این اعداد همان‌هایی هستند که آمار برای آن روزها نشان می‌دهد. تغییری که روز بعد بازگردانده شده باشد دورهٔ جداگانه‌ای نمی‌سازد. با کلیک روی هر سطر، آن دوره کنار دورهٔ پیش از خود قرار می‌گیرد.',
          pat: [],
        },
      },
      compare: {
        de: {
          t: 'Vergleich zweier Zeiträume',
          what: 'Jede Zeile der Statistik für Zeitraum A und Zeitraum B, daneben die Differenz B minus A. Die Differenz wird aus den gerundeten Zahlen der beiden Spalten gebildet, so wie man sie selbst nachrechnen würde.',
          how: 'Ohne gewählte Zeiträume steht die letzte Therapiephase der Phase vor der letzten Einstellungsänderung gegenüber. Eine Differenz ist nur ein Unterschied zweier Zahlen; sie sagt nicht, ob etwas besser oder schlechter geworden ist. Zeiträume unterschiedlicher Länge und Nächte ohne Sitzungsdaten machen Zahlen weniger vergleichbar.',
          pat: [],
        },
        en: {
          t: 'Two ranges compared',
          what: 'Every row of the statistics for range A and range B, with the difference B minus A beside them. The difference is taken from the rounded figures of the two columns, as you would work it out yourself.',
          how: 'Without chosen ranges, the last therapy period stands beside the period before the last change of settings. A difference is only the gap between two numbers; it does not say whether anything became better or worse. Ranges of different length and nights without session data make figures less comparable.',
          pat: [],
        },
        fa: {
          t: 'مقایسهٔ دو بازه',
          what: 'هر سطر آمار برای بازهٔ A و بازهٔ B، و در کنار آن تفاوت B منهای A. تفاوت از اعداد گردشدهٔ دو ستون به دست می‌آید، همان‌طور که خودتان آن را حساب می‌کنید.',
          how: 'اگر بازه‌ای انتخاب نشده باشد، آخرین دورهٔ درمان کنار دورهٔ پیش از آخرین تغییر تنظیمات قرار می‌گیرد. تفاوت فقط فاصلهٔ دو عدد است و نمی‌گوید چیزی بهتر یا بدتر شده است. بازه‌هایی با طول متفاوت و شب‌های بدون دادهٔ جلسه، اعداد را کمتر مقایسه‌پذیر می‌کنند.',
          pat: [],
        },
      },
      range: {
        de: {
          t: 'Frei gewählter Zeitraum',
          what: 'Ein Zeitraum von einem beliebigen ersten bis zu einem beliebigen letzten Tag, beide eingeschlossen. Er steht in der Adresse der Ansicht, sodass ein Lesezeichen oder ein Neuladen dieselben Tage zeigt.',
          how: 'Ein Zeitraum, der über die Daten hinausreicht, wird auf den ersten und letzten Tag der Daten begrenzt, und ein Hinweis sagt es. Tage ohne Daten innerhalb des Zeitraums zählen als Tage ohne Nutzung.',
          pat: [],
        },
        en: {
          t: 'A range of your choice',
          what: 'A range from any first to any last day, both included. It stands in the address of the view, so that a bookmark or a reload shows the same days.',
          how: 'A range that reaches beyond the data is limited to the first and last day of the data, and a notice says so. Days without data inside the range count as days without use.',
          pat: [],
        },
        fa: {
          t: 'بازهٔ دلخواه',
          what: 'بازه‌ای از هر روز نخست تا هر روز پایانی، هر دو روز شامل. این بازه در نشانی نما می‌ماند، پس نشانک یا بارگذاری دوباره همان روزها را نشان می‌دهد.',
          how: 'بازه‌ای که از داده‌ها فراتر برود به نخستین و آخرین روز داده‌ها محدود می‌شود و یادداشتی آن را می‌گوید. روزهای بدون داده درون بازه، روزهای بدون استفاده به شمار می‌آیند.',
          pat: [],
        },
      },
    },

    // Figure identifiers that a channel entry explains.
    kpiAlias: {
      leak95: 'leak',
      press: 'press',
      ipap: 'press',
      epap: 'epap',
      spo2min: 'spo2',
      rr: 'rr',
      vt: 'vt',
    },
  };

  // Oximeter recordings imported beside the therapy nights: their two
  // curves, the desaturation marks and the figures of their tiles.
  Object.assign(KB.ch, {
    oxi_spo2: {
      de: {
        t: 'SpO₂ (Oximeter)',
        what: 'Die Sauerstoffsättigung aus der Aufzeichnung eines eigenen Finger- oder Ring-Oximeters, das Sie importiert haben, in %.',
        how: 'Die Kurve folgt der Uhr des Oximeters. Liegt sie gegen die Atemkurven versetzt, verschieben Sie die Aufzeichnung in der Importansicht um ganze Minuten. Lücken sind Zeiten ohne Messwert, etwa wenn der Sensor abgenommen war.',
        pat: ['Ein kurzer Abfall einige Sekunden nach einem Atemereignis ist ein bekanntes Muster: Das Blut braucht Zeit bis zum Finger.'],
      },
      en: {
        t: 'SpO₂ (oximeter)',
        what: 'Oxygen saturation in % from the recording of your own finger or ring oximeter that you imported.',
        how: "The curve follows the oximeter's clock. If it sits offset from the breathing curves, shift the recording by whole minutes in the import view. Gaps are times without a reading, for example while the sensor was off.",
        pat: ['A short dip a few seconds after a breathing event is a known pattern: the blood takes time to reach the finger.'],
      },
      fa: {
        t: 'SpO₂ (اکسیمتر)',
        what: 'اشباع اکسیژن بر حسب درصد، از ثبتِ اکسیمترِ انگشتی یا حلقه‌ایِ خودتان که وارد کرده‌اید.',
        how: 'این منحنی از ساعتِ اکسیمتر پیروی می‌کند. اگر نسبت به منحنی‌های تنفس جابه‌جا است، ثبت را در نمای ورود داده به اندازهٔ چند دقیقهٔ کامل جابه‌جا کنید. شکاف‌ها زمان‌هایی بی‌مقدارند، برای نمونه وقتی حسگر برداشته شده بود.',
        pat: ['افتی کوتاه چند ثانیه پس از یک رویداد تنفسی الگویی شناخته‌شده است: خون مدتی طول می‌کشد تا به انگشت برسد.'],
      },
    },
    oxi_pulse: {
      de: {
        t: 'Puls (Oximeter)',
        what: 'Die Herzschläge pro Minute aus der importierten Oximeter-Aufzeichnung.',
        how: 'Lesen Sie den Puls zusammen mit der Sättigung desselben Zeitabschnitts. Lücken sind Zeiten ohne Messwert.',
        pat: [],
      },
      en: {
        t: 'Pulse (oximeter)',
        what: 'Heart beats per minute from the imported oximeter recording.',
        how: 'Read the pulse together with the saturation of the same period. Gaps are times without a reading.',
        pat: [],
      },
      fa: {
        t: 'ضربان (اکسیمتر)',
        what: 'تعداد ضربان قلب در دقیقه از ثبتِ اکسیمترِ واردشده.',
        how: 'ضربان را همراه با اشباعِ همان بازهٔ زمانی بخوانید. شکاف‌ها زمان‌هایی بی‌مقدارند.',
        pat: [],
      },
    },
  });
  Object.assign(KB.ev, {
    DESAT: {
      de: {
        t: 'Entsättigung (Oximeter)',
        what: 'Die Sättigung fällt um mindestens 3 Prozentpunkte unter den Mittelwert der zwei Minuten davor und bleibt mindestens 10 Sekunden dort. Der Mittelwert wird beim ersten Wert unterhalb festgehalten; eine Messlücke beendet die Entsättigung.',
        how: 'Pellumor berechnet die Marken aus der importierten Oximeter-Aufzeichnung, nicht das Therapiegerät. Gezählt werden Abfälle um 3 und um 4 Prozentpunkte, jeweils mit derselben Regel.',
      },
      en: {
        t: 'Desaturation (oximeter)',
        what: 'The saturation falls at least 3 percentage points below the mean of the two minutes before and stays there for at least 10 seconds. The mean is held from the first reading below; a gap in the readings ends the desaturation.',
        how: 'Pellumor computes these marks from the imported oximeter recording, not the therapy device. Falls of 3 and of 4 percentage points are counted, each by the same rule.',
      },
      fa: {
        t: 'افت اشباع (اکسیمتر)',
        what: 'اشباع دست‌کم 3 واحد درصد زیر میانگینِ دو دقیقهٔ پیش از آن می‌افتد و دست‌کم 10 ثانیه همان‌جا می‌ماند. میانگین از نخستین مقدارِ پایین‌تر ثابت نگه داشته می‌شود؛ یک شکاف در اندازه‌گیری افت را پایان می‌دهد.',
        how: 'Pellumor این نشانه‌ها را از ثبتِ واردشدهٔ اکسیمتر محاسبه می‌کند، نه دستگاه درمان. افت‌های 3 و 4 واحد درصدی، هر یک با همین قاعده، شمرده می‌شوند.',
      },
    },
  });
  Object.assign(KB.kpi, {
    oxi_med: {
      de: {
        t: 'SpO₂-Median (Oximeter)',
        what: 'Der mittlere Wert aller Sättigungswerte der Oximeter-Aufzeichnung: Die Hälfte der Messwerte liegt darüber, die Hälfte darunter. Darunter steht der niedrigste Messwert.',
        how: 'Zeiten ohne Messwert zählen nicht mit. Ein einzelner sehr niedriger Tiefstwert ist oft ein Messfehler, etwa durch einen verrutschten Sensor.',
        pat: [],
      },
      en: {
        t: 'SpO₂ median (oximeter)',
        what: 'The middle value of all saturation readings of the oximeter recording: half of the readings lie above it, half below. Below it stands the lowest reading.',
        how: 'Times without a reading do not count. A single very low lowest value is often a measurement error, for example from a shifted sensor.',
        pat: [],
      },
      fa: {
        t: 'میانهٔ SpO₂ (اکسیمتر)',
        what: 'مقدار میانیِ همهٔ مقادیرِ اشباعِ ثبتِ اکسیمتر: نیمی از مقادیر بالاتر و نیمی پایین‌تر از آن‌اند. زیر آن پایین‌ترین مقدار آمده است.',
        how: 'زمان‌های بی‌مقدار حساب نمی‌شوند. یک کمینهٔ تکیِ بسیار پایین اغلب خطای اندازه‌گیری است، برای نمونه به دلیل جابه‌جا شدن حسگر.',
        pat: [],
      },
    },
    oxi_t90: {
      de: {
        t: 'Zeit unter 90 % (Oximeter)',
        what: 'Die Minuten, in denen die Sättigung der Oximeter-Aufzeichnung unter 90 % lag; darunter die Minuten unter 88 %.',
        how: 'Gezählt werden nur Zeiten mit Messwert, jeder Wert für den Abstand zwischen zwei Messungen des Geräts.',
        pat: [],
      },
      en: {
        t: 'Time below 90 % (oximeter)',
        what: 'The minutes in which the saturation of the oximeter recording was below 90 %; below it the minutes below 88 %.',
        how: "Only times with a reading count, each reading for the step between two of the oximeter's readings.",
        pat: [],
      },
      fa: {
        t: 'زمان زیر 90 % (اکسیمتر)',
        what: 'دقیقه‌هایی که اشباعِ ثبتِ اکسیمتر زیر 90 % بوده است؛ زیر آن دقیقه‌های زیر 88 %.',
        how: 'فقط زمان‌های دارای مقدار شمرده می‌شوند، هر مقدار به اندازهٔ فاصلهٔ میان دو اندازه‌گیریِ اکسیمتر.',
        pat: [],
      },
    },
    oxi_odi: {
      de: {
        t: 'Entsättigungen pro Stunde (Oximeter)',
        what: 'Die Zahl der Entsättigungen um mindestens 3 Prozentpunkte pro Stunde mit Messwerten; darunter die Anzahl und die Rate für mindestens 4 Prozentpunkte.',
        how: 'Eine Entsättigung ist ein Abfall unter den Mittelwert der zwei Minuten davor, der mindestens 10 Sekunden anhält. Die Marken stehen in der Ereignisspur.',
        pat: [],
      },
      en: {
        t: 'Desaturations per hour (oximeter)',
        what: 'The number of desaturations of at least 3 percentage points per hour with readings; below it the count and the rate for at least 4 percentage points.',
        how: 'A desaturation is a fall below the mean of the two minutes before that lasts at least 10 seconds. The marks stand in the event lane.',
        pat: [],
      },
      fa: {
        t: 'افت اشباع در ساعت (اکسیمتر)',
        what: 'تعداد افت‌های اشباعِ دست‌کم 3 واحد درصدی در هر ساعتِ دارای مقدار؛ زیر آن تعداد و نرخ برای دست‌کم 4 واحد درصد.',
        how: 'افت اشباع یعنی افتی زیر میانگینِ دو دقیقهٔ پیش از آن که دست‌کم 10 ثانیه بپاید. نشانه‌ها در نوار رویدادها آمده‌اند.',
        pat: [],
      },
    },
    oxi_pulse: {
      de: {
        t: 'Puls-Median (Oximeter)',
        what: 'Der mittlere Wert aller Pulswerte der Oximeter-Aufzeichnung in Schlägen pro Minute; darunter der niedrigste und der höchste Wert.',
        how: 'Zeiten ohne Messwert zählen nicht mit.',
        pat: [],
      },
      en: {
        t: 'Pulse median (oximeter)',
        what: 'The middle value of all pulse readings of the oximeter recording in beats per minute; below it the lowest and the highest reading.',
        how: 'Times without a reading do not count.',
        pat: [],
      },
      fa: {
        t: 'میانهٔ ضربان (اکسیمتر)',
        what: 'مقدار میانیِ همهٔ مقادیرِ ضربانِ ثبتِ اکسیمتر بر حسب ضربه در دقیقه؛ زیر آن کمترین و بیشترین مقدار.',
        how: 'زمان‌های بی‌مقدار حساب نمی‌شوند.',
        pat: [],
      },
    },
  });

  // ------------------------------------------------------------ language

  const LANGS = ['de', 'en', 'fa'];
  const lang = () => (typeof S !== 'undefined' && S && LANGS.includes(S.lang) ? S.lang : 'de');

  // An entry's record in the current language, else the German one.
  function rec(entry) {
    if (!entry || typeof entry !== 'object') return null;
    const l = lang();
    if (own(entry, l) && entry[l]) return entry[l];
    return own(entry, 'de') && entry.de ? entry.de : null;
  }

  // A label of the ui table: the current language, else German (also when
  // the language's whole table is missing).
  function ui(key, vars) {
    const tables = KB.ui || {};
    return String(lookup([tables[lang()], tables.de], key, vars));
  }

  // ------------------------------------------------------- list functions

  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  // The numbers of a list (array or typed array), absent entries and
  // non-numbers left out, sorted ascending.
  function sortedNums(list) {
    const out = [];
    if (list && typeof list.length === 'number') {
      for (let i = 0; i < list.length; i++) if (isNum(list[i])) out.push(list[i]);
    }
    return Float64Array.from(out).sort();
  }

  // The share of the list's numbers strictly below the value, in whole
  // percent; nothing for a list without numbers.
  function rank(list, value) {
    if (!isNum(value) || !list || typeof list.length !== 'number') return undefined;
    let n = 0;
    let below = 0;
    for (let i = 0; i < list.length; i++) {
      const v = list[i];
      if (!isNum(v)) continue;
      n++;
      if (v < value) below++;
    }
    return n ? Math.round((below * 100) / n) : undefined;
  }

  // The panel's median is the upper middle entry for an even count, an
  // entry that really occurred in the night. The overview and the reports
  // average the two middle values instead; the two are kept apart on purpose.
  const medianOfSorted = (a) => (a.length ? a[Math.floor(a.length / 2)] : undefined);
  const p95OfSorted = (a) => (a.length ? a[Math.min(a.length - 1, Math.floor(0.95 * (a.length - 1)))] : undefined);
  const median = (list) => medianOfSorted(sortedNums(list));
  const p95 = (list) => p95OfSorted(sortedNums(list));

  // The rank from above: like `rank`, but entries equal to the value count
  // as below it, all but the value's own. Without equal entries it is the
  // rank itself; on a night of one steady pressure it is near 100, where
  // the rank is 0: such a value is lower than none of the night's values.
  function rankFromAbove(list, value) {
    if (!isNum(value) || !list || typeof list.length !== 'number') return undefined;
    let n = 0;
    let below = 0;
    let same = 0;
    for (let i = 0; i < list.length; i++) {
      const v = list[i];
      if (!isNum(v)) continue;
      n++;
      if (v < value) below++;
      else if (v === value) same++;
    }
    return n ? Math.round(((below + Math.max(0, same - 1)) * 100) / n) : undefined;
  }

  function rankPhrase(r, fromAbove) {
    if (r === undefined) return '';
    if (r >= 80) return ui('rank_hi', { p: r });
    if (fromAbove <= 20) return ui('rank_lo', { p: 100 - fromAbove });
    return ui('rank_mid');
  }

  // ------------------------------------------------------------ markup

  // A value in its field of the context: an object by channel key, or a
  // list in the order of the keys.
  function per(field, key, i) {
    if (!field || typeof field !== 'object') return undefined;
    if (Array.isArray(field)) return field[i];
    return own(field, key) ? field[key] : undefined;
  }

  // A number with as few decimals as it needs (at most two).
  function short(v, fmt) {
    for (let d = 0; d < 2; d++) if (Number(v.toFixed(d)) === v) return fmt(v, d);
    return fmt(v, 2);
  }

  const safeCode = (code) => /^[A-Za-z0-9_]+$/.test(code);

  // The explanation section of an entry: title, what, how, patterns.
  function section(entry, code) {
    const r0 = rec(entry);
    if (!r0) return '';
    // {m}: the shortest session that counts as use, as the program states it.
    const m = typeof PERIOD !== 'undefined' ? PERIOD.minUseMin() : 5;
    const fill = (v) => (typeof v === 'string' ? v.replace(/\{m\}/g, m) : v);
    const r = { t: fill(r0.t), what: fill(r0.what), how: fill(r0.how), pat: Array.isArray(r0.pat) ? r0.pat.map(fill) : [] };
    const mark = code && safeCode(code) ? `<i class="xdot" style="background:var(--c-${code})"></i>` : '';
    let h = `<h4>${mark}${esc(r.t)}</h4>`;
    if (r.what) h += `<div class="xl">${ui('what')}</div><p>${esc(r.what)}</p>`;
    if (r.how) h += `<div class="xl">${ui('how')}</div><p>${esc(r.how)}</p>`;
    const pat = Array.isArray(r.pat) ? r.pat.filter((p) => p) : [];
    if (pat.length) h += `<div class="xl">${ui('patterns')}</div><ul>${pat.map((p) => `<li>${esc(p)}</li>`).join('')}</ul>`;
    return `<section class="xsec">${h}</section>`;
  }

  const evEntry = (code) => (typeof code === 'string' && own(KB.ev, code) ? KB.ev[code] : null);

  function kpiEntry(id) {
    if (typeof id !== 'string') return null;
    if (own(KB.kpi, id)) return KB.kpi[id];
    if (own(KB.kpiAlias, id)) {
      const key = KB.kpiAlias[id];
      if (typeof key === 'string' && own(KB.ch, key)) return KB.ch[key];
    }
    return null;
  }

  // The marker value of the leak charts, when the user switched it on.
  function leakMarker() {
    try {
      if (typeof PURPOSE === 'undefined' || !PURPOSE.ref) return undefined;
      const v = PURPOSE.ref('leak');
      return isNum(v) ? v : undefined;
    } catch (e) {
      return undefined;
    }
  }

  // The context block of a point on a chart.
  function pointBlock(ctx, keys) {
    const fmt = typeof ctx.f1 === 'function' ? ctx.f1 : f1;
    const fmtTime = typeof ctx.fmtT === 'function' ? ctx.fmtT : fmtT;
    let h = `<div class="xl">${ui('at', { t: bd(esc(fmtTime(ctx.t))) })}</div>`;
    let rows = '';
    keys.forEach((k, i) => {
      const v = per(ctx.values, k, i);
      if (!isNum(v)) return;
      let label = per(ctx.labels, k, i);
      if (label === undefined || label === null || label === '') label = (rec(own(KB.ch, k) ? KB.ch[k] : null) || {}).t || k;
      const unit = per(ctx.units, k, i);
      const val = fmt(v, 2) + (unit ? ' ' + unit : '');
      rows += `<div class="xrow"><span>${esc(label)}</span><span class="xv">${esc(bd(val))}</span></div>`;
      // The flow swings around zero with every breath: a rank or median of
      // it says nothing about the moment.
      if (k === 'flow') return;
      const series = per(ctx.series, k, i);
      const sorted = sortedNums(series);
      const parts = [];
      const r = rank(series, v);
      if (r !== undefined) parts.push(esc(rankPhrase(r, rankFromAbove(series, v))));
      const med = medianOfSorted(sorted);
      if (med !== undefined) parts.push(`${ui('night_med')}: ${esc(bd(fmt(med, 1)))}`);
      const p = p95OfSorted(sorted);
      if (p !== undefined) parts.push(`${ui('night_p95')}: ${esc(bd(fmt(p, 1)))}`);
      // Each part breaks only at its separator.
      if (parts.length) rows += `<div class="xs">${parts.map((x) => `<span class="xpart">${x}</span>`).join(' · ')}</div>`;
    });
    h += rows || `<p class="xs xnone">${ui('no_value')}</p>`;
    for (const ev of Array.isArray(ctx.events) ? ctx.events : []) {
      const code = ev && ev.k;
      const r = rec(evEntry(code));
      if (!r) continue;
      const when = [fmtTime(ev.t)];
      const d = ev.d === null || ev.d === undefined || ev.d === '' ? NaN : Number(ev.d);
      if (Number.isFinite(d)) when.push(Math.round(d) + ' s');
      const colour = safeCode(code) ? ` style="--xc:var(--c-${code})"` : '';
      h += `<div class="xev"${colour}><div class="xl">${ui('ev_here')}</div>` +
        `<div class="xevh"><b>${esc(r.t)}</b> <span class="xs">${esc(bd(when.join(' · ')))}</span></div>` +
        (r.what ? `<p>${esc(r.what)}</p>` : '') + '</div>';
    }
    if (keys.includes('leak')) {
      const m = leakMarker();
      if (m !== undefined) h += `<p class="xs xref">${ui('leak_line', { v: esc(short(m, fmt)) })}</p>`;
    }
    if (typeof ctx.bookmark === 'function') h += `<button type="button" class="btn xbm">${ui('bm')}</button>`;
    return `<div class="xctx">${h}</div>`;
  }

  // ------------------------------------------------------------- panel

  let box = null;
  // The bookmark action of the chart point on show, if any.
  let bookmarkAction = null;

  function hide() {
    bookmarkAction = null;
    if (box) box.hidden = true;
  }

  function panel() {
    if (box && box.isConnected) return box;
    box = document.createElement('div');
    box.id = 'xpl';
    box.setAttribute('role', 'dialog');
    box.hidden = true;
    document.body.appendChild(box);
    box.addEventListener('click', (e) => {
      const el = e.target instanceof Element ? e.target : null;
      if (!el) return;
      if (el.closest('.xclose') || el.closest('.xmore')) {
        hide();
      } else if (el.closest('.xbm')) {
        const act = bookmarkAction;
        hide();
        if (act) act();
      }
    });
    return box;
  }

  // A press anywhere outside the panel closes it, except on an element
  // that opens an explanation itself (a figure tile, a chart's plot area):
  // that one replaces the content instead, without a flicker in between.
  document.addEventListener('pointerdown', (e) => {
    if (!box || box.hidden) return;
    const el = e.target instanceof Element ? e.target : null;
    if (el && (box.contains(el) || el.closest('[data-xpl], .u-over'))) return;
    hide();
  }, true);

  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && box && !box.hidden) hide();
  });

  // 14 px right of and below the pointer, then at least 8 px from every
  // window edge; a panel larger than the window keeps its right and bottom
  // margins. Without a pointer position (a keyboard) it is centred.
  function place(el, x, y) {
    const W = document.documentElement.clientWidth || window.innerWidth;
    const H = document.documentElement.clientHeight || window.innerHeight;
    el.style.left = '0px';
    el.style.top = '0px';
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const px = Number(x);
    const py = Number(y);
    const left = Number.isFinite(px) ? Math.min(Math.max(px + 14, 8), W - 8 - w) : Math.round((W - w) / 2);
    const top = Number.isFinite(py) ? Math.min(Math.max(py + 14, 8), H - 8 - h) : Math.round((H - h) / 2);
    el.style.left = left + 'px';
    el.style.top = top + 'px';
  }

  function show(body, x, y, bookmark) {
    const el = panel();
    const l = lang();
    el.dir = l === 'fa' ? 'rtl' : 'ltr';
    el.lang = l;
    const close = esc(ui('close'));
    el.innerHTML = `<button type="button" class="xclose" aria-label="${close}" title="${close}">×</button>` +
      `<div class="xbody">${body}</div><p class="xnote">${ui('note')}</p>` +
      `<a class="xmore" href="#/help">${ui('learn')}</a>`;
    const head = el.querySelector('h4') || el.querySelector('.xl');
    if (head) {
      head.id = 'xpl-h';
      el.setAttribute('aria-labelledby', 'xpl-h');
    } else {
      el.removeAttribute('aria-labelledby');
    }
    bookmarkAction = bookmark || null;
    el.hidden = false;
    el.scrollTop = 0;
    place(el, x, y);
  }

  const Explain = {
    // A chart: the values at the clicked time against the whole night,
    // then the explanation of every channel of the chart. Without a time
    // only the explanations.
    chart(ctx, x, y) {
      if (!ctx || typeof ctx !== 'object') return;
      const keys = Array.isArray(ctx.keys) ? ctx.keys.filter((k) => typeof k === 'string') : [];
      const point = ctx.t !== null && ctx.t !== undefined && keys.length > 0;
      const sections = keys.map((k) => section(own(KB.ch, k) ? KB.ch[k] : null)).join('');
      if (!point && !sections) return;
      const t = ctx.t;
      const bookmark = point && typeof ctx.bookmark === 'function' ? () => ctx.bookmark(t) : null;
      show((point ? pointBlock(ctx, keys) : '') + sections, x, y, bookmark);
    },

    event(code, x, y, extra) {
      const body = section(evEntry(code), code);
      if (!body) return;
      show((extra ? `<div class="xctx">${extra}</div>` : '') + body, x, y);
    },

    kpi(id, x, y, extra) {
      const body = section(kpiEntry(id));
      if (!body) return;
      const has = extra !== undefined && extra !== null && extra !== '';
      show((has ? `<div class="xctx"><div class="xl">${ui('night_value')}</div><div class="xval">${extra}</div></div>` : '') + body, x, y);
    },

    lane(x, y) {
      const body = section(own(KB.ch, 'events') ? KB.ch.events : null);
      if (body) show(body, x, y);
    },

    hint() {
      return ui('hint');
    },

    hide,

    // The list functions behind the context block, for the tests.
    rank,
    median,
    p95,
  };

  // ------------------------------------------------------------- story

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

  expose({ KB, Explain, Story });
})();
