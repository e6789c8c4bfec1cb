"""Drags over the window, all of them real drags of the session's pointer (X's or the Wayland
compositor's): from another program, and of an element of the page itself.

The drag comes from ormel-e2e-drag-source (drag_source.c), a GTK window whose content is a drag
source; the session's pointer holds the button and walks over to the program's web view. Between
the steps the scenario waits on what the source says: the drag has begun (the pointer went past
the toolkit's drag threshold), and the window under the pointer takes it. A Wayland drag source
hears of the action a window takes only when it changes, and its drag begins as a copy: so there
the drag is first held over the source's own window until that takes it as a move, and the
program's window taking it as a copy is then heard like under X. The program's toolkit
judges the first position of a drag over its window at the window's top-left corner, on the menu
bar, which takes nothing; only the next position is judged where the pointer is. A drag whose
motions reach the window as a single position (a busy source merges them) is refused until the
pointer moves again, and released then it is given up as having no target: so the pointer keeps
moving, a pixel to and fro, until the window has taken the drag.

In the program itself a page cannot listen to the shell's events, so those scenarios check what
the user sees: nothing opens, the page stays, and its own drop zone hears nothing. The events a
page can hear are checked in the test build that grants the event family (events_probe.cpp),
including a drag whose files the window reads only after it has left (the source holds them
back until told) and a drag of the page's own element, which the engine starts: there the wait
before letting go is on the shell's own drag events.
"""

import contextlib
import itertools
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "navigation"))
import ormel_e2e as e2e  # noqa: E402
import navigation  # noqa: E402  (the recording handler and its sentinel)

# Every page: an instance id, a report when it is left, and `seen`, every drag event its window
# saw, whoever it was for.
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>drops</title>%(report)s
<style>html,body{margin:0;height:100%%;font:30px sans-serif}
#zone{position:fixed;left:0;top:0;bottom:0;width:50%%;background:#9cf}
#plain{position:fixed;right:0;top:0;bottom:0;width:50%%;background:#fc9}</style>
<script>
  const id = Math.random().toString(36).slice(2);
  const seen = [];
  for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) {
    addEventListener(type, (e) => seen.push(type + ' ' + e.target.id), true);
  }
  addEventListener('pagehide', () => navigator.sendBeacon('/__report',
      JSON.stringify({event: 'left', id, href: location.href})));
  addEventListener('load', () => report({event: 'loaded', id, path: location.pathname,
      viewWidth: innerWidth, viewHeight: innerHeight}));
</script></head><body>
<div id="zone">an upload area</div><div id="plain">nothing to drop on</div>
<script>%(script)s</script></body></html>"""

# An upload area, as a hosted page has one: it takes whatever is dragged over it. A click
# anywhere reports what the page saw, then follows the sentinel.
DROP_ZONE = """
  const zone = document.getElementById('zone');
  for (const type of ['dragenter', 'dragover', 'drop']) zone.addEventListener(type, (e) => e.preventDefault());
  addEventListener('click', () => {
    report({event: 'clicked', id, seen});
    location.href = %r;
  });""" % navigation.SENTINEL


def page(script=""):
    return PAGE % {"report": e2e.REPORT_JS, "script": script}


class DragSource:
    """A running ormel-e2e-drag-source and what it has said so far."""

    def __init__(self, session, *argv):
        self.session = session
        self.proc = subprocess.Popen([os.environ["ORMEL_E2E_DRAG_SOURCE"]] + list(argv), env=session.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self._lines = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self._lines.append(line.strip())

    def said(self):
        with self._lock:
            return list(self._lines)

    def wait_said(self, *lines, after=0):
        """Waits until the source says one of `lines`, later than its first `after` lines; returns
        how many lines it had said by then, the first such one last."""
        def heard():
            if self.proc.poll() is not None:
                raise e2e.Failure("the drag source ended (status %s)" % self.proc.returncode)
            said = self.said()
            return next((after + i + 1 for i, line in enumerate(said[after:]) if line in lines), None)
        return e2e.wait_until(heard, what=lambda: "the drag source to say %s (it said %r)"
                              % (" or ".join(map(repr, lines)), self.said()))

    def answer(self):
        """Hands the held files to whoever asked for them."""
        said = len(self.said())
        self.proc.stdin.write("answer\n")
        self.proc.stdin.flush()
        self.wait_said("answered", after=said)

    def window(self):
        return e2e.wait_until(lambda: next(iter(self.session.windows(self.proc.pid)), None),
                              what="the drag source's window")

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


@contextlib.contextmanager
def drag_source(session, *argv):
    """A drag source offering what `argv` names, its window at the screen's top-left corner."""
    source = DragSource(session, *argv)
    try:
        window = source.window()
        session.move_window(window, 0, 0)
        e2e.wait_until(lambda: session.geometry(window)[:2] == (0, 0), what="the drag source to be moved")
        yield source
    finally:
        source.stop()


def desktop_files(s, *names):
    """Files of the session's own folder, by name, to be dragged; their paths."""
    paths = [os.path.join(s.dir, name) for name in names]
    for path in paths:
        with open(path, "w") as f:
            f.write("a file from the desktop\n")
    return paths


def walk(s, start, end, steps):
    """Moves the pointer from `start` to `end` in `steps` motions."""
    (x0, y0), (x1, y1) = start, end
    for i in range(1, steps + 1):
        s.pointer_to(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)


def start_drag(s, source):
    """Presses on the source's window and moves past the drag threshold until the drag has
    begun, as anything but a copy: a drag that begins as one (Wayland's) is held over the
    source's own window until that takes it as a move, so that the next window is heard taking
    it as a copy. Returns the pointer's position and the source's line count."""
    x, y, width, height = s.geometry(source.window())
    press = (x + width // 2, y + height // 2)
    s.pointer_to(*press)
    s.pointer_button(1, True)
    # Well past the threshold (8 pixels by default), in several motions as a hand makes them.
    moved = (press[0] + 24, press[1])
    walk(s, press, moved, 4)
    said = source.wait_said("begin copy", "begin none")
    if source.said()[said - 1] == "begin copy":
        hold_until(s, moved, lambda: "action move" in source.said()[said:], "the source's window to take its drag")
    return moved, len(source.said())


def hold_until(s, point, taken, what="the window to take the drag"):
    """Keeps the dragging pointer moving at `point`, a pixel to and fro, until `taken()`, and
    leaves it at `point`."""
    nudges = itertools.cycle([(point[0] + 1, point[1]), point])

    def done():
        if taken():
            return True
        s.pointer_to(*next(nudges))
        return False
    e2e.wait_until(done, interval=0.1, what=what)
    s.pointer_to(*point)


def source_taken(source, said):
    """The window under the pointer takes the source's drag as a copy (since line `said`)."""
    return lambda: "action copy" in source.said()[said:]


def drag_onto(s, source, points, entered=lambda: True, before_release=lambda: None):
    """Drags from the source onto the window at the first of `points` (screen positions) until
    the window has taken it and `entered()`, then through the others, and drops at the last one
    once `before_release()` has returned; returns the source's last word on the drag."""
    at, said = start_drag(s, source)
    walk(s, at, points[0], 8)
    taken = source_taken(source, said)
    hold_until(s, points[0], lambda: taken() and entered())
    at = points[0]
    for point in points[1:]:
        walk(s, at, point, 8)
        at = point
    before_release()
    s.pointer_button(1, False)
    e2e.wait_until(lambda: any(line.startswith("end ") for line in source.said()[said:]),
                   what=lambda: "the drag to end (the source said %r)" % source.said())
    return source.said()[-1]


def drag_away(s, app, source, point):
    """Drags from the source onto the window at `point`, then out to the bare screen beside the
    window, and lets go there."""
    at, said = start_drag(s, source)
    walk(s, at, point, 8)
    hold_until(s, point, source_taken(source, said))
    x, y, width, height = s.geometry(app.window())
    e2e.check(x >= 40, "no bare screen left of the window at %r" % ((x, y),))
    walk(s, point, (x // 2, y + height * 2 // 3), 8)
    s.pointer_button(1, False)
    source.wait_said("end none", after=said)


def web_view_points(s, app):
    """Points of the screen over the page's drop zone (its left half) and over its plain right
    half, below any menu bar."""
    x, y, width, height = s.geometry(app.window())
    return (x + width // 4, y + height * 2 // 3), (x + width * 3 // 4, y + height * 2 // 3)


def check_nothing_reached_the_page(s, app, site, recorder, loaded):
    """The page that reported `loaded` is still shown, its window saw no drag event, and nothing
    was handed to the desktop (the click on the page follows the sentinel)."""
    s.pointer_to(*web_view_points(s, app)[1])
    s.pointer_button(1, True)
    s.pointer_button(1, False)
    clicked = site.wait_event("clicked", after=loaded["received_at"])
    e2e.check_equal(clicked["id"], loaded["id"], "the page clicked after the drop (not the one it was left for)")
    e2e.check_equal(clicked["seen"], [], "drag events the page saw")
    e2e.check_equal(recorder.settled(), [], "addresses handed to the desktop")
    navigation.check_stayed(site, loaded)


def file_drop_opens_nothing_and_reaches_no_drop_zone(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(DROP_ZONE))
        (dropped,) = desktop_files(s, "notes.txt")
        recorder, app = navigation.start(s, site)
        loaded = site.wait_event("loaded", navigation.FIRST_LOAD)
        with drag_source(s, "files", dropped) as source:
            zone, plain = web_view_points(s, app)
            # Over the plain half first, then onto the upload area.
            said = drag_onto(s, source, [plain, zone])
        e2e.check_equal(said, "end copy", "what the source heard of the drop")
        check_nothing_reached_the_page(s, app, site, recorder, loaded)


def link_drop_neither_navigates_nor_goes_out(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(DROP_ZONE))
        site.add_page("/elsewhere", page(DROP_ZONE))
        recorder, app = navigation.start(s, site)
        loaded = site.wait_event("loaded", navigation.FIRST_LOAD)
        # Dropped where the page takes no drops, each link would be followed: one of the
        # application's own pages, and one that only the desktop can open.
        for link in (site.url("/elsewhere"), "https://elsewhere.example/dropped"):
            with drag_source(s, "link", link) as source:
                said = drag_onto(s, source, [web_view_points(s, app)[1]])
            e2e.check_equal(said, "end copy", "what the source heard of the drop of %s" % link)
        check_nothing_reached_the_page(s, app, site, recorder, loaded)


# ---- the shell's drag events, in the test build whose pages may listen --------------------------

# The page listens to the four drag events of its own web view and reports each as it hears it.
LISTENS = """
  const I = window.__SHELL_INTERNALS__;
  (async () => {
    try {
      for (const name of ['shell://drag-enter', 'shell://drag-over', 'shell://drag-drop', 'shell://drag-leave']) {
        const handler = I.transformCallback((e) => report({event: 'heard', name: e.event, payload: e.payload}));
        await I.invoke('plugin:event|listen', {event: name, target: {kind: 'Webview', label: 'main'}, handler});
      }
      report({event: 'listening'});
    } catch (e) { report({event: 'page-error', error: String(e && e.stack || e)}); }
  })();"""


def heard(site, after):
    """The drag events the page has reported since `after`, as (name, payload) pairs."""
    return [(r["name"], r["payload"]) for r in site.reports()
            if r.get("event") == "heard" and r["received_at"] > after]


def enter_heard(site, after):
    """The page has heard a drag enter since `after`. A drag of files enters once the window has
    read them, at the drag's latest position, and the moves before that are not heard: so a drag
    meant to be heard moving waits for its enter before it moves on."""
    return lambda: any(name == "shell://drag-enter" for name, _ in heard(site, after))


def wait_heard(site, name, after, match=lambda name, payload: True):
    """Waits until the page has heard `name` (with a payload that `match`es) since `after`;
    returns everything it heard since."""
    def done():
        events = heard(site, after)
        return events if any(n == name and match(n, p) for n, p in events) else None
    return e2e.wait_until(done, what=lambda: "the page to hear %s (it heard %r)" % (name, heard(site, after)))


def drags_heard(events):
    """`events` cut into drags, each from its enter to the leave or drop that closes it; fails if
    one opens inside another, an event comes outside any, or one is left open."""
    drags, open_drag = [], False
    for name, payload in events:
        e2e.check(open_drag != (name == "shell://drag-enter"), "%s %s a drag: %r"
                  % (name, "inside" if open_drag else "outside", events))
        if name == "shell://drag-enter":
            drags.append([])
        drags[-1].append((name, payload))
        open_drag = name not in ("shell://drag-leave", "shell://drag-drop")
    e2e.check(not open_drag, "a drag left open: %r" % events)
    return drags


def check_in_view(loaded, events):
    """Every position heard lies in the web view."""
    for name, payload in events:
        position = (payload or {}).get("position")
        e2e.check(position is None or (0 <= position["x"] < loaded["viewWidth"]
                                       and 0 <= position["y"] < loaded["viewHeight"]),
                  "%s at %r, outside the view" % (name, position))


def in_view(s, app, loaded, point):
    """`point` of the screen in the web view's coordinates: the view fills the window's width
    and its lower part, below the menu bar."""
    x, y, width, height = s.geometry(app.window())
    return {"x": point[0] - x, "y": point[1] - (y + height - loaded["viewHeight"])}


def on_screen(s, app, loaded, x, y):
    """The point (`x`, `y`) of the web view on the screen."""
    left, top, width, height = s.geometry(app.window())
    return left + x, top + height - loaded["viewHeight"] + y


def rounded(payload):
    """A drag event's payload with its position in whole pixels: a drag that the engine started
    reports fractions of a pixel."""
    if payload and "position" in payload:
        payload = dict(payload, position={k: round(v) for k, v in payload["position"].items()})
    return payload


def listen_on_probe(s):
    site = s.serve()
    site.add_page("/", page(LISTENS))
    app = s.launch(app_url=site.url("/"))
    loaded = site.wait_event("loaded", navigation.FIRST_LOAD)
    listening = site.wait_report(lambda r: r.get("event") in ("listening", "page-error"))
    e2e.check(listening["event"] == "listening", "the page failed: %s" % listening.get("error"))
    return site, app, loaded, listening["received_at"]


def file_drag_is_heard_with_paths_and_position(ctx):
    with ctx.session() as s:
        site, app, loaded, listening = listen_on_probe(s)
        dropped = desktop_files(s, "plan.txt", "séance 2.txt")
        zone, plain = web_view_points(s, app)
        at_plain = {"position": in_view(s, app, loaded, plain)}
        with drag_source(s, "files", *dropped) as source:
            # Let go once the shell has had the drag where it ends.
            drag_onto(s, source, [zone, plain], entered=enter_heard(site, listening), before_release=lambda: wait_heard(
                site, "shell://drag-over", listening, lambda name, payload: payload == at_plain))
        drags = drags_heard(wait_heard(site, "shell://drag-drop", listening))
        e2e.check_equal(len(drags), 1, "drags heard")
        (enter, *moves, (closed_by, drop)) = drags[0]
        e2e.check(moves and closed_by == "shell://drag-drop", "the events heard: %r" % drags[0])
        e2e.check_equal(enter[1]["paths"], dropped, "the paths on entering")
        e2e.check_equal(drop, dict(at_plain, paths=dropped), "the drop")
        e2e.check_equal(moves[-1][1], {"position": drop["position"]}, "the last move before the drop")
        check_in_view(loaded, drags[0])


def text_drag_that_leaves_is_heard_without_paths(ctx):
    with ctx.session() as s:
        site, app, loaded, listening = listen_on_probe(s)
        with drag_source(s, "text", "a sentence dragged over") as source:
            drag_away(s, app, source, web_view_points(s, app)[1])
        drags = drags_heard(wait_heard(site, "shell://drag-leave", listening))
        e2e.check_equal(len(drags), 1, "drags heard")
        (enter, *moves, leave) = drags[0]
        e2e.check_equal(enter[1]["paths"], [], "the paths of a text drag")
        e2e.check_equal(leave, ("shell://drag-leave", None), "the leave")
        check_in_view(loaded, drags[0])


def files_read_after_their_drag_left_open_no_drag(ctx):
    with ctx.session() as s:
        site, app, loaded, listening = listen_on_probe(s)
        late, dropped = desktop_files(s, "late.txt", "dropped.txt")
        plain = web_view_points(s, app)[1]
        # The window asks for the files as the drag enters; they come only once it has gone.
        with drag_source(s, "held", late) as held:
            drag_away(s, app, held, plain)
            held.wait_said("asked")
            held.answer()
        # The next drag is heard whole, and is the last one heard.
        with drag_source(s, "files", dropped) as source:
            drag_onto(s, source, [plain], entered=enter_heard(site, listening))
        drags = drags_heard(wait_heard(site, "shell://drag-drop", listening))
        last = drags[-1]
        e2e.check_equal((last[0][1]["paths"], last[-1][1]["paths"]), ([dropped], [dropped]),
                        "the paths of the dropping drag, on entering and dropping")


# A block of the page that can be dragged; it says when its drag starts and ends, and what the
# page's window had seen of drag events by the end.
DRAGGABLE = LISTENS + """
  const item = document.createElement('div');
  item.draggable = true;
  item.textContent = 'a card';
  item.style.cssText = 'position:fixed;left:60%;top:40%;width:20%;height:20%;background:#3a3';
  document.body.appendChild(item);
  const zone = document.getElementById('zone');
  for (const type of ['dragenter', 'dragover', 'drop']) zone.addEventListener(type, (e) => e.preventDefault());
  item.addEventListener('dragstart', () => report({event: 'dragstart'}));
  item.addEventListener('dragend', (e) => report({event: 'dragend', seen, dropEffect: e.dataTransfer.dropEffect}));"""


def page_element_dragged_onto_its_drop_zone_is_the_shell_s(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(DRAGGABLE))
        app = s.launch(app_url=site.url("/"))
        loaded = site.wait_event("loaded", navigation.FIRST_LOAD)
        listening = site.wait_event("listening")["received_at"]
        width, height = loaded["viewWidth"], loaded["viewHeight"]
        press = on_screen(s, app, loaded, width * 7 // 10, height // 2)
        s.pointer_to(*press)
        s.pointer_button(1, True)
        moved = (press[0] - 24, press[1])
        walk(s, press, moved, 4)
        site.wait_event("dragstart", after=listening)
        # The engine's drag is judged like any other: taken once the window has had a second
        # position of it.
        hold_until(s, moved, lambda: heard(site, listening))
        zone = web_view_points(s, app)[0]
        walk(s, moved, zone, 8)
        # Let go once the shell has had the drag at the drop zone.
        at_zone = {"position": in_view(s, app, loaded, zone)}
        wait_heard(site, "shell://drag-over", listening, lambda name, payload: rounded(payload) == at_zone)
        s.pointer_button(1, False)
        ended = site.wait_event("dragend", after=listening)
        e2e.check_equal((ended["seen"], ended["dropEffect"]), ([], "copy"),
                        "drag events the page's window saw, and the drag's outcome")
        drags = drags_heard(wait_heard(site, "shell://drag-drop", listening))
        e2e.check_equal(len(drags), 1, "drags heard")
        (enter, *moves, drop) = drags[0]
        e2e.check_equal(enter[1]["paths"], [], "the paths of a page's own drag")
        e2e.check_equal(rounded(drop[1]), dict(at_zone, paths=[]), "the drop")


if __name__ == "__main__":
    e2e.main({
        "file_drop_opens_nothing_and_reaches_no_drop_zone": file_drop_opens_nothing_and_reaches_no_drop_zone,
        "link_drop_neither_navigates_nor_goes_out": link_drop_neither_navigates_nor_goes_out,
        "file_drag_is_heard_with_paths_and_position": file_drag_is_heard_with_paths_and_position,
        "text_drag_that_leaves_is_heard_without_paths": text_drag_that_leaves_is_heard_without_paths,
        "files_read_after_their_drag_left_open_no_drag": files_read_after_their_drag_left_open_no_drag,
        "page_element_dragged_onto_its_drop_zone_is_the_shell_s": page_element_dragged_onto_its_drop_zone_is_the_shell_s,
    })
