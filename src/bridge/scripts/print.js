// Printing is the shell's: the page's own print dialog never opens.
window.print = function print() {
  return window.__SHELL_INTERNALS__.invoke('plugin:webview|print');
};
