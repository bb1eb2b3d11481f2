// The knowledge base's entries for oximeter recordings imported beside the
// therapy nights: their two curves, the desaturation marks and the figures
// of their tiles, added to KB.ch, KB.ev and KB.kpi after the entries of
// those parts. Each entry in German, English and Persian side by side. See
// kb.js.
(() => {
  'use strict';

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
})();
