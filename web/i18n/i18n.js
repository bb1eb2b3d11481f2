// The dictionary of every short interface text, one table per language.
// This part comes first and exposes I18N, still empty; de.js, en.js and
// fa.js follow it on the page and each fills in the table of its language,
// in that order. A file per language keeps each table short enough to read
// whole, and the three files line up: the same keys in the same order.
//
// All three tables carry the same keys. Technical terms, units, file names
// and numbers stay in Latin script in every language, Persian included.
// Placeholders in braces ({n}, {name}, …) are filled in by the caller.
// No text here grades a value.
(() => {
  'use strict';

  expose({ I18N: {} });
})();
