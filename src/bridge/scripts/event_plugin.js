// The page's side of removing a listener: its handler's callback goes; the record stays.
Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener: function (event, eventId) {
      const byName = window['__RAW_listeners_object_name__'];
      const listeners = byName && byName[event];
      const listener = listeners && listeners[eventId];
      if (listener) {
        window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId);
      }
    },
  },
});
