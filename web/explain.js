// The explanation engine: the knowledge base KB, the floating explanation
// panel Explain and the night narrative Story. This file holds their
// interfaces only; until the knowledge base is written every call opens
// nothing and the narrative is empty.
(() => {
  'use strict';

  const KB = {
    LEAK_LINE: 24,
    ui: { de: {}, en: {}, fa: {} },
    ch: {},
    ev: {},
    kpi: {},
    kpiAlias: {},
  };

  const Explain = {
    chart(context, x, y) {},
    event(code, x, y, extra) {},
    kpi(id, x, y, extra) {},
    lane(x, y) {},
    hint() { return ''; },
    hide() {},
  };

  // Returns the title and the sentences of a night's narrative.
  function Story(summary, language, f1, fmtH, evName) {
    return { title: '', items: [] };
  }

  expose({ KB, Explain, Story });
})();
