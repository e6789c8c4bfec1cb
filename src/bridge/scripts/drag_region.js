// Moves the window when the user presses an element marked with data-shell-drag-region, and
// toggles its maximized state on a double click there.
const osName = __TEMPLATE_os_name__;
const attribute = 'data-shell-drag-region';
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

// Pressing a control must keep working inside a drag region, unless the control itself is marked.
function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true;
  }
  if (element.hasAttribute('contenteditable') && element.getAttribute('contenteditable') !== 'false') {
    return true;
  }
  if (element.hasAttribute('tabindex') && element.getAttribute('tabindex') !== '-1') {
    return true;
  }
  return clickableRoles.has(element.getAttribute('role'));
}

// The composed path crosses shadow roots, so a region marked outside a component covers it.
function isDragRegion(event) {
  const path = event.composedPath();
  for (let i = 0; i < path.length; i += 1) {
    const node = path[i];
    if (!(node instanceof HTMLElement)) {
      continue;
    }
    const value = node.getAttribute(attribute);
    if (value === null) {
      if (isClickable(node)) {
        return false;
      }
      continue;
    }
    if (value === 'false') {
      return false;
    }
    if (value === 'deep') {
      return true;
    }
    if (value === '' || value === 'true') {
      return i === 0;
    }
  }
  return false;
}

// The press of a macOS double click is remembered: the toggle waits for a release in place.
let doubleClickPoint = null;

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !isDragRegion(event)) {
    return;
  }
  if (osName === 'macos' && event.detail === 2) {
    doubleClickPoint = { x: event.clientX, y: event.clientY };
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__SHELL_INTERNALS__.invoke(command);
});

if (osName === 'macos') {
  document.addEventListener('mouseup', (event) => {
    if (
      event.button === 0 &&
      event.detail === 2 &&
      doubleClickPoint !== null &&
      event.clientX === doubleClickPoint.x &&
      event.clientY === doubleClickPoint.y &&
      isDragRegion(event)
    ) {
      window.__SHELL_INTERNALS__.invoke('plugin:window|internal_toggle_maximize');
    }
  });
}
