"""The desktop's habits, as a user meets them: the README's demo command, the terminal options,
one instance per session, the window's page shortcuts, a word when a link cannot be handed out,
and a quiet standard error."""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "navigation"))
import ormel_e2e as e2e  # noqa: E402
import navigation as nav  # noqa: E402  (the recording handler)

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SKIP = 77

# A page that reports every load (with a serial number the server sees as a new request), its
# history length and its keys; with ?block=<key> it cancels that key.
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>keys</title>%s</head>
<body style="background:#cde"><p>page</p><script>
  const block = new URLSearchParams(location.search).get('block');
  addEventListener('keydown', (e) => {
    report({event: 'keydown', key: e.key});
    if (block && e.key === block) { e.preventDefault(); report({event: 'blocked', key: e.key}); }
    if (e.key === 'm') location.href = 'mailto:coach@example.com';
    if (e.key === 't') location.href = 'tel:+33123456789';
    if (e.key === 'n') location.href = '/second';
    if (e.key === 'b') location.href = '/third?block=ArrowLeft';
  });
  // pageshow, not load: a page the history brings back from the engine's cache loads no more.
  addEventListener('pageshow', () => {
    report({event: 'loaded', href: location.href, history: history.length});
    const wait = setInterval(() => {
      if (document.hasFocus()) { clearInterval(wait); report({event: 'focused', href: location.href}); }
    }, 50);
  });
</script></body></html>""" % e2e.REPORT_JS


def skip(reason):
    print("SKIP %s" % reason)
    sys.exit(SKIP)


def site_with_pages(s, *paths):
    site = s.serve()
    for path in paths:
        site.add_page(path, PAGE)
    return site


def requests_for(site, path):
    """The requests for `path`, whatever their query."""
    return [r for r in site.requests() if r["path"].split("?")[0] == path]


# ---- scripts/run --demo -----------------------------------------------------------------------

def run_demo(ctx):
    with ctx.session() as s:
        build = os.path.dirname(os.path.dirname(ctx.binary))  # <build>/src/ormel-desktop
        out = os.path.join(s.dir, "run.out")
        env = dict(s.env, ORMEL_BUILD_DIR=build)
        with open(out, "wb") as log:
            script = subprocess.Popen([os.path.join(ROOT, "scripts", "run"), "--demo"], env=env, cwd=s.dir,
                                      stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            def program():
                if script.poll() is not None:
                    raise e2e.Failure("scripts/run ended (%s):\n%s" % (script.returncode, open(out).read()))
                found = [p for p in e2e.descendants(script.pid) if e2e.process_name(p) == "ormel-desktop"]
                return found[0] if found else None
            pid = e2e.wait_until(program, what="scripts/run to start the program")
            port = int(e2e.wait_until(lambda: re.search(r"serving the demo site on http://127\.0\.0\.1:(\d+)/",
                                                         open(out).read()), what="the demo server").group(1))
            window = e2e.wait_until(lambda: (s.windows(pid) or [None])[0], what="the program's window")
            e2e.check_equal(s.window_name(window), "Ormel Coaching", "window title")
            # The demo page's own background fills the window below the menu bar once it is shown.
            e2e.wait_until(lambda: s.pixel(window, 1200, 700) == (0xf4, 0xf6, 0xfa),
                           what=lambda: "the demo page's background in the window (it shows %r)"
                           % (s.pixel(window, 1200, 700),))
            servers = [p for p in e2e.descendants(script.pid) if e2e.process_name(p).startswith("python")]
            e2e.check(servers, "no demo server among the script's processes")
            s.close_like_window_manager(window)
            e2e.check_equal(script.wait(e2e.PATIENCE), 0, "scripts/run exit status\n" + open(out).read())
            e2e.check(not any(e2e.running(p) for p in servers + [pid]), "a process of the demo outlived the script")
            e2e.check(subprocess.run(["python3", "-c", "import socket; socket.create_connection(('127.0.0.1', %d), 2)"
                                      % port], stderr=subprocess.DEVNULL).returncode != 0,
                      "something still listens on the demo server's port %d" % port)
        finally:
            if script.poll() is None:
                script.terminate()
                script.wait(10)


# ---- the command line ---------------------------------------------------------------------------

def version_and_help(ctx):
    with ctx.session() as s:
        for argument, expected in (("--version", "^Ormel 0\\.1\\.1\n$"),
                                   ("--help", "^Usage: ormel-desktop .*ORMEL_APP_URL.*\n$")):
            done = subprocess.run([ctx.binary, argument], env=s.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=e2e.PATIENCE)
            e2e.check_equal(done.returncode, 0, "exit status of %s" % argument)
            text = done.stdout.decode()
            e2e.check(re.match(expected, text, re.S) is not None, "%s printed %r" % (argument, text))
            e2e.check_equal(done.stderr.decode(), "", "standard error of %s" % argument)
            e2e.check_equal(text.count("\n\n"), 0, "blank lines in what %s printed" % argument)


def unknown_arguments_are_refused(ctx):
    """An option or argument the program does not take: one line naming it and the usage line on
    standard error, status 2, and no window (nothing of the desktop is touched)."""
    usage = "Usage: ormel-desktop [--version | --help]"
    with ctx.session() as s:
        site = site_with_pages(s, "/")
        for argv, line in ((["--bogus"], "ormel-desktop: unknown option --bogus"),
                           (["-x"], "ormel-desktop: unknown option -x"),
                           (["-v"], "ormel-desktop: unknown option -v"),
                           (["-h"], "ormel-desktop: unknown option -h"),
                           (["--version", "--verbose"], "ormel-desktop: unknown option --verbose"),
                           ([site.url("/")], "ormel-desktop: unexpected argument " + site.url("/"))):
            app = s.launch(app_url=site.url("/"), argv=argv)
            e2e.check_equal(app.wait_exit(), 2, "exit status with %r" % argv)
            e2e.check_equal(app.stderr().splitlines(), [line, usage], "standard error with %r" % argv)
            e2e.check_equal(open(app.stdout_path).read(), "", "standard output with %r" % argv)
        e2e.check(not requests_for(site, "/"), "a refused start loaded the page")
        e2e.check_equal(os.listdir(s.env["XDG_DATA_HOME"]), [], "website data of a refused start")


def service_option_waits_for_activation(ctx):
    """The option the desktop passes to a program it activates over the session bus: the program
    takes its name on the bus and shows its window once it is activated there."""
    with ctx.session() as s:
        site = site_with_pages(s, "/")
        app = s.launch(app_url=site.url("/"), argv=["--gapplication-service"])

        def registered():
            out = s.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                         "com.ormelcoaching.desktop"])
            return "true" in out
        e2e.wait_until(registered, interval=0.1, what="the program's name on the session bus")
        e2e.check(not requests_for(site, "/"), "the service loaded its page before it was activated")
        s.run(["gdbus", "call", "--session", "--dest", "com.ormelcoaching.desktop", "--object-path",
               "/com/ormelcoaching/desktop", "--method", "org.freedesktop.Application.Activate", "{}"])
        e2e.check_equal(site.wait_event("loaded")["href"], site.url("/"), "address loaded once activated")
        app.window()
        e2e.check_equal(app.stderr(), "", "standard error of the service")


# ---- one instance ------------------------------------------------------------------------------

def second_launch_raises_the_first(ctx):
    with ctx.session(window_manager=True) as s:
        site = site_with_pages(s, "/", "/other")
        first, window = s.launch_focused(site)
        # Off the screen: the second launch must bring it back. sway minimises nothing (Ctrl+M
        # leaves the window there), so it hides the window its own way.
        if ctx.wayland:
            s.hide(window)
        else:
            s.key(window, "ctrl+m")
        e2e.wait_until(lambda: not s.window_attributes(window)["viewable"], what="the window to be hidden")
        # A Wayland desktop's launcher gives what it starts a token to bring a window forward,
        # under both names (GTK 4.8 reads the older one).
        token = s.activation_token() if ctx.wayland else None
        second = s.launch(app_url=site.url("/other"),
                          env={"XDG_ACTIVATION_TOKEN": token, "DESKTOP_STARTUP_ID": token} if token else None)
        e2e.check_equal(second.wait_exit(), 0, "exit status of the second launch")
        e2e.wait_until(lambda: s.window_attributes(window)["viewable"], what="the first window to be shown again")
        e2e.wait_until(lambda: s.focused_window() == window, what="the first window to have the focus")
        e2e.check_equal(first.windows(), [window], "windows of the first program")
        e2e.check(not requests_for(site, "/other"), "the second launch loaded its own address")
        e2e.check(first.proc.poll() is None, "the first program ended")
        e2e.check_equal(second.stderr(), "", "standard error of the second launch")


# ---- reload and history keys --------------------------------------------------------------------

def asked_past_the_cache(request):
    return any(k.lower() in ("cache-control", "pragma") and "no-cache" in v.lower()
               for k, v in request["headers"].items())


def reload_keys(ctx):
    with ctx.session(window_manager=True) as s:
        site = site_with_pages(s, "/")
        _, window = s.launch_focused(site)
        for keys, past_the_cache in (("F5", False), ("ctrl+r", False), ("shift+F5", True), ("ctrl+shift+r", True)):
            before = len(requests_for(site, "/"))
            pressed = time.monotonic()
            s.key(window, keys)
            e2e.wait_until(lambda: len(requests_for(site, "/")) > before,
                           what="a new request for the page after %s" % keys)
            e2e.check_equal(asked_past_the_cache(requests_for(site, "/")[-1]), past_the_cache,
                            "the request after %s asked past the cache" % keys)
            site.wait_event("focused", after=pressed)


def page_cancels_reload_key(ctx):
    with ctx.session(window_manager=True) as s:
        site = site_with_pages(s, "/")
        _, window = s.launch_focused(site, "/?block=F5")
        before = len(requests_for(site, "/"))
        s.key(window, "F5")
        site.wait_event("blocked")
        # The engine hands the window a key only once the one before is dealt with: when the page
        # sees the next key, F5 has had whatever effect it was going to have.
        s.key(window, "z")
        site.wait_report(lambda r: r.get("event") == "keydown" and r.get("key") == "z")
        e2e.check_equal(len(requests_for(site, "/")), before, "requests for the page after a cancelled F5")
        # A key the page lets through still reloads.
        s.key(window, "ctrl+r")
        e2e.wait_until(lambda: len(requests_for(site, "/")) > before, what="the reload after Ctrl+R")


def history_keys(ctx):
    with ctx.session(window_manager=True) as s:
        site = site_with_pages(s, "/", "/second", "/third")

        def shown(page, after):
            site.wait_report(lambda r: r.get("event") == "focused" and r["href"].endswith(page), after=after)

        _, window = s.launch_focused(site, "/")
        # Entries in the history, reached by keys of the page's own.
        for key, page in (("n", "/second"), ("Left", "/"), ("Right", "/second")):
            pressed = time.monotonic()
            s.key(window, key if key == "n" else "alt+" + key)
            shown(page, pressed)
        # A page that cancels Alt+Left stays where it is.
        pressed = time.monotonic()
        s.key(window, "b")
        shown("/third?block=ArrowLeft", pressed)
        s.key(window, "alt+Left")
        site.wait_event("blocked")
        # The engine hands the page a key only once the one before is dealt with.
        blocked = time.monotonic()
        s.key(window, "z")
        site.wait_report(lambda r: r.get("event") == "keydown" and r.get("key") == "z", after=blocked)
        e2e.check(not [r for r in site.reports() if r.get("event") == "loaded" and r["received_at"] > blocked],
                  "a cancelled Alt+Left still stepped the history")


# ---- a link that cannot be handed out --------------------------------------------------------------

def notices(app):
    """What the probe has seen the window's notices show: (number shown, first text) per change."""
    with open(app.stdout_path) as f:
        return [(int(f1), f2) for f0, f1, f2 in (l.rstrip("\n").split("\t") for l in f if l.startswith("notices\t"))]


def notice_when_no_handler(ctx):
    with ctx.session(window_manager=True) as s:
        # No application is set up for any scheme in this session.
        with open(os.path.join(s.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
        site = site_with_pages(s, "/")
        app = s.launch(app_url=site.url("/"), binary=os.environ["ORMEL_E2E_MENU_PROBE"],
                       env={"ORMEL_E2E_PROBE_NOTICES": "1"})
        window = app.window()
        s.focus(window)
        site.wait_event("focused")
        for key, scheme in (("m", "mailto"), ("t", "tel")):
            s.key(window, key)
            wanted = (1, "No application is set up to open %s: links" % scheme)
            e2e.wait_until(lambda: wanted in notices(app), what=lambda: "the notice for %s (seen %r)"
                           % (scheme, notices(app)))
        # A few seconds later it is gone by itself; at no time was there more than one.
        e2e.wait_until(lambda: notices(app)[-1] == (0, ""), what=lambda: "the notice to go (seen %r)" % notices(app))
        e2e.check(all(count <= 1 for count, _ in notices(app)), "more than one notice at a time: %r" % notices(app))
        # The page stayed where it was and still takes keys: nothing loaded, nothing blocked it.
        pressed = time.monotonic()
        s.key(window, "z")
        site.wait_report(lambda r: r.get("event") == "keydown" and r.get("key") == "z", after=pressed)
        e2e.check_equal(len([r for r in site.reports() if r.get("event") == "loaded"]), 1, "loads of the page")
        e2e.check_equal(app.windows(), [window], "windows of the program (a dialog would be one)")
        app.signal(signal.SIGTERM)
        e2e.check_equal(app.wait_exit(), 0, "exit status")


# More than the system lets one argument of a program be (MAX_ARG_STRLEN, 128 KiB).
LONG_ADDRESS = "https://elsewhere.example/long?" + "a" * (128 * 1024 + 1000)


def notice_when_the_address_is_too_long_to_hand_out(ctx):
    """A click on an outside address that no handler can be started with: nothing is handed out,
    the page stays where it was, and the notice gives the system's reason after the start of the
    address (the whole of it would hold the window for seconds while the notice is laid out)."""
    with ctx.session(window_manager=True) as s:
        recorder = nav.Recorder(s)
        site = s.serve()
        site.add_page("/", nav.page(body="<a id=a><button>out</button></a>",
                                    script="a.href = %r + 'a'.repeat(%d);" % (
                                        LONG_ADDRESS.rstrip("a"), len(LONG_ADDRESS) - len(LONG_ADDRESS.rstrip("a")))))
        app = s.launch(app_url=site.url("/"), binary=os.environ["ORMEL_E2E_MENU_PROBE"],
                       env={"ORMEL_E2E_PROBE_NOTICES": "1"})
        loaded = site.wait_event("loaded")
        nav.click_page(s, app)
        shown = e2e.wait_until(lambda: [text for count, text in notices(app) if count == 1],
                               what=lambda: "the notice (seen %r)" % notices(app))
        e2e.check_equal(len(shown), 1, "notices shown")
        e2e.check(shown[0].startswith('Cannot open "%s\u2026": ' % LONG_ADDRESS[:200])
                  and shown[0].endswith("(Argument list too long)") and len(shown[0]) < 500,
                  "the notice names the start of the address and the system's reason: %r" % shown[0][:500])
        e2e.check_equal(recorder.quiet(), [], "addresses handed out")
        nav.check_stayed(site, loaded)
        e2e.check(app.proc.poll() is None, "the program ended")


# ---- standard error -------------------------------------------------------------------------------

def quiet_start(s, env=None):
    """A normal start, a menu popup, and Quit: what the program wrote on standard error."""
    site = site_with_pages(s, "/")
    app, window = s.launch_window(site.url("/"), env=env)
    s.focus(window)
    site.wait_event("focused")
    x, y, _, _ = s.geometry(window)
    s.run(["xdotool", "mousemove", str(x + 28), str(y + 12), "click", "1"])  # the Ormel menu
    e2e.wait_until(app.popups, what="the Ormel menu to open")
    s.run(["xdotool", "key", "Escape"])
    e2e.wait_until(lambda: not app.popups(), what="the Ormel menu to close")
    s.key(window, "ctrl+q")
    e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+Q")
    return app.stderr()


def gpu_device_present():
    return any(n.startswith("renderD") for n in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else [])) \
        or os.path.exists("/dev/nvidiactl") or os.path.exists("/dev/dxg")


def standard_error_empty_without_gpu(ctx):
    if gpu_device_present() or os.environ.get("ORMEL_E2E_GL_PATH") == "1":
        skip("this machine starts the program on the GL path")
    with ctx.session(window_manager=True) as s:
        e2e.check_equal(quiet_start(s), "", "standard error of a normal start without a GPU")


def standard_error_empty_on_gl_path(ctx):
    with ctx.session(window_manager=True) as s:
        # The user's own choice of the engine's renderer puts the program on the GL path.
        e2e.check_equal(quiet_start(s, env={"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}), "",
                        "standard error of a normal start on the GL path")


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (run_demo, version_and_help, unknown_arguments_are_refused,
                                      service_option_waits_for_activation, second_launch_raises_the_first,
                                      reload_keys, page_cancels_reload_key, history_keys,
                                      notice_when_no_handler, notice_when_the_address_is_too_long_to_hand_out,
                                      standard_error_empty_without_gpu,
                                      standard_error_empty_on_gl_path)})
