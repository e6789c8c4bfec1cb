"""Launch and main window: what a user sees when the program starts, and how it ends."""

import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

TITLE = "Ormel Coaching"
INNER = (1280, 840)
MINIMUM = (900, 600)

# The page reports its address and content size once loaded, and every resize after that.
PROBE = """<!doctype html><html><head><meta charset="utf-8"><title>probe page</title>%s</head>
<body style="margin:0;background:#cde"><h1>probe</h1><script>
  addEventListener('load', () => report({event: 'loaded', href: location.href,
                                         width: innerWidth, height: innerHeight}));
  addEventListener('resize', () => report({event: 'resize', width: innerWidth, height: innerHeight}));
</script></body></html>""" % e2e.REPORT_JS


def probe_site(session, path="/", port=0):
    site = session.serve(port)
    site.add_page(path.split("?")[0].split("#")[0], PROBE)
    return site


def content_size(site):
    loaded = site.wait_event("loaded")
    return loaded["width"], loaded["height"]


def bar_height(session, window):
    """What the window shows above the web view: the window's height minus the content's."""
    return session.geometry(window)[3] - INNER[1]


# ---- the page at ORMEL_APP_URL ----------------------------------------------------------------

def loads_app_url(ctx):
    with ctx.session() as s:
        site = probe_site(s, "/coach/start")
        address = site.url("/coach/start?week=3#plan")
        s.launch(app_url=address)
        loaded = site.wait_event("loaded")
        e2e.check_equal(loaded["href"], address, "address the window loaded")
        asked = site.wait_request(lambda r: r["path"].startswith("/coach/start"))
        e2e.check_equal(asked["path"], "/coach/start?week=3", "path and query the server was asked for")
        # The web engine keeps its data under the application id, not the executable's name.
        for base in ("XDG_DATA_HOME", "XDG_CACHE_HOME"):
            folder = os.path.join(s.env[base], "com.ormelcoaching.desktop")
            e2e.wait_until(lambda: os.path.isdir(folder), what="the folder %s" % folder)


# ---- the window --------------------------------------------------------------------------------

def window_title_size_centred(ctx):
    with ctx.session() as s:
        site = probe_site(s)
        app, window = s.launch_window(site.url("/"))
        e2e.check_equal(s.window_name(window), TITLE, "window title")
        e2e.check_equal(content_size(site), INNER, "page innerWidth x innerHeight")
        # The page has its size: the window has had its own since (the menu bar above the page).
        x, y, width, height = e2e.wait_until(
            lambda: (lambda g: g if g[2] == INNER[0] and g[3] > INNER[1] else None)(s.geometry(window)),
            what=lambda: "the window to be %d wide and higher than %d (it is at %r)"
            % (INNER[0], INNER[1], s.geometry(window)))
        if ctx.wayland:
            # The compositor finds the window's icon through its application id: the desktop
            # entry's name.
            e2e.check_equal(s.app_id(window), "com.ormelcoaching.desktop", "application id")
            # Placement is the compositor's: sway puts a floating window in the middle.
            e2e.check(e2e.centred_on_screen((x, y, width, height)), "window at %r is not centred" % ((x, y),))
        else:
            # Without a window manager the program places itself: exactly centred.
            e2e.check_equal((x, y), ((e2e.SCREEN_WIDTH - width) // 2, (e2e.SCREEN_HEIGHT - height) // 2),
                            "window position")


def window_centred_and_focused_under_window_manager(ctx):
    with ctx.session(window_manager=True) as s:
        site = probe_site(s)
        app, window = s.launch_window(site.url("/"))
        e2e.check_equal(content_size(site), INNER, "page innerWidth x innerHeight")
        e2e.check_equal(s.window_name(window), TITLE, "window title")
        # The frame's title bar shifts the client a little; the window is centred to within it.
        geometry = s.geometry(window)
        e2e.check(e2e.centred_on_screen(geometry), "window at %r is not centred" % (geometry,))
        # Brought to the front with the keyboard focus, by the program itself.
        e2e.wait_until(lambda: s.active_window() == window,
                       what=lambda: "window %d to be the active window (it is %s)" % (window, s.active_window()))


def minimum_size(ctx):
    with ctx.session(window_manager=True) as s:
        site = probe_site(s)
        app, window = s.launch_window(site.url("/"))
        e2e.check_equal(content_size(site), INNER, "initial content size")
        e2e.wait_until(lambda: bar_height(s, window) > 0, what="the window to have its size")
        bar = bar_height(s, window)
        if not ctx.wayland:  # Wayland has no hints to read back, only the compositor's resizing
            e2e.check_equal(s.min_size(window), (MINIMUM[0], MINIMUM[1] + bar), "minimum size hint")

        # Too small: the window manager stops at the minimum content size.
        s.resize(window, 500, 400)
        e2e.wait_until(lambda: s.geometry(window)[2:] == (MINIMUM[0], MINIMUM[1] + bar),
                       what="the window to settle at its minimum size")
        small = site.wait_report(lambda r: r.get("event") == "resize"
                                 and (r["width"], r["height"]) == MINIMUM)
        e2e.check_equal((small["width"], small["height"]), MINIMUM, "content size after shrinking")

        # Larger than at the start: no maximum.
        s.resize(window, 1700, 1000 + bar)
        big = site.wait_report(lambda r: r.get("event") == "resize" and r["width"] == 1700)
        e2e.check_equal((big["width"], big["height"]), (1700, 1000), "content size after growing")


# The page draws one column of device pixels black, the next white, over 100 CSS pixels at the
# top left of the view: sharp only where the window draws at the output's scale.
STRIPES = """<!doctype html><html><head><meta charset="utf-8"><title>stripes</title>%s</head>
<body style="margin:0;background:#fff"><canvas id="c" style="position:fixed;left:0;top:0;width:100px;height:20px">
</canvas><script>
  const ratio = devicePixelRatio, c = document.getElementById('c');
  c.width = 100 * ratio; c.height = 20 * ratio;
  const g = c.getContext('2d');
  g.fillStyle = '#fff'; g.fillRect(0, 0, c.width, c.height);
  g.fillStyle = '#000';
  for (let x = 0; x < c.width; x += 2) g.fillRect(x, 0, 1, c.height);
  requestAnimationFrame(() => requestAnimationFrame(() => report(
      {event: 'loaded', ratio, width: innerWidth, height: innerHeight})));
</script></body></html>""" % e2e.REPORT_JS


def scale_2_output_draws_sharp_at_the_same_size(ctx):
    with ctx.session(scale=2) as s:
        site = s.serve()
        site.add_page("/", STRIPES)
        app, window = s.launch_window(site.url("/"))
        loaded = site.wait_event("loaded")
        e2e.check_equal((loaded["ratio"], loaded["width"], loaded["height"]), (2, INNER[0], INNER[1]),
                        "devicePixelRatio and content size in CSS pixels")
        # In logical pixels the window is as large as on an output of scale 1.
        width, height = e2e.wait_until(
            lambda: (lambda g: g[2:] if g[2] == INNER[0] and g[3] > INNER[1] else None)(s.geometry(window)),
            what=lambda: "the window to be %d logical pixels wide (it is at %r)" % (INNER[0], s.geometry(window)))
        # Every device pixel of the stripes as the page drew it, once the output shows them: none
        # blurred or doubled (a window drawn at scale 1 and enlarged never shows them so).
        def drawn():
            row = s.device_pixels(window, 0, bar_height(s, window) + 10, 100, 1)[0]
            return "".join("b" if sum(p) < 3 * 64 else "w" if sum(p) > 3 * 192 else "?" for p in row)
        e2e.wait_until(lambda: drawn() == "bw" * 100, interval=0.1,
                       what=lambda: "the stripes in 200 device pixels, one black one white (they show %r)" % drawn())


def sharp_steps(width, height, data):
    """The sharp steps between neighbouring pixels of a picture in device pixels at scale 2 (its
    `width`, `height` and bytes r, g, b), whose first pixel starts a logical pixel: how many lie
    inside a logical pixel (between its two device pixels across or down), and how many from one
    logical pixel to the next. A step is sharp when its green changes by more than half the
    picture's range. A page drawn at scale 1 and enlarged has none inside: its logical pixels
    come out of one colour (pixels repeated) or blended smoothly from their neighbours'
    (interpolated). Tried on a scale-1 picture of the offline page enlarged by nearest, linear,
    cubic and Lanczos interpolation: none inside with any, where the page drawn at scale 2 has
    about as many inside as across."""
    green = data[1::3]
    half = (max(green) - min(green)) / 2
    steps = [0, 0]  # inside a logical pixel, from one to the next
    for y in range(height):
        row = green[y * width:(y + 1) * width]
        below = green[(y + 1) * width:(y + 2) * width] if y + 1 < height else None
        for x in range(width):
            if x + 1 < width and abs(row[x] - row[x + 1]) > half:
                steps[x % 2] += 1
            if below is not None and abs(row[x] - below[x]) > half:
                steps[y % 2] += 1
    return tuple(steps)


def scale_2_own_page_draws_sharp(ctx):
    with ctx.session(scale=2) as s:
        site = s.serve()
        site.take_down()
        app, window = s.launch_window(site.url("/"))
        e2e.wait_until(lambda: e2e.shows_own_page(s, window), interval=0.2, what="the offline page")
        # The middle half of the page, where its heading, texts and button are, in device pixels:
        # the edges of their letters fall between any two device pixels, as often inside a
        # logical pixel as between two.
        top = bar_height(s, window) + INNER[1] // 4
        seen = []

        def sharp():
            inside, across = sharp_steps(*s.device_picture(window, 0, top, INNER[0], INNER[1] // 2))
            seen[:] = [inside, across]
            return inside * 3 >= inside + across > 1000
        e2e.wait_until(sharp, interval=0.2, what=lambda: "the offline page's letters drawn in device pixels, "
                       "a third or more of their sharp steps inside a logical pixel (inside, across: %r)" % seen)


# ---- how it ends --------------------------------------------------------------------------------

def close_ends_with_status_0(ctx):
    with ctx.session() as s:
        site = probe_site(s)
        app, window = s.launch_window(site.url("/"))
        site.wait_event("loaded")
        s.close_like_window_manager(window)
        e2e.check_equal(app.wait_exit(), 0, "exit status after closing the window")


def close_under_window_manager_ends_with_status_0(ctx):
    with ctx.session(window_manager=True) as s:
        site = probe_site(s)
        app, window = s.launch_window(site.url("/"))
        site.wait_event("loaded")
        # openbox's own binding for closing the active window.
        s.key(window, "alt+F4")
        e2e.check_equal(app.wait_exit(), 0, "exit status after closing the window")


def ends_on_signal(signum):
    def scenario(ctx):
        with ctx.session() as s:
            site = probe_site(s)
            app = s.launch(app_url=site.url("/"))
            app.window()
            site.wait_event("loaded")
            app.signal(signum)
            e2e.check_equal(app.wait_exit(), 0, "exit status after %s" % signal.Signals(signum).name)
    return scenario


# ---- the start address --------------------------------------------------------------------------

def default_port():
    return int(os.environ["ORMEL_E2E_DEFAULT_PORT"])


def loads_default(value):
    """With ORMEL_APP_URL = `value` (None: unset), the program built with a local DEFAULT_APP_URL
    loads that default address."""
    def scenario(ctx):
        with ctx.session() as s:
            site = probe_site(s, "/", port=default_port())
            s.launch(app_url=value, unset_app_url=value is None)
            loaded = site.wait_event("loaded")
            e2e.check_equal(loaded["href"], "http://127.0.0.1:%d/" % default_port(), "address loaded")
    return scenario


def loads_accepted(make_value, expected_path):
    """A usable ORMEL_APP_URL written untidily is loaded in its normalised form."""
    def scenario(ctx):
        with ctx.session() as s:
            site = probe_site(s, expected_path)
            s.launch(app_url=make_value(site.port))
            loaded = site.wait_event("loaded")
            e2e.check_equal(loaded["href"], "http://127.0.0.1:%d%s" % (site.port, expected_path),
                            "address loaded")
    return scenario


# ---- the ormel-desktop command -------------------------------------------------------------------

def command_without_its_program_says_why(ctx):
    """A copy of the command whose program proper is missing, or there but not executable: one
    line on standard error, and the status a shell gives a command it cannot find (127) or cannot
    run (126)."""
    relative = os.path.relpath(os.environ["ORMEL_E2E_PROGRAM"], os.path.dirname(ctx.binary))
    with ctx.session() as s:
        for case, status, reason in (("missing", 127, "No such file or directory"),
                                     ("not_executable", 126, "Permission denied")):
            command = os.path.join(s.dir, case, "bin", "ormel-desktop")
            program = os.path.join(os.path.dirname(command), relative)
            os.makedirs(os.path.dirname(command))
            shutil.copy2(ctx.binary, command)
            if case == "not_executable":
                os.makedirs(os.path.dirname(os.path.normpath(program)))
                shutil.copyfile(os.environ["ORMEL_E2E_PROGRAM"], program)
                os.chmod(program, 0o644)
            done = subprocess.run([command, "--version"], env=s.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=e2e.PATIENCE)
            e2e.check_equal((done.returncode, done.stdout.decode(), done.stderr.decode()),
                            (status, "", "ormel-desktop: cannot execute %s: %s\n" % (program, reason)),
                            "status, standard output and standard error with the program %s" % case)


SCENARIOS = {
    "loads_app_url": loads_app_url,
    "window_title_size_centred": window_title_size_centred,
    "window_centred_and_focused_under_window_manager": window_centred_and_focused_under_window_manager,
    "minimum_size": minimum_size,
    "scale_2_output_draws_sharp_at_the_same_size": scale_2_output_draws_sharp_at_the_same_size,
    "scale_2_own_page_draws_sharp": scale_2_own_page_draws_sharp,
    "close_ends_with_status_0": close_ends_with_status_0,
    "close_under_window_manager_ends_with_status_0": close_under_window_manager_ends_with_status_0,
    "sigterm_ends_with_status_0": ends_on_signal(signal.SIGTERM),
    "sigint_ends_with_status_0": ends_on_signal(signal.SIGINT),
    # Unusable values of ORMEL_APP_URL: the built-in default is loaded instead.
    "default_when_app_url_unset": loads_default(None),
    "default_when_app_url_empty": loads_default(""),
    "default_when_app_url_ftp": loads_default("ftp://x"),
    "default_when_app_url_has_no_scheme": loads_default("example.com"),
    "default_when_app_url_has_no_host": loads_default("http://"),
    "default_when_app_url_is_file": loads_default("file:///etc/hostname"),
    "default_when_app_url_is_not_utf8": loads_default(b"http://127.0.0.1/\xff\xfe"),
    # Usable values written untidily.
    "app_url_trimmed": loads_accepted(lambda port: " \t http://127.0.0.1:%d/trimmed \n" % port, "/trimmed"),
    "app_url_upper_case_scheme": loads_accepted(lambda port: "HTTP://127.0.0.1:%d/upper" % port, "/upper"),
    "command_without_its_program_says_why": command_without_its_program_says_why,
}

if __name__ == "__main__":
    e2e.main(SCENARIOS)
