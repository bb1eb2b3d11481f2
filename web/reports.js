// The patient report ("My report") and the professional report: a chosen
// period of nights summarised from the day summaries the shell holds, laid
// out for the screen and for A4 paper. Both only show and explain figures;
// nothing here grades a value.
(() => {
  'use strict';

  // ---------------------------------------------------------------- texts

  // The reports' own texts, one table per language with the same keys.
  // "gi" holds the term/explanation pairs of the general-information card,
  // "method" the numbered definitions of the professional report.
  const RT = {
    de: {
      nav_report: 'Mein Bericht',
      nav_doctor: 'Fachbericht',
      period: 'Zeitraum',
      days_n: '{n} Tage',
      all: 'Alle',
      created: 'Erstellt',
      profile: 'Profil',
      born: 'geb.',
      device: 'Gerät',
      sn: 'SN',
      mode: 'Modus',
      p_title: 'Meine Gerätedaten',
      p_sub: 'Was mein Atemtherapiegerät im gewählten Zeitraum gespeichert hat',
      t_use: 'Nutzung',
      t_ahi: 'Atmung (AHI)',
      t_leak: 'Leckage (95. Perzentil)',
      t_press: 'Druck',
      use_s: '{n} von {d} Kalendertagen mit mindestens 4 Stunden',
      use_avg: 'Ø\u00a0{h} pro Nacht mit Nutzung',
      ahi_s: 'Ereignisse pro Stunde im Durchschnitt',
      leak_s: '95 % der Zeit unter diesem Wert (L/min)',
      press_s: 'Druck im Mittel, 95 % unter {p} cmH₂O',
      gi: [
        ['Nutzung', 'Die Zeit, in der das Gerät lief und die Maske getragen wurde, in Stunden und Minuten pro Nacht. Krankenkassen und andere Kostenträger achten oft auf den Anteil der Nächte mit mindestens 4 Stunden Nutzung.'],
        ['AHI', 'Der Apnoe-Hypopnoe-Index zählt Atemaussetzer (Apnoen) und Phasen flacher Atmung (Hypopnoen) pro Stunde. Die Fachliteratur beschreibt Grenzen von 5, 15 und 30 pro Stunde, um eine Schlafapnoe bei der Diagnose ohne Therapiegerät einzustufen. Die Werte eines Therapiegeräts deutet allein die behandelnde Ärztin oder der behandelnde Arzt.'],
        ['Leckage', 'Luft, die ungewollt entweicht, meist am Rand der Maske oder durch den geöffneten Mund. Sie hängt zum Beispiel von Maskenart, Größe und Sitz der Maske, der Schlafposition und dem Druck ab.'],
        ['Druck', 'Der Luftdruck, mit dem das Gerät die Atemwege offen hält, in cmH₂O. Wie das Gerät eingestellt wird, legt allein die Ärztin oder der Arzt fest.'],
      ],
      p_chart_use: 'Nutzung pro Nacht (Stunden)',
      p_chart_ahi: 'AHI pro Nacht (/h)',
      p_foot: 'Dieser Bericht zeigt gespeicherte Gerätedaten. Er enthält keine Bewertung, keine Diagnose und keine Therapieempfehlung.',
      d_title: 'Datenbericht für Fachpersonal – Gerätedaten CPAP/BiPAP',
      d_sub: 'Zusammenstellung der auf der SD-Karte gespeicherten Therapiedaten',
      s_comp: 'Nutzung / Compliance',
      s_eff: 'Atmungsereignisse',
      s_leak: 'Leckage',
      s_press: 'Druck',
      s_resp: 'Atmung',
      s_ox: 'Oxymetrie',
      s_dev: 'Gerät und Einstellungen',
      s_chg: 'Einstellungsänderungen im Zeitraum',
      s_night: 'Nächte im Einzelnen',
      s_trend: 'Verläufe',
      s_quality: 'Datenqualität',
      s_method: 'Methoden und Definitionen',
      k_days: 'Kalendertage',
      k_used: 'Nächte mit Nutzung',
      k_comp: 'Nächte ≥ 4 h',
      k_comp_v: '{n} von {d} Tagen',
      k_avg_all: 'Ø Nutzung pro Kalendertag',
      k_avg_used: 'Ø Nutzung pro Nacht mit Nutzung',
      k_med: 'Median der Nutzung (Nächte mit Nutzung)',
      k_total: 'Nutzung gesamt',
      k_ahi: 'AHI (stundengewichtet)',
      k_ahi_med: 'Median des nächtlichen AHI',
      k_ahi_max: 'Höchster nächtlicher AHI',
      k_oai: 'OAI (obstruktive Apnoen)',
      k_cai: 'CAI (zentrale Apnoen)',
      k_hi: 'HI (Hypopnoen)',
      k_uai: 'UAI (nicht zugeordnete Apnoen)',
      k_rerai: 'RERA-Index',
      k_csr: 'Cheyne-Stokes-Atmung (Minuten / Nächte)',
      k_leak_med: 'Leckage Median',
      k_leak_p95: 'Leckage 95. Perzentil',
      k_leak_max: 'Höchstes nächtliches 95. Perzentil',
      k_leak_over: 'Zeit über der Zählgrenze {l} L/min',
      k_p_med: '{p} Median',
      k_p_p95: '{p} 95. Perzentil',
      k_p_max: '{p} Maximum',
      k_e_med: '{e} Median',
      k_e_p95: '{e} 95. Perzentil',
      k_rr: 'Atemfrequenz (Median)',
      k_vt: 'Atemzugvolumen (Median)',
      k_mv: 'Atemminutenvolumen (Median)',
      k_spo2_mean: 'SpO₂ Mittelwert',
      k_spo2_min: 'SpO₂ Minimum',
      k_t90: 'Zeit mit SpO₂ < 90 %',
      k_pulse: 'Puls (Median)',
      q_detail: 'Nächte mit Detaildaten (DATALOG)',
      q_str: 'Nächte nur mit Tageswerten (STR.edf)',
      q_warn: 'Hinweise beim Einlesen',
      q_checks: 'Nächte mit Abweichung von den Tageswerten des Geräts',
      q_usage: 'Nutzung {s}, laut Gerät {d}',
      q_noev: 'keine Ereignisdatei, AHI laut Gerät {a}',
      th_date: 'Datum',
      th_h: 'Nutzung',
      th_ahi: 'AHI',
      th_leak: 'Leck p95',
      th_p: 'P p95',
      th_e: 'EPAP p95',
      th_spo2: 'SpO₂ min',
      th_src: 'Quelle',
      none: 'keine',
      no_ox: 'Keine Oxymetriedaten im Zeitraum.',
      method: [
        'Therapietag: von 12:00 Uhr bis 12:00 Uhr des Folgetags; er trägt das Datum seines Beginns. Eine Sitzung, die vor 12:00 Uhr beginnt, gehört zum Vortag.',
        'Compliance: Zahl der Nächte mit mindestens 4 Stunden Nutzung geteilt durch alle Kalendertage des Zeitraums; Tage ohne Daten zählen als Tage ohne Nutzung. Der Zeitraum endet mit dem letzten Tag der Daten und beginnt frühestens mit dem ersten. Als Nacht mit Nutzung zählt eine Nacht mit mindestens einer Sitzung von {m} Minuten oder länger; eine Nacht nur aus kürzeren Sitzungen steht in der Liste der Nächte, zählt aber bei keinem Wert mit.',
        'AHI: (OA + CA + H + UA) pro Stunde Nutzung; für Nächte mit Detaildaten aus den Ereignis-Annotationen, sonst der vom Gerät gespeicherte AHI. Der AHI des Zeitraums ist nach Nutzungsstunden gewichtet.',
        'Ereignisse: so, wie das Gerät sie erkannt hat, ohne Nachauswertung. RERA werden getrennt aufgeführt und gehen nicht in den AHI ein. Die Indizes je Ereignisart und die Cheyne-Stokes-Minuten stammen nur aus Nächten mit Detaildaten.',
        'Leckage: Werte in L/s werden in L/min umgerechnet (× 60). Mediane und Perzentile durch lineare Interpolation zwischen den nächstgelegenen Rängen. Die Zeit über {l} L/min ist eine feste Zählgrenze, keine Bewertung.',
        'Einheiten: Druck in cmH₂O, Atemzugvolumen in mL (Werte in L × 1000). Median und 95. Perzentil des Zeitraums für Leckage, Druck und Atmung sind die nach Nutzungsstunden gewichteten Mittel der nächtlichen Mediane und 95. Perzentile; der Median des nächtlichen AHI und der Nutzung ist der Median der Werte der Nächte.',
        'Tageswerte: Wo STR.edf eigene Werte des Geräts enthält (Median, 95. Perzentil, Maximum), werden diese übernommen; die aus den Kurven berechneten Werte zeigt die Nachtansicht daneben. Die Nutzung ist die Vereinigung der Sitzungszeiten; Überlappungen zählen einmal.',
        'SpO₂ und Puls: Werte ≤ 0 (Sensor ohne Signal) werden ausgeschlossen.',
        'Datenquelle: die SD-Karte des Geräts (DATALOG und STR.edf), nur lesend; alle Werte werden lokal auf diesem Computer berechnet.',
      ],
      d_foot: 'Automatisch erstellte Zusammenstellung gespeicherter Gerätedaten ohne Bewertung. Die Interpretation liegt bei der behandelnden Ärztin oder dem behandelnden Arzt.',
      print: 'Drucken',
    },
    en: {
      nav_report: 'My report',
      nav_doctor: 'Professional report',
      period: 'Period',
      days_n: '{n} days',
      all: 'All',
      created: 'Created',
      profile: 'Profile',
      born: 'born',
      device: 'Device',
      sn: 'SN',
      mode: 'Mode',
      p_title: 'My device data',
      p_sub: 'What my breathing therapy device stored in the chosen period',
      t_use: 'Usage',
      t_ahi: 'Breathing (AHI)',
      t_leak: 'Leak (95th percentile)',
      t_press: 'Pressure',
      use_s: '{n} of {d} calendar days with at least 4 hours',
      use_avg: 'avg {h} per night of use',
      ahi_s: 'events per hour on average',
      leak_s: '95 % of the time below this value (L/min)',
      press_s: 'avg pressure, 95 % below {p} cmH₂O',
      gi: [
        ['Usage', 'The time during which the device ran and the mask was worn, in hours and minutes per night. Health insurers and other payers often look at the share of nights with at least 4 hours of use.'],
        ['AHI', 'The apnea-hypopnea index counts pauses in breathing (apneas) and periods of shallow breathing (hypopneas) per hour. The medical literature describes limits of 5, 15 and 30 per hour for grading sleep apnea at diagnosis, without a therapy device. The values of a therapy device are interpreted by the treating physician alone.'],
        ['Leak', 'Air that escapes unintentionally, usually at the edge of the mask or through an open mouth. It depends, for example, on the type, size and fit of the mask, the sleeping position and the pressure.'],
        ['Pressure', 'The air pressure with which the device keeps the airway open, in cmH₂O. How the device is set is decided by the physician alone.'],
      ],
      p_chart_use: 'Usage per night (hours)',
      p_chart_ahi: 'AHI per night (/h)',
      p_foot: 'This report shows stored device data. It contains no assessment, no diagnosis and no therapy recommendation.',
      d_title: 'Data report for professionals – CPAP/BiPAP device data',
      d_sub: 'A compilation of the therapy data stored on the SD card',
      s_comp: 'Usage / compliance',
      s_eff: 'Breathing events',
      s_leak: 'Leak',
      s_press: 'Pressure',
      s_resp: 'Respiration',
      s_ox: 'Oximetry',
      s_dev: 'Device and settings',
      s_chg: 'Setting changes in period',
      s_night: 'Nights in detail',
      s_trend: 'Trends',
      s_quality: 'Data quality',
      s_method: 'Methods and definitions',
      k_days: 'Calendar days',
      k_used: 'Nights with use',
      k_comp: 'Nights ≥ 4 h',
      k_comp_v: '{n} of {d} days',
      k_avg_all: 'Average use per calendar day',
      k_avg_used: 'Average use per night of use',
      k_med: 'Median use (nights with use)',
      k_total: 'Total use',
      k_ahi: 'AHI (hour-weighted)',
      k_ahi_med: 'Median nightly AHI',
      k_ahi_max: 'Highest nightly AHI',
      k_oai: 'OAI (obstructive apneas)',
      k_cai: 'CAI (central apneas)',
      k_hi: 'HI (hypopneas)',
      k_uai: 'UAI (unclassified apneas)',
      k_rerai: 'RERA index',
      k_csr: 'Cheyne-Stokes respiration (minutes / nights)',
      k_leak_med: 'Leak median',
      k_leak_p95: 'Leak 95th percentile',
      k_leak_max: 'Highest nightly 95th percentile',
      k_leak_over: 'Time above the counting limit of {l} L/min',
      k_p_med: '{p} median',
      k_p_p95: '{p} 95th percentile',
      k_p_max: '{p} maximum',
      k_e_med: '{e} median',
      k_e_p95: '{e} 95th percentile',
      k_rr: 'Respiratory rate (median)',
      k_vt: 'Tidal volume (median)',
      k_mv: 'Minute ventilation (median)',
      k_spo2_mean: 'SpO₂ mean',
      k_spo2_min: 'SpO₂ minimum',
      k_t90: 'Time with SpO₂ < 90 %',
      k_pulse: 'Pulse (median)',
      q_detail: 'Nights with detail data (DATALOG)',
      q_str: 'Nights with daily values only (STR.edf)',
      q_warn: 'Notes from reading the data',
      q_checks: 'Nights that differ from the device\'s daily values',
      q_usage: 'usage {s}, according to the device {d}',
      q_noev: 'no event file, AHI according to the device {a}',
      th_date: 'Date',
      th_h: 'Usage',
      th_ahi: 'AHI',
      th_leak: 'Leak p95',
      th_p: 'P p95',
      th_e: 'EPAP p95',
      th_spo2: 'SpO₂ min',
      th_src: 'Source',
      none: 'none',
      no_ox: 'No oximetry data in period.',
      method: [
        'Therapy day: from 12:00 noon to 12:00 noon of the next day, dated by its start. A session that begins before noon belongs to the previous day.',
        'Compliance: the number of nights with at least 4 hours of use divided by all calendar days of the period; days without data count as days without use. The period ends with the last day of the data and starts no earlier than its first. A night with use has at least one session of {m} minutes or more; a night of shorter sessions only is listed among the nights but counts towards no figure.',
        'AHI: (OA + CA + H + UA) per hour of use; from the event annotations for nights with detail data, otherwise the AHI stored by the device. The AHI of the period is weighted by the hours of use.',
        'Events: as detected by the device, not re-scored. RERAs are listed separately and are not part of the AHI. The indices per event type and the Cheyne-Stokes minutes come from nights with detail data only.',
        'Leak: values in L/s are converted to L/min (× 60). Medians and percentiles by linear interpolation between the closest ranks. The time above {l} L/min is a fixed counting limit, not an assessment.',
        'Units: pressure in cmH₂O, tidal volume in mL (values in L × 1000). The period\'s median and 95th percentile of leak, pressure and respiration are the means of the nightly medians and 95th percentiles, weighted by the hours of use; the median nightly AHI and the median use are medians of the nights\' values.',
        'SpO₂ and pulse: values ≤ 0 (sensor without signal) are excluded.',
        'Data source: the device\'s SD card (DATALOG and STR.edf), read only; every figure is computed locally on this computer.',
        'Daily values: where STR.edf holds the device\'s own figures (median, 95th percentile, maximum), they are used; the night view shows the figures computed from the curves beside them. Usage is the union of the session times; overlaps count once.',
      ],
      d_foot: 'An automatically generated compilation of stored device data, without assessment. Its interpretation lies with the treating physician.',
      print: 'Print',
    },
    fa: {
      nav_report: 'گزارش من',
      nav_doctor: 'گزارش تخصصی',
      period: 'بازهٔ زمانی',
      days_n: '{n} روز',
      all: 'همه',
      created: 'تاریخ تهیه',
      profile: 'نمایه',
      born: 'متولد',
      device: 'دستگاه',
      sn: 'SN',
      mode: 'حالت',
      p_title: 'داده‌های دستگاه من',
      p_sub: 'آنچه دستگاه درمان تنفسی من در بازهٔ انتخاب‌شده ذخیره کرده است',
      t_use: 'استفاده',
      t_ahi: 'تنفس (AHI)',
      t_leak: 'نشتی (صدک 95)',
      t_press: 'فشار',
      use_s: '{n} از {d} روز تقویمی با دست‌کم 4 ساعت استفاده',
      use_avg: 'به‌طور میانگین {h} در هر شب استفاده',
      ahi_s: 'میانگین رویدادها در هر ساعت',
      leak_s: 'در 95 درصد از زمان کمتر از این مقدار \u2066(L/min)\u2069',
      press_s: 'فشار میانگین؛ در 95 درصد از زمان کمتر از \u2066{p} cmH₂O\u2069',
      gi: [
        ['استفاده', 'مدت زمانی که دستگاه کار کرده و ماسک بر صورت بوده است، به ساعت و دقیقه در هر شب. بیمه‌ها و دیگر پرداخت‌کنندگان هزینه اغلب به سهم شب‌هایی نگاه می‌کنند که دست‌کم 4 ساعت استفاده داشته‌اند.'],
        ['AHI', 'شاخص آپنه-هیپوپنه، وقفه‌های تنفسی (آپنه) و دوره‌های تنفس سطحی (هیپوپنه) را در هر ساعت می‌شمارد. منابع پزشکی مرزهای 5، 15 و 30 در ساعت را برای درجه‌بندی آپنهٔ خواب هنگام تشخیص، بدون دستگاه درمانی، شرح می‌دهند. مقادیر دستگاه درمانی را فقط پزشک معالج تفسیر می‌کند.'],
        ['نشتی', 'هوایی که ناخواسته خارج می‌شود، بیشتر از لبهٔ ماسک یا از راه دهانِ باز. نشتی برای نمونه به نوع، اندازه و جای‌گیری ماسک، وضعیت خواب و فشار بستگی دارد.'],
        ['فشار', 'فشار هوایی که دستگاه با آن راه هوایی را باز نگه می‌دارد، برحسب cmH₂O. تنظیم دستگاه را فقط پزشک تعیین می‌کند.'],
      ],
      p_chart_use: 'استفاده در هر شب (ساعت)',
      p_chart_ahi: 'AHI در هر شب \u2066(/h)\u2069',
      p_foot: 'این گزارش داده‌های ذخیره‌شدهٔ دستگاه را نشان می‌دهد و هیچ ارزیابی، تشخیص یا توصیهٔ درمانی در بر ندارد.',
      d_title: 'گزارش داده برای متخصصان – داده‌های دستگاه CPAP/BiPAP',
      d_sub: 'گردآوری داده‌های درمانی ذخیره‌شده روی کارت SD',
      s_comp: 'استفاده / پایبندی به درمان',
      s_eff: 'رویدادهای تنفسی',
      s_leak: 'نشتی',
      s_press: 'فشار',
      s_resp: 'تنفس',
      s_ox: 'اکسی‌متری',
      s_dev: 'دستگاه و تنظیمات',
      s_chg: 'تغییرات تنظیمات در این بازه',
      s_night: 'شب‌ها به تفکیک',
      s_trend: 'روندها',
      s_quality: 'کیفیت داده‌ها',
      s_method: 'روش‌ها و تعریف‌ها',
      k_days: 'روزهای تقویمی',
      k_used: 'شب‌های دارای استفاده',
      k_comp: 'شب‌های دارای دست‌کم 4 ساعت استفاده',
      k_comp_v: '{n} از {d} روز',
      k_avg_all: 'میانگین استفاده در هر روز تقویمی',
      k_avg_used: 'میانگین استفاده در هر شب استفاده',
      k_med: 'میانهٔ استفاده (شب‌های دارای استفاده)',
      k_total: 'کل استفاده',
      k_ahi: 'AHI (وزن‌دهی‌شده با ساعت استفاده)',
      k_ahi_med: 'میانهٔ AHI شبانه',
      k_ahi_max: 'بیشترین AHI شبانه',
      k_oai: 'OAI (آپنه‌های انسدادی)',
      k_cai: 'CAI (آپنه‌های مرکزی)',
      k_hi: 'HI (هیپوپنه‌ها)',
      k_uai: 'UAI (آپنه‌های نامشخص)',
      k_rerai: 'شاخص RERA',
      k_csr: 'تنفس چین-استوکس (دقیقه / شب‌ها)',
      k_leak_med: 'میانهٔ نشتی',
      k_leak_p95: 'صدک 95 نشتی',
      k_leak_max: 'بیشترین صدک 95 شبانه',
      k_leak_over: 'زمان بالاتر از حد شمارش \u2066{l} L/min\u2069',
      k_p_med: 'میانهٔ {p}',
      k_p_p95: 'صدک 95 {p}',
      k_p_max: 'بیشینهٔ {p}',
      k_e_med: 'میانهٔ {e}',
      k_e_p95: 'صدک 95 {e}',
      k_rr: 'تعداد تنفس (میانه)',
      k_vt: 'حجم جاری (میانه)',
      k_mv: 'تهویهٔ دقیقه‌ای (میانه)',
      k_spo2_mean: 'میانگین SpO₂',
      k_spo2_min: 'کمینهٔ SpO₂',
      k_t90: 'زمان با SpO₂ کمتر از 90 درصد',
      k_pulse: 'نبض (میانه)',
      q_detail: 'شب‌های دارای دادهٔ جزئی (DATALOG)',
      q_str: 'شب‌هایی فقط با مقادیر روزانه (STR.edf)',
      q_warn: 'پیام‌های هنگام خواندن داده‌ها',
      q_checks: 'شب‌های ناهمخوان با مقادیر روزانهٔ دستگاه',
      q_usage: 'استفاده {s}، به گزارش دستگاه {d}',
      q_noev: 'بدون فایل رویدادها، AHI به گزارش دستگاه {a}',
      th_date: 'تاریخ',
      th_h: 'استفاده',
      th_ahi: 'AHI',
      th_leak: 'نشتی p95',
      th_p: 'P p95',
      th_e: 'EPAP p95',
      th_spo2: 'SpO₂ min',
      th_src: 'منبع',
      none: 'هیچ',
      no_ox: 'در این بازه دادهٔ اکسی‌متری وجود ندارد.',
      method: [
        'روز درمان: از ساعت 12:00 ظهر تا 12:00 ظهر روز بعد، با تاریخِ روز آغاز. جلسه‌ای که پیش از 12:00 آغاز شود، به روز قبل تعلق دارد.',
        'پایبندی به درمان: تعداد شب‌های دارای دست‌کم 4 ساعت استفاده، تقسیم بر همهٔ روزهای تقویمی بازه؛ روزهای بدون داده، روز بدون استفاده شمرده می‌شوند. بازه با آخرین روز داده‌ها پایان می‌یابد و زودتر از نخستین روز آن‌ها آغاز نمی‌شود. شبی دارای استفاده به شمار می‌آید که دست‌کم یک جلسهٔ {m} دقیقه‌ای یا طولانی‌تر داشته باشد؛ شبی که فقط جلسه‌های کوتاه‌تر دارد در فهرست شب‌ها می‌آید، اما در هیچ مقداری به حساب نمی‌آید.',
        'AHI: \u2066(OA + CA + H + UA)\u2069 در هر ساعت استفاده؛ برای شب‌های دارای دادهٔ جزئی از یادداشت‌های رویداد، و در غیر این صورت AHI ذخیره‌شده در دستگاه. AHI بازه با ساعت‌های استفاده وزن‌دهی می‌شود.',
        'رویدادها: همان‌گونه که دستگاه تشخیص داده است، بدون امتیازدهی دوباره. RERAها جداگانه آمده‌اند و در AHI به حساب نمی‌آیند. شاخص هر نوع رویداد و دقیقه‌های چین-استوکس فقط از شب‌های دارای دادهٔ جزئی می‌آیند.',
        'نشتی: مقادیر L/s به L/min تبدیل می‌شوند (\u2066× 60\u2069). میانه‌ها و صدک‌ها با درون‌یابی خطی میان نزدیک‌ترین رتبه‌ها. زمان بالاتر از \u2066{l} L/min\u2069 یک حد شمارش ثابت است، نه ارزیابی.',
        'یکاها: فشار برحسب cmH₂O، حجم جاری برحسب mL (مقادیر لیتری \u2066× 1000\u2069). میانه و صدک 95 بازه برای نشتی، فشار و تنفس، میانگینِ میانه‌ها و صدک‌های 95 شبانه با وزن ساعت‌های استفاده‌اند؛ میانهٔ AHI شبانه و میانهٔ استفاده، میانهٔ مقادیر شب‌ها هستند.',
        'SpO₂ و نبض: مقادیر \u2066≤ 0\u2069 (حسگر بدون سیگنال) کنار گذاشته می‌شوند.',
        'منبع داده: کارت SD دستگاه (DATALOG و STR.edf)، فقط خواندنی؛ همهٔ مقادیر به‌صورت محلی روی همین رایانه محاسبه می‌شوند.',
        'مقادیر روزانه: هر جا STR.edf مقادیر خود دستگاه را دارد (میانه، صدک 95، بیشینه)، همان‌ها به کار می‌روند؛ نمای شب مقادیر محاسبه‌شده از منحنی‌ها را کنارشان نشان می‌دهد. مدت استفاده اجتماع زمان‌های جلسه‌هاست و هم‌پوشانی‌ها یک بار شمرده می‌شوند.',
      ],
      d_foot: 'این گردآوری خودکارِ داده‌های ذخیره‌شدهٔ دستگاه است و هیچ ارزیابی‌ای در بر ندارد. تفسیر آن بر عهدهٔ پزشک معالج است.',
      print: 'چاپ',
    },
  };

  // A report text: current language, else German, else the key.
  const rt = (key, vars) => lookup([RT[S.lang], RT.de], key, vars);
  // The tables themselves, for the tests of their keys.
  Object.defineProperty(rt, 'table', { value: RT });

  // ------------------------------------------------------------- figures

  const PERIODS = [7, 30, 90, 365, 'all'];
  const num = (v) => typeof v === 'number' && Number.isFinite(v);
  const leakLimit = () => (typeof KB !== 'undefined' && num(KB.LEAK_LINE) ? KB.LEAK_LINE : 24);
  const { statVal, sampled, ahiOf } = PERIOD;

  // A from–to range in the address ("#/report/2025-01-01..2025-03-31"),
  // else the stored period, shared by both reports.
  let routeRange = null;
  function periodChoice() {
    if (routeRange) return PERIOD.rangeText(routeRange);
    const v = store.get('rp', 30);
    return PERIODS.includes(v) ? v : 30;
  }

  // The period up to the last loaded night (not today), never before the
  // first one; the rules are the period module's, shared with the overview
  // and the statistics.
  function periodDays(choice, days) {
    return PERIOD.period(PERIODS.includes(choice) || PERIOD.parseRange(choice) ? choice : periodChoice(), days);
  }

  // Every figure of a period (an object from periodDays).
  const aggregate = (period) => PERIOD.figures(period);

  // ------------------------------------------------------- shared pieces

  function periodBar(choice) {
    const cur = PERIODS.includes(choice) ? choice : periodChoice();
    return `<div class="seg rpbar noprint" role="group" aria-label="${esc(rt('period'))}">` + PERIODS.map((p) => {
      const on = p === cur;
      const label = p === 'all' ? rt('all') : rt('days_n', { n: p });
      return `<button type="button" class="btn${on ? ' on' : ''}" data-rp="${p}" aria-pressed="${on}">${esc(label)}</button>`;
    }).join('') + '</div>' + RANGE.fields(periodDays()) + RANGE.note(periodDays());
  }

  // A click on a period button stores the choice for both reports and
  // hands it to `onChange`.
  function bindPeriod(root, onChange, life) {
    root.querySelectorAll('[data-rp]').forEach((b) => {
      b.addEventListener('click', () => {
        const v = b.dataset.rp === 'all' ? 'all' : Number(b.dataset.rp);
        if (!PERIODS.includes(v)) return;
        store.set('rp', v);
        // A preset leaves a range of the address behind.
        if (routeRange) go('#/' + $('#main').dataset.view);
        else if (onChange) onChange(v);
      }, life ? { signal: life.signal } : undefined);
    });
    RANGE.bind(root, null, life);
  }

  // The active profile, or null when it cannot be had.
  async function activeProfile(life) {
    try {
      const r = await (life ? life.api('/api/profiles') : api('/api/profiles'));
      const list = Array.isArray(r.profiles) ? r.profiles : [];
      return list.find((p) => p && p.id === r.active) || null;
    } catch (e) {
      if (e && e.name === 'AbortError') throw e;
      return null;
    }
  }

  const today = () => new Date().toISOString().slice(0, 10);
  // Latin words and values inside right-to-left text, kept in their order
  // by markup rather than by invisible characters, which printed text
  // would carry along when copied.
  const ltr = (text, cls) => `<bdi dir="ltr"${cls ? ` class="${cls}"` : ''}>${esc(text)}</bdi>`;
  const dash = (v) => (v === undefined || v === null || v === '' ? '—' : String(v));

  // The head of both reports: the maker's logo, title and subtitle, and
  // who, when, what device and when made.
  function reportHeader(title, sub, period, profile) {
    const st = S.state || {};
    const dev = st.device || {};
    const p = period || { from: '', to: '', days: [], cal: 0 };
    let who = `<bdi>${esc(dash(profile && profile.name))}</bdi>`;
    if (profile && profile.birth) who += ` (${esc(rt('born'))} <span class="num">${esc(profile.birth)}</span>)`;
    const span = p.from ? `<span class="num">${esc(p.from)} – ${esc(p.to)}</span> (${esc(rt('days_n', { n: p.cal }))})` : '—';
    const modes = [];
    for (const d of p.days) if (d.mode && !modes.includes(d.mode)) modes.push(d.mode);
    let device = ltr(dash(dev.model));
    if (dev.serial) device += ` · ${ltr(rt('sn') + ' ' + dev.serial, 'num')}`;
    if (modes.length) device += ` · ${esc(rt('mode'))}: ${ltr(modes.join(', '))}`;
    const line = (key, value, cls) => `<div class="rph-row ${cls}"><dt>${esc(rt(key))}</dt><dd>${value}</dd></div>`;
    return `<header class="card rphead"><div class="rph-top">` +
      `<img class="rph-logo" src="halvoratek-logo.svg" alt="Halvoratek" width="184" height="36">` +
      `<div class="rph-title"><h2>${esc(title)}</h2><p>${esc(sub)}</p></div></div>` +
      '<dl class="rph-meta">' +
      line('profile', who, 'rph-profile') +
      line('period', span, 'rph-period') +
      line('device', device, 'rph-device') +
      line('created', `<span class="num">${esc(today())}</span> · ${ltr('Pellumor v' + dash(st.version))}`, 'rph-created') +
      '</dl></header>';
  }

  // The view's head: title, period buttons and the print button, none of
  // them on paper (the report's own header carries the title there).
  function reportHead(title, choice) {
    return `<div class="vhead noprint"><h1>${esc(title)}</h1><div class="vtools">${periodBar(choice)}` +
      `<button type="button" class="btn" data-act="print">${esc(rt('print'))}</button></div></div>`;
  }

  function footer(text, extra) {
    return `<footer class="rpfoot"><p>${esc(text)}</p><p class="rpmaker">${extra}</p></footer>`;
  }

  const makerLink = () => `<a href="${esc(MAKER.web)}" target="_blank" rel="noopener" dir="ltr">${esc(MAKER.webLabel)}</a>`;

  // The width of a chart's plot in `el`, measured once for all of a
  // report's charts: every chart measuring its own box would lay out the
  // whole report again, nights table and all.
  function chartWidth(el) {
    const probe = document.createElement('div');
    probe.className = 'card bchart';
    probe.innerHTML = '<div class="bc-box"></div>';
    el.appendChild(probe);
    const w = probe.firstChild.clientWidth;
    probe.remove();
    return w;
  }

  // The charts of a report: one value per night over the period.
  function usageChart(el, days, title, opts) {
    return barChart(el, title, days, [
      { label: rt('t_use'), color: '--accent', get: (d) => (PERIOD.used(d) ? d.hours : null), fmt: (d) => fmtH(d.hours) },
    ], Object.assign({ yMin: 8, plugins: refPlugins('usage'), xpl: 'usage' }, opts));
  }

  function ahiChart(el, days, title, opts) {
    return barChart(el, title, days, [
      { label: 'AHI', color: '--accent2', get: (d) => (d.shortOnly ? null : ahiOf(d)), fmt: (d) => (ahiOf(d) === null ? '—' : f1(d.ahi, 2)) },
    ], Object.assign({ yMin: 6, plugins: refPlugins('ahi'), xpl: 'ahi' }, opts));
  }

  // ------------------------------------------------------ patient report

  // A tile: the value is a figure of the period (by name), the sub-line
  // ready markup.
  function tile(id, title, a, key, unit, sub) {
    return `<div class="tile rptile" data-xpl="${id}" role="button" tabindex="0">` +
      '<span class="rpq" aria-hidden="true">?</span>' +
      `<div class="l">${esc(title)}</div>` +
      `<div class="v">${PERIOD.fig(a, key)}${a[key] !== null && unit ? `<small>${esc(unit)}</small>` : ''}</div>` +
      `<div class="s">${sub}</div></div>`;
  }

  // A report text with figures in place of its placeholders: `figs` maps
  // a placeholder to the figure's name.
  function withFigs(key, a, figs) {
    let h = esc(rt(key));
    for (const [ph, name] of Object.entries(figs)) h = h.replace(`{${ph}}`, PERIOD.fig(a, name));
    return h;
  }

  function patientTiles(a) {
    // The share counts calendar days, and says so: "4 of 17 days".
    const useSub = withFigs('use_s', a, { n: 'comp', d: 'cal' }) + ' · ' + withFigs('use_avg', a, { h: 'avgUsed' });
    return '<div class="tiles rptiles">' +
      tile('compliance', rt('t_use'), a, 'compliance', '%', useSub) +
      tile('ahi', rt('t_ahi'), a, 'ahi', '/h', esc(rt('ahi_s'))) +
      tile('leak95', rt('t_leak'), a, 'leakP95', 'L/min', esc(rt('leak_s'))) +
      tile('press', rt('t_press'), a, 'pMed', 'cmH₂O', withFigs('press_s', a, { p: 'pP95' })) +
      oxiTile(a) + '</div>';
  }

  // The oximeter's saturation, on a period with nights where it stands in
  // for the device.
  function oxiTile(a) {
    if (!(a.oxN > 0)) return '';
    const sub = esc(t('oxs_tile_s')).replace('{m}', PERIOD.fig(a, 'oxMin')).replace('{n}', PERIOD.fig(a, 'oxN'));
    return tile('oxi_med', t('oxs_tile'), a, 'oxMed', '%', sub).replace('<div class="tile rptile"', '<div class="tile rptile" data-source="oximeter"');
  }

  // A click or a right click on a tile explains its figure; so do Enter
  // and the space bar.
  function bindTiles(root, life) {
    const open = (el, x, y) => {
      try { Explain.kpi(el.dataset.xpl, x, y); } catch (e) { /* no explanation to show */ }
    };
    const opts = life ? { signal: life.signal } : undefined;
    root.querySelectorAll('.rptile').forEach((el) => {
      el.addEventListener('click', (e) => open(el, e.clientX, e.clientY), opts);
      el.addEventListener('contextmenu', (e) => {
        e.preventDefault();
        open(el, e.clientX, e.clientY);
      }, opts);
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        const r = el.getBoundingClientRect();
        open(el, r.left + r.width / 2, r.bottom);
      }, opts);
    });
  }

  function generalInfo() {
    const pairs = rt('gi');
    const list = Array.isArray(pairs) ? pairs : [];
    return `<div class="card rpgi"><h3>${esc(PURPOSE.tx('gen_title'))}</h3>` +
      `<p class="rpnote">${esc(PURPOSE.tx('gen_note'))}</p><dl>` +
      list.map(([term, text]) => `<dt>${esc(term)}</dt><dd>${esc(text)}</dd>`).join('') + '</dl></div>';
  }

  function drawPatient(el, life, profile) {
    const p = periodDays(periodChoice());
    const a = aggregate(p);
    el.innerHTML = `<div class="rp rp-patient">${reportHead(rt('nav_report'), p.choice)}` +
      reportHeader(rt('p_title'), rt('p_sub'), p, profile) + patientTiles(a) +
      '<div class="rpcharts"></div>' + generalInfo() +
      footer(rt('p_foot'), `${esc(MAKER.name)} · ${makerLink()}`) + '</div>';
    if (p.days.length) {
      const box = el.querySelector('.rpcharts');
      const common = { life, h: 170, width: chartWidth(box) };
      usageChart(box, p.days, rt('p_chart_use'), common);
      ahiChart(box, p.days, rt('p_chart_ahi'), common);
    }
    bindTiles(el, life);
    bindCommon(el, life, () => drawPatient(el, life, profile));
  }

  // ------------------------------------------------- professional report

  function section(title, rows, cls) {
    return `<section class="card rpsec ${cls || ''}"><h3>${esc(title)}</h3>` +
      `<table class="tbl kv">${rows.join('')}</table></section>`;
  }

  const row = (label, value, bold) => `<tr><th scope="row">${esc(label)}</th>` +
    `<td class="num">${bold ? `<b>${esc(value)}</b>` : esc(value)}</td></tr>`;

  // The names of the pressures in the labels, by the modes of the nights.
  function pressureVars(days) {
    const pn = periodPressureNames(days);
    return { p: pn.press, e: pn.epap };
  }

  // A row whose value is a figure of the period, with its unit.
  const figRow = (label, a, key, unit, bold) => {
    const v = PERIOD.fig(a, key) + (unit && a[key] !== null ? ' ' + esc(unit) : '');
    return `<tr><th scope="row">${esc(label)}</th><td class="num">${bold ? `<b>${v}</b>` : v}</td></tr>`;
  };

  // The sections of the period's figures, by name.
  function figureSections(a, days) {
    const pv = pressureVars(days);
    // "4 of 17 days = 23.5 %", read in the language's direction.
    const comp = `<tr><th scope="row">${esc(rt('k_comp'))}</th><td class="num">` +
      PERIOD.inLang(`${PERIOD.inLang(withFigs('k_comp_v', a, { n: 'comp', d: 'cal' }))} = ` +
        `<b>${PERIOD.figUnit(a, 'compliance', ' %')}</b>`) + '</td></tr>';
    // Each row names its source: the device's own saturation, and the
    // oximeter's on the nights where the device kept none.
    const dev = ' · ' + t('src_device');
    const oxi = ' · ' + t('oxi_badge');
    const devRows = a.spo2Mean === null ? ''
      : figRow(rt('k_spo2_mean') + dev, a, 'spo2Mean', '%') + figRow(rt('k_spo2_min') + dev, a, 'spo2Min', '%') +
        figRow(rt('k_t90') + dev, a, 't90', '%') + figRow(rt('k_pulse') + dev, a, 'pulse', '/min');
    const oxiRows = !(a.oxN > 0) ? ''
      : figRow(t('oxs_nights') + oxi, a, 'oxN') + figRow(t('oxs_hours') + oxi, a, 'oxH', 'h') +
        figRow(t('oxs_med') + oxi, a, 'oxMed') + figRow(t('oxs_min') + oxi, a, 'oxMin') +
        figRow(t('oxs_t90') + oxi, a, 'oxT90') + figRow(t('oxs_t88') + oxi, a, 'oxT88') +
        figRow(t('oxs_odi3') + oxi, a, 'oxOdi3') + figRow(t('oxs_odi4') + oxi, a, 'oxOdi4') +
        figRow(t('oxs_pulse') + oxi, a, 'oxPulse') +
        `<tr><td colspan="2" class="rpnote small">${esc(t('oxs_note'))}</td></tr>`;
    const ox = devRows || oxiRows ? devRows + oxiRows
      : `<tr><td colspan="2" class="rpnone">${esc(rt('no_ox'))}</td></tr>`;
    return {
      comp: section(rt('s_comp'), [
      figRow(rt('k_days'), a, 'cal'),
      figRow(rt('k_used'), a, 'used'),
      comp,
      figRow(rt('k_avg_all'), a, 'avgAll'),
      figRow(rt('k_avg_used'), a, 'avgUsed'),
      figRow(rt('k_med'), a, 'medUsed'),
      figRow(rt('k_total'), a, 'H', 'h'),
    ], 'rs-comp'),
      eff: section(rt('s_eff'), [
      figRow(rt('k_ahi'), a, 'ahi', '/h', true),
      figRow(rt('k_ahi_med'), a, 'ahiMed', '/h'),
      figRow(rt('k_ahi_max'), a, 'ahiMax', '/h'),
      figRow(rt('k_oai'), a, 'oai', '/h'),
      figRow(rt('k_cai'), a, 'cai', '/h'),
      figRow(rt('k_hi'), a, 'hi', '/h'),
      figRow(rt('k_uai'), a, 'uai', '/h'),
      figRow(rt('k_rerai'), a, 'rerai', '/h'),
      a.csr === null ? row(rt('k_csr'), '—')
        : `<tr><th scope="row">${esc(rt('k_csr'))}</th><td class="num">${PERIOD.fig(a, 'csr')} min / ${PERIOD.fig(a, 'csrN')}</td></tr>`,
    ], 'rs-eff'),
      leak: section(rt('s_leak'), [
      figRow(rt('k_leak_med'), a, 'leakMed', 'L/min'),
      figRow(rt('k_leak_p95'), a, 'leakP95', 'L/min'),
      figRow(rt('k_leak_max'), a, 'leakMax', 'L/min'),
      figRow(rt('k_leak_over', { l: leakLimit() }), a, 'leakOver', '%'),
    ], 'rs-leak'),
      press: section(rt('s_press'), [
      figRow(rt('k_p_med', pv), a, 'pMed', 'cmH₂O'),
      figRow(rt('k_p_p95', pv), a, 'pP95', 'cmH₂O'),
      figRow(rt('k_p_max', pv), a, 'pMax', 'cmH₂O'),
      figRow(rt('k_e_med', pv), a, 'eMed', 'cmH₂O'),
      figRow(rt('k_e_p95', pv), a, 'eP95', 'cmH₂O'),
    ], 'rs-press'),
      resp: section(rt('s_resp'), [
      figRow(rt('k_rr'), a, 'rr', '/min'),
      figRow(rt('k_vt'), a, 'vt', 'mL'),
      figRow(rt('k_mv'), a, 'mv', 'L/min'),
    ], 'rs-resp'),
      ox: section(rt('s_ox'), [ox], 'rs-ox'),
    };
  }

  // The latest night of the period that has any device setting.
  function settingsDayOf(p) {
    for (let i = p.days.length - 1; i >= 0; i--) {
      const str = p.days[i].str;
      if (str && typeof str === 'object' && Object.keys(str).some((k) => k.startsWith('S.'))) return p.days[i];
    }
    return null;
  }

  // The device, and the settings of the latest night of the period that
  // has any, drawn by the device view's own card.
  function deviceSection(p) {
    const dev = (S.state && S.state.device) || {};
    const rows = [
      row(rt('device'), dash(dev.model)),
      row(rt('sn'), dash(dev.serial)),
      row('PCD', dash(dev.productCode)),
    ];
    const sday = settingsDayOf(p);
    return `<section class="card rpsec rs-dev"><h3>${esc(rt('s_dev'))}</h3><table class="tbl kv">${rows.join('')}</table>` +
      (sday ? `<div class="rpset" data-date="${esc(sday.date)}">${settingsCard(sday)}</div>` : '') + '</section>';
  }

  // Within a day the mode first, then the settings by name.
  const settingOrder = (a, b) => (a === 'Mode' ? -1 : b === 'Mode' ? 1 : a < b ? -1 : a > b ? 1 : 0);

  // The changes of the period, by setting: where it stood before its first
  // change in the period, where it stands after the last, how often and
  // when it last changed. A titration can change a setting every few
  // nights; this keeps the summary page to one line per setting, while
  // the nights table lists every change under the night it took effect.
  // Names and values are worded as in the device view.
  function changesSection(changes) {
    const by = new Map();
    for (const c of changes) {
      const s = by.get(c.name);
      if (s) Object.assign(s, { new: c.new, n: s.n + 1, date: c.date });
      else by.set(c.name, { name: c.name, old: c.old, new: c.new, n: 1, date: c.date });
    }
    const list = [...by.values()].sort((a, b) => settingOrder(a.name, b.name));
    const when = (s) => {
      const date = `<span class="num">${esc(s.date)}</span>`;
      const text = s.n === 1 ? t('rp_chg_once') : t('rp_chg_times', { n: s.n });
      return esc(text).replace('{date}', date);
    };
    const rows = list.length ? list.map((s) => {
      const w = settingChangeParts(s, S.days || []);
      return `<tr class="rpchg" data-name="${esc(s.name)}" title="${esc(w.raw)}"><td>${esc(w.name)}</td>` +
        `<td class="num">${esc(w.old)} → <b>${esc(w.new)}</b></td><td class="rpwhen">${when(s)}</td></tr>`;
    }) : [`<tr><td colspan="3" class="rpnone">${esc(rt('none'))}</td></tr>`];
    return `<section class="card rpsec rs-chg"><h3>${esc(rt('s_chg'))} <span class="count num">${changes.length}</span></h3>` +
      `<table class="tbl">${rows.join('')}</table></section>`;
  }

  // The changes that took effect on each night, as one line under the
  // night's row: setting, previous value and new value.
  function changeLines(changes) {
    const byDate = new Map();
    for (const c of changes) {
      const w = settingChangeParts(c, S.days || []);
      const item = `<span class="rpci" title="${esc(w.raw)}">${esc(w.name)} <span class="num">${esc(w.old)} → <b>${esc(w.new)}</b></span></span>`;
      byDate.set(c.date, (byDate.get(c.date) || []).concat(item));
    }
    return byDate;
  }

  // The nights whose own figures the device's daily values contradict,
  // counted and listed by date with what differs.
  function qualitySection(a, p) {
    const warnings = S.state && Array.isArray(S.state.warnings) ? S.state.warnings.length : 0;
    const found = p.days.map((d) => ({ date: d.date, checks: checksOf(d) })).filter((x) => x.checks.length);
    const hm = (v) => (num(v) ? fmtH(v) : '—');
    const say = (c) => (c.k === 'usage'
      ? rt('q_usage', { s: bd(hm(c.sessions)), d: bd(hm(c.device)) })
      : rt('q_noev', { a: bd(f1(c.deviceAhi, 2) + '/h') }));
    const list = found.map((x) => `<tr class="rpcheck" data-date="${esc(x.date)}"><td colspan="2">` +
      `<a class="num" href="#/daily/${esc(x.date)}">${esc(x.date)}</a> ${esc(x.checks.map(say).join(' · '))}</td></tr>`);
    return section(rt('s_quality'), [
      row(rt('q_detail'), String(a.nDet)),
      row(rt('q_str'), String(a.nStr)),
      row(rt('q_checks'), String(found.length)),
      ...list,
      row(rt('q_warn'), String(warnings)),
    ], 'rs-quality');
  }

  // The lowest saturation of a night: the device's own, or else the
  // oximeter's on the nights where it stands in for the device, by the
  // same rule (and the same nightly figures) as the summary's oximetry.
  function nightSpo2(d, oxi) {
    const dev = sampled(d, 'spo2');
    if (dev) return num(dev.min) ? { min: dev.min } : null;
    const f = oxi.get(d.date);
    return f && num(f.spo2Min) ? { min: f.spo2Min, oximeter: true } : null;
  }

  // `lines` holds the setting changes by date (from changeLines).
  function nightsTable(p, lines) {
    const cnt = (d, c) => (d.counts && num(d.counts[c]) ? String(d.counts[c]) : '');
    const p95 = (d, k) => f1(statVal(d, k, 'p95'), 1);
    const oxi = new Map(PERIOD.oxiNights(p).map((f) => [f.date, f]));
    // A recording on a date the card has no day for is a night of the
    // period too: the summary counts it, so the table lists it.
    const known = new Set(p.days.map((d) => d.date));
    const nights = p.days.concat([...oxi.keys()].filter((date) => !known.has(date)).map((date) => ({ date, oxiOnly: true })))
      .sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
    const rows = nights.map((d) => {
      const ox = nightSpo2(d, oxi);
      const spo2 = ox ? `<td${ox.oximeter ? ' data-source="oximeter"' : ''}>${esc(f1(ox.min, 0))}</td>` : '<td></td>';
      const src = d.oxiOnly ? t('oxi_badge')
        : (d.source === 'detail' ? 'DATALOG' : 'STR') + (ox && ox.oximeter ? ' · ' + t('oxi_badge') : '');
      const figures = d.oxiOnly ? '<td></td>'.repeat(10)
        : `<td>${esc(fmtH(d.hours))}</td><td>${esc(ahiOf(d) === null ? '—' : f1(d.ahi, 2))}</td>` +
          ['OA', 'CA', 'H', 'UA', 'RERA'].map((c) => `<td>${cnt(d, c)}</td>`).join('') +
          `<td>${esc(p95(d, 'leak'))}</td><td>${esc(p95(d, 'press'))}</td><td>${esc(p95(d, 'epap'))}</td>`;
      return `<tr class="rpnight" data-date="${esc(d.date)}"><td>${esc(d.date)}</td>${figures}${spo2}` +
        `<td>${esc(src)}</td></tr>` +
        (lines && lines.has(d.date) ? `<tr class="rpnchg" data-date="${esc(d.date)}"><td></td>` +
          `<td colspan="12">${lines.get(d.date).join(' · ')}</td></tr>` : '');
    }).join('');
    const th = (text) => `<th scope="col">${esc(text)}</th>`;
    return `<section class="card rpsec rpnights"><h3>${esc(rt('s_night'))}</h3>` +
      '<table class="tbl rpntab"><thead><tr>' +
      th(rt('th_date')) + th(rt('th_h')) + th(rt('th_ahi')) + ['OA', 'CA', 'H', 'UA', 'RERA'].map(th).join('') +
      th(rt('th_leak')) + th(rt('th_p')) + th(rt('th_e')) + th(rt('th_spo2')) + th(rt('th_src')) +
      `</tr></thead><tbody>${rows}</tbody></table></section>`;
  }

  function methods(sday) {
    const list = rt('method');
    const items = (Array.isArray(list) ? list : [])
      .map((m) => `<li>${esc(String(m).replace(/\{l\}/g, leakLimit()).replace(/\{m\}/g, PERIOD.minUseMin()))}</li>`);
    // The settings above in words, here as the device stores them.
    if (sday) items.push(`<li class="rpsetraw">${esc(t('sw_raw_line', { d: sday.date }))} ${ltr(settingRawLine(sday), 'mono')}</li>`);
    return `<section class="card rpsec rpmethod"><h3>${esc(rt('s_method'))}</h3><ol>${items.join('')}</ol></section>`;
  }

  function trendCharts(el, days, life) {
    const common = { life, h: 150, width: chartWidth(el) };
    ahiChart(el, days, bd('AHI (/h)'), Object.assign({}, common, { h: 170 }));
    usageChart(el, days, rt('p_chart_use'), common);
    // A day of short sessions only has no figure of its own here.
    const val = (d, key) => (d.shortOnly ? null : statVal(d, key, 'p95'));
    barChart(el, rt('k_leak_p95') + ' ' + bd('(L/min)'), days, [
      { label: rt('k_leak_p95'), color: '--c-leak', get: (d) => val(d, 'leak') },
    ], Object.assign({ plugins: refPlugins('leak'), xpl: 'leak95' }, common));
    const pv = pressureVars(days);
    barChart(el, rt('k_p_p95', pv) + ' ' + bd('(cmH₂O)'), days, [
      { label: rt('k_p_p95', pv), color: '--c-press', get: (d) => val(d, 'press') },
    ], Object.assign({ yMin: 10, xpl: 'press' }, common));
  }

  function drawDoctor(el, life, profile) {
    const p = periodDays(periodChoice());
    const a = aggregate(p);
    const st = S.state || {};
    // The walk of the device view, over every loaded day, so that the
    // first day of the period is compared with the last one before it.
    const changes = p.from ? settingChanges(S.days || [], p.from) : [];
    const f = figureSections(a, p.days);
    // The summary comes first and is a page of its own on paper, one a
    // physician can file alone; the nights and their trends follow.
    el.innerHTML = `<div class="rp rp-doctor">${reportHead(rt('nav_doctor'), p.choice)}` +
      '<div class="rpsummary">' + reportHeader(rt('d_title'), rt('d_sub'), p, profile) +
      `<div class="rpgrid"><div class="rpcol">${f.comp}${f.leak}${f.resp}${f.ox}</div>` +
      `<div class="rpcol">${f.eff}${f.press}${qualitySection(a, p)}</div></div>` +
      deviceSection(p) + changesSection(changes) + '</div>' +
      // The therapy periods within the period, by the same walk over the
      // changes as the summary's list of them.
      (p.days.length ? periodsTable(p.days, { changes, first: t('tp_first_range') }) : '') +
      `<section class="rptrends"><h2>${esc(rt('s_trend'))}</h2><div class="rpcharts"></div></section>` +
      '<div class="rpnightbox"></div>' + methods(settingsDayOf(p)) +
      footer(rt('d_foot'), `${ltr('Pellumor v' + dash(st.version))} · ${esc(MAKER.name)} · ` +
        `${esc(MAKER.address || '')} · ${makerLink()}`) + '</div>';
    const sh = el.querySelector('.rpset .settings h3');
    if (sh) sh.insertAdjacentHTML('beforeend', ` <span class="hdate">(<span class="num">${esc(el.querySelector('.rpset').dataset.date)}</span>)</span>`);
    if (p.days.length) trendCharts(el.querySelector('.rpcharts'), p.days, life);
    // The table of years of nights comes after the charts have measured
    // the page, so that it is laid out once, with everything else.
    el.querySelector('.rpnightbox').outerHTML = nightsTable(p, changeLines(changes));
    el.querySelector('.rpntab tbody').addEventListener('click', (e) => {
      const tr = e.target.closest('tr.rpnight');
      if (tr) go('#/daily/' + tr.dataset.date);
    }, life ? { signal: life.signal } : undefined);
    bindPeriodsTable(el, life);
    bindCommon(el, life, () => drawDoctor(el, life, profile));
  }

  // ------------------------------------------------------------- the views

  // The period buttons draw the report again; the print button prints.
  function bindCommon(el, life, redraw) {
    bindPeriod(el, () => {
      if (life && !life.alive) return;
      destroyCharts();
      redraw();
    }, life);
    const btn = el.querySelector('[data-act="print"]');
    if (btn) btn.addEventListener('click', () => window.print(), life ? { signal: life.signal } : undefined);
  }

  async function renderPatientReport(main, life) {
    const profile = await activeProfile(life);
    await PERIOD.loadOxi(life);
    if (life && !life.alive) return;
    drawPatient(main, life, profile);
  }

  async function renderDoctorReport(main, life) {
    const profile = await activeProfile(life);
    await PERIOD.loadOxi(life);
    if (life && !life.alive) return;
    drawDoctor(main, life, profile);
  }

  defineView({
    name: 'report',
    nav: { key: 'nav_report', icon: '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>' },
    draw: (el, arg, life) => {
      routeRange = PERIOD.parseRange(arg);
      return renderPatientReport(el, life);
    },
  });
  defineView({
    name: 'doctor',
    nav: {
      key: 'nav_doctor',
      icon: '<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V2.5h6V4M12 9.5v6M9 12.5h6"/>',
    },
    draw: (el, arg, life) => {
      routeRange = PERIOD.parseRange(arg);
      return renderDoctorReport(el, life);
    },
  });

  expose({ rt, renderPatientReport, renderDoctorReport, periodDays, aggregate, periodBar, bindPeriod, reportHeader });
})();
