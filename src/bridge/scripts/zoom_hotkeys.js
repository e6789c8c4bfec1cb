// Zooms the web view with the keyboard and with ctrl + wheel (which includes a trackpad pinch).
const OS_NAME = __TEMPLATE_os_name__;
let zoomLevel = 1;
const MAX_ZOOM_LEVEL = 10;
const MIN_ZOOM_LEVEL = 0.2;

window.addEventListener('keydown', (event) => {
  if (!(OS_NAME === 'macos' ? event.metaKey : event.ctrlKey)) {
    return;
  }
  if (event.key === '-') {
    zoomLevel -= 0.2;
  } else if (event.key === '=' || event.key === '+') {
    zoomLevel += 0.2;
  } else if (event.key === '0') {
    zoomLevel = 1;
  } else {
    return;
  }
  zoomLevel = Math.min(Math.max(zoomLevel, MIN_ZOOM_LEVEL), MAX_ZOOM_LEVEL);
  window.__SHELL_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: zoomLevel });
});

// Not passive: the listener cancels the page's own ctrl + wheel handling.
window.addEventListener(
  'wheel',
  (event) => {
    if (!event.ctrlKey) {
      return;
    }
    event.preventDefault();
    zoomLevel += event.deltaY < 0 ? 0.2 : -0.2;
    zoomLevel = Math.min(Math.max(zoomLevel, MIN_ZOOM_LEVEL), MAX_ZOOM_LEVEL);
    window.__SHELL_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: zoomLevel });
  },
  { passive: false },
);
