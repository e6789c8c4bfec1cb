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

ORMEL_E2E_GL_PATH=1 runs every scenario with the program on the GL rendering path that it takes
on a machine with a GPU: the session sets WEBKIT_DISABLE_DMABUF_RENDERER=0, which the program
leaves as the user's choice of rendering.
"""

import argparse
import ctypes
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

HERE = os.path.dirname(os.path.abspath(__file__))
SITE_DIR = os.path.join(HERE, "..", "site")
sys.path.insert(0, SITE_DIR)

import serve  # noqa: E402  (the loopback server)

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080

# Put in a page's <head> to report results: report({event: "loaded", ...}).
REPORT_JS = """
<script>
  function report(obj) {
    return fetch('/__report', {method: 'POST', body: JSON.stringify(obj), keepalive: true});
  }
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


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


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

    def window(self, timeout=30.0):
        """The X id of the program's top-level window (found by its process id)."""
        def find():
            if self.proc.poll() is not None:
                raise Failure("the program ended (status %s) before showing a window\n%s"
                              % (self.proc.returncode, self.stderr()))
            out = self.session.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                    "--name", "."], check=False)
            ids = [int(x) for x in out.split()]
            return ids[0] if ids else None
        return wait_until(find, timeout, 0.1, "the program's window")

    def wait_exit(self, timeout=20.0):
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

    # -- set-up and tear-down --------------------------------------------------------------------

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="ormel-e2e-")
        home = os.path.join(self.dir, "home")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "ORMEL_APP_URL", "GDK_", "GTK_", "WEBKIT_"))}
        env.update({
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

    def _start_window_manager(self):
        log = open(os.path.join(self.dir, "openbox.log"), "wb")
        proc = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL)
        self._procs.append(proc)
        # openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
                   10, 0.1, "openbox to start")

    # -- tools ----------------------------------------------------------------------------------

    def run(self, argv, check=True, timeout=20):
        """Runs a tool on this display; returns its standard output."""
        done = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise Failure("%s failed (%d): %s" % (argv[0], done.returncode, done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def serve(self, port=0):
        """Starts a loopback server for the demo site and the scenario's pages."""
        site = serve.Site(port=port).start()
        self._sites.append(site)
        return site

    def launch(self, app_url=None, binary=None, env=None, unset_app_url=False):
        """Starts the program. `app_url` (str or bytes) becomes ORMEL_APP_URL."""
        full_env = {k.encode(): v.encode() for k, v in self.env.items()}
        if app_url is not None and not unset_app_url:
            full_env[b"ORMEL_APP_URL"] = app_url if isinstance(app_url, bytes) else app_url.encode()
        for k, v in (env or {}).items():
            full_env[k.encode()] = v if isinstance(v, bytes) else v.encode()
        n = len(self._apps)
        out = os.path.join(self.dir, "app%d.out" % n)
        err = os.path.join(self.dir, "app%d.err" % n)
        proc = subprocess.Popen([binary or self.ctx.binary], env=full_env, stdin=subprocess.DEVNULL,
                                stdout=open(out, "wb"), stderr=open(err, "wb"), cwd=self.dir)
        app = App(self, proc, out, err)
        self._apps.append(app)
        return app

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

    def close_like_window_manager(self, window):
        """Sends the window a WM_DELETE_WINDOW request, as a close button does."""
        self.run([self.ctx.wm_close, str(window)])

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])


class Context:
    def __init__(self, binary, wm_close):
        self.binary = binary
        self.wm_close = wm_close

    def session(self, window_manager=False):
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


def _descendants_of_self():
    return descendants(os.getpid())


def run_on_private_bus():
    """Runs this script again under its own session bus and returns its exit status; the bus,
    and every service it started, ends with it.

    Services that the bus starts on demand (portals, the accessibility bus) can outlive
    dbus-run-session. This process makes itself their reaper, so that they stay its
    descendants, and ends the ones left over by their process id; their output goes through a
    pipe that only this process reads, so a straggler cannot hold the test runner's output open.
    """
    if os.environ.get("ORMEL_E2E_PRIVATE_BUS") == "1":
        return None
    pr_set_child_subreaper = 36
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_child_subreaper, 1, 0, 0, 0)
    env = dict(os.environ, ORMEL_E2E_PRIVATE_BUS="1")
    proc = subprocess.Popen(["dbus-run-session", "--", sys.executable] + sys.argv, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def relay():
        for chunk in iter(lambda: proc.stdout.read1(65536), b""):
            sys.stdout.buffer.write(chunk)
            sys.stdout.buffer.flush()

    reader = threading.Thread(target=relay, daemon=True)
    reader.start()
    status = proc.wait()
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
    return status


def main(scenarios):
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True, choices=sorted(scenarios))
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()

    # The whole scenario runs on a private session bus: GTK 4.8 can crash when a window closes
    # on a display that advertises an accessibility bus while the process has no session bus.
    status = run_on_private_bus()
    if status is not None:
        sys.exit(status)

    wm_close = os.environ.get("ORMEL_E2E_WM_CLOSE", "")
    ctx = Context(os.path.abspath(args.binary), wm_close)
    try:
        scenarios[args.scenario](ctx)
    except Exception:  # noqa: BLE001  (every failure is reported the same way)
        traceback.print_exc()
        print("FAIL %s" % args.scenario)
        sys.exit(1)
    print("PASS %s" % args.scenario)
