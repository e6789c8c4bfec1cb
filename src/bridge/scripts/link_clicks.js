// A link meant for a new browsing context (target _blank, or a Ctrl- or Shift-click) opens
// outside the shell when it is a web, mail or telephone address.
const outsideProtocols = new Set(['http:', 'https:', 'mailto:', 'tel:']);

window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
    return;
  }
  const anchor = event.composedPath().find((node) => typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
  if (!anchor || typeof anchor.href !== 'string' || anchor.href === '') {
    return;
  }
  const base = document.querySelector('base[target]');
  const target = anchor.hasAttribute('target') ? anchor.getAttribute('target') : base ? base.getAttribute('target') : null;
  if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) {
    return;
  }
  let address;
  try {
    address = new URL(anchor.href);
  } catch {
    return;
  }
  if (!outsideProtocols.has(address.protocol)) {
    return;
  }
  event.preventDefault();
  window.__SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: address.toString() });
});
