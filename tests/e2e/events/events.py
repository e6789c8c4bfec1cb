"""Events in the real engine. In a test build whose capability grants the event family to the
hosted origin (events_probe.cpp): a page's listeners hear the shell's window events and each other's events,
and a listener of a window's close request holds that window open until its page has gone. In
the program itself no page can listen, so closing the window ends the program."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

# Put first in a page: listen() registers a listener whose handler reports what it hears.
EVENTS_JS = e2e.REPORT_JS + """
<script>
  const I = window.__SHELL_INTERNALS__;
  let lastHeard = null;
  function fail(e) { report({event: 'page-error', error: String(e && e.stack || e)}); }
  async function settle(promise) {
    try { return {ok: true, value: await promise}; } catch (e) { return {ok: false, value: String(e)}; }
  }
  function listen(name, target, tag) {
    const handler = I.transformCallback((e) => {
      report({event: 'heard', tag, name: e.event, payload: e.payload, id: e.id, same: e === lastHeard});
      lastHeard = e;
    });
    return I.invoke('plugin:event|listen', {event: name, target, handler});
  }
</script>
"""


def page(body):
    return "<!doctype html><html><head><meta charset=utf-8><title>events</title>%s</head><body>%s</body></html>" % (
        EVENTS_JS, body)


def launch_on(s, body):
    """The program started on a site whose start page is `body`: the site, the program, its window."""
    site = s.serve()
    site.add_page("/", body)
    app = s.launch(app_url=site.url("/"))
    return site, app, app.window()


def wait_event(site, name, match=lambda r: True):
    """The report `name` for which match(report) holds, or the page's own error report first."""
    report = site.wait_report(lambda r: r.get("event") == "page-error" or (r.get("event") == name and match(r)))
    e2e.check(report["event"] == name, "the page failed: %s" % report.get("error"))
    return report


LISTENERS = page("""<script>
  addEventListener('resize', () => report({event: 'dom-resize', width: innerWidth, height: innerHeight}));
  (async () => {
    try {
      const resize = await listen('shell://resize', {kind: 'Window', label: 'main'}, 'resize');
      const a = await listen('ping', {kind: 'Any'}, 'a');
      const b = await listen('ping', {kind: 'WebviewWindow', label: 'main'}, 'b');
      const refused = await settle(I.invoke('plugin:event|listen', {event: 'a b', target: {kind: 'Any'}, handler: 1}));
      const emitted = await settle(I.invoke('plugin:event|emit_to',
                                            {event: 'ping', target: {kind: 'AnyLabel', label: 'main'}, payload: {n: 1}}));
      report({event: 'listening', resize, a, b, refused, emitted});
    } catch (e) { fail(e); }
  })();
</script>""")

NAME_RULE = ("invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
             "`-`, `/`, `:` and `_`.")


def listeners_hear_the_shell_and_each_other(ctx):
    with ctx.session(window_manager=True) as s:
        site, app, window = launch_on(s, LISTENERS)
        r = wait_event(site, "listening")
        e2e.check_equal(r["refused"], {"ok": False, "value": NAME_RULE}, "listen with a space in the name")
        e2e.check_equal(r["emitted"], {"ok": True, "value": None}, "emit_to")
        e2e.check_equal(len({r["resize"], r["a"], r["b"]}), 3, "distinct event ids %r" % r)

        # One event object for both listeners, each call with its own id.
        a = wait_event(site, "heard", lambda h: h["tag"] == "a")
        b = wait_event(site, "heard", lambda h: h["tag"] == "b")
        e2e.check_equal((a["name"], a["payload"], a["id"]), ("ping", {"n": 1}, r["a"]), "what the first heard")
        e2e.check_equal((b["payload"], b["id"], b["same"]), ({"n": 1}, r["b"], True), "what the second heard")

        # The window's new size, in the page's own terms (no display scale here).
        s.resize(window, 1000, 720)
        dom = wait_event(site, "dom-resize", lambda d: d["width"] == 1000)
        heard = wait_event(site, "heard", lambda h: h["tag"] == "resize" and h["payload"]["width"] == 1000)
        e2e.check_equal(heard["payload"], {"width": 1000, "height": dom["height"]}, "the resize event")
        e2e.check_equal(heard["id"], r["resize"], "the resize listener's id")
        e2e.check(app.proc.poll() is None, "the program ended")


MOVES = page("""<script>
  listen('shell://move', {kind: 'WebviewWindow', label: 'main'}, 'move')
    .then(() => report({event: 'listening'}), fail);
</script>""")


def moves_are_heard_on_x11(ctx):
    with ctx.session(window_manager=True) as s:
        site, app, window = launch_on(s, MOVES)
        wait_event(site, "listening")
        placed = s.geometry(window)[:2]
        s.run(["xdotool", "windowmove", str(window), "100", "150"])

        # Heard with where the content now is, as the X server tells it.
        def heard_where_it_is():
            x, y = s.geometry(window)[:2]
            if (x, y) == placed:
                return None
            return next((r for r in site.reports()
                         if r.get("event") == "heard" and r["payload"] == {"x": x, "y": y}), None)
        heard = e2e.wait_until(heard_where_it_is, what=lambda: "a move event to %r (placed at %r); reports %r"
                               % (s.geometry(window)[:2], placed, site.reports()))
        e2e.check_equal((heard["tag"], heard["name"]), ("move", "shell://move"), "the event heard")


THEME = page("""<script>
  listen('shell://theme-changed', {kind: 'Window', label: 'main'}, 'theme')
    .then(() => report({event: 'listening'}), fail);
</script>""")


def theme_changes_are_heard(ctx):
    with ctx.session() as s:
        # The desktop starts light, then turns dark while the program runs.
        portal = subprocess.Popen([os.environ["ORMEL_E2E_FAKE_PORTAL"], "2"], env=s.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            e2e.check_equal(portal.stdout.readline().strip(), "ready", "fake portal")
            site, _, _ = launch_on(s, THEME)
            wait_event(site, "listening")
            portal.stdin.write("1\n")
            portal.stdin.flush()
            heard = wait_event(site, "heard", lambda h: h["tag"] == "theme")
            e2e.check_equal((heard["name"], heard["payload"]), ("shell://theme-changed", "dark"), "the event heard")
        finally:
            portal.stdin.close()
            portal.wait(10)


HOLDS_CLOSE = page("""<script>
  (async () => {
    try {
      if (sessionStorage.getItem('reloaded')) { report({event: 'reloaded'}); return; }
      // Once it has heard the request, the page goes: the new document listens for nothing.
      const handler = I.transformCallback((e) => {
        report({event: 'heard', name: e.event, payload: e.payload});
        sessionStorage.setItem('reloaded', '1');
        location.reload();
      });
      await I.invoke('plugin:event|listen',
                     {event: 'shell://close-requested', target: {kind: 'Window', label: 'main'}, handler});
      report({event: 'listening'});
    } catch (e) { fail(e); }
  })();
</script>""")


def close_request_held_by_a_listener(ctx):
    with ctx.session(window_manager=True) as s:
        site, app, window = launch_on(s, HOLDS_CLOSE)
        wait_event(site, "listening")
        s.close_like_window_manager(window)
        heard = wait_event(site, "heard")
        e2e.check_equal((heard["name"], heard["payload"]), ("shell://close-requested", None), "the close request")
        # The reload shows the window was kept: a closed one has no page left to load.
        wait_event(site, "reloaded")
        e2e.check(s.exists(window) and app.proc.poll() is None, "the listened-for close request closed the window")
        s.close_like_window_manager(window)
        e2e.check_equal(app.wait_exit(), 0, "exit status once the listening document is gone")


REFUSED = page("""<script>
  (async () => {
    const listened = await settle(listen('shell://close-requested', {kind: 'Window', label: 'main'}, 'close'));
    report({event: 'listening', listened});
  })();
</script>""")


def program_close_is_never_held(ctx):
    with ctx.session(window_manager=True) as s:
        site, app, window = launch_on(s, REFUSED)
        r = wait_event(site, "listening")
        e2e.check_equal(r["listened"], {"ok": False, "value": "Command plugin:event|listen not allowed by ACL"},
                        "listen in the program")
        s.close_like_window_manager(window)
        e2e.check_equal(app.wait_exit(), 0, "exit status after closing the window")


DEEP = page("""<script>
  function nested(depth) { let v = 0; for (let i = 0; i < depth; i++) v = {a: v}; return v; }
  function depthOf(v) { let d = 0; while (v !== null && typeof v === 'object') { v = v.a; d++; } return d; }
  (async () => {
    try {
      const heard = [];
      const handler = I.transformCallback((e) => heard.push(depthOf(e.payload)));
      await I.invoke('plugin:event|listen', {event: 'deep', target: {kind: 'Any'}, handler});
      // The payload sits one level down in the call's arguments.
      const within = await settle(I.invoke('plugin:event|emit', {event: 'deep', payload: nested(1023)}));
      const past = await settle(I.invoke('plugin:event|emit', {event: 'deep', payload: nested(5000)}));
      const after = await settle(I.invoke('plugin:event|emit', {event: 'deep', payload: nested(2)}));
      // A delivery is a script of its own; the listener may hear it after the answer has come.
      while (heard.length < 2) await new Promise((resolve) => setTimeout(resolve, 20));
      report({event: 'deep', within, past, after, heard});
    } catch (e) { fail(e); }
  })();
</script>""")


def deep_payloads_are_bounded(ctx):
    with ctx.session() as s:
        site, app, _ = launch_on(s, DEEP)
        r = wait_event(site, "deep")
        e2e.check_equal(r["within"], {"ok": True, "value": None}, "an emit within the depth limit")
        e2e.check_equal(r["past"], {"ok": False, "value": "the call's JSON nests more than 1024 levels deep"},
                        "an emit past the depth limit")
        e2e.check_equal(r["after"], {"ok": True, "value": None}, "the next emit")
        e2e.check_equal(r["heard"], [1023, 2], "the depths the listener heard")
        e2e.check(app.proc.poll() is None, "the program ended")


if __name__ == "__main__":
    e2e.main({
        "listeners_hear_the_shell_and_each_other": listeners_hear_the_shell_and_each_other,
        "close_request_held_by_a_listener": close_request_held_by_a_listener,
        "moves_are_heard_on_x11": moves_are_heard_on_x11,
        "theme_changes_are_heard": theme_changes_are_heard,
        "program_close_is_never_held": program_close_is_never_held,
        "deep_payloads_are_bounded": deep_payloads_are_bounded,
    })
