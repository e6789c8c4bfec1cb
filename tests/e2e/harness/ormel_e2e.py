"""End-to-end harness: the real ormel-desktop on a private X display and session bus.

A scenario file defines functions that take a `Context` and registers them with `main()`:

    import ormel_e2e as e2e

    def title(ctx):
        with ctx.session() as s:
            site = s.serve()
            app = s.launch(app_url=site.url("/"))
            window = app.window()
            e2e.check_equal(s.window_name(window), "Ormel Coaching")

    if __name__ == "__main__":
        e2e.main({"title": title})

Each run has a temporary HOME and XDG directories, its own Xvfb display (chosen by Xvfb itself
through -displayfd, so runs can go in parallel), a private session bus (the whole scenario runs
under dbus-run-session) and, on request, the openbox window manager. Pages report to the loopback
server with POST /__report (see REPORT_JS). Processes are stopped by their own pid.

The services that the private bus starts on demand (the accessibility bus, dconf) run in the
session too: on its display, with its HOME and XDG directories. The desktop portals are left off
that bus, so that no scenario depends on whether the machine has them installed (and their
document portal mounts nothing); a scenario that needs a portal brings its own (menu's
fake_portal).

Scenarios wait on conditions, never on the clock: every wait has the same generous bound
(PATIENCE), so a busy or small machine makes a scenario slower, not failing. Windows are looked
up by the program's process id AND a name, among the windows the window manager manages (the
main window, dialogs) or among the popups (menus, tooltips), freshly before each use; keys go
through XTEST to the window that has the keyboard focus, once the intended window has it.

With --session wayland (the scenarios registered as e2e.<name>.wayland) the same scenario runs
in a WaylandSession instead: sway on a headless output, no X display; the methods a scenario
calls (windows, focus, keys, the pointer, pixels, geometry) are the same, and `ctx.wayland`
tells a scenario where the two desktops differ.

ORMEL_E2E_GL_PATH=1 runs every scenario with the program on the GL rendering path that it takes
on a machine with a GPU: the session sets WEBKIT_DISABLE_DMABUF_RENDERER=0, which the program
leaves as the user's choice of rendering.
"""

import argparse
import ctypes
import errno
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from xml.sax.saxutils import escape as xml_escape

HERE = os.path.dirname(os.path.abspath(__file__))
SITE_DIR = os.path.join(HERE, "..", "site")
sys.path.insert(0, SITE_DIR)

import serve  # noqa: E402  (the loopback server)

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080

# The bound of every wait on a condition, in seconds. Generous on purpose: what is awaited takes a
# second or two on a quiet machine, and only a defect keeps it from happening at all. A scenario's
# own time limit is ctest's TIMEOUT (e2e.cmake).
PATIENCE = 60.0

# Put in a page's <head> to report results: report({event: "loaded", ...}). Each report travels
# as a request of its own, and two can arrive in either order: each carries when it was sent and
# its number in its document (for two sent in the same instant), and the site keeps them in the
# order they were sent.
REPORT_JS = """
<script>
  var reportsSent = reportsSent || 0;
  function report(obj) {
    const sent = {__sent: [performance.timeOrigin + performance.now(), ++reportsSent]};
    return fetch('/__report', {method: 'POST', body: JSON.stringify(Object.assign(sent, obj)), keepalive: true});
  }
</script>
"""


# Put in a page that calls the shell, after REPORT_JS: collects the console's warnings and errors
# (window.warnings, window.errors), settles promises into plain records (settle), and reports an
# exception of the page's own as a "page-error" event (fail).
CALLS_JS = """
<script>
  window.warnings = [];
  window.errors = [];
  for (const [name, sink] of [['warn', warnings], ['error', errors]]) {
    const original = console[name];
    console[name] = function (...args) { sink.push(args.map(String).join(' ')); return original.apply(console, args); };
  }
  async function settle(promise) {
    try { return {ok: true, value: await promise}; } catch (e) { return {ok: false, value: String(e)}; }
  }
  function fail(e) { report({event: 'page-error', error: String(e && e.stack || e)}); }
</script>
"""


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what="value"):
    if actual != expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


def wait_until(predicate, timeout=PATIENCE, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value, which is returned. `what` names the
    condition in the failure; a callable is asked at that moment (so it can show the last state)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def wait_asking(done, ask, timeout=PATIENCE, what="condition", every=1.0):
    """Polls `done` like wait_until, calling `ask` first and again every `every` seconds while it
    is not: for a request that can go unheeded (a focus asked for too early, a window manager
    still setting itself up)."""
    asked = [None]

    def answered():
        if done():
            return True
        if asked[0] is None or time.monotonic() - asked[0] > every:
            asked[0] = time.monotonic()
            ask()
        return False
    return wait_until(answered, timeout, 0.05, what)


# The background of the window's own pages (offline, stopped) and of the placeholder page.
OWN_PAGE_BACKGROUND = (0x0b, 0x0f, 0x16)


def shows_own_page(session, window):
    """The window shows one of its own pages: their background fills it."""
    return session.pixel(window, 40, 40) == OWN_PAGE_BACKGROUND


def centred_on_screen(geometry, tolerance=30):
    """The window at `geometry` (x, y, width, height) is centred on the screen to within
    `tolerance` pixels: under a window manager, its frame shifts the client a little."""
    x, y, width, height = geometry
    return (abs(x + width // 2 - SCREEN_WIDTH // 2) <= tolerance
            and abs(y + height // 2 - SCREEN_HEIGHT // 2) <= tolerance)


class App:
    """A started ormel-desktop process."""

    def __init__(self, session, proc, stdout_path, stderr_path):
        self.session = session
        self.proc = proc
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    @property
    def pid(self):
        return self.proc.pid

    def window(self, timeout=PATIENCE):
        """The X id of the program's main window: its mapped top-level window that is transient
        for no other (dialogs are). Looked up afresh on each call."""
        def find():
            if self.proc.poll() is not None:
                raise Failure("the program ended (status %s) before showing a window\n%s"
                              % (self.proc.returncode, self.stderr()))
            return self.session.main_window(self.pid)
        return wait_until(find, timeout, 0.1, "the program's window")

    def windows(self):
        """The program's mapped top-level windows that a window manager manages: the main window
        and its dialogs, bottom to top."""
        return self.session.windows(self.pid)

    def popups(self):
        """The program's mapped popups: menus, tooltips, completion lists."""
        return self.session.windows(self.pid, popups=True)

    def wait_new_window(self, known, what="a new window of the program"):
        """Waits for a managed window of the program that is not among `known`, and returns it."""
        def find():
            if self.proc.poll() is not None:
                raise Failure("the program ended (status %s)" % self.proc.returncode)
            fresh = [w for w in self.windows() if w not in known]
            return fresh[0] if fresh else None
        return wait_until(find, what=what)

    def wait_exit(self, timeout=PATIENCE):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %.0f s" % timeout)

    def signal(self, signum):
        self.proc.send_signal(signum)

    def stderr(self):
        try:
            with open(self.stderr_path, "r", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Session:
    """A private desktop: temporary home, Xvfb display, optional window manager."""

    def __init__(self, ctx, window_manager=False):
        self.ctx = ctx
        self.window_manager = window_manager
        self.dir = None
        self.env = None
        self.display = None
        self._procs = []
        self._sites = []
        self._apps = []
        self._port_locks = []

    # -- set-up and tear-down --------------------------------------------------------------------

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="ormel-e2e-")
        home = os.path.join(self.dir, "home")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "ORMEL_APP_URL", "GDK_", "GTK_", "WEBKIT_", "LC_"))
               and k not in ("LANG", "LANGUAGE")}
        env.update({
            # The program speaks the session's language: English here, whatever the machine's
            # own locale, unless a scenario sets another.
            "LANG": "C.UTF-8",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"),
            "GSETTINGS_BACKEND": "memory",
        })
        if os.environ.get("ORMEL_E2E_GL_PATH") == "1":
            env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "0"
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.env = env
        self._start_display()
        if self.window_manager:
            self._start_window_manager()
        return self

    def __exit__(self, kind, value, tb):
        for app in self._apps:
            app.stop()
        for site in self._sites:
            site.stop()
        for lock in self._port_locks:
            lock.close()
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if kind is not None:
            for app in self._apps:
                sys.stderr.write("---- program stderr (%s) ----\n%s\n" % (app.stderr_path, app.stderr()[-6000:]))
        if os.environ.get("ORMEL_E2E_KEEP"):
            sys.stderr.write("kept %s\n" % self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.dir, "xvfb.log"), "wb")
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        os.close(write_fd)
        self._procs.append(proc)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or proc.poll() is not None:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb closed its display pipe")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self._share_with_bus()

    # What the services that the private bus starts on demand need to be part of this session.
    DISPLAY_VARIABLE = "DISPLAY"
    BUS_ACTIVATION_VARIABLES = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND")

    def _share_with_bus(self):
        """Gives the services that the private bus starts from now on this session's display, home
        and XDG directories: the bus was started before the display existed, with the caller's
        environment (no DISPLAY, the real HOME)."""
        if os.environ.get("ORMEL_E2E_PRIVATE_BUS") != "1":
            return
        self.run(["dbus-update-activation-environment"]
                 + ["%s=%s" % (k, self.env[k]) for k in (self.DISPLAY_VARIABLE,) + self.BUS_ACTIVATION_VARIABLES])

    def _start_window_manager(self):
        log = open(os.path.join(self.dir, "openbox.log"), "wb")
        proc = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL)
        self._procs.append(proc)
        # openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
                   what="openbox to start", interval=0.1)
        self._settle_window_manager_keys()

    def _settle_window_manager_keys(self):
        """The first key sent through XTEST after openbox has started tells it the keyboard map
        changed; it then gives up its key grabs and takes them again, one round trip each, and a
        key that comes in between goes to the focused window instead (an Alt+F4 then closes
        nothing). So a key with no binding goes first, here, and openbox is asked to change its
        number of desktops and back: it handles those requests after the map change, so once the
        root shows the count back, its grabs are in place again. A request that comes while openbox
        is still setting itself up can go unheeded, so each is asked again until it shows."""
        self.run(["xdotool", "key", "shift"])
        count = wait_until(self.desktop_count, what="openbox to count its desktops")
        for wanted in (count + 1, count):
            wait_asking(lambda: self.desktop_count() == wanted,
                        lambda: self.run(["xdotool", "set_num_desktops", str(wanted)]),
                        what="openbox to have %d desktops" % wanted)

    def desktop_count(self):
        m = re.search(r"= (\d+)", self.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], check=False))
        return int(m.group(1)) if m else None

    # -- tools ----------------------------------------------------------------------------------

    def run(self, argv, check=True, timeout=PATIENCE):
        """Runs a tool on this display; returns its standard output."""
        try:
            done = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %.0f s" % (" ".join(argv), timeout))
        if check and done.returncode != 0:
            raise Failure("%s failed (%d): %s" % (argv[0], done.returncode, done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def serve(self, port=0):
        """Starts a loopback server for the demo site and the scenario's pages, on a free port
        (0), or on `port`: that one is claimed for the whole session through a lock file that
        every run on this machine takes (two test runs, or two build trees whose ports collide,
        take turns), and bound as soon as whoever else holds it lets it go."""
        if port:
            self._claim_port(port)

        def bind():
            try:
                return serve.Site(port=port)
            except OSError as e:
                if e.errno != errno.EADDRINUSE or not port:
                    raise
                return None
        site = wait_until(bind, interval=0.2, what="port %d on 127.0.0.1 to be free" % port).start()
        self._sites.append(site)
        return site

    def _claim_port(self, port):
        # In /tmp itself, whatever TMPDIR says: every run on the machine must meet there.
        lock = open("/tmp/ormel-e2e-port-%d.lock" % port, "a")

        def take():
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                return False
        # Another run's scenario on this port lasts a few seconds; a few of them in a row, longer.
        wait_until(take, 4 * PATIENCE, 0.2, "the other e2e run on port %d to finish" % port)
        self._port_locks.append(lock)

    def launch(self, app_url=None, binary=None, env=None, unset_app_url=False, argv=(), unset=()):
        """Starts the program, with the arguments `argv`. `app_url` (str or bytes) becomes
        ORMEL_APP_URL; the variables named in `unset` are left out of its environment."""
        full_env = {k.encode(): v.encode() for k, v in self.env.items() if k not in unset}
        if app_url is not None and not unset_app_url:
            full_env[b"ORMEL_APP_URL"] = app_url if isinstance(app_url, bytes) else app_url.encode()
        for k, v in (env or {}).items():
            full_env[k.encode()] = v if isinstance(v, bytes) else v.encode()
        n = len(self._apps)
        out = os.path.join(self.dir, "app%d.out" % n)
        err = os.path.join(self.dir, "app%d.err" % n)
        proc = subprocess.Popen([binary or self.ctx.binary] + list(argv), env=full_env, stdin=subprocess.DEVNULL,
                                stdout=open(out, "wb"), stderr=open(err, "wb"), cwd=self.dir)
        app = App(self, proc, out, err)
        self._apps.append(app)
        return app

    def launch_window(self, app_url, **options):
        """Starts the program on `app_url` (with launch()'s other `options`) and returns it with its
        main window, once the window shows."""
        app = self.launch(app_url=app_url, **options)
        return app, app.window()

    def launch_focused(self, site, path="/"):
        """Starts the program on `site`'s `path` and returns it with its main window once the page
        has the keyboard focus: the page reports "focused" when it gains it."""
        app, window = self.launch_window(site.url(path))
        self.focus(window)
        site.wait_event("focused")
        return app, window

    # -- windows ------------------------------------------------------------------------------
    #
    # xdotool's search conditions are ORed unless --all is given: without it, "--pid P --name ."
    # is any named window on the display, whoever's it is. Everything here ANDs them.

    def main_window(self, pid):
        """The main window of process `pid` (its managed window that is a dialog of no other),
        or None."""
        mains = [w for w in self.windows(pid) if self.transient_for(w) is None]
        return mains[0] if mains else None

    def windows(self, pid, popups=False):
        """The mapped top-level windows of process `pid` that have a name, bottom to top: those
        a window manager manages (main windows, dialogs), or with popups=True the
        override-redirect ones (menus, tooltips, completion lists)."""
        out = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "."],
                       check=False)
        found = []
        for w in (int(x) for x in out.split()):
            attributes = self.window_attributes(w)
            if attributes and attributes["viewable"] and attributes["override_redirect"] == popups:
                found.append(w)
        return found

    def window_attributes(self, window):
        """{"viewable": bool, "override_redirect": bool}, or None once the window is gone."""
        done = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=PATIENCE)
        if done.returncode != 0:
            return None
        out = done.stdout.decode(errors="replace")
        return {"viewable": "Map State: IsViewable" in out,
                "override_redirect": "Override Redirect State: yes" in out}

    def exists(self, window):
        return self.window_attributes(window) is not None

    def transient_for(self, window):
        """The window that `window` is a dialog of, or None."""
        m = re.search(r"window id # (0x[0-9a-fA-F]+)",
                      self.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False))
        return int(m.group(1), 16) if m else None

    def focused_window(self):
        """The window that has the keyboard focus (None: none, or the root)."""
        out = self.run(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else None

    def active_window(self):
        """The window the window manager holds active (_NET_ACTIVE_WINDOW; None: none)."""
        m = re.search(r"window id # (0x[0-9a-fA-F]+)", self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False))
        return int(m.group(1), 16) if m else None

    def focus(self, window, timeout=PATIENCE):
        """Returns once `window` has the keyboard focus, asking for it (through the window manager
        when there is one) until it has. Under the window manager the focus counts once the manager
        holds the window active too: only then do its own key bindings (Alt+F4) act on the window."""
        def focused():
            if self.focused_window() == window and (not self.window_manager or self.active_window() == window):
                return True
            if not self.exists(window):
                raise Failure("window %d is gone while waiting for it to have the focus" % window)
            return False
        wait_asking(focused,
                    lambda: self.run(["xdotool", "windowactivate" if self.window_manager else "windowfocus",
                                      str(window)], check=False),
                    timeout, "window %d to have the keyboard focus" % window)

    def key(self, window, *keys):
        """Presses `keys` (xdotool key names, one after the other) once `window` has the keyboard
        focus. They go through XTEST to the focused window: a key that closes its window is not
        followed by an event sent to a window that no longer exists."""
        self.focus(window)
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def key_down(self, key):
        """Holds `key` down on the focused window until key_up."""
        self.run(["xdotool", "keydown", key])

    def key_up(self, key):
        self.run(["xdotool", "keyup", key], check=False)

    def type_text(self, window, text, delay_ms=20):
        """Types `text` into `window` once it has the keyboard focus (through XTEST, as key)."""
        self.focus(window)
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), text])

    def window_name(self, window):
        out = self.run(["xprop", "-id", str(window), "_NET_WM_NAME"])
        m = re.search(r'=\s*"(.*)"', out)
        return m.group(1) if m else None

    def normal_hints(self, window):
        return self.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])

    def min_size(self, window):
        m = re.search(r"minimum size: (\d+) by (\d+)", self.normal_hints(window))
        return (int(m.group(1)), int(m.group(2))) if m else None

    def geometry(self, window):
        """(x, y, width, height) of the window itself, in root coordinates."""
        out = self.run(["xwininfo", "-id", str(window)])
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(label), out, re.M)
            values[key] = int(m.group(1))
        return values["x"], values["y"], values["width"], values["height"]

    def pixel(self, window, x, y):
        """The colour (r, g, b) at `x`,`y` inside `window`, as the screen shows it."""
        out = self.run(["import", "-window", str(window), "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"])
        # "0,0: (255,0,0)  #FF0000  red"
        inside = out.split("(", 2)[1].split(")")[0]
        return tuple(int(float(v)) for v in inside.split(",")[:3])

    def window_state(self, window):
        """The window manager's _NET_WM_STATE of `window`, as xprop writes it."""
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)

    def full_screen(self, window):
        return "_NET_WM_STATE_FULLSCREEN" in self.window_state(window)

    def hide(self, window):
        """Takes `window` off the screen the window manager's way (minimised)."""
        self.run(["xdotool", "windowminimize", str(window)])

    def click(self, window, x, y, button=1):
        """Moves the pointer to `x`,`y` inside `window` and clicks `button` there (1 left, 3
        right, 8 back, 9 forward)."""
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", str(button)])

    def pointer_move(self, window, x, y):
        """Moves the pointer to `x`,`y` inside `window`."""
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)])

    def pointer_to(self, x, y):
        """Moves the pointer to `x`,`y` of the screen."""
        self.run(["xdotool", "mousemove", str(x), str(y)])

    def move_window(self, window, x, y):
        """Asks for `window` to be at `x`,`y` of the screen."""
        self.run(["xdotool", "windowmove", str(window), str(x), str(y)])

    def pointer_button(self, button, pressed):
        """Presses (or lets go of) `button` where the pointer is."""
        self.run(["xdotool", "mousedown" if pressed else "mouseup", str(button)])

    def resize(self, window, width, height):
        """Asks for `window` to be `width` x `height` (the window manager, or without one the X
        server, applies it)."""
        self.run(["xdotool", "windowsize", str(window), str(width), str(height)])

    def close_like_window_manager(self, window):
        """Sends the window a WM_DELETE_WINDOW request, as a close button does."""
        self.run([self.ctx.wm_close, str(window)])

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])


class WaylandSession(Session):
    """A private Wayland desktop: the sway compositor on a headless output, with a seat whose
    keyboard and pointer the scenario drives, and no X display at all.

    sway will not run as root, so it runs as the unprivileged user `nobody` with a runtime folder
    of its own; the program, running as the caller, reaches its socket through a link in the
    session's runtime folder (the web engine's sandbox binds the socket found there). The
    compositor is always the window manager: it places windows (floating, so that they keep the
    size they ask for), gives them the focus and closes them. Windows are sway's containers,
    looked up afresh in its tree (`swaymsg -t get_tree`) by the program's process id; the first
    the process opened is its main window. Keys and the pointer go through a virtual keyboard and
    pointer that stay on the seat for the whole session (ormel-e2e-wayland-input), each command
    answered once the compositor has handled it."""

    DISPLAY_VARIABLE = "WAYLAND_DISPLAY"
    SOCKET = "wayland-ormel"
    # The user the compositor runs as: it refuses root.
    COMPOSITOR_UID = 65534
    BUTTON_CODES = {1: 272, 2: 274, 3: 273, 8: 275, 9: 276}

    def __init__(self, ctx, window_manager=False, scale=1):
        super().__init__(ctx, window_manager)
        self.scale = scale
        self._sway_env = None
        self._input = None

    def _start_display(self):
        self.env.pop("DISPLAY", None)
        home = tempfile.mkdtemp(prefix="ormel-e2e-sway-")
        self._compositor_dir = home
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(home, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution %dx%d position 0 0 scale %d\n"
                    "default_border none\ndefault_floating_border none\n"
                    "for_window [app_id=\".*\"] floating enable\n"
                    "focus_on_window_activation focus\n"
                    # Closes the focused window, as on the desktops users run.
                    "bindsym Mod1+F4 kill\n"
                    "xwayland disable\n" % (SCREEN_WIDTH * self.scale, SCREEN_HEIGHT * self.scale, self.scale))
        for path in (home, runtime, config):
            os.chown(path, self.COMPOSITOR_UID, self.COMPOSITOR_UID)
        log = open(os.path.join(self.dir, "sway.log"), "wb")
        proc = subprocess.Popen(
            ["setpriv", "--reuid=%d" % self.COMPOSITOR_UID, "--regid=%d" % self.COMPOSITOR_UID, "--clear-groups",
             "env", "-i", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin",
             "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
             # A kept session keeps sway's debug log: what it made of each request.
             "sway", "-c", config] + (["-d"] if os.environ.get("ORMEL_E2E_KEEP") else []),
            stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        self._procs.append(proc)

        def sockets():
            if proc.poll() is not None:
                raise Failure("sway ended (status %s): see %s" % (proc.returncode, log.name))
            names = os.listdir(runtime)
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return (ipc[0], wayland[0]) if ipc and wayland else None
        ipc, wayland = wait_until(sockets, what="sway's sockets")
        os.link(os.path.join(runtime, wayland), os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET))
        self.display = self.SOCKET
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self._sway_env = dict(self.env, SWAYSOCK=os.path.join(runtime, ipc))
        # sway answers on its IPC socket once its configuration is applied.
        wait_until(lambda: subprocess.run(["swaymsg", "-t", "get_version"], env=self._sway_env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
                   what="sway to answer")
        self._start_input()
        self._share_with_bus()

    def _start_input(self):
        log = open(os.path.join(self.dir, "input.log"), "wb")
        self._input = subprocess.Popen(
            [os.environ["ORMEL_E2E_WAYLAND_INPUT"], "%dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT)], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        self._procs.append(self._input)
        self._answer("ready")

    def _answer(self, expected):
        line = self._input.stdout.readline().decode().strip()
        if line != expected:
            raise Failure("the seat's input helper said %r, not %r" % (line, expected))

    def _send(self, command, lines=0):
        """Sends `command` to the seat's input helper; returns the `lines` it answers before "ok"."""
        self._input.stdin.write((command + "\n").encode())
        self._input.stdin.flush()
        said = [self._input.stdout.readline().decode().strip() for _ in range(lines)]
        self._answer("ok")
        return said

    def activation_token(self):
        """A new activation token from the compositor, as a launcher hands one to the program it
        starts (XDG_ACTIVATION_TOKEN)."""
        return self._send("token", lines=1)[0]

    def _start_window_manager(self):
        pass

    def __exit__(self, kind, value, tb):
        if self._input is not None and self._input.poll() is None:
            self._input.stdin.close()
        try:
            return super().__exit__(kind, value, tb)
        finally:
            shutil.rmtree(self._compositor_dir, ignore_errors=True)

    # -- the compositor's tree --------------------------------------------------------------------

    def swaymsg(self, *argv):
        done = subprocess.run(["swaymsg"] + list(argv), env=self._sway_env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=PATIENCE)
        if done.returncode != 0:
            raise Failure("swaymsg %s failed (%d): %s%s" % (" ".join(argv), done.returncode,
                                                            done.stdout.decode(errors="replace"),
                                                            done.stderr.decode(errors="replace")))
        return json.loads(done.stdout)

    def views(self):
        """Every window in sway's tree, shown or not (minimised ones sit in the scratchpad)."""
        found = []

        def walk(node, scratch):
            scratch = scratch or node.get("name") == "__i3_scratch"
            if node.get("pid") and node["type"] in ("con", "floating_con"):
                found.append(dict(node, scratch=scratch))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, scratch)
        walk(self.swaymsg("-t", "get_tree"), False)
        return found

    def view(self, window):
        return next((v for v in self.views() if v["id"] == window), None)

    def main_window(self, pid):
        ids = self.windows(pid)
        return min(ids) if ids else None

    def windows(self, pid, popups=False):
        """The shown windows of process `pid` with a title, oldest first. Popups (menus) are
        surfaces of their window's own on Wayland, not in the compositor's tree: none here."""
        if popups:
            return []
        return sorted(v["id"] for v in self.views() if v["pid"] == pid and v.get("name") and v["visible"])

    def window_attributes(self, window):
        v = self.view(window)
        return None if v is None else {"viewable": bool(v["visible"]), "override_redirect": False}

    def transient_for(self, window):
        return None

    def focused_window(self):
        return next((v["id"] for v in self.views() if v["focused"]), None)

    active_window = focused_window

    def focus(self, window, timeout=PATIENCE):
        """Returns once `window` has the keyboard focus, asking sway for it until it has: sway
        gives the window the seat's keyboard as it marks it focused."""
        def focused():
            v = self.view(window)
            if v is None:
                raise Failure("window %d is gone while waiting for it to have the focus" % window)
            return v["focused"]
        wait_asking(focused, lambda: self.swaymsg("[con_id=%d]" % window, "focus"),
                    timeout, "window %d to have the keyboard focus" % window)

    def key(self, window, *keys):
        self.focus(window)
        for k in keys:
            self._send("key " + k)

    def key_down(self, key):
        self._send("down " + key)

    def key_up(self, key):
        self._send("up " + key)

    def type_text(self, window, text, delay_ms=20):
        self.focus(window)
        self._send("type " + text)

    def window_name(self, window):
        v = self.view(window)
        return v.get("name") if v else None

    def app_id(self, window):
        """The application id the window gave the compositor: the desktop entry it finds the
        window's icon and name by."""
        v = self.view(window)
        return v.get("app_id") if v else None

    def full_screen(self, window):
        return self.view(window)["fullscreen_mode"] != 0

    def hide(self, window):
        """sway has no minimised windows: a window off the screen is one on another workspace."""
        self.swaymsg("[con_id=%d]" % window, "move", "container", "to", "workspace", "elsewhere")

    def min_size(self, window):
        """Wayland has no hints to read back: a window's minimum shows only in how the compositor
        resizes it."""
        return None

    def geometry(self, window):
        """(x, y, width, height) of the window in the layout's logical pixels."""
        r = self.view(window)["rect"]
        return r["x"], r["y"], r["width"], r["height"]

    def click(self, window, x, y, button=1):
        self.pointer_move(window, x, y)
        self.pointer_button(button, True)
        self.pointer_button(button, False)

    def pointer_move(self, window, x, y):
        wx, wy = self.geometry(window)[:2]
        self.pointer_to(wx + x, wy + y)

    def pointer_to(self, x, y):
        self._send("move %d %d" % (x, y))

    def move_window(self, window, x, y):
        self.swaymsg("[con_id=%d]" % window, "move", "position", str(x), str(y))

    def pointer_button(self, button, pressed):
        self._send("%s %d" % ("press" if pressed else "release", self.BUTTON_CODES[button]))

    def resize(self, window, width, height):
        self.swaymsg("[con_id=%d]" % window, "resize", "set", str(width), str(height))

    def close_like_window_manager(self, window):
        """Asks the window to close, as sway's kill does (the toplevel's close request)."""
        self.swaymsg("[con_id=%d]" % window, "kill")

    def pixel(self, window, x, y):
        """The colour (r, g, b) at `x`,`y` inside `window`, in logical pixels, as the output
        shows it."""
        return tuple(self.device_pixels(window, x, y, 1, 1, scale=1)[0][0])

    def device_pixels(self, window, x, y, width, height, scale=None):
        """The output's pixels of the `width` x `height` logical pixels at `x`,`y` inside
        `window`: rows of (r, g, b), at the output's scale (or `scale`)."""
        w, h, data = self.device_picture(window, x, y, width, height, scale)
        return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    def device_picture(self, window, x, y, width, height, scale=None):
        """As device_pixels, for a picture too large to hold as tuples: (its width and height in
        device pixels, their bytes r, g, b row by row)."""
        # The headless output draws the pointer into its picture, where X leaves it out: it goes
        # to the layout's last pixel first, from where its image falls off the screen.
        self._send("move %d %d" % (SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1))
        wx, wy = self.geometry(window)[:2]
        done = subprocess.run(["grim", "-s", str(scale or self.scale), "-g", "%d,%d %dx%d" % (wx + x, wy + y, width, height),
                               "-t", "ppm", "-"],
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=PATIENCE)
        if done.returncode != 0:
            raise Failure("grim failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")))
        # A binary PPM: "P6", its width, height and largest value, one white space after each;
        # the pixels' first byte may itself be a white space.
        _, w, h, rest = done.stdout.split(maxsplit=3)
        return int(w), int(h), rest[rest.index(b"255") + 4:]

    def screenshot(self, path):
        self.run(["grim", path])


class Context:
    def __init__(self, binary, wm_close, session_kind="x11"):
        self.binary = binary
        self.wm_close = wm_close
        self.session_kind = session_kind

    @property
    def wayland(self):
        return self.session_kind == "wayland"

    def session(self, window_manager=False, scale=1):
        """A private desktop of the scenario's kind. On Wayland the compositor is always the
        window manager; `scale` is the Wayland output's."""
        if self.wayland:
            return WaylandSession(self, window_manager, scale)
        return Session(self, window_manager)


def descendants(root):
    """Every process whose parent chain leads to `root`."""
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        kids.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(name))
    out, todo = [], list(kids.get(root, []))
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(kids.get(pid, []))
    return out


def web_process_environment(app):
    """The environment of the program's web process, which it passes on from the program."""
    def find():
        for pid in descendants(app.pid):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() != "WebKitWebProces":
                        continue
                with open("/proc/%d/environ" % pid, "rb") as f:
                    raw = f.read()
            except OSError:
                continue
            env = {}
            for item in raw.split(b"\0"):
                key, sep, value = item.partition(b"=")
                if sep:
                    env[key.decode(errors="replace")] = value.decode(errors="replace")
            return env
        return None
    return wait_until(find, interval=0.1, what="the web process")


def mapped_files(pid):
    """The paths of the files process `pid` has mapped."""
    with open("/proc/%d/maps" % pid) as f:
        return {fields[5] for fields in (line.rstrip("\n").split(maxsplit=5) for line in f) if len(fields) == 6}


def process_state(pid):
    """The state letter of process `pid` ("R", "S", "Z", ...), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def running(pid):
    """The process exists and has not ended (an ended child waiting for its parent is a zombie)."""
    return process_state(pid) not in (None, "Z")


def process_name(pid):
    """The process's command name (/proc/PID/comm, at most 15 characters), or None."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def _descendants_of_self():
    return descendants(os.getpid())


# Session services the private bus does not start: the desktop portals. A machine has them or not;
# the scenarios must not depend on that, and the document portal would mount a FUSE file system.
LEFT_OFF_THE_BUS = ("org.freedesktop.portal.", "org.freedesktop.impl.portal.")

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<!-- The desktop's session bus (session.conf), with its own folder of services. -->
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%s</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def write_bus_config(directory):
    """Writes a session-bus configuration into `directory` and returns its path. Its services are
    this machine's session services (the XDG_DATA_DIRS folders', the first of each name winning,
    as the bus itself would choose) less LEFT_OFF_THE_BUS."""
    services = os.path.join(directory, "services")
    os.makedirs(services)
    data_dirs = [d for d in (os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share").split(":") if d]
    seen = set()
    for base in data_dirs + ["/usr/share"]:
        folder = os.path.join(base, "dbus-1", "services")
        try:
            entries = sorted(os.listdir(folder))
        except OSError:
            continue
        for entry in entries:
            if not entry.endswith(".service") or entry in seen:
                continue
            try:
                with open(os.path.join(folder, entry), errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            m = re.search(r"^Name=(\S+)", text, re.M)
            if not m or m.group(1) in seen:
                continue
            seen.update((entry, m.group(1)))
            if m.group(1).startswith(LEFT_OFF_THE_BUS):
                continue
            with open(os.path.join(services, entry), "w") as f:
                f.write(text)
    path = os.path.join(directory, "session.conf")
    with open(path, "w") as f:
        f.write(BUS_CONFIG % xml_escape(services))
    return path


def _wait_reaping_orphans(proc):
    """Waits for proc and returns its exit status, reaping on the way every orphan that ended
    under this process: as their reaper it must, or a long run leaves hundreds of zombies."""
    while True:
        pid, status = os.waitpid(-1, 0)
        if pid == proc.pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return proc.returncode


def run_on_private_bus():
    """Runs this script again under its own session bus and returns its exit status; the bus,
    and every service it started, ends with it.

    Services that the bus starts on demand (the accessibility bus, dconf) can outlive
    dbus-run-session. This process makes itself their reaper, so that they stay its
    descendants, and ends the ones left over by their process id; their output goes through a
    pipe that only this process reads, so a straggler cannot hold the test runner's output open.

    The bus knows the machine's session services less the desktop portals (write_bus_config);
    it starts with no XDG variables of the caller's, and each Session gives it its display and
    directories once it has them.
    """
    if os.environ.get("ORMEL_E2E_PRIVATE_BUS") == "1":
        return None
    pr_set_child_subreaper = 36
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_child_subreaper, 1, 0, 0, 0)
    bus_dir = tempfile.mkdtemp(prefix="ormel-e2e-bus-")
    config = write_bus_config(bus_dir)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["ORMEL_E2E_PRIVATE_BUS"] = "1"
    proc = subprocess.Popen(["dbus-run-session", "--config-file=" + config, "--", sys.executable] + sys.argv,
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def relay():
        for chunk in iter(lambda: proc.stdout.read1(65536), b""):
            sys.stdout.buffer.write(chunk)
            sys.stdout.buffer.flush()

    reader = threading.Thread(target=relay, daemon=True)
    reader.start()
    status = _wait_reaping_orphans(proc)
    leftovers = _descendants_of_self()
    for pid in leftovers:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) for p in leftovers):
        try:
            os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            pass
        time.sleep(0.05)
    for pid in leftovers:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    reader.join(5)
    shutil.rmtree(bus_dir, ignore_errors=True)
    return status


def main(scenarios):
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True, choices=sorted(scenarios))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--session", choices=("x11", "wayland"), default="x11")
    args = parser.parse_args()

    # The whole scenario runs on a private session bus: GTK 4.8 can crash when a window closes
    # on a display that advertises an accessibility bus while the process has no session bus.
    status = run_on_private_bus()
    if status is not None:
        sys.exit(status)

    wm_close = os.environ.get("ORMEL_E2E_WM_CLOSE", "")
    ctx = Context(os.path.abspath(args.binary), wm_close, args.session)
    try:
        scenarios[args.scenario](ctx)
    except Exception:  # noqa: BLE001  (every failure is reported the same way)
        traceback.print_exc()
        print("FAIL %s" % args.scenario)
        sys.exit(1)
    print("PASS %s" % args.scenario)
