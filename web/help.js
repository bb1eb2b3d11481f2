// The help page's long texts: six cards per language, as ready-made markup.
//
// Where a text depends on the operating system (where cards appear, the
// data folder, how a first start is allowed), both variants are in the
// markup: ".os-win" for Windows and ".os-linux" for Linux. The shell sets
// the attribute data-os of the document element from the state's "os", and
// the style sheet shows only the matching variant, so the texts stay plain
// data wherever a view inserts them.
(() => {
  'use strict';

  // The maker, as shown in the side bar, the help page and the reports.
  const MAKER = {
    name: 'Halvoratek',
    company: 'Halvoratek · Software für Gesundheitsdaten',
    web: 'https://www.halvoratek.example/',
    webLabel: 'www.halvoratek.example',
    mail: 'info@halvoratek.example',
    tel: '+49 30 23125400',
    telHref: 'tel:+493023125400',
    // The postal address, as printed on the professional report.
    address: 'Halvoratek GmbH · Beispielstraße 12 · 10115 Berlin · Deutschland',
  };

  const HELP = (() => {
    const w = (s) => `<span class="os-win">${s}</span>`;
    const l = (s) => `<span class="os-linux">${s}</span>`;
    const code = (s) => `<code dir="ltr">${s}</code>`;
    const both = (win, lin) => w(win) + l(lin);

    const dataDir = both(code('%APPDATA%\\Pellumor'), code('~/.config/Pellumor'));
    const backupDir = both(code('%APPDATA%\\Pellumor\\profiles\\…\\cards\\…'),
      code('~/.config/Pellumor/profiles/…/cards/…'));
    const logFile = both(code('%APPDATA%\\Pellumor\\app.log'), code('~/.config/Pellumor/app.log'));
    const address = code('http://127.0.0.1:52480/');

    const contact = (title, company) => `<div class="card helpcontact"><h3>${title}</h3>
<p class="company">${company}</p>
<ul class="contact">
<li><a href="${MAKER.web}" target="_blank" rel="noopener" dir="ltr">${MAKER.webLabel}</a></li>
<li><a href="mailto:${MAKER.mail}" dir="ltr">${MAKER.mail}</a></li>
<li><a href="${MAKER.telHref}" dir="ltr">${MAKER.tel}</a></li>
</ul></div>`;

    const de = `<div class="card"><h3>Was ist Pellumor?</h3>
<p>Pellumor zeigt die Therapiedaten, die ein ResMed-Gerät (S9, AirSense 10, AirCurve 10, Lumis) auf seiner SD-Karte speichert: Nutzung, AHI, Ereignisse, Leckage, Druck, Atemfrequenz, SpO2 und die Kurven jeder Nacht.</p>
<p class="small">Mit einer echten Karte getestet: Lumis 150 VPAP ST. Gleiches Kartenformat, aber noch nicht mit einer echten Karte getestet: AirSense 11, Lumis 100, Stellar.</p>
<p class="hl">Pellumor arbeitet offline und nur lesend. Alle Daten bleiben auf diesem Computer; auf die Karte wird nichts geschrieben.</p></div>
<div class="card"><h3>SD-Karte einlesen</h3>
<ol>
<li>Stecken Sie die SD-Karte in den Kartenleser des Computers.</li>
<li>Pellumor erkennt die Karte von selbst (${both('Laufwerke D: bis Z:', 'eingehängte Datenträger unter /media')}, alle 3 Sekunden) und öffnet sie.</li>
<li>Gleichzeitig legt Pellumor eine lokale Sicherung an: im Sicherungsordner des zugehörigen Profils, je Seriennummer des Geräts (${backupDir}). Ohne Karte wird die neueste Sicherung geöffnet.</li>
<li>Alternativ können Sie in der Ansicht „Daten laden“ den Ordner einer kopierten Karte, eine ZIP-Datei oder ${code('STR.edf')} wählen.</li>
</ol></div>
<div class="card"><h3>Ansichten</h3>
<dl>
<dt>Nacht</dt><dd>Kennzahlen, Ereignisliste, Sitzungen, Geräteeinstellungen und die synchronisierten Diagramme einer Nacht. Mausbedienung: linke Taste gedrückt nach rechts ziehen vergrößert, nach links verkleinert; mit der rechten Taste oder dem Mausrad gedrückt ziehen verschiebt; ein Doppelklick erklärt, was an dieser Stelle zu sehen ist; das Mausrad blättert die Seite, Strg + Mausrad zoomt, Umschalt + Mausrad verschiebt; ein Klick aufs Mausrad zeigt die ganze Nacht; die Seitentasten der Maus wechseln zur vorherigen oder nächsten Nacht. „Ganze Nacht“ zeigt wieder die volle Zeitspanne, „Standardansicht“ stellt Reihenfolge und Höhe der Diagramme zurück.</dd>
<dt>Übersicht</dt><dd>Verläufe über 7 bis 365 Tage: AHI, Nutzung, Leckage, Druck, SpO2 und ein Kalender.</dd>
<dt>Statistik</dt><dd>Durchschnittswerte für die letzte Nacht, 7, 30, 90 und 365 Tage sowie für alle Daten.</dd>
<dt>Gerät</dt><dd>Modell, Seriennummer und der Verlauf der Einstellungen aus ${code('STR.edf')}.</dd>
</dl></div>
<div class="card"><h3>Begriffe</h3>
<dl>
<dt>Nacht mit Nutzung</dt><dd>Eine Nacht mit mindestens einer Sitzung von {m} Minuten oder länger. Eine Nacht nur aus kürzeren Sitzungen zeigt die Nachtansicht mit ihren Sitzungen, sie zählt aber bei keinem Wert eines Zeitraums mit und wird nicht als letzte Nacht geöffnet. Die Compliance (Nächte ≥ 4 h) zählt gegen alle Kalendertage des Zeitraums, der frühestens mit dem ersten Tag der Daten beginnt.</dd>
<dt>AHI</dt><dd>Apnoe-Hypopnoe-Index: (OA + CA + H + UA) geteilt durch die Nutzungsstunden. Pellumor berechnet ihn, wenn Detaildaten vorhanden sind, und zeigt den vom Gerät gespeicherten Wert daneben.</dd>
<dt>OA / CA</dt><dd>Obstruktive Apnoe (Atemfluss stoppt trotz Atemanstrengung, Atemweg verschlossen) und zentrale Apnoe (Atempause bei offenem Atemweg).</dd>
<dt>H</dt><dd>Hypopnoe: deutlich verringerter Atemfluss über mindestens 10 Sekunden.</dd>
<dt>UA</dt><dd>Apnoe, die das Gerät keiner Art zuordnen konnte, zum Beispiel bei hoher Leckage.</dd>
<dt>RERA</dt><dd>Weckreaktion nach erhöhter Atemanstrengung; wird getrennt gezählt und geht nicht in den AHI ein.</dd>
<dt>CSR</dt><dd>Cheyne-Stokes-Atmung: periodisches An- und Abschwellen der Atmung, angegeben in Minuten.</dd>
<dt>Leckage</dt><dd>Unbeabsichtigt entweichende Luft in L/min, angegeben als Median und 95. Perzentil.</dd>
<dt>IPAP / EPAP</dt><dd>Druck beim Einatmen und beim Ausatmen, in cmH₂O.</dd>
</dl>
<p>„Nur Tageswerte“ bedeutet: Für diesen Tag gibt es nur die Tageswerte aus ${code('STR.edf')}, aber keine Detaildateien in ${code('DATALOG')}; Kurven und Ereignislisten fehlen dann.</p></div>
<div class="card"><h3>Probleme lösen</h3>
<ul>
<li>${both('<b>Windows-SmartScreen-Warnung beim ersten Start:</b> „Weitere Informationen“ und dann „Trotzdem ausführen“ wählen. Pellumor ist nicht digital signiert.',
    `<b>Pellumor startet nicht:</b> Die Datei muss ausführbar sein, zum Beispiel mit ${code('chmod +x pellumor')} oder in den Dateieigenschaften „Als Programm ausführen“.`)}</li>
<li><b>Es öffnet sich kein Fenster:</b> Pellumor nutzt ${both('Microsoft Edge oder Google Chrome', 'Microsoft Edge, Google Chrome oder Chromium')} als Fenster und sonst den Standardbrowser. Die Adresse ${address} lässt sich auch von Hand in einem Browser öffnen.</li>
<li><b>Die Karte wird nicht erkannt:</b> ${code('STR.edf')} oder ${code('DATALOG')} müssen im obersten Ordner der Karte liegen${l(', und die Karte muss eingehängt sein')}. Sonst wählen Sie den Ordner in der Ansicht „Daten laden“.</li>
<li><b>Protokolldatei:</b> ${logFile}. Bitte legen Sie sie Fragen bei. Der Datenordner von Pellumor ist ${dataDir}.</li>
</ul></div>
${contact('Kontakt', MAKER.company)}`;

    const en = `<div class="card"><h3>What is Pellumor?</h3>
<p>Pellumor shows the therapy data that a ResMed device (S9, AirSense 10, AirCurve 10, Lumis) stores on its SD card: usage, AHI, events, leak, pressure, respiratory rate, SpO2 and the curves of every night.</p>
<p class="small">Tested with a real card: Lumis 150 VPAP ST. Same card format, but not yet tested with a real card: AirSense 11, Lumis 100, Stellar.</p>
<p class="hl">Pellumor works offline and read-only. All data stay on this computer; nothing is written to the card.</p></div>
<div class="card"><h3>Reading the SD card</h3>
<ol>
<li>Insert the SD card into the computer's card reader.</li>
<li>Pellumor detects the card by itself (${both('drives D: to Z:', 'mounted media under /media')}, every 3 seconds) and opens it.</li>
<li>At the same time Pellumor makes a local backup: in the backup folder of the owner's profile, one per device serial number (${backupDir}). Without a card, the latest backup is opened.</li>
<li>Alternatively, the view “Load data” takes the folder of a copied card, a ZIP file or ${code('STR.edf')}.</li>
</ol></div>
<div class="card"><h3>Views</h3>
<dl>
<dt>Night</dt><dd>Figures, event list, sessions, device settings and the synchronised charts of one night. Mouse: hold the left button and drag right to zoom in, left to zoom out; drag with the right or wheel button held to pan; double-click to explain what is shown at that point; the wheel scrolls the page, Ctrl + wheel zooms, Shift + wheel pans; a wheel click shows the whole night; the mouse's side buttons step to the previous or next night. “Whole night” shows the full time span again, “Default view” resets the order and height of the charts.</dd>
<dt>Overview</dt><dd>Trends over 7 to 365 days: AHI, usage, leak, pressure, SpO2 and a calendar.</dd>
<dt>Statistics</dt><dd>Averages for last night, 7, 30, 90 and 365 days, and for all data.</dd>
<dt>Device</dt><dd>Model, serial number and the history of the settings from ${code('STR.edf')}.</dd>
</dl></div>
<div class="card"><h3>Terms</h3>
<dl>
<dt>Night with use</dt><dd>A night with at least one session of {m} minutes or more. A night of shorter sessions only is shown with its sessions in the night view, but it counts towards no figure of a period and is not opened as the latest night. Compliance (nights ≥ 4 h) counts against all calendar days of the period, which starts no earlier than the first day of the data.</dd>
<dt>AHI</dt><dd>Apnea-hypopnea index: (OA + CA + H + UA) divided by the hours of use. Pellumor computes it when detail data exist and shows the value stored by the device beside it.</dd>
<dt>OA / CA</dt><dd>Obstructive apnea (airflow stops despite breathing effort, the airway is closed) and central apnea (a pause in breathing with an open airway).</dd>
<dt>H</dt><dd>Hypopnea: clearly reduced airflow for at least 10 seconds.</dd>
<dt>UA</dt><dd>An apnea that the device could not classify, for example during high leak.</dd>
<dt>RERA</dt><dd>Arousal after increased breathing effort; counted separately, not part of the AHI.</dd>
<dt>CSR</dt><dd>Cheyne-Stokes respiration: periodic waxing and waning of breathing, given in minutes.</dd>
<dt>Leak</dt><dd>Air escaping unintentionally, in L/min, given as median and 95th percentile.</dd>
<dt>IPAP / EPAP</dt><dd>Pressure during inhalation and during exhalation, in cmH₂O.</dd>
</dl>
<p>“Daily values only” means: for this day there are only the daily values from ${code('STR.edf')}, but no detail files in ${code('DATALOG')}; curves and event lists are then missing.</p></div>
<div class="card"><h3>Troubleshooting</h3>
<ul>
<li>${both('<b>Windows SmartScreen warning at the first start:</b> choose “More info”, then “Run anyway”. Pellumor is not digitally signed.',
    `<b>Pellumor does not start:</b> the file must be executable, for example with ${code('chmod +x pellumor')} or “Allow executing file as program” in the file's properties.`)}</li>
<li><b>No window opens:</b> Pellumor uses ${both('Microsoft Edge or Google Chrome', 'Microsoft Edge, Google Chrome or Chromium')} as its window, and otherwise the default browser. The address ${address} can also be opened by hand in any browser.</li>
<li><b>The card is not detected:</b> ${code('STR.edf')} or ${code('DATALOG')} must be in the card's top folder${l(', and the card must be mounted')}. Otherwise choose the folder in the view “Load data”.</li>
<li><b>Log file:</b> ${logFile}. Please include it with any question. Pellumor's data folder is ${dataDir}.</li>
</ul></div>
${contact('Contact', 'Halvoratek · Software for health data')}`;

    const fa = `<div class="card"><h3>Pellumor چیست؟</h3>
<p>Pellumor داده‌های درمانی را که یک دستگاه ResMed (S9، AirSense 10، AirCurve 10، Lumis) روی کارت SD خود ذخیره می‌کند نشان می‌دهد: استفاده، AHI، رویدادها، نشتی، فشار، تعداد تنفس، SpO2 و منحنی‌های هر شب.</p>
<p class="small">با یک کارت واقعی آزموده شده: Lumis 150 VPAP ST. با همین قالب کارت، ولی هنوز با کارت واقعی آزموده نشده: AirSense 11، Lumis 100، Stellar.</p>
<p class="hl">Pellumor بدون اینترنت و فقط خواندنی کار می‌کند. همهٔ داده‌ها روی همین رایانه می‌مانند و چیزی روی کارت نوشته نمی‌شود.</p></div>
<div class="card"><h3>خواندن کارت SD</h3>
<ol>
<li>کارت SD را در کارت‌خوان رایانه بگذارید.</li>
<li>Pellumor کارت را خودش شناسایی می‌کند (${both('درایوهای D: تا Z:', 'رسانه‌های متصل‌شده در /media')}، هر 3 ثانیه) و آن را باز می‌کند.</li>
<li>هم‌زمان Pellumor یک نسخهٔ پشتیبان محلی می‌سازد: در پوشهٔ پشتیبان نمایهٔ صاحب دستگاه، جداگانه برای هر شمارهٔ سریال (${backupDir}). اگر کارتی وصل نباشد، تازه‌ترین نسخهٔ پشتیبان باز می‌شود.</li>
<li>همچنین می‌توانید در نمای «بارگذاری داده» پوشهٔ یک کارت کپی‌شده، یک فایل ZIP یا ${code('STR.edf')} را انتخاب کنید.</li>
</ol></div>
<div class="card"><h3>نماها</h3>
<dl>
<dt>شب</dt><dd>شاخص‌ها، فهرست رویدادها، جلسه‌ها، تنظیمات دستگاه و نمودارهای هم‌زمان یک شب. کار با ماوس: با نگه داشتن دکمهٔ چپ، کشیدن به راست بزرگ‌نمایی و کشیدن به چپ کوچک‌نمایی می‌کند؛ کشیدن با دکمهٔ راست یا چرخ ماوس نمودار را جابه‌جا می‌کند؛ دوبار کلیک توضیح می‌دهد که در آن نقطه چه دیده می‌شود؛ چرخ ماوس صفحه را پیمایش می‌کند، Ctrl + چرخ زوم و Shift + چرخ جابه‌جا می‌کند؛ کلیک با چرخ کل شب را نشان می‌دهد؛ دکمه‌های کناری ماوس به شب قبل یا بعد می‌روند. «کل شب» دوباره تمام بازهٔ زمانی را نشان می‌دهد و «نمای پیش‌فرض» ترتیب و ارتفاع نمودارها را بازمی‌گرداند.</dd>
<dt>نمای کلی</dt><dd>روندها در بازهٔ 7 تا 365 روز: AHI، استفاده، نشتی، فشار، SpO2 و یک تقویم.</dd>
<dt>آمار</dt><dd>میانگین‌ها برای شب گذشته، 7، 30، 90 و 365 روز و برای همهٔ داده‌ها.</dd>
<dt>دستگاه</dt><dd>مدل، شمارهٔ سریال و تاریخچهٔ تنظیمات از ${code('STR.edf')}.</dd>
</dl></div>
<div class="card"><h3>اصطلاحات</h3>
<dl>
<dt>شب دارای استفاده</dt><dd>شبی با دست‌کم یک جلسهٔ {m} دقیقه‌ای یا طولانی‌تر. شبی که فقط جلسه‌های کوتاه‌تر دارد در نمای شب با جلسه‌هایش نشان داده می‌شود، اما در هیچ مقدارِ یک بازه به حساب نمی‌آید و به‌عنوان آخرین شب باز نمی‌شود. پایبندی به درمان (شب‌های دارای دست‌کم 4 ساعت) در برابر همهٔ روزهای تقویمی بازه شمرده می‌شود و بازه زودتر از نخستین روز داده‌ها آغاز نمی‌شود.</dd>
<dt>AHI</dt><dd>شاخص آپنه-هیپوپنه: (OA + CA + H + UA) تقسیم بر ساعت‌های استفاده. Pellumor آن را هنگامی که دادهٔ جزئی موجود باشد محاسبه می‌کند و مقدار ذخیره‌شده در دستگاه را کنارش نشان می‌دهد.</dd>
<dt>OA / CA</dt><dd>آپنهٔ انسدادی (جریان هوا با وجود تلاش تنفسی قطع می‌شود و راه هوایی بسته است) و آپنهٔ مرکزی (وقفهٔ تنفس با راه هوایی باز).</dd>
<dt>H</dt><dd>هیپوپنه: کاهش آشکار جریان هوا دست‌کم به مدت 10 ثانیه.</dd>
<dt>UA</dt><dd>آپنه‌ای که دستگاه نتوانسته نوع آن را تعیین کند، مثلاً هنگام نشتی زیاد.</dd>
<dt>RERA</dt><dd>بیداری کوتاه پس از افزایش تلاش تنفسی؛ جداگانه شمرده می‌شود و در AHI حساب نمی‌شود.</dd>
<dt>CSR</dt><dd>تنفس چین-استوکس: اوج و فرود دوره‌ای تنفس، برحسب دقیقه.</dd>
<dt>نشتی</dt><dd>هوایی که ناخواسته خارج می‌شود، برحسب L/min، به‌صورت میانه و صدک 95.</dd>
<dt>IPAP / EPAP</dt><dd>فشار هنگام دم و هنگام بازدم، برحسب cmH₂O.</dd>
</dl>
<p>«فقط مقادیر روزانه» یعنی برای این روز تنها مقادیر روزانهٔ ${code('STR.edf')} موجود است و فایل جزئی در ${code('DATALOG')} نیست؛ در این حالت منحنی‌ها و فهرست رویدادها وجود ندارند.</p></div>
<div class="card"><h3>رفع مشکل</h3>
<ul>
<li>${both('<b>هشدار Windows SmartScreen در اولین اجرا:</b> «More info» (اطلاعات بیشتر) و سپس «Run anyway» (در هر صورت اجرا شود) را انتخاب کنید. Pellumor امضای دیجیتال ندارد.',
    `<b>Pellumor اجرا نمی‌شود:</b> فایل باید اجرایی باشد، مثلاً با ${code('chmod +x pellumor')} یا گزینهٔ «اجازهٔ اجرای فایل به‌عنوان برنامه» در ویژگی‌های فایل.`)}</li>
<li><b>پنجره‌ای باز نمی‌شود:</b> Pellumor از ${both('Microsoft Edge یا Google Chrome', 'Microsoft Edge، Google Chrome یا Chromium')} به‌عنوان پنجره استفاده می‌کند و در غیر این صورت از مرورگر پیش‌فرض. نشانی ${address} را می‌توان در هر مرورگری دستی هم باز کرد.</li>
<li><b>کارت شناسایی نمی‌شود:</b> ${code('STR.edf')} یا ${code('DATALOG')} باید در بالاترین پوشهٔ کارت باشد${l('، و کارت باید متصل (mount) شده باشد')}. در غیر این صورت پوشه را در نمای «بارگذاری داده» انتخاب کنید.</li>
<li><b>فایل گزارش:</b> ${logFile}. لطفاً آن را همراه پرسش خود بفرستید. پوشهٔ داده‌های Pellumor ${dataDir} است.</li>
</ul></div>
${contact('تماس', 'Halvoratek · نرم‌افزار برای داده‌های سلامت')}`;

    return { de, en, fa };
  })();

  expose({ MAKER, HELP });
})();
