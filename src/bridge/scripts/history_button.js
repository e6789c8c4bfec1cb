// One press or release of the back or forward mouse button, handed to the page as the mouse
// event a browser gives it; an uncancelled release then steps the history.
(function () {
  const pointer = __TEMPLATE_pointer__;
  const target = document.elementFromPoint(pointer.x, pointer.y) || document.documentElement;
  const event = new MouseEvent(pointer.type, {
    bubbles: true,
    cancelable: true,
    composed: true,
    view: window,
    button: pointer.button,
    buttons: pointer.buttons,
    detail: pointer.detail,
    clientX: pointer.x,
    clientY: pointer.y,
    screenX: pointer.screenX,
    screenY: pointer.screenY,
    ctrlKey: pointer.ctrlKey,
    metaKey: pointer.metaKey,
    shiftKey: pointer.shiftKey,
    altKey: pointer.altKey,
  });
  // The constructor takes only the client point; the page may read any of the others.
  const point = { x: pointer.x, y: pointer.y, layerX: pointer.x, layerY: pointer.y, pageX: pointer.x, pageY: pointer.y };
  for (const [name, value] of Object.entries(point)) {
    Object.defineProperty(event, name, { value });
  }
  const uncancelled = target.dispatchEvent(event);
  if (pointer.type === 'mouseup' && uncancelled) {
    if (pointer.button === 3) {
      window.history.back();
    } else if (pointer.button === 4) {
      window.history.forward();
    }
  }
})();
