// Runs in the shell's own script world, in the top frame only: the one script that can reach the
// native channel. It forwards what the page global `ipc` hands it, with this document's address,
// read here where no page script can redefine it. Page scripts of other frames never see the
// handler, and a cross-origin frame cannot dispatch events on this window.
(function () {
  var handler = window.webkit.messageHandlers.ipc;
  window.addEventListener('__SHELL_CHANNEL_MESSAGE__', function (event) {
    // Nobody else sees the message: it may carry the launch's invoke key.
    event.stopImmediatePropagation();
    if (typeof event.detail !== 'string') return;
    handler.postMessage([document.location.href, event.detail]);
  }, true);
})();
