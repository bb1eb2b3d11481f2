// The device view: what the device is and what it was set to.
(() => {
  'use strict';

  function renderDevice(main) {
    main.innerHTML = viewHead(t('nav_device'));
  }

  defineView({
    name: 'device',
    nav: {
      key: 'nav_device',
      icon: '<rect x="3" y="7" width="18" height="12" rx="3"/><circle cx="15.5" cy="13" r="2.5"/><path d="M6.5 11h4M6.5 15h4M8 7V5h8v2"/>',
    },
    draw: (el, arg, life) => renderDevice(el, life),
  });

  expose({ renderDevice });
})();
