"""The realistic page of the memory benchmark, generated here: a large bundle run at load, a large
DOM built by script, images drawn on canvases, and routes that build and drop views. The page
also plays a working hour on its own once the benchmark says so (GET /go answers 200): route
changes that create and drop views, with a few reloads in between, and reports when it is done.
"""

import random
import struct
import zlib

FUNCTIONS = 16000        # in the bundle, each run once at load
ELEMENTS = 20000         # built by script at load
IMAGES = 4               # 1024x768, each decoded and drawn on a canvas of its own
IMAGE_SIZE = (1024, 768)
HOUR_ROUTES = 600        # route changes of the simulated hour
HOUR_RELOADS = (150, 300, 450)  # after these route changes the page reloads


def bundle():
    """About 5 MiB of script: many small distinct functions that each build a little state, kept
    reachable as an application's modules keep theirs."""
    rnd = random.Random(31)
    parts = ["window.__modules = [];\n"]
    for i in range(FUNCTIONS):
        words = " ".join("w%x" % rnd.getrandbits(24) for _ in range(12))
        parts.append(
            "function m%d(seed) {\n"
            "  const label = %r + seed;\n"
            "  const table = [];\n"
            "  for (let k = 0; k < 8; k++) table.push({k: k, v: (seed * %d + k) %% 97, s: label.slice(k)});\n"
            "  return {id: %d, label: label, table: table, sum: table.reduce((a, r) => a + r.v, 0)};\n"
            "}\n"
            "window.__modules.push(m%d(%d));\n" % (i, words, rnd.randrange(1, 1000), i, i, i))
    return "".join(parts).encode()


def png(width, height, seed):
    """A photo-like image (smooth colour fields with noise), so that it neither compresses to
    nothing nor decodes to a flat colour."""
    rnd = random.Random(seed)
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            n = rnd.getrandbits(5)
            row += bytes(((x * 255 // width + n) & 255, (y * 255 // height + n) & 255, ((x ^ y) + n) & 255))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Coaching</title>%(report)s
<style>body{margin:0;font:14px sans-serif} .row{display:flex;gap:4px;padding:1px 4px}
.row:nth-child(odd){background:#f4f4fa} canvas{width:256px;height:192px;margin:2px}</style></head>
<body><nav id="nav"></nav><main id="view"></main><section id="gallery"></section><section id="list"></section>
<script src="%(bundle)s"></script>
<script>
const params = new URLSearchParams(location.search);
const run = params.get('run');
const routes = ['clients', 'calendar', 'session', 'chart'];
const nextFrame = () => new Promise(r => requestAnimationFrame(() => r()));
addEventListener('error', e => report({event: 'error', run: run, message: String(e.message)}));
addEventListener('unhandledrejection', e => report({event: 'error', run: run, message: String(e.reason)}));

// The large DOM: a client list of rows with a few cells each.
function buildList() {
  const list = document.getElementById('list');
  const frag = document.createDocumentFragment();
  for (let i = 0; i < %(elements)d / 4; i++) {
    const row = document.createElement('div');
    row.className = 'row';
    for (const text of ['Client ' + i, 'Plan ' + (i %% 17), 'Last seen ' + (i %% 31) + ' days ago']) {
      const cell = document.createElement('span');
      cell.textContent = text;
      row.appendChild(cell);
    }
    frag.appendChild(row);
  }
  list.appendChild(frag);
}

// The images: each decoded and drawn on a canvas of its own.
async function drawImages() {
  const gallery = document.getElementById('gallery');
  for (let i = 0; i < %(images)d; i++) {
    const img = new Image();
    img.src = '/image' + i + '.png';
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    c.getContext('2d').drawImage(img, 0, 0);
    gallery.appendChild(c);
  }
}

// A route builds its view from scratch and the previous one is dropped with everything it held.
let viewData = null;
function show(route, n) {
  const view = document.getElementById('view');
  view.textContent = '';
  viewData = {route: route, items: []};
  const frag = document.createDocumentFragment();
  if (route === 'chart' || route === 'calendar') {
    const c = document.createElement('canvas');
    c.width = 800; c.height = 600;
    const g = c.getContext('2d');
    for (let k = 0; k < 200; k++) {
      g.fillStyle = 'hsl(' + ((k * 7 + n) %% 360) + ',60%%,60%%)';
      g.fillRect((k * 37) %% 800, (k * 53) %% 600, 40, 30);
    }
    frag.appendChild(c);
  }
  for (let i = 0; i < 2000; i++) {
    const item = {id: i, title: route + ' item ' + i + ' of view ' + n, notes: new Array(8).fill(n + i)};
    viewData.items.push(item);
    const div = document.createElement('div');
    div.textContent = item.title;
    frag.appendChild(div);
  }
  view.appendChild(frag);
  document.title = 'Coaching: ' + route;
}

async function waitForGo() {
  for (;;) {
    const r = await fetch('/go?run=' + run, {cache: 'no-store'});
    if (r.ok) return;
    await new Promise(res => setTimeout(res, 500));
  }
}

// The working hour, carried over reloads by the session's storage.
async function hour() {
  let step = Number(sessionStorage.getItem('step') || 0);
  while (step < %(routes)d) {
    step++;
    show(routes[step %% routes.length], step);
    await nextFrame();
    if (step %% 50 === 0) report({event: 'step', run: run, step: step});
    if (%(reloads)s.includes(step)) {
      sessionStorage.setItem('step', String(step));
      location.reload();
      return;
    }
  }
  sessionStorage.removeItem('step');
  report({event: 'hour-done', run: run, modules: window.__modules.length});
}

addEventListener('load', async () => {
  buildList();
  await drawImages();
  show('clients', 0);
  await nextFrame(); await nextFrame();
  if (sessionStorage.getItem('step') !== null) { hour(); return; }
  report({event: 'ready', run: run, modules: window.__modules.length,
          elements: document.getElementsByTagName('*').length});
  await waitForGo();
  hour();
});
</script></body></html>"""


# The parts of the page a variant can leave out, to see what each holds.
PARTS = ("bundle", "dom", "images", "reloads")


def add_to(site, report_js, without=()):
    """Puts the page, its bundle and its images on `site`, leaving out the parts named in `without`
    (of PARTS); returns the page's path, /app for the whole page."""
    unknown = set(without) - set(PARTS)
    if unknown:
        raise ValueError("no such part of the page: %s" % ", ".join(sorted(unknown)))
    name = "".join("-without-" + part for part in PARTS if part in without)
    bundle_path = "/bundle%s.js" % ("-empty" if "bundle" in without else "")
    site.add_page(bundle_path, b"window.__modules = [];\n" if "bundle" in without else bundle(),
                  content_type="text/javascript")
    for i in range(IMAGES):
        site.add_page("/image%d.png" % i, png(*IMAGE_SIZE, seed=i), content_type="image/png")
    stop_hour(site)
    path = "/app" + name
    site.add_page(path, PAGE % {"report": report_js, "bundle": bundle_path,
                                "elements": 0 if "dom" in without else ELEMENTS,
                                "images": 0 if "images" in without else IMAGES,
                                "routes": HOUR_ROUTES,
                                "reloads": [] if "reloads" in without else list(HOUR_RELOADS)})
    return path


def start_hour(site):
    site.add_page("/go", "go", content_type="text/plain")


def stop_hour(site):
    site.add_page("/go", "not yet", content_type="text/plain", status=404)
