"""The page helper scripts and the back and forward buttons, in the real engine.

The script cases run in a test page (script_cases.html) against the program's start-up with the
probe commands (bridge_probe.cpp), once with the page scripts written for this platform and once
for "macos"; the other scenarios drive the program itself with the session's real pointer. What the
program hands to the desktop is caught by the navigation scenarios' recording handler.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "navigation"))
import ormel_e2e as e2e  # noqa: E402
import navigation  # noqa: E402  (the recording handler)


def script_cases(os_name):
    def scenario(ctx):
        with ctx.session() as s:
            site = s.serve()
            with open(os.path.join(HERE, "script_cases.html"), "rb") as f:
                site.add_page("/cases", f.read())
            env = {"ORMEL_PROBE_ZOOM_HOTKEYS": "1"}
            if os_name != "linux":
                env["ORMEL_PROBE_OS_NAME"] = os_name
            s.launch(app_url=site.url("/cases?os=" + os_name), binary=ctx.binary, env=env)
            report = site.wait_report(lambda r: r.get("event") in ("cases", "page-error"))
            e2e.check(report["event"] == "cases", "the page failed: %s" % report.get("error"))
            failed = ["%s: expected %s, got %s" % (r["name"], r["expected"], r["actual"])
                      for r in report["results"] if not r["ok"]]
            e2e.check(not failed, "%d of %d cases failed:\n  %s" % (len(failed), len(report["results"]),
                                                                   "\n  ".join(failed)))
    return scenario


# ---- the program itself, with real input --------------------------------------------------------

# Every page: `#area` fills the window; the page reports when it has loaded and when it is left,
# and `seen` holds what its listeners saw.
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>%(title)s</title>%(report)s
<style>html,body{margin:0;height:100%%}#area{position:fixed;inset:0;display:block;font:40px sans-serif}</style>
<script>
  const id = Math.random().toString(36).slice(2);
  const seen = [];
  addEventListener('pagehide', () => navigator.sendBeacon('/__report',
      JSON.stringify({event: 'left', id, href: location.href})));
  // pageshow: a page the history steps back to may come from the back-forward cache.
  addEventListener('pageshow', () => report({event: 'loaded', id, path: location.pathname}));
</script></head><body>%(body)s<script>%(script)s</script></body></html>"""


def page(body, script="", title="page"):
    return PAGE % {"title": title, "report": e2e.REPORT_JS, "body": body, "script": script}


def inside(s, window):
    """A point of `window` over the web view: the middle of the window's lower part, below any
    menu bar."""
    _, _, width, height = s.geometry(window)
    return width // 2, height * 2 // 3


def click_inside(s, app, button=1):
    window = app.window()
    s.click(window, *inside(s, window), button)


def start_program(s, site, path="/"):
    recorder = navigation.Recorder(s)
    app = s.launch(app_url=site.url(path))
    return recorder, app


def blank_link_click_opens_nothing(ctx):
    with ctx.session() as s:
        site = s.serve()
        # Once the shell has answered the click's call, the page follows the sentinel, which the
        # window's own policy hands out: whatever the click handed out comes before it.
        site.add_page("/", page(
            '<a id="area" target="_blank" href="https://elsewhere.example/offer">an offer</a>', """
          let answered = Promise.resolve();
          const pageFetch = window.fetch;
          window.fetch = function (input) {
            const done = pageFetch.apply(this, arguments);
            if (String(input).startsWith('ipc:')) answered = done.catch(() => null);
            return done;
          };
          addEventListener('click', (e) => {
            report({event: 'clicked', id, prevented: e.defaultPrevented});
            answered.then(() => { location.href = %r; });
          });""" % navigation.SENTINEL))
        recorder, app = start_program(s, site)
        loaded = site.wait_event("loaded", navigation.FIRST_LOAD)
        click_inside(s, app)
        clicked = site.wait_event("clicked")
        e2e.check(clicked["prevented"], "the link click was not cancelled")
        e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop by the click")
        navigation.check_stayed(site, loaded)


def print_rejects_without_a_dialog(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page('<button id="area">print</button>', """
          document.getElementById('area').addEventListener('click', () => {
            window.print().then(() => report({event: 'printed', id, outcome: 'resolved'}),
                                (e) => report({event: 'printed', id, outcome: String(e)}));
          });"""))
        recorder, app = start_program(s, site)
        site.wait_event("loaded", navigation.FIRST_LOAD)
        main = app.window()
        click_inside(s, app)
        printed = site.wait_event("printed")
        e2e.check_equal(printed["outcome"], "Command plugin:webview|print not allowed by ACL", "window.print()")
        e2e.check_equal(app.windows(), [main], "the program's windows after window.print()")


def drag_region_moves_nothing_and_selects_nothing(ctx):
    with ctx.session(window_manager=True) as s:
        site = s.serve()
        site.add_page("/", page(
            '<div id="area" data-shell-drag-region="deep">Ormel Coaching, some text to select</div>', """
          addEventListener('mousedown', (e) => seen.push({down: e.defaultPrevented}));
          addEventListener('mouseup', () => setTimeout(() => report(
              {event: 'released', id, seen, selection: String(getSelection())})));"""))
        recorder, app = start_program(s, site)
        site.wait_event("loaded", navigation.FIRST_LOAD)
        window = app.window()
        before = s.geometry(window)
        x, y = inside(s, window)
        s.pointer_move(window, x - 200, y - 100)
        s.pointer_button(1, True)
        for step in range(1, 9):
            s.pointer_move(window, x - 200 + step * 50, y - 100 + step * 25)
        s.pointer_button(1, False)
        released = site.wait_event("released")
        # The drag region's listener cancels the press and keeps it from the page's own listeners.
        e2e.check_equal(released["seen"], [], "presses the page's window listener saw")
        e2e.check_equal(released["selection"], "", "text selected by the drag")
        e2e.check_equal(s.geometry(window), before, "the window's geometry after the drag")


# The page's mouse listeners report what they saw of the back and forward buttons.
BUTTON_LISTENERS = """
  for (const type of ['mousedown', 'mouseup']) {
    addEventListener(type, (e) => report({event: type, id, button: e.button, buttons: e.buttons,
        detail: e.detail, inside: e.clientX > 0 && e.clientY > 0, screen: e.screenX > e.clientX}));
  }"""


def back_button_goes_back_and_follows_no_link(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page("", "addEventListener('load', () => setTimeout(() => { location.href = '/second'; }));"))
        site.add_page("/second", page('<a id="area" href="/third">a link over the whole page</a>', BUTTON_LISTENERS))
        site.add_page("/third", page(""))
        recorder, app = start_program(s, site)
        first = site.wait_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", navigation.FIRST_LOAD)
        second = site.wait_report(lambda r: r.get("event") == "loaded" and r["path"] == "/second",
                                  after=first["received_at"])
        click_inside(s, app, 8)
        down = site.wait_event("mousedown", after=second["received_at"])
        up = site.wait_event("mouseup", after=second["received_at"])
        # A Wayland client is never told where its window is: there the page's screen point is
        # its window point.
        e2e.check_equal((down["button"], down["buttons"], down["detail"], down["inside"], down["screen"]),
                        (3, 8, 1, True, not ctx.wayland),
                        "the press as the page saw it (button, buttons, detail, point)")
        e2e.check_equal((up["button"], up["buttons"]), (3, 0), "the release as the page saw it")
        back = site.wait_report(lambda r: r.get("event") == "loaded", after=second["received_at"])
        e2e.check_equal(back["path"], "/", "the page shown after the back button")
        e2e.check(not any(r.get("path") == "/third" for r in site.reports()), "the link under the pointer was followed")


def cancelled_back_release_stays(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page("", "addEventListener('load', () => setTimeout(() => { location.href = '/second'; }));"))
        # The release is cancelled; once the shell's script has finished, the page says whether
        # the history was asked to step.
        site.add_page("/second", page('<div id="area"></div>', """
          let stepped = false;
          const back = history.back.bind(history);
          history.back = () => { stepped = true; back(); };
          addEventListener('mouseup', (e) => {
            if (e.button !== 3) return;
            e.preventDefault();
            setTimeout(() => report({event: 'released', id, stepped}));
          });"""))
        recorder, app = start_program(s, site)
        first = site.wait_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", navigation.FIRST_LOAD)
        second = site.wait_report(lambda r: r.get("event") == "loaded" and r["path"] == "/second",
                                  after=first["received_at"])
        click_inside(s, app, 8)
        released = site.wait_event("released", after=second["received_at"])
        e2e.check(not released["stepped"], "the history stepped back after a cancelled release")
        navigation.check_stayed(site, second)


if __name__ == "__main__":
    e2e.main({
        "script_cases_linux": script_cases("linux"),
        "script_cases_macos": script_cases("macos"),
        "blank_link_click_opens_nothing": blank_link_click_opens_nothing,
        "print_rejects_without_a_dialog": print_rejects_without_a_dialog,
        "drag_region_moves_nothing_and_selects_nothing": drag_region_moves_nothing_and_selects_nothing,
        "back_button_goes_back_and_follows_no_link": back_button_goes_back_and_follows_no_link,
        "cancelled_back_release_stays": cancelled_back_release_stays,
    })
