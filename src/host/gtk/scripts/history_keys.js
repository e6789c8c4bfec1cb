// Alt+Left and Alt+Right step the history, once the page has let the key go, as the window's
// other page keys do. WebKitGTK 2.4x reports these two keys as handled (its own arrow-key
// handling), so they never reach the window's shortcuts; delete this script when they do.
// It runs in the shell's own script world, where no page script can reach it.
(function () {
  window.addEventListener('keydown', function (event) {
    if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.repeat) return;
    const step = event.key === 'ArrowLeft' ? -1 : event.key === 'ArrowRight' ? 1 : 0;
    if (step === 0) return;
    // Decided once every listener of the page has had the key: a page that cancels it keeps it.
    setTimeout(function () {
      if (!event.defaultPrevented) history.go(step);
    }, 0);
  }, true);
})();
