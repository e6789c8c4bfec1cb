// Delivers one event to the page's listeners of it, in the order of the ids the shell sends.
Object.defineProperty(window, '__RAW_listeners_function_name__', {
  value: function (eventData, ids) {
    const byName = window['__RAW_listeners_object_name__'];
    const listeners = (byName && byName[eventData.event]) || {};
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  },
});
