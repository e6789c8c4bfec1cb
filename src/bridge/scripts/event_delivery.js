// Hands one event to the page's delivery function, with the ids of the listeners it is for.
(function () {
  const deliver = window['__RAW_listeners_function_name__'];
  if (typeof deliver === 'function') {
    deliver({ event: __RAW_event_name__, payload: __RAW_payload__ }, __RAW_ids__);
  }
})();
