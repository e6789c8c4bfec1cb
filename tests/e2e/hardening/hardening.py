"""Hostile pages and hostile surroundings: a page whose web process keeps ending, pages that open
outside addresses by themselves, unusable data folders, early signals, and the window's own
stopped and offline pages.

What the program hands out is caught by the navigation scenarios' recording handler. Where a
scenario needs to know that everything handed out so far is recorded, a real click follows the
sentinel last: a click is always handed out, whatever the page did before it.
"""

import os
import signal
import socket
import ssl
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "navigation"))
import ormel_e2e as e2e  # noqa: E402
import navigation as nav  # noqa: E402

FIRST_LOAD = nav.FIRST_LOAD
SENTINEL = nav.SENTINEL
shows_own_page = e2e.shows_own_page
STOPPED_LINE = "the page stopped working"


def sentinel_button(script=""):
    """A page whose full-window button follows the sentinel, with `script` run at load."""
    return nav.page(body="<button id=b>sentinel</button>",
                    script="b.onclick = () => follow(%r);\n%s" % (SENTINEL, script))


def click_sentinel(session, app, recorder):
    """Clicks the sentinel button and returns what was handed out before it."""
    nav.click_page(session, app)
    return recorder.settled()


def wait_stderr(app, text, count=1):
    e2e.wait_until(lambda: app.stderr().count(text) >= count, interval=0.1,
                   what=lambda: "%d line(s) with %r on standard error:\n%s" % (count, text, app.stderr()[-3000:]))


def page_loads(site, path="/"):
    return [r for r in site.requests() if r["method"] == "GET" and r["path"] == path]


# ---- a web process that keeps ending ---------------------------------------------------------

def crash_loop_stops_at_the_stopped_page(ctx):
    """A frame redirected to a local file makes the engine end the web process on every load: the
    window stops after three ends and shows its own page, whose Reload loads the mended page."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(body="<iframe src='/r'></iframe>", title="crashing"))
        site.add_page("/r", "", status=302, headers={"Location": "file:///etc/hostname"})
        recorder, app = nav.start(s, site)
        window = app.window()
        wait_stderr(app, STOPPED_LINE)
        e2e.wait_until(lambda: shows_own_page(s, window), interval=0.2, what="the stopped page to show")
        e2e.check_equal(len(page_loads(site)), 3, "loads of the page before the window stopped")
        # The page is mended; the user reloads from the stopped page (its button has the focus).
        site.add_page("/", nav.page(title="mended"))
        mended_after = time.monotonic()
        s.key(window, "Return")
        mended = site.wait_event("loaded", after=mended_after)
        e2e.check_equal(mended["href"], site.url("/"), "address reloaded from the stopped page")
        e2e.check_equal(app.stderr().count(STOPPED_LINE), 1, "lines saying the page stopped")
        e2e.check(app.proc.poll() is None, "the program ended")


def kills_reload_until_the_bound_and_reload_starts_afresh(ctx):
    """20 kills of the page's web process, each after the page is back: each one reloads the page
    until the third within 30 s, which shows the stopped page; the user's Reload starts afresh."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(title="crash"))
        recorder, app = nav.start(s, site)
        window = app.window()
        ids = [site.wait_event("loaded", FIRST_LOAD)["id"]]
        killed = set()
        stops = 0
        for kill in range(1, 21):
            # A process killed before may linger until its parent reaps it.
            processes = e2e.wait_until(lambda: [p for p in nav.web_processes(app) if p not in killed],
                                       interval=0.1, what="a web process")
            for pid in processes:
                os.kill(pid, signal.SIGKILL)
                killed.add(pid)
            if kill % 3 == 0:
                stops += 1
                wait_stderr(app, STOPPED_LINE, stops)
                e2e.wait_until(lambda: shows_own_page(s, window), interval=0.2,
                               what="the stopped page after kill %d" % kill)
                s.key(window, "Return")
            reloaded = site.wait_report(lambda r: r.get("event") == "loaded" and r["id"] not in ids)
            e2e.check_equal(reloaded["href"], site.url("/"), "address loaded again after kill %d" % kill)
            ids.append(reloaded["id"])
        e2e.check(app.proc.poll() is None, "the program ended")


# ---- hand-outs without a click -----------------------------------------------------------------

HELD_BACK = "not handed to the desktop"


def held_back_once(ctx, script, body=""):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(body="<button id=b>sentinel</button>" + body, script="""
          b.onclick = () => follow(%r);
          %s
        """ % (SENTINEL, script)))
        recorder, app = nav.start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        site.wait_event("done")
        handed = click_sentinel(s, app, recorder)
        e2e.check_equal(len(handed), 1, "addresses handed out before the click (%r)" % handed)
        e2e.check(handed[0].startswith("https://elsewhere.example/"), "address handed out: %r" % handed)
        # The count is said when the document is over.
        app.signal(signal.SIGTERM)
        e2e.check_equal(app.wait_exit(), 0, "exit status")
        lines = [line for line in app.stderr().splitlines() if HELD_BACK in line]
        e2e.check_equal(len(lines), 1, "lines about held-back addresses (%r)" % lines)
        e2e.check(" 99 more " in lines[0], "the line counts 99: %r" % lines[0])


def script_window_opens_hand_out_once(ctx):
    held_back_once(ctx, """
      for (let i = 0; i < 100; i++) window.open('https://elsewhere.example/popup' + i);
      report({event: 'done', id});
    """)


def foreign_iframes_hand_out_once(ctx):
    held_back_once(ctx, """
      for (let i = 0; i < 100; i++) {
        const f = document.createElement('iframe');
        f.src = 'https://elsewhere.example/frame' + i;
        f.width = f.height = 1;
        document.body.appendChild(f);
      }
      setTimeout(() => report({event: 'done', id}), 1000);
    """)


def gesture_hands_out(make_page, expected, extra_pages=None):
    """A page whose full-window button does something; every click hands out `expected`."""
    def scenario(ctx):
        with ctx.session() as s:
            site = s.serve()
            site.add_page("/", make_page(site))
            for path, (status, headers) in (extra_pages or {}).items():
                site.add_page(path, "", status=status, headers=headers)
            recorder, app = nav.start(s, site)
            loaded = site.wait_event("loaded", FIRST_LOAD)
            for n in range(1, 4):
                nav.click_page(s, app)
                e2e.wait_until(lambda: recorder.quiet().count(expected) >= n, interval=0.1,
                               what=lambda: "click %d to hand out %s (so far %r)" % (n, expected, recorder.opened()))
            e2e.check_equal(recorder.quiet(), [expected] * 3, "addresses handed out by three clicks")
            nav.check_stayed(site, loaded)
    return scenario


OUTSIDE = "https://elsewhere.example/clicked"

click_on_outside_link_hands_out_every_time = gesture_hands_out(
    lambda site: nav.page(body="<a id=a href=%r><button>out</button></a>" % OUTSIDE), OUTSIDE)
click_on_redirecting_link_hands_out_every_time = gesture_hands_out(
    lambda site: nav.page(body="<a id=a href='/go'><button>out</button></a>"), OUTSIDE,
    {"/go": (302, {"Location": OUTSIDE})})
form_submitted_by_click_hands_out_every_time = gesture_hands_out(
    lambda site: nav.page(body="<form method=get action=%r><button>out</button></form>"
                          % OUTSIDE.replace("clicked", "form")), OUTSIDE.replace("clicked", "form") + "?")
window_open_on_click_hands_out_every_time = gesture_hands_out(
    lambda site: nav.page(body="<button id=b>out</button>", script="b.onclick = () => window.open(%r);" % OUTSIDE),
    OUTSIDE)


# ---- surroundings ----------------------------------------------------------------------------

def folder_is_a_file(variable):
    def scenario(ctx):
        with ctx.session() as s:
            site = s.serve()
            site.add_page("/", nav.page(title="page"))
            blocker = os.path.join(s.dir, "not-a-folder")
            with open(blocker, "w") as f:
                f.write("a file\n")
            app = s.launch(app_url=site.url("/"), env={variable: blocker})
            loaded = site.wait_event("loaded", FIRST_LOAD)
            e2e.check_equal(loaded["href"], site.url("/"), "address the window loaded")
            lines = [line for line in app.stderr().splitlines() if "cannot use the folder" in line]
            e2e.check_equal(len(lines), 1, "lines about the folder (%r)" % lines)
            e2e.check(blocker in lines[0] and "Not a directory" in lines[0], "the line names folder and reason")
            e2e.check(app.proc.poll() is None, "the program ended")
    return scenario


def signals_in(pid, field):
    """The signal numbers of the mask `field` ("SigBlk", "SigCgt", "ShdPnd") of process `pid`, or
    None once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            bits = int([line for line in f if line.startswith(field + ":")][0].split()[1], 16)
    except (OSError, IndexError):
        return None
    return {n for n in range(1, 65) if bits & (1 << (n - 1))}


QUIT_SIGNALS = {signal.SIGTERM, signal.SIGINT}


def quit_signal_after_exec(signum, delay):
    """`signum`, `delay` seconds after the ormel-desktop command was executed (the launch returns
    once the exec has happened). Nothing in a process runs before its first instruction, and a
    signal that comes before it takes its default action: so the signal goes no earlier than the
    moment the command has blocked it, at 0 ms the moment that shows. Until the program's own
    handlers are in place (after the dynamic loader, some 75 ms here) the signal waits."""
    def scenario(ctx):
        with ctx.session() as s:
            site = s.serve()
            site.add_page("/", nav.page())
            app = s.launch(app_url=site.url("/"))
            executed = time.monotonic()

            def held():
                if signum in (signals_in(app.pid, "SigBlk") or set()):
                    return True
                # The block lasts as long as the dynamic loader: a program that handles the signal
                # already was never started with it blocked.
                e2e.check(signum not in (signals_in(app.pid, "SigCgt") or set()),
                          "the program handles %s, which was never seen blocked" % signal.Signals(signum).name)
                return False
            e2e.wait_until(held, interval=0.0001, what="the command to block %s" % signal.Signals(signum).name)
            # The signal's moment is what the scenario is about, not a wait for something.
            time.sleep(max(0.0, executed + delay - time.monotonic()))
            sent = time.monotonic()
            app.signal(signum)
            pending = signum in (signals_in(app.pid, "ShdPnd") or set())
            print("%s sent %.2f ms after the exec; %s" % (signal.Signals(signum).name, (sent - executed) * 1000,
                  "held until the program's handlers are in place" if pending else "taken at once"))
            e2e.check_equal(app.wait_exit(), 0, "exit status after %s %d ms after the exec"
                            % (signal.Signals(signum).name, delay * 1000))
    return scenario


def sigterm_once_the_program_handles_it_ends_with_status_0(ctx):
    """SIGTERM the moment the program's own early handler shows, before any library's start-up
    code has run and long before the loop's handlers exist."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page())
        app = s.launch(app_url=site.url("/"))
        e2e.wait_until(lambda: signal.SIGTERM in (signals_in(app.pid, "SigCgt") or set()), interval=0.0005,
                       what="the program's handler")
        app.signal(signal.SIGTERM)
        e2e.check_equal(app.wait_exit(), 0, "exit status")


def quit_signals_are_blocked_nowhere_once_started(ctx):
    """The command's block of SIGTERM and SIGINT ends in the program: neither the program nor
    anything it starts (the engine's processes and sandboxes, a handler a link is handed to)
    keeps either one blocked."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(body="<a href=%r><button>out</button></a>" % OUTSIDE))
        recorder, app = nav.start(s, site)
        site.wait_event("loaded", FIRST_LOAD)
        nav.click_page(s, app)
        recorder.wait_opened(OUTSIDE)
        started = {pid: e2e.process_name(pid) for pid in e2e.descendants(app.pid) if e2e.running(pid)}
        for needed in ("WebKitWebProces", "WebKitNetworkPr"):
            e2e.check(needed in started.values(), "no %s among the program's processes: %r" % (needed, started))
        masks = {"the program": signals_in(app.pid, "SigBlk")}
        masks.update({"%s %d" % (name, pid): signals_in(pid, "SigBlk") for pid, name in started.items()})
        masks.update({"the handler (call %d)" % n: blocked for n, blocked in enumerate(recorder.blocked_signals())})
        e2e.check(len(masks) > len(started) + 1, "the handler recorded no mask")
        held = {who: sorted(blocked & QUIT_SIGNALS) for who, blocked in masks.items() if blocked and blocked & QUIT_SIGNALS}
        e2e.check_equal(held, {}, "processes with SIGINT (2) or SIGTERM (15) blocked")


# ---- the shell scheme -----------------------------------------------------------------------

def shell_head_has_no_body_and_post_is_refused(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(script="""(async () => {
          const out = {};
          for (const method of ['GET', 'HEAD', 'POST', 'PUT']) {
            try {
              const r = await fetch('shell://localhost/', {method});
              out[method] = {status: r.status, length: (await r.arrayBuffer()).byteLength,
                             allow: r.headers.get('allow')};
            } catch (e) { out[method] = String(e); }
          }
          report({event: 'methods', out});
        })();"""))
        s.launch(app_url=site.url("/"))
        out = site.wait_event("methods", FIRST_LOAD)["out"]
        e2e.check_equal(out["GET"]["status"], 200, "GET status")
        e2e.check(out["GET"]["length"] > 0, "GET has a body")
        e2e.check_equal((out["HEAD"]["status"], out["HEAD"]["length"]), (200, 0), "HEAD status and body length")
        for method in ("POST", "PUT"):
            e2e.check_equal((out[method]["status"], out[method]["length"]), (405, 0),
                            "%s status and body length" % method)


# ---- a careless environment ---------------------------------------------------------------------

def start_address_stays_out_of_the_engines_processes(ctx):
    """The engine's processes (web, network) start without the start address's variable: it may
    carry a password, and one as large as a process may set for itself would stop them."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(title="page"))
        app = s.launch(app_url=site.url("/"))
        site.wait_event("loaded", FIRST_LOAD)
        children = e2e.descendants(app.pid)
        e2e.check(len(children) >= 2, "the engine's processes among %r" % children)
        for pid in children:
            with open("/proc/%d/environ" % pid, "rb") as f:
                names = [entry.split(b"=", 1)[0] for entry in f.read().split(b"\0")]
            e2e.check(b"ORMEL_APP_URL" not in names,
                      "ORMEL_APP_URL in the environment of %s (%d)" % (e2e.process_name(pid), pid))


def starts_quietly_with(s, site, env=None, unset=()):
    """Starts the program on `site` with `env` and without `unset`: the page loads in its window,
    and closing the window ends it with status 0. Returns its standard error."""
    app = s.launch(app_url=site.url("/"), env=env, unset=unset)
    e2e.check_equal(site.wait_event("loaded", FIRST_LOAD)["href"], site.url("/"), "address loaded")
    window = app.window()
    # The engine's processes are up and its accessibility has had its say once the page drew.
    e2e.wait_until(lambda: not shows_own_page(s, window), interval=0.2, what="the page in the window")
    s.close_like_window_manager(window)
    e2e.check_equal(app.wait_exit(), 0, "exit status\n" + app.stderr()[-3000:])
    return app.stderr()


def stale_accessibility_bus_is_dropped(ctx):
    """An accessibility-bus address whose folder is gone: the engine's sandbox could not bind it.
    The program says once that it drops it, and starts."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(title="page"))
        address = "unix:path=%s/gone/at-spi/bus_0,guid=0123456789abcdef" % s.dir
        err = starts_quietly_with(s, site, env={"AT_SPI_BUS_ADDRESS": address})
        e2e.check_equal(err.splitlines(),
                        ["ormel-desktop: ignoring AT_SPI_BUS_ADDRESS, whose bus cannot be reached: " + address],
                        "standard error")


def start_without_a_session_bus(ctx):
    """No session bus at all: one line of the program's own, nothing from the toolkit or the
    engine about the buses they could not find."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(title="page"))
        err = starts_quietly_with(s, site, unset=("DBUS_SESSION_BUS_ADDRESS",))
        e2e.check_equal(err.splitlines(), ["ormel-desktop: no session bus; accessibility is off for this run"],
                        "standard error")


# ---- the offline page --------------------------------------------------------------------------

def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def offline_page_for(address, cause):
    def scenario(ctx):
        with ctx.session() as s:
            app = s.launch(app_url=address(ctx))
            window = app.window()
            wait_stderr(app, "cannot reach")
            e2e.wait_until(lambda: shows_own_page(s, window), interval=0.2, what="the offline page to show")
            line = [line for line in app.stderr().splitlines() if "cannot reach" in line][0]
            e2e.check(cause in line, "the cause %r in %r" % (cause, line))
    return scenario


def offline_on_a_free_port(s):
    """Starts the program on a port nobody listens on and waits for its offline page. Returns the
    program, its window and the port."""
    port = free_port()
    app = s.launch(app_url="http://127.0.0.1:%d/" % port)
    window = app.window()
    wait_stderr(app, "cannot reach")
    e2e.wait_until(lambda: shows_own_page(s, window), interval=0.2, what="the offline page to show")
    return app, window, port


def offline_then_served(s):
    """Starts the program on a port nobody listens on; once it shows the offline page, a server
    starts there. Returns the window and the server."""
    _, window, port = offline_on_a_free_port(s)
    site = s.serve(port)
    site.add_page("/", nav.page(title="back"))
    return window, site


def retry_loads_the_page_once_the_server_listens(ctx):
    with ctx.session() as s:
        window, site = offline_then_served(s)
        # The Retry button has the focus.
        s.key(window, "Return")
        e2e.check_equal(site.wait_event("loaded")["href"], site.url("/"), "address loaded on Retry")


def offline_page_reloads_by_itself_once_the_server_listens(ctx):
    with ctx.session() as s:
        window, site = offline_then_served(s)
        e2e.check_equal(site.wait_event("loaded", e2e.PATIENCE + 60)["href"], site.url("/"),
                        "address loaded by itself")
        e2e.wait_until(lambda: not shows_own_page(s, window), interval=0.2, what="the offline page to go")


# Longer than the page's own retries take to grow past half a minute apart: after 35 s offline
# the next of them is due some 27 s later.
GONE_FOR = 35


def returning_server_is_seen_within_seconds(ctx):
    """A server gone for a while comes back: the program, which asks it every few seconds, loads
    the page as soon as it answers, long before the page's own next retry."""
    with ctx.session() as s:
        app, window, port = offline_on_a_free_port(s)
        offline_since = time.monotonic()
        # The premise of the scenario, not a wait for anything: the server stays away this long.
        time.sleep(max(0.0, GONE_FOR - (time.monotonic() - offline_since)))
        site = s.serve(port)
        site.add_page("/", nav.page(title="back"))
        back = time.monotonic()
        e2e.check_equal(site.wait_event("loaded")["href"], site.url("/"), "address loaded once the server is back")
        print("the page was back %.1f s after the server, which was gone %.0f s" % (time.monotonic() - back, back - offline_since))
        e2e.check("the server of http://127.0.0.1:%d/ answers again" % port in app.stderr(),
                  "the program saw the server answer: %s" % app.stderr()[-2000:])
        e2e.wait_until(lambda: not shows_own_page(s, window), interval=0.2, what="the offline page to go")


def offline_window_closes_while_the_server_is_asked(ctx):
    """Closing the window while the program asks an absent server ends it with status 0."""
    with ctx.session() as s:
        app, window, port = offline_on_a_free_port(s)
        s.close_like_window_manager(window)
        e2e.check_equal(app.wait_exit(), 0, "exit status\n" + app.stderr()[-2000:])


def untrusted_certificate_shows_the_certificate_page(ctx):
    """A server whose certificate nobody vouches for: the page is never asked for, and the
    window's own page says why, with no way to go on."""
    with ctx.session() as s:
        d = os.path.join(s.dir, "tls")
        os.makedirs(d)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-keyout", "site.key",
                        "-out", "site.crt"], cwd=d, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        site = s.serve()
        site.add_page("/", nav.page(title="secret"))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(d, "site.crt"), os.path.join(d, "site.key"))
        site.server.socket = context.wrap_socket(site.server.socket, server_side=True, do_handshake_on_connect=False)
        app = s.launch(app_url="https://localhost:%d/" % site.port)
        window = app.window()
        wait_stderr(app, "cannot reach")
        e2e.wait_until(lambda: shows_own_page(s, window), interval=0.2, what="the certificate page to show")
        line = [line for line in app.stderr().splitlines() if "cannot reach" in line][0]
        e2e.check("a certificate problem" in line, "the cause in %r" % line)
        e2e.check_equal(page_loads(site), [], "requests for the page over the untrusted connection")


def read_only_home_shows_the_page_with_an_ephemeral_session(ctx):
    """HOME (and the data folders in it) mounted read-only, in a private mount namespace."""
    with ctx.session() as s:
        probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            print("SKIP: no private mount namespace here")
            sys.exit(77)
        site = s.serve()
        site.add_page("/", nav.page(title="page"))
        home = s.env["HOME"]
        wrapper = os.path.join(s.dir, "run-with-read-only-home")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec unshare --mount --propagation private sh -c '
                    '\'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"\' "%s" "%s"\n'
                    % (home, ctx.binary))
        os.chmod(wrapper, 0o755)
        app = s.launch(app_url=site.url("/"), binary=wrapper)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        e2e.check_equal(loaded["href"], site.url("/"), "address the window loaded")
        lines = [line for line in app.stderr().splitlines() if "cannot use the folder" in line]
        e2e.check_equal(len(lines), 1, "lines about the folder (%r)" % lines)
        e2e.check(home in lines[0] and "Read-only file system" in lines[0], "the line names folder and reason")
        e2e.check_equal(os.listdir(s.env["XDG_DATA_HOME"]), [], "files written under the data folder")


def policy_cancelled_page_shows_no_offline_page(ctx):
    """A link to another host is cancelled (and handed out): the page stays, no offline page."""
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", nav.page(body="<a href=%r><button>out</button></a>" % OUTSIDE))
        recorder, app = nav.start(s, site)
        loaded = site.wait_event("loaded", FIRST_LOAD)
        nav.click_page(s, app)
        recorder.wait_opened(OUTSIDE)
        nav.check_stayed(site, loaded)
        e2e.check("cannot reach" not in app.stderr(), "no offline page: %s" % app.stderr()[-2000:])


SCENARIOS = {
    "crash_loop_stops_at_the_stopped_page": crash_loop_stops_at_the_stopped_page,
    "kills_reload_until_the_bound_and_reload_starts_afresh": kills_reload_until_the_bound_and_reload_starts_afresh,
    "script_window_opens_hand_out_once": script_window_opens_hand_out_once,
    "foreign_iframes_hand_out_once": foreign_iframes_hand_out_once,
    "click_on_outside_link_hands_out_every_time": click_on_outside_link_hands_out_every_time,
    "click_on_redirecting_link_hands_out_every_time": click_on_redirecting_link_hands_out_every_time,
    "form_submitted_by_click_hands_out_every_time": form_submitted_by_click_hands_out_every_time,
    "window_open_on_click_hands_out_every_time": window_open_on_click_hands_out_every_time,
    "xdg_data_home_is_a_file": folder_is_a_file("XDG_DATA_HOME"),
    "xdg_cache_home_is_a_file": folder_is_a_file("XDG_CACHE_HOME"),
    "sigterm_at_exec_ends_with_status_0": quit_signal_after_exec(signal.SIGTERM, 0.0),
    "sigterm_20_ms_after_exec_ends_with_status_0": quit_signal_after_exec(signal.SIGTERM, 0.02),
    "sigterm_50_ms_after_exec_ends_with_status_0": quit_signal_after_exec(signal.SIGTERM, 0.05),
    "sigint_at_exec_ends_with_status_0": quit_signal_after_exec(signal.SIGINT, 0.0),
    "sigint_50_ms_after_exec_ends_with_status_0": quit_signal_after_exec(signal.SIGINT, 0.05),
    "sigterm_once_the_program_handles_it_ends_with_status_0": sigterm_once_the_program_handles_it_ends_with_status_0,
    "quit_signals_are_blocked_nowhere_once_started": quit_signals_are_blocked_nowhere_once_started,
    "shell_head_has_no_body_and_post_is_refused": shell_head_has_no_body_and_post_is_refused,
    "start_address_stays_out_of_the_engines_processes": start_address_stays_out_of_the_engines_processes,
    "stale_accessibility_bus_is_dropped": stale_accessibility_bus_is_dropped,
    "start_without_a_session_bus": start_without_a_session_bus,
    "offline_page_for_a_refused_connection": offline_page_for(lambda ctx: "http://127.0.0.1:%d/" % free_port(),
                                                              "the server does not answer"),
    "offline_page_for_an_unresolvable_host": offline_page_for(lambda ctx: "http://ormel-nowhere.invalid/",
                                                              "the server cannot be found"),
    "retry_loads_the_page_once_the_server_listens": retry_loads_the_page_once_the_server_listens,
    "offline_page_reloads_by_itself_once_the_server_listens": offline_page_reloads_by_itself_once_the_server_listens,
    "policy_cancelled_page_shows_no_offline_page": policy_cancelled_page_shows_no_offline_page,
    "returning_server_is_seen_within_seconds": returning_server_is_seen_within_seconds,
    "offline_window_closes_while_the_server_is_asked": offline_window_closes_while_the_server_is_asked,
    "untrusted_certificate_shows_the_certificate_page": untrusted_certificate_shows_the_certificate_page,
    "read_only_home_shows_the_page_with_an_ephemeral_session": read_only_home_shows_the_page_with_an_ephemeral_session,
}

if __name__ == "__main__":
    e2e.main(SCENARIOS)
