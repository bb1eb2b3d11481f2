// The knowledge base's entries for the curves of a night (KB.ch), each in
// German, English and Persian side by side, so that the three languages of
// one entry can be read and compared together. See kb.js.
(() => {
  'use strict';

  // One entry per channel of the server's channel table, plus the event
  // lane. Pattern lists have the same length in every language.
  KB.ch = {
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
  };
})();
