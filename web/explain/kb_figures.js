// The knowledge base's entries for the figures that are no curve (KB.kpi):
// the tiles, tables and charts of the overview, the statistics and the
// reports, each in German, English and Persian side by side; then the figure
// identifiers that a curve's entry explains instead (KB.kpiAlias). See
// kb.js.
(() => {
  'use strict';

  const { LRI, PDI } = XPL;

  // The figures that are no channel.
  KB.kpi = {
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
  };

  // Figure identifiers that a channel entry explains.
  KB.kpiAlias = {
    leak95: 'leak',
    press: 'press',
    ipap: 'press',
    epap: 'epap',
    spo2min: 'spo2',
    rr: 'rr',
    vt: 'vt',
  };
})();
