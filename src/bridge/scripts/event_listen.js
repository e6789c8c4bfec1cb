// Records one listener in the page: listeners by event name, then by event id.
(function () {
  const byName = '__RAW_listeners_object_name__';
  const name = __RAW_event_name__;
  if (window[byName] === undefined) {
    Object.defineProperty(window, byName, { value: Object.create(null) });
  }
  const listeners = window[byName];
  if (listeners[name] === undefined) {
    Object.defineProperty(listeners, name, { value: Object.create(null) });
  }
  Object.defineProperty(listeners[name], __RAW_event_id__, {
    value: { target: __RAW_target__, handlerId: __RAW_handler_id__ },
    configurable: true,
  });
})();
