"""Navigation policy, opening outside and the web view's behaviour, in the real engine.

What the program hands to the desktop is caught by a recording handler: the session's
mimeapps.list names a test .desktop entry for http, https, mailto, tel and sms, whose command
appends its arguments to a file. No real browser or mail client is ever started.

What a scenario checks was not handed out is settled by a sentinel: the page follows SENTINEL
last, and once its handler has run and no other handler is still running, every address the
program handed out before it has been recorded. The program hands out at most one address per
page without a click, so a sentinel that comes after another hand-out is followed on a real click
(SENTINEL_BUTTON, settled_by_click).
"""

import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

TITLE = "Ormel Coaching"
# The application id, which names its data folder, desktop entry and icon.
APP_ID = "com.ormelcoaching.desktop"
SCHEMES = ("http", "https", "mailto", "tel", "sms")
SENTINEL = "https://sentinel.example/done"
# A cold start on a busy machine can take a while before the first page reports.
FIRST_LOAD = 60

# Every page: a red background filling the window, an instance id, a report when the page is
# left, and helpers to follow a link the way a page script does.
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>%(title)s</title>%(report)s
<style>html,body{margin:0;height:100%%;background:#f00}
button{position:fixed;inset:0;width:100%%;height:100%%;background:#f00;border:0}</style>
<script>
  const id = Math.random().toString(36).slice(2);
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  function follow(href) {
    const a = document.createElement('a');
    a.href = href;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }
  addEventListener('pagehide', () => navigator.sendBeacon('/__report',
      JSON.stringify({event: 'left', id, href: location.href})));
  addEventListener('load', () => report({event: 'loaded', id, href: location.href}));
</script></head><body>%(body)s<script>%(script)s</script></body></html>"""


def page(script="", body="", title="page"):
    return PAGE % {"title": title, "report": e2e.REPORT_JS, "body": body, "script": script}


# A full-window button that follows the sentinel when clicked.
SENTINEL_BUTTON = "<button onclick=\"follow('%s')\">sentinel</button>" % SENTINEL


# ---- the recording handler -------------------------------------------------------------------

# What the program may set for its own rendering, and the start address it was given (which may
# hold a password): a handler must see the user's values instead (none for the start address).
RENDERING_VARIABLES = ("GDK_DEBUG", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE", "ORMEL_APP_URL")
# How a desktop hands a program its launch's activation token, and the display it is on.
LAUNCH_VARIABLES = ("XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "DISPLAY", "WAYLAND_DISPLAY")
# The token the program is launched with in the scenarios that look at what a handler is given.
SPENT_TOKEN = "the-programs-own-launch-token"


def record_variables(variables, path):
    """The handler's shell line that appends the values of `variables` to `path`, tab-separated,
    "<unset>" for one that is not set (the shell's IFS is a tab by then)."""
    return "printf '%%s\\n' \"%s\" >> \"%s\"\n" % ("\t".join("${%s-<unset>}" % v for v in variables), path)


def recorded_variables(path):
    """The rows record_variables wrote to `path`, one per call, each a list of values."""
    try:
        with open(path) as f:
            return [line.split("\t") for line in f.read().splitlines()]
    except FileNotFoundError:
        return []


class Recorder:
    """A default handler for SCHEMES that writes one line per call: when the call's process
    started (clock ticks since boot, then its process id), the number of arguments, then the
    arguments, all joined by tabs; to a second file, the RENDERING_VARIABLES it was started
    with; to a third, the signals it was started with blocked; to a fourth, its LAUNCH_VARIABLES.
    Handlers run on their own, so they
    may write out of turn: the start times give the order in which the program started them."""

    def __init__(self, session):
        self.path = os.path.join(session.dir, "opened.txt")
        self.environment_path = os.path.join(session.dir, "handler-environment.txt")
        self.masks_path = os.path.join(session.dir, "handler-blocked-signals.txt")
        self.launch_path = os.path.join(session.dir, "handler-launch.txt")
        self.script = script = os.path.join(session.dir, "record-handler")
        with open(script, "w") as f:
            f.write('#!/bin/sh\n')
            # First, and with built-ins only: the shell blocks every signal while it waits for a
            # child, so a child reading the shell's mask could see that one instead.
            f.write('while read -r field value; do [ "$field" != SigBlk: ] || printf \'%%s\\n\' "$value" >> "%s"; '
                    'done < /proc/$$/status\n' % self.masks_path)
            f.write('count=$#\nIFS="$(printf \'\\t\')"\nargs="$*"\n')
            # Field 22 of /proc/PID/stat, counted after the command name in parentheses.
            f.write('stat=$(cat /proc/$$/stat)\nIFS=" "\nset -f\nset -- ${stat##*) }\nstart=${20}\n')
            f.write('IFS="$(printf \'\\t\')"\n')
            f.write(record_variables(RENDERING_VARIABLES, self.environment_path))
            f.write(record_variables(LAUNCH_VARIABLES, self.launch_path))
            f.write('printf \'%%s\\t%%s\\t%%s\\t%%s\\n\' "$start" "$$" "$count" "$args" >> "%s"\n' % self.path)
        os.chmod(script, 0o755)
        apps = os.path.join(session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "ormel-test-recorder.desktop"), "w") as f:
            # A browser's entry asks for startup notification, and so gets an activation token.
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%u\nStartupNotify=true\nMimeType=%s\n"
                    % (script, "".join("x-scheme-handler/%s;" % s for s in SCHEMES)))
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for s in SCHEMES:
                f.write("x-scheme-handler/%s=ormel-test-recorder.desktop\n" % s)

    def opened(self):
        """The addresses handed to the desktop so far, in the order the program handed them out;
        each call had one argument."""
        try:
            with open(self.path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        calls = []
        for line in lines:
            start, pid, count, args = line.split("\t", 3)
            e2e.check_equal(count, "1", "number of arguments given to the handler for %r" % args)
            calls.append((int(start), int(pid), args))
        return [args for _, _, args in sorted(calls)]

    def running(self):
        """Handlers started and not yet done."""
        mine = self.script.encode()
        busy = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % name, "rb") as f:
                    if mine in f.read().split(b"\0") and e2e.running(int(name)):
                        busy.append(int(name))
            except OSError:
                continue
        return busy

    def environments(self):
        """For each call, the values of RENDERING_VARIABLES the handler saw ("<unset>" if none)."""
        return [tuple(row) for row in recorded_variables(self.environment_path)]

    def launches(self):
        """For each call, the LAUNCH_VARIABLES the handler was started with, by name (None if unset)."""
        return [{name: (None if value == "<unset>" else value) for name, value in zip(LAUNCH_VARIABLES, row)}
                for row in recorded_variables(self.launch_path)]

    def blocked_signals(self):
        """For each call, the signal numbers the handler was started with blocked."""
        try:
            with open(self.masks_path) as f:
                masks = [int(line, 16) for line in f.read().splitlines()]
        except FileNotFoundError:
            return []
        return [{n for n in range(1, 65) if bits & (1 << (n - 1))} for bits in masks]

    def wait_opened(self, address):
        e2e.wait_until(lambda: address in self.opened(), interval=0.05,
                       what=lambda: "%s to be handed to the desktop (so far: %r)" % (address, self.opened()))

    def quiet(self):
        """What was opened, once every handler started so far has finished: the program starts
        a handler (exec included) before it goes on, so this covers everything it handed out
        before whatever the caller saw it do."""
        e2e.wait_until(lambda: not self.running(), what="the handlers started so far to finish")
        return self.opened()

    def settled(self):
        """What was opened before the sentinel link, which the page follows last (so what the
        program handed out before it)."""
        self.wait_opened(SENTINEL)
        return [a for a in self.quiet() if a != SENTINEL]


def settled_by_click(session, app, recorder):
    """Clicks the page's SENTINEL_BUTTON; returns what was handed out before it."""
    click_page(session, app)
    return recorder.settled()


def start(session, site, path="/", app_url=None, env=None):
    recorder = Recorder(session)
    app = session.launch(app_url=app_url or site.url(path), env=env)
    return recorder, app


def check_launch_tokens(session, launches, count):
    """Each handler started on the program's display with a startup token of its own, made for its
    launch (GIO hands it over as DESKTOP_STARTUP_ID), never with the program's spent one."""
    e2e.check_equal(len(launches), count, "handlers that recorded their launch")
    for launch in launches:
        e2e.check(SPENT_TOKEN not in launch.values(), "a handler got the program's own launch token: %r" % launch)
        e2e.check_equal((launch["DISPLAY"], launch["WAYLAND_DISPLAY"]),
                        (session.env.get("DISPLAY"), session.env.get("WAYLAND_DISPLAY")), "the handler's display")
    tokens = [launch["DESKTOP_STARTUP_ID"] for launch in launches]
    e2e.check(all(tokens) and len(set(tokens)) == count, "a fresh token for each launch: %r" % tokens)


def local_url(site, path="/"):
    """The site under the host name "localhost", so that sub-domains can be named."""
    return "http://localhost:%d%s" % (site.port, path)


def check_stayed(site, loaded):
    """The page that reported `loaded` was never left."""
    left = [r for r in site.reports() if r.get("event") == "left" and r.get("id") == loaded["id"]]
    e2e.check(not left, "the page was left: %r" % left)


# ---- links -------------------------------------------------------------------------------------

def links_to_other_hosts_go_out(ctx):
    with ctx.session() as s:
        site = s.serve()
        port = site.port
        outside = [
            "http://127.0.0.1:%d/other-host" % port,
            "http://coach.localhost:%d/sub-domain" % port,
            "https://elsewhere.example/a%20b?q=1#f",
            "mailto:coach@example.com?subject=Bonjour",
            "tel:+33123456789",
        ]
        # Each click on the full-window button follows the next address, the sentinel last.
        script = "const next = %r; b.onclick = () => { report({event: 'click', id}); follow(next.shift()); };" % (
            outside + ["sms:+33123456789", SENTINEL])
        site.add_page("/", page(script, body="<button id=b>next</button>"))
        # Launched as from a desktop's launcher, with a token for its own window.
        recorder, app = start(s, site, app_url=local_url(site),
                              env={"XDG_ACTIVATION_TOKEN": SPENT_TOKEN, "DESKTOP_STARTUP_ID": SPENT_TOKEN})
        loaded = site.wait_event("loaded", FIRST_LOAD)
        for n in range(len(outside) + 2):
            click_page(s, app)
            e2e.wait_until(lambda: len([r for r in site.reports() if r.get("event") == "click"]) > n,
                           what="click %d to reach the page" % (n + 1))
        e2e.check_equal(recorder.settled(), outside, "addresses handed to the desktop")
        check_stayed(site, loaded)
        # The program's own rendering choices stay with it; the user's reach the handler.
        users = tuple(s.env.get(v, "<unset>") for v in RENDERING_VARIABLES)
        e2e.check_equal(set(recorder.environments()), {users}, "rendering variables the handlers saw")
        check_launch_tokens(s, recorder.launches(), len(outside) + 1)  # and the sentinel


def same_host_other_port_stays_inside(ctx):
    with ctx.session() as s:
        site = s.serve()
        other = s.serve()
        # The next page follows the sentinel once loaded: nothing handed out before it.
        other.add_page("/next", page("setTimeout(() => follow(%r), 100);" % SENTINEL, title="next"))
        site.add_page("/", page("setTimeout(() => follow(%r), 300);" % local_url(other, "/next")))
        recorder, app = start(s, site, app_url=local_url(site))
        site.wait_event("loaded", FIRST_LOAD)
        arrived = other.wait_event("loaded")
        e2e.check_equal(arrived["href"], local_url(other, "/next"), "page loaded in the window")
        e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop")


class Listener:
    """A TCP port that only notes that something connected (the engine starting a load)."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.connected = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        try:
            conn, _ = self.sock.accept()
            self.connected.set()
            conn.close()
        except OSError:
            pass


def https_on_http_start_host_stays_inside(ctx):
    with ctx.session() as s:
        site = s.serve()
        tls = Listener()
        target = "https://localhost:%d/secure" % tls.port
        site.add_page("/", page("setTimeout(() => follow(%r), 300);" % target))
        recorder, app = start(s, site, app_url=local_url(site))
        site.wait_event("loaded", FIRST_LOAD)
        # The listener speaks no TLS, so the load fails once started: that it started at all
        # shows the window kept the navigation. The program decided before the engine
        # connected: had it handed the address out too, that handler would have started by then.
        e2e.check(tls.connected.wait(e2e.PATIENCE), "the window never tried to load %s" % target)
        e2e.check_equal(recorder.quiet(), [], "addresses handed to the desktop")


def trusted_tls(session):
    """A certificate for "localhost" signed by a throw-away authority, and a wrapper that runs
    the program in a private mount namespace where that authority is the system's trust store.
    Exits with status 77 (skipped) where mount namespaces are not available."""
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        print("SKIP: no private mount namespace here, so no trusted test certificate")
        sys.exit(77)
    d = os.path.join(session.dir, "tls")
    os.makedirs(d)

    def openssl(*args):
        subprocess.run(["openssl"] + list(args), cwd=d, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Ormel test CA",
            "-keyout", "ca.key", "-out", "ca.crt")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", "site.key",
            "-out", "site.csr")
    with open(os.path.join(d, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "ext.cnf", "-out", "site.crt")
    wrapper = os.path.join(d, "run-with-test-ca")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec unshare --mount --propagation private sh -c '
                '\'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$1"\' "%s" "%s"\n'
                % (os.path.join(d, "ca.crt"), session.ctx.binary))
    os.chmod(wrapper, 0o755)
    return os.path.join(d, "site.crt"), os.path.join(d, "site.key"), wrapper


def http_on_https_start_host_goes_out(ctx):
    with ctx.session() as s:
        cert, key, wrapper = trusted_tls(s)
        site = s.serve()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake happens on the connection's own thread, so that a connection the engine
        # opens ahead of time cannot hold up the others.
        site.server.socket = context.wrap_socket(site.server.socket, server_side=True,
                                                 do_handshake_on_connect=False)
        start_url = "https://localhost:%d/" % site.port
        plain = "http://localhost:%d/plain" % site.port
        site.add_page("/", page("""(async () => {
          await sleep(300); follow(%r); await sleep(500);
          report({event: 'done', id});
        })();""" % plain, body=SENTINEL_BUTTON))
        recorder = Recorder(s)
        app = s.launch(app_url=start_url, binary=wrapper)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        e2e.check_equal(loaded["href"], start_url, "start page")
        site.wait_event("done")
        e2e.check_equal(settled_by_click(s, app, recorder), [plain], "addresses handed to the desktop")
        check_stayed(site, loaded)


# ---- frames, scripts and schemes that are never opened -----------------------------------------

def iframe_on_other_host_stays_empty_and_goes_out(ctx):
    with ctx.session() as s:
        site = s.serve()
        frame = "http://127.0.0.2:%d/frame" % site.port
        script = """
          const f = document.createElement('iframe');
          f.src = %r;
          document.body.appendChild(f);
          setTimeout(() => {
            let where;
            try { where = f.contentWindow.location.href; } catch (e) { where = 'cross-origin: ' + e; }
            report({event: 'frame', id, where});
          }, 1500);
        """ % frame
        site.add_page("/", page(script, body=SENTINEL_BUTTON))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        e2e.check_equal(site.wait_event("frame")["where"], "about:blank", "address in the iframe")
        e2e.check_equal(settled_by_click(s, app, recorder), [frame], "addresses handed to the desktop")
        check_stayed(site, loaded)


def data_blob_and_file_navigations_are_cancelled(ctx):
    with ctx.session() as s:
        site = s.serve()
        script = """(async () => {
          const blob = URL.createObjectURL(new Blob(['<p>blob page</p>'], {type: 'text/html'}));
          const targets = {data: 'data:text/html,<p>data page</p>', blob, file: 'file:///etc/hostname'};
          const frames = {};
          // The engine itself refuses local files to a web page's frame, so only data and blob
          // frames show what the policy does.
          for (const name of ['data', 'blob']) {
            const href = targets[name];
            const f = document.createElement('iframe');
            f.src = href;
            document.body.appendChild(f);
            frames[name] = f;
          }
          await sleep(1000);
          const where = {};
          for (const [name, f] of Object.entries(frames)) {
            try { where[name] = f.contentWindow.location.href; } catch (e) { where[name] = 'cross-origin'; }
          }
          report({event: 'frames', id, where});
          for (const href of Object.values(targets)) { follow(href); await sleep(300); }
          location.href = 'data:text/html,<p>assigned</p>';
          await sleep(500);
          report({event: 'done', id});
          follow(%r);
        })();""" % SENTINEL
        site.add_page("/", page(script))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        where = site.wait_event("frames")["where"]
        e2e.check_equal(where, {"data": "about:blank", "blob": "about:blank"},
                        "addresses in the iframes")
        site.wait_event("done")
        e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop")
        check_stayed(site, loaded)


# ---- window.open -------------------------------------------------------------------------------

def click_page(session, app):
    """A real click in the middle of the window: the page's full-window button takes it."""
    window = app.window()
    session.click(window, 640, 500)
    return window


def open_on_click(address_js, then=""):
    """A page whose full-window button opens a window for `address_js`, reports what
    window.open returned, then runs the script `then`."""
    return page(body="<button id=b>open</button>", script="""
      b.onclick = () => { const w = window.open(%s); report({event: 'opened', id, got: w === null ? 'null' : typeof w}); %s };
    """ % (address_js, then))


def windows_of(session, app):
    """The program's windows (its main window and dialogs; not its tooltips or menus)."""
    return app.windows()


def window_open_on_start_host_loads_in_main(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", open_on_click("'/second'"))
        # The second page follows the sentinel once loaded: nothing handed out before it.
        site.add_page("/second", page("addEventListener('load', () => setTimeout(() => follow(%r), 100));"
                                      % SENTINEL, title="second"))
        recorder, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        click_page(s, app)
        e2e.check_equal(site.wait_event("opened")["got"], "null", "what window.open returned")
        second = site.wait_report(lambda r: r.get("event") == "loaded" and r["href"].endswith("/second"))
        e2e.check_equal(second["href"], site.url("/second"), "address loaded in the window")
        e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop")
        e2e.check_equal(len(windows_of(s, app)), 1, "number of windows")


def window_open_on_other_host_goes_out(ctx):
    with ctx.session() as s:
        site = s.serve()
        target = "https://elsewhere.example/welcome"
        site.add_page("/", open_on_click(repr(target), then="setTimeout(() => follow(%r), 100);" % SENTINEL))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        click_page(s, app)
        e2e.check_equal(site.wait_event("opened")["got"], "null", "what window.open returned")
        e2e.check_equal(recorder.settled(), [target], "addresses handed to the desktop")
        e2e.check_equal(len(windows_of(s, app)), 1, "number of windows")
        check_stayed(site, loaded)


def window_open_from_a_script_without_a_click_follows_the_policy(ctx):
    """A page's own script, with no click behind it, asks for windows: it still gets none, the
    outside address goes to the desktop and the internal one loads in the window."""
    with ctx.session() as s:
        site = s.serve()
        target = "https://elsewhere.example/from-script"
        site.add_page("/", page("""setTimeout(() => {
          const got = [window.open(%r), window.open('/second')].map(w => w === null ? 'null' : typeof w);
          report({event: 'opened', id, got});
        }, 300);""" % target))
        site.add_page("/second", page(body=SENTINEL_BUTTON, title="second"))
        recorder, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        e2e.check_equal(site.wait_event("opened")["got"], ["null", "null"], "what window.open returned")
        second = site.wait_report(lambda r: r.get("event") == "loaded" and r["href"].endswith("/second"))
        e2e.check_equal(second["href"], site.url("/second"), "address loaded in the window")
        # The handler runs on its own: what was handed out is known once the sentinel is in.
        e2e.check_equal(settled_by_click(s, app, recorder), [target], "addresses handed to the desktop")
        e2e.check_equal(len(windows_of(s, app)), 1, "number of windows")


def window_open_without_address_shows_about_blank(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", open_on_click(""))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        window = click_page(s, app)
        e2e.check_equal(site.wait_event("opened")["got"], "null", "what window.open returned")
        left = site.wait_report(lambda r: r.get("event") == "left" and r.get("id") == loaded["id"])
        e2e.check_equal(left["href"], site.url("/"), "page that was left")
        # about:blank is white where the page was red.
        e2e.wait_until(lambda: s.pixel(window, 640, 500) == (255, 255, 255), interval=0.2,
                       what=lambda: "the window to show a blank page (it shows %r)" % (s.pixel(window, 640, 500),))
        e2e.check_equal(len(windows_of(s, app)), 1, "number of windows")
        e2e.check_equal(recorder.opened(), [], "addresses handed to the desktop")
        e2e.check_equal([r["path"] for r in site.requests() if r["method"] == "GET" and r["path"] == "/"],
                        ["/"], "page requests after the blank page")


# ---- downloads ---------------------------------------------------------------------------------

def saved_files(session):
    """Every regular file under the session's home whose name a download here would take."""
    names = ("plan.zip", "notes.txt", "saved-notes.txt", "blob-notes.txt", "readme.txt", "plan.pdf")
    found = []
    for root, _, files in os.walk(session.env["HOME"]):
        found += [os.path.join(root, f) for f in files if f in names or f.endswith((".zip", ".pdf"))]
    return found


# A one-page PDF filled with pure blue.
def blue_pdf():
    content = b"0 0 1 rg 0 0 612 792 re f"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def attach(name):
    return {"Content-Disposition": 'attachment; filename="%s"' % name}


def zip_attachment_leaves_the_page_and_saves_nothing(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/files/plan.zip", b"PK\x05\x06" + b"\0" * 18, "application/zip", headers=attach("plan.zip"))
        site.add_page("/files/notes.txt", "notes\n", "text/plain", headers=attach("notes.txt"))
        script = """(async () => {
          await sleep(300);
          follow('/files/plan.zip');
          await sleep(800);
          const a = document.createElement('a');
          a.href = '/files/notes.txt'; a.download = 'saved-notes.txt';
          document.body.appendChild(a); a.click();
          await sleep(800);
          const b = document.createElement('a');
          b.href = URL.createObjectURL(new Blob(['blob notes'], {type: 'text/plain'}));
          b.download = 'blob-notes.txt';
          document.body.appendChild(b); b.click();
          await sleep(1500);
          report({event: 'done', id});
        })();"""
        site.add_page("/", page(script))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        site.wait_request(lambda r: r["path"] == "/files/plan.zip")
        # The page reports "done" only if it was never left.
        site.wait_event("done")
        # A download that was not cancelled would be on disk by now; give a wrong one a moment.
        time.sleep(1)
        check_stayed(site, loaded)
        e2e.check_equal(saved_files(s), [], "files saved")
        e2e.check_equal(recorder.opened(), [], "addresses handed to the desktop")


def attachments_the_engine_can_show_are_shown_in_place(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/files/readme.txt", "Lisez-moi en place\n", "text/plain", headers=attach("readme.txt"))
        site.add_page("/files/plan.pdf", blue_pdf(), "application/pdf", headers=attach("plan.pdf"))
        script = """
          const f = document.createElement('iframe');
          f.src = '/files/readme.txt';
          f.onload = () => {
            report({event: 'frame', id, text: f.contentDocument.body.innerText.trim()});
            setTimeout(() => follow('/files/plan.pdf'), 300);
          };
          document.body.appendChild(f);
        """
        site.add_page("/", page(script))
        recorder, app = start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        window = app.window()
        e2e.check_equal(site.wait_event("frame")["text"], "Lisez-moi en place", "text shown in the iframe")
        site.wait_report(lambda r: r.get("event") == "left" and r.get("id") == loaded["id"])
        e2e.wait_until(lambda: blue_pixels(s, window) > 10000, interval=0.3, what="the PDF to be shown in the window")
        e2e.check_equal(saved_files(s), [], "files saved")


def blue_pixels(session, window):
    out = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"], env=session.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=e2e.PATIENCE).stdout
    return sum(1 for i in range(0, len(out) - 2, 3 * 7)
               if out[i] < 30 and out[i + 1] < 30 and out[i + 2] > 220)


# ---- the page's process, data, title, media ----------------------------------------------------

def web_processes(app):
    """Process ids of the running WebKit web processes started by the program."""
    return [pid for pid in e2e.descendants(app.pid)
            if (e2e.process_name(pid) or "").startswith("WebKitWebProces") and e2e.running(pid)]


def stored_in(folder, data):
    """Some file under `folder` holds the bytes `data` (SQLite's write-ahead log included)."""
    for root, _, files in os.walk(folder):
        for name in files:
            try:
                with open(os.path.join(root, name), "rb") as f:
                    if data in f.read():
                        return True
            except OSError:
                continue
    return False


def cookie_and_local_storage_survive_a_restart(ctx):
    with ctx.session() as s:
        site = s.serve()
        script = """
          const before = {cookie: document.cookie, stored: localStorage.getItem('coach')};
          document.cookie = 'session=abc123; max-age=86400; path=/';
          localStorage.setItem('coach', 'Camille');
          report({event: 'state', id, before});
        """
        site.add_page("/", page(script))
        recorder = Recorder(s)
        first = s.launch(app_url=site.url("/"))
        e2e.check_equal(site.wait_event("state", FIRST_LOAD)["before"], {"cookie": "", "stored": None}, "first launch")
        # The engine writes both behind the page's back (local storage about half a second
        # later): the program ends once they are on disk.
        data = os.path.join(s.env["XDG_DATA_HOME"], "com.ormelcoaching.desktop")
        e2e.wait_until(lambda: stored_in(data, b"abc123") and stored_in(data, "Camille".encode("utf-16-le")),
                       interval=0.1, what="the cookie and the local storage to be written under %s" % data)
        first.signal(signal.SIGTERM)
        e2e.check_equal(first.wait_exit(), 0, "exit status")
        second = s.launch(app_url=site.url("/"))
        again = site.wait_report(lambda r: r.get("event") == "state" and r["before"]["stored"] is not None,
                                 FIRST_LOAD)
        e2e.check_equal(again["before"], {"cookie": "session=abc123", "stored": "Camille"}, "second launch")
        second.stop()
        data = os.path.join(s.env["XDG_DATA_HOME"], "com.ormelcoaching.desktop")
        e2e.check(os.path.isfile(os.path.join(data, "cookies.sqlite")), "no cookie file under %s" % data)


def page_title_never_changes_the_window_title(ctx):
    with ctx.session() as s:
        site = s.serve()
        # The engine tells the program of the new title before it asks about the sentinel link.
        site.add_page("/", page("""
          setTimeout(() => {
            document.title = 'Un autre titre';
            report({event: 'titled', id, title: document.title});
            follow(%r);
          }, 300);
        """ % SENTINEL, title="Titre de la page"))
        recorder, app = start(s, site)
        e2e.check_equal(site.wait_event("titled", FIRST_LOAD)["title"], "Un autre titre", "page title")
        e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop")
        e2e.check_equal(s.window_name(app.window()), TITLE, "window title")


def media_request_from_the_hosted_page_is_granted(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page("""
          navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(
            stream => report({event: 'media', id, result: 'granted',
                              kinds: stream.getTracks().map(t => t.kind).sort()}),
            error => report({event: 'media', id, result: error.name}));
        """))
        shim = os.environ.get("ORMEL_E2E_MOCK_CAPTURE")
        e2e.check(shim and os.path.isfile(shim), "ORMEL_E2E_MOCK_CAPTURE names no fake-device library")
        Recorder(s)
        # The machine has no camera or microphone: the engine's fake devices stand in.
        s.launch(app_url=site.url("/"), env={"LD_PRELOAD": shim})
        media = site.wait_event("media", FIRST_LOAD)
        e2e.check_equal(media, dict(media, result="granted", kinds=["audio", "video"]), "media request")


def notification_permission_is_granted_to_the_hosted_page(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(body="<button id=b>ask</button>", script="""
          b.onclick = () => {
            const before = Notification.permission;
            Notification.requestPermission().then(
              answer => report({event: 'notifications', id, before, answer, after: Notification.permission}),
              error => report({event: 'notifications', id, before, answer: error.name}));
          };
        """))
        _, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        # The engine denies a request made without a click, before the shell is ever asked.
        click_page(s, app)
        answer = site.wait_event("notifications")
        e2e.check_equal(answer, dict(answer, before="default", answer="granted", after="granted"),
                        "notification permission")


class NotificationService:
    """The desktop's notification service on the session's bus, played by notification_service.py:
    what it was asked to show and withdraw, and a click on a notification."""

    def __init__(self, session, answer_after_ms=0):
        self.path = os.path.join(session.dir, "notifications.jsonl")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_service.py")
        self.proc = subprocess.Popen(["/usr/bin/python3", script, self.path, str(answer_after_ms)], env=session.env,
                                     stdin=subprocess.PIPE, text=True)
        e2e.wait_until(lambda: self.calls()[:1] == [{"call": "ready"}], what="the notification service")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait()

    def calls(self):
        try:
            with open(self.path) as f:
                return [json.loads(line) for line in f.read().splitlines()]
        except FileNotFoundError:
            return []

    def wait_calls(self, count):
        """The first `count` calls after "ready", once there are that many."""
        e2e.wait_until(lambda: len(self.calls()) > count,
                       what=lambda: "%d calls to the notification service (so far %r)" % (count, self.calls()))
        return self.calls()[1:count + 1]

    def click(self, number, token=None):
        """Clicks notification `number`, with the activation token the desktop gives the click."""
        self.proc.stdin.write("invoke %d%s\n" % (number, " " + token if token else ""))
        self.proc.stdin.flush()


NOTIFYING_PAGE = page(body="<button id=b>ask</button>", script="""
  let shown;
  function show(title, tag, then) {
    const n = new Notification(title, {body: 'A client wrote to you', tag});
    n.onshow = () => { report({event: 'shown', id, title}); if (then) then(n); };
    n.onclick = () => report({event: 'clicked', id, title});
    return n;
  }
  b.onclick = () => Notification.requestPermission().then(
      answer => { report({event: 'notifications', id, answer}); if (answer === 'granted') granted(); });
""")


def install_desktop_entry(session, binary):
    """The program's own desktop entry in the session's data folder, naming `binary` where an
    installed entry finds the program on the PATH."""
    apps = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    entry = APP_ID + ".desktop"
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "data", entry)) as f:
        text = re.sub(r"^((Try)?Exec)=ormel-desktop$", lambda m: "%s=%s" % (m.group(1), binary), f.read(),
                      flags=re.M)
    with open(os.path.join(apps, entry), "w") as f:
        f.write(text)


def notification(number, summary, replaces=0, app_name=APP_ID):
    """What the desktop is asked to show; the application is named by its id unless a desktop
    entry gives it a name."""
    return {"call": "Notify", "id": number, "replaces": replaces, "app_name": app_name, "icon": APP_ID,
            "summary": summary, "body": "A client wrote to you", "actions": ["default", "Acknowledge"],
            "desktop_entry": APP_ID}


def notification_reaches_the_desktop_and_its_click_brings_the_window_back(ctx, answer_after_ms=0):
    with ctx.session(window_manager=True) as s, NotificationService(s, answer_after_ms) as service:
        site = s.serve()
        # A coach's window in the background: the page tells of news once it is hidden. A
        # Wayland compositor tells a window nothing of being out of sight: there the page tells
        # of news at once, and the window is hidden after.
        site.add_page("/", NOTIFYING_PAGE.replace("let shown;", """let shown;
          function granted() {
            if (%s) return show('New message', 'inbox');
            document.addEventListener('visibilitychange', () => {
              if (document.visibilityState === 'hidden') show('New message', 'inbox');
            });
          }""" % ("true" if ctx.wayland else "false")))
        install_desktop_entry(s, ctx.binary)
        _, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        window = click_page(s, app)
        e2e.check_equal(site.wait_event("notifications")["answer"], "granted", "permission")
        if not ctx.wayland:
            s.hide(window)
        e2e.check_equal(service.wait_calls(1), [notification(1, "New message", app_name=TITLE)], "what the desktop shows")
        site.wait_event("shown")
        if ctx.wayland:
            s.hide(window)
            e2e.wait_until(lambda: not s.window_attributes(window)["viewable"], what="the window to be hidden")
        # A Wayland desktop gives the click a token to bring the window forward.
        service.click(1, s.activation_token() if ctx.wayland else None)
        site.wait_event("clicked")
        e2e.wait_until(lambda: s.focused_window() == app.window(), what="the window to come back with the focus")


def notification_reaches_a_busy_desktop(ctx):
    # A desktop that takes half a second to answer each call still shows the notification, and
    # its click still comes back to the page.
    notification_reaches_the_desktop_and_its_click_brings_the_window_back(ctx, answer_after_ms=500)


def notification_permission_is_denied_without_the_shells_grant(ctx):
    # The probe's window has no notification callback, like a page the shell does not host.
    with ctx.session() as s, NotificationService(s) as service:
        site = s.serve()
        site.add_page("/", page(body="<button id=b>ask</button>", script="""
          b.onclick = () => Notification.requestPermission().then(answer => {
            const n = new Notification('Not for the desktop', {body: 'x'});
            n.onshow = () => report({event: 'refused', id, answer, shown: true});
            n.onerror = () => report({event: 'refused', id, answer, shown: false});
          });
        """))
        app = s.launch(app_url=site.url("/"), binary=ctx.binary, env={"ORMEL_PROBE_ZOOM_HOTKEYS": "1"})
        site.wait_event("loaded", FIRST_LOAD)
        click_page(s, app)
        refused = site.wait_event("refused")
        e2e.check_equal(refused, dict(refused, answer="denied", shown=False), "the page's answer")
        e2e.check_equal(service.calls(), [{"call": "ready"}], "calls to the notification service")


def notification_close_withdraws_and_a_tag_replaces(ctx):
    with ctx.session() as s, NotificationService(s) as service:
        site = s.serve()
        # One step per click, each once the desktop has answered the one before: the engine
        # learns a notification's number from that answer, and replaces or withdraws by it.
        site.add_page("/", NOTIFYING_PAGE.replace("let shown;", """let shown;
          function granted() {
            const steps = [() => show('second', 'a'), () => { shown = show('other', 'b'); }, () => shown.close()];
            show('first', 'a');
            b.onclick = () => steps.shift()();
          }"""))
        _, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        expected = [notification(1, "first"), notification(1, "second", replaces=1), notification(2, "other"),
                    {"call": "CloseNotification", "id": 2}]
        for step in range(len(expected)):
            click_page(s, app)
            e2e.check_equal(service.wait_calls(step + 1), expected[:step + 1],
                            "what the desktop was asked to show and withdraw")


# ---- file inputs ---------------------------------------------------------------------------------

CHOOSER_PAGE = page(body='<input id=f type=file accept="image/png" style="position:fixed;inset:0;'
                         'width:100%;height:100%;opacity:0">', script="""
  f.addEventListener('change', () => report({event: 'chosen', id, names: [...f.files].map(x => x.name)}));
  f.addEventListener('cancel', () => report({event: 'cancelled', id, count: f.files.length}));
""")


def file_dialog(session, app, main):
    """The file dialog the page's input opened: a window of the program besides `main`, once it
    has the keyboard focus."""
    dialog = app.wait_new_window(main, "the file dialog")
    session.focus(dialog)
    return dialog


def file_chooser_ignores_the_accept_filter_and_cancel_gives_nothing(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", CHOOSER_PAGE)
        chosen = os.path.join(s.dir, "notes.txt")
        with open(chosen, "w") as f:
            f.write("not a picture\n")
        recorder, app = start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        main = windows_of(s, app)
        click_page(s, app)
        dialog = file_dialog(s, app, main)
        # Type the path into the dialog's location entry: a text file, which the input's
        # accept filter would have hidden. Each key waits for the dialog to have the focus and
        # goes to the focused window: Return closes the dialog under the key.
        s.key(dialog, "ctrl+l")
        s.type_text(dialog, chosen)
        s.key(dialog, "Return")
        e2e.check_equal(site.wait_event("chosen")["names"], ["notes.txt"], "files the page received")
        e2e.wait_until(lambda: windows_of(s, app) == main, what="the dialog to close")

        click_page(s, app)
        dialog = file_dialog(s, app, main)
        s.key(dialog, "Escape")
        # The input's "cancel" event: the page has had its answer.
        site.wait_event("cancelled")
        e2e.wait_until(lambda: windows_of(s, app) == main, what="the dialog to close")
        e2e.check_equal([r["names"] for r in site.reports() if r.get("event") == "chosen"],
                        [["notes.txt"]], "files received after cancelling")


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (
        links_to_other_hosts_go_out,
        same_host_other_port_stays_inside,
        https_on_http_start_host_stays_inside,
        http_on_https_start_host_goes_out,
        iframe_on_other_host_stays_empty_and_goes_out,
        data_blob_and_file_navigations_are_cancelled,
        window_open_on_start_host_loads_in_main,
        window_open_on_other_host_goes_out,
        window_open_from_a_script_without_a_click_follows_the_policy,
        window_open_without_address_shows_about_blank,
        zip_attachment_leaves_the_page_and_saves_nothing,
        attachments_the_engine_can_show_are_shown_in_place,
        cookie_and_local_storage_survive_a_restart,
        page_title_never_changes_the_window_title,
        media_request_from_the_hosted_page_is_granted,
        notification_permission_is_granted_to_the_hosted_page,
        notification_reaches_the_desktop_and_its_click_brings_the_window_back,
        notification_reaches_a_busy_desktop,
        notification_close_withdraws_and_a_tag_replaces,
        notification_permission_is_denied_without_the_shells_grant,
        file_chooser_ignores_the_accept_filter_and_cancel_gives_nothing,
    )})
