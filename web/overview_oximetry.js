// The oximeter's part of the overview: a chart of the nights of the period
// that have an oximeter recording and no saturation from the device, with
// the figures the program computed for each such night.
(() => {
  'use strict';

  const num = (v) => v !== null && v !== undefined && Number.isFinite(Number(v));

  // `days`: the period's nights; `deviceHas(d)`: the device recorded SpO2
  // that night. Draws into `el` once the figures have arrived, unless the
  // view has been left meanwhile.
  async function draw(el, days, deviceHas, common) {
    const life = common.life;
    let r;
    try {
      r = await (life ? life.api('/api/oximetry/nights') : api('/api/oximetry/nights'));
    } catch (e) {
      return;
    }
    if ((life && !life.alive) || !el.isConnected) return;
    const nights = r && r.nights && typeof r.nights === 'object' ? r.nights : {};
    const fig = (d) => (nights[d.date] && nights[d.date].figures) || null;
    const withRec = days.filter((d) => fig(d) && num(fig(d).spo2Median) && !deviceHas(d));
    if (!withRec.length) return;
    barChart(el, t('oxi_chart'), withRec, [
      { label: t('oxi_min_v'), color: '--c-pulse', line: true, get: (d) => fig(d).spo2Min },
      { label: t('median'), color: '--c-oxi-spo2', line: true, get: (d) => fig(d).spo2Median },
    ], Object.assign({ xpl: 'oxi_med', yRange: [80, 100], h: 160 }, common));
    el.lastElementChild.dataset.source = 'oximeter';
  }

  expose({ OverviewOxi: { draw } });
})();
