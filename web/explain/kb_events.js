// The knowledge base's entries for the event types the device marks
// (KB.ev), each in German, English and Persian side by side. See kb.js.
(() => {
  'use strict';

  // The event types, by the device's event codes.
  KB.ev = {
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
  };
})();
