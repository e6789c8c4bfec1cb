// The page global `ipc`: hands one message string to the shell's relay, which lives in a script
// world of its own and alone can reach the native channel. The event goes to the window itself,
// where the relay's listener, registered before any page script, takes it and stops it there.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: function (s) {
      window.dispatchEvent(new CustomEvent('__SHELL_CHANNEL_MESSAGE__', { detail: String(s) }));
    }
  })
});
