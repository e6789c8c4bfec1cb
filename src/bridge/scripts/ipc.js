// The pattern is read once, so a page cannot switch it after the bridge is set up. Only the
// brownfield pattern is ever installed, which needs no isolation origin.
const ipcPattern = window.__SHELL_INTERNALS__.__SHELL_PATTERN__.pattern;
const isolationOrigin = __TEMPLATE_isolation_origin__;

Object.defineProperty(window.__SHELL_INTERNALS__, 'ipc', {
  value: Object.freeze(function ipc(message) {
    if (ipcPattern === 'brownfield') {
      window.__SHELL_INTERNALS__.postMessage(message);
    }
  }),
});
