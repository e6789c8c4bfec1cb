"""The shell scheme in the real engine: the placeholder page in the window, what a page of the
hosted origin reads from shell://localhost, and the window icon the desktop gets."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
PAGE_BYTES = 641
BACKGROUND = (0x0B, 0x0F, 0x16)
TEXT = (0xEE, 0xF2, 0xF8)


def artifacts_dir():
    path = os.environ.get("ORMEL_E2E_ARTIFACTS") or os.getcwd()
    os.makedirs(path, exist_ok=True)
    return path


def rgb_pixels(path, crop):
    """The pixels of `crop` (x, y, width, height) of a PNG as a list of (r, g, b)."""
    x, y, w, h = crop
    raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"], stdout=subprocess.PIPE, check=True, timeout=e2e.PATIENCE).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def share_of_colour(path, crop, colour, fuzz_percent):
    """The share of the pixels of `crop` (x, y, width, height) of a PNG that lie within
    `fuzz_percent` of `colour`, counted by ImageMagick's compare."""
    x, y, w, h = crop
    cropped = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "png:-"],
                             stdout=subprocess.PIPE, check=True, timeout=e2e.PATIENCE).stdout
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "%g%%" % fuzz_percent, "png:-", "-size",
                           "%dx%d" % (w, h), "xc:#%02x%02x%02x" % colour, "null:"],
                          input=cropped, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=e2e.PATIENCE)
    differing = float(done.stderr.split()[0])
    return 1.0 - differing / (w * h)


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# ---- the placeholder page in the window ---------------------------------------------------------

GO_TO_SHELL = """<!doctype html><html><head><meta charset="utf-8"><title>hosted</title>%s</head>
<body style="background:#fff"><p>hosted page</p><script>
  addEventListener('load', () => report({event: 'loaded', href: location.href})
    .then(() => { location.href = 'shell://localhost/'; }));
</script></body></html>""" % e2e.REPORT_JS


def placeholder_page_in_window(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/go", GO_TO_SHELL)
        app = s.launch(app_url=site.url("/go"))
        window = app.window()
        site.wait_event("loaded")
        # The web view is the bottom 1280 x 840 of the window; the menu bar sits above it.
        x, y, width, height = e2e.wait_until(
            lambda: (lambda g: g if g[2] == 1280 and g[3] > 840 else None)(s.geometry(window)),
            what=lambda: "the window to have its size (it is at %r)" % (s.geometry(window),))
        content = (x, y + height - 840, 1280, 840)
        shot = os.path.join(artifacts_dir(), "placeholder_page.png")

        def shows_placeholder():
            s.screenshot(shot)
            return share_of_colour(shot, content, BACKGROUND, 1) > 0.97
        e2e.wait_until(shows_placeholder, interval=0.5, what="the placeholder page's dark background")

        # The text "Ormel Coaching" in light letters, centred; nothing light away from the middle.
        middle = (content[0] + 440, content[1] + 380, 400, 80)
        e2e.check(any(near(p, TEXT, 40) for p in rgb_pixels(shot, middle)),
                  "no light text in the middle of the page")
        edge = (content[0], content[1], 1280, 300)
        e2e.check_equal(share_of_colour(shot, edge, TEXT, 20), 0.0, "share of light pixels above the text")
        cropped = os.path.join(artifacts_dir(), "placeholder_page_window.png")
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", cropped],
                       check=True, timeout=e2e.PATIENCE)
        print("screenshot: %s" % cropped)


# ---- fetches from a page of the hosted origin --------------------------------------------------

FETCHES = """<!doctype html><html><head><meta charset="utf-8"><title>hosted</title>%s</head>
<body><script>
  async function read(address) {
    try {
      const r = await fetch(address);
      const body = new Uint8Array(await r.arrayBuffer());
      return {address, ok: r.ok, status: r.status, type: r.type,
              contentType: r.headers.get('content-type'),
              length: body.length, text: new TextDecoder().decode(body)};
    } catch (e) {
      return {address, error: String(e)};
    }
  }
  // A frame with an opaque origin: the answers name the window's origin, so it may not read them.
  addEventListener('message', (e) => report({event: 'sandboxed', result: e.data}));
  addEventListener('load', async () => {
    const results = [];
    for (const a of ['shell://localhost/', 'shell://localhost/styles.css', 'shell://localhost/%%69ndex.html',
                     'shell://other/x', 'shell://localhost/index.html?x=1#top', 'shell://localhost/some/route/']) {
      results.push(await read(a));
    }
    await report({event: 'fetched', origin: location.origin, results});
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>fetch("shell://localhost/styles.css").then(r => r.text())' +
      '.then(t => parent.postMessage({read: t.length}, "*"), e => parent.postMessage({error: String(e)}, "*"))' +
      '<' + '/script>';
    document.body.appendChild(frame);
  });
</script></body></html>""" % e2e.REPORT_JS


def hosted_page_reads_shell_assets(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/hosted", FETCHES)
        s.launch(app_url=site.url("/hosted"))
        fetched = site.wait_event("fetched")
        e2e.check_equal(fetched["origin"], site.url("/")[:-1], "the page's origin")
        by_address = {r["address"]: r for r in fetched["results"]}
        page = by_address["shell://localhost/"]
        e2e.check(page.get("ok"), "shell://localhost/ failed: %r" % page)
        e2e.check_equal(page["length"], PAGE_BYTES, "placeholder page bytes")
        e2e.check("<title>Ormel</title>" in page["text"], "the placeholder page's title")
        expected_types = {
            "shell://localhost/": "text/html",
            "shell://localhost/styles.css": "text/css",
            "shell://localhost/%69ndex.html": "text/html",
            "shell://other/x": "text/html",
            "shell://localhost/index.html?x=1#top": "text/html",
            "shell://localhost/some/route/": "text/html",
        }
        for address, content_type in expected_types.items():
            r = by_address[address]
            e2e.check(r.get("ok"), "%s: %r" % (address, r))
            e2e.check_equal(r["status"], 200, "%s status" % address)
            # A cross-origin read that succeeds passed the engine's check of
            # Access-Control-Allow-Origin against this page's origin.
            e2e.check_equal(r["type"], "cors", "%s response type" % address)
            e2e.check_equal(r["contentType"], content_type, "%s content type" % address)
            e2e.check_equal(r["text"], page["text"], "%s body" % address)
        sandboxed = site.wait_event("sandboxed")["result"]
        e2e.check("error" in sandboxed, "a frame with an opaque origin read the answer: %r" % sandboxed)


# ---- the window icon -----------------------------------------------------------------------------

def net_wm_icons(session, window):
    """The icons of _NET_WM_ICON as {(width, height): [ARGB cardinal, ...]}."""
    out = session.run(["xprop", "-notype", "-id", str(window), "32c", "_NET_WM_ICON"])
    values = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []
    icons = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        icons[(w, h)] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return icons


def window_icon(ctx):
    with ctx.session() as s:
        site = s.serve()
        app = s.launch(app_url=site.url("/"))
        window = app.window()
        icons = e2e.wait_until(lambda: net_wm_icons(s, window), interval=0.2, what="_NET_WM_ICON on the window")
        e2e.check((32, 32) in icons, "no 32 x 32 icon among %r" % sorted(icons))
        raw = subprocess.run(["convert", os.path.join(ROOT, "icons", "32x32.png"), "-depth", "8", "rgba:-"],
                             stdout=subprocess.PIPE, check=True, timeout=e2e.PATIENCE).stdout
        differences = 0
        for i, argb in enumerate(icons[(32, 32)]):
            r, g, b, a = raw[4 * i:4 * i + 4]
            shown = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
            # GTK 4.8 writes the property with premultiplied colour; either form is the same picture.
            straight = (r, g, b)
            premultiplied = tuple((c * a + 127) // 255 for c in straight)
            same_colour = any(all(abs(p - q) <= 2 for p, q in zip(shown, form)) for form in (straight, premultiplied))
            if (argb >> 24) & 255 != a or (a > 0 and not same_colour):
                differences += 1
                if differences <= 8:
                    print("pixel %d,%d: shown %08x, drawn %r" % (i % 32, i // 32, argb, (r, g, b, a)))
        e2e.check_equal(differences, 0, "pixels of the 32 x 32 window icon that differ from icons/32x32.png")
        # The desktop entry names the window class the program really has.
        with open(os.path.join(ROOT, "data", "com.ormelcoaching.desktop.desktop")) as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        classes = re.findall(r'"([^"]*)"', s.run(["xprop", "-id", str(window), "WM_CLASS"]))
        e2e.check(wm_class in classes, "StartupWMClass %r is not among WM_CLASS %r" % (wm_class, classes))


if __name__ == "__main__":
    e2e.main({
        "placeholder_page_in_window": placeholder_page_in_window,
        "hosted_page_reads_shell_assets": hosted_page_reads_shell_assets,
        "window_icon": window_icon,
    })
