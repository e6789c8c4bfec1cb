"""The application menu, its shortcuts, About, and how the window lives and ends."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

INNER = (1280, 840)
APP_ID = "com.ormelcoaching.desktop"

# The menu bar as a user sees it on this desktop: submenus in order, then each one's entries as
# drawn (title, accelerator label, enabled, opens a submenu). The Window submenu ends with the
# list of open windows.
def expected_menu(app_name=""):
    def named(title):
        return title + " " + app_name if app_name else title
    sep = ("separator",)
    return [
        ("Ormel", [("item", named("About"), "", "enabled", "-"), sep,
                   ("item", "Services", "", "enabled", "submenu"), sep,
                   ("item", named("Hide"), "Ctrl+H", "enabled", "-"),
                   ("item", "Hide Others", "", "disabled", "-"), sep,
                   ("item", named("Quit"), "Ctrl+Q", "enabled", "-")]),
        ("File", [("item", "Close Window", "Ctrl+W", "enabled", "-")]),
        ("Edit", [("item", "Undo", "Ctrl+Z", "enabled", "-"),
                  ("item", "Redo", "Shift+Ctrl+Z", "enabled", "-"), sep,
                  ("item", "Cut", "Ctrl+X", "enabled", "-"),
                  ("item", "Copy", "Ctrl+C", "enabled", "-"),
                  ("item", "Paste", "Ctrl+V", "enabled", "-"),
                  ("item", "Select All", "Ctrl+A", "enabled", "-")]),
        ("View", [("item", "Toggle Full Screen", "F11", "enabled", "-")]),
        ("Window", [("item", "Minimize", "Ctrl+M", "enabled", "-"),
                    ("item", "Zoom", "", "enabled", "-"), sep,
                    ("item", "Close Window", "Ctrl+W", "enabled", "-"), sep,
                    ("item", "Ormel Coaching", "", "enabled", "-")]),
        # The desktop has no help search to put here: it says so, disabled, rather than open empty.
        ("Help", [("item", "No Help Search on This Desktop", "", "disabled", "-")]),
    ]


# A page that reports its keys, whether it has the keyboard focus (and when it loses or regains
# it: a menu that opens takes it), and its size. With ?block=<key> it cancels Ctrl+<key> in its
# keydown listener.
KEYS_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>keys</title>%s</head>
<body><textarea id="t" autofocus></textarea><script>
  const block = new URLSearchParams(location.search).get('block');
  addEventListener('keydown', (e) => {
    if (block && e.ctrlKey && e.key.toLowerCase() === block) {
      e.preventDefault();
      report({event: 'blocked', key: e.key});
    } else {
      report({event: 'keydown', key: e.key, ctrl: e.ctrlKey});
    }
  });
  addEventListener('load', () => {
    t.focus();
    report({event: 'loaded', href: location.href, width: innerWidth, height: innerHeight});
    const wait = setInterval(() => {
      if (document.hasFocus()) { clearInterval(wait); report({event: 'focused'}); }
    }, 50);
  });
  addEventListener('resize', () => report({event: 'resize', width: innerWidth, height: innerHeight}));
  addEventListener('blur', () => report({event: 'blur'}));
  addEventListener('focus', () => report({event: 'focus'}));
</script></body></html>""" % e2e.REPORT_JS

COPY_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>copy</title>%s</head>
<body><p id="src">Ormel copie 42</p><input id="dst"><script>
  addEventListener('load', () => {
    const range = document.createRange();
    range.selectNodeContents(src);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    report({event: 'selected', text: String(getSelection())});
    const wait = setInterval(() => {
      if (document.hasFocus()) { clearInterval(wait); report({event: 'focused'}); }
    }, 50);
  });
  document.addEventListener('copy', () => {
    report({event: 'copied'});
    setTimeout(() => { dst.focus(); report({event: 'input-focused'}); }, 0);
  });
  dst.addEventListener('input', () => report({event: 'pasted', value: dst.value}));
</script></body></html>""" % e2e.REPORT_JS

UNDO_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>undo</title>%s</head>
<body><textarea id="t" autofocus></textarea><script>
  addEventListener('load', () => {
    t.focus();
    const wait = setInterval(() => {
      if (document.hasFocus()) { clearInterval(wait); report({event: 'focused'}); }
    }, 50);
  });
  t.addEventListener('input', (e) => report({event: 'input', type: e.inputType, value: t.value}));
</script></body></html>""" % e2e.REPORT_JS

SCHEME_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>scheme</title>%s</head>
<body><script>
  const dark = matchMedia('(prefers-color-scheme: dark)');
  addEventListener('load', () => report({event: 'scheme', dark: dark.matches}));
  dark.addEventListener('change', () => report({event: 'scheme', dark: dark.matches}));
</script></body></html>""" % e2e.REPORT_JS


def keys_site(s, path="/", page=KEYS_PAGE):
    site = s.serve()
    site.add_page(path, page)
    return site


def press(s, window, keys):
    """Presses `keys` in `window` once it has the keyboard focus."""
    s.key(window, keys)


def page_has_focus(site):
    """The page's last word on the keyboard focus is that it has it."""
    said = [r["event"] for r in site.reports() if r.get("event") in ("focused", "focus", "blur")]
    return bool(said) and said[-1] != "blur"


# Where the bar's titles are drawn, from the window's top-left corner, with this desktop's default
# theme and font (Adwaita, DejaVu Sans); measured on a screenshot.
BAR_TITLE_X = {"Ormel": 28, "File": 76, "Edit": 116, "View": 160, "Window": 218, "Help": 276}
BAR_Y = 12


def click_into_page(s, site, window):
    """Clicks the page (below the menu bar), as a user does to type into it again, and waits
    until it has the keyboard focus. A menu that closes leaves the focus in the menu bar."""
    s.click(window, 640, 500)
    e2e.wait_until(lambda: page_has_focus(site), what="the page to have the keyboard focus")


def choose(s, app, site, window, submenu, downs):
    """Opens `submenu` with the mouse, then picks its entry `downs` steps below the first: once
    the submenu is on screen and has taken the keyboard focus from the page (KEYS_PAGE), which
    must have it first."""
    e2e.wait_until(lambda: page_has_focus(site), what="the page to have the keyboard focus")
    before = set(app.popups())
    clicked = time.monotonic()
    s.click(window, BAR_TITLE_X[submenu], BAR_Y)
    # On Wayland a menu is a surface of the window's own, out of the compositor's tree: the page
    # losing the keyboard focus to it is what shows it open.
    if not s.ctx.wayland:
        e2e.wait_until(lambda: set(app.popups()) - before, what="the %s menu to open" % submenu)
    site.wait_event("blur", after=clicked)
    press(s, window, "Home")
    for _ in range(downs):
        press(s, window, "Down")
    press(s, window, "Return")


# ---- what the menu bar shows ---------------------------------------------------------------------

def parse_probe(out):
    menus, about = [], {"labels": []}
    for raw in out.splitlines():
        fields = raw.split("\t")
        if fields[0] == "menu":
            menus.append((fields[1], []))
        elif fields[0] in ("item", "separator"):
            e2e.check(menus, "an entry came before any submenu: %r" % raw)
            menus[-1][1].append(tuple(fields))
        elif fields[0] == "about-title":
            about["title"] = fields[1]
        elif fields[0] == "about-label":
            about["labels"].append(fields[1])
        elif fields[0] == "about-logo":
            about["logo"] = fields[1]
        elif fields[0] == "about-focus":
            about["focus"] = fields[1]
        elif fields[0] == "about-below":
            about["below"] = int(fields[1])
        elif fields[0] == "about-selected":
            about.setdefault("selected", []).append(fields[1])
        elif fields[0] == "about-count":
            about["count"] = int(fields[1])
    return menus, about


def run_probe(s, site, env=None):
    probe = os.environ["ORMEL_E2E_MENU_PROBE"]
    app = s.launch(app_url=site.url("/"), binary=probe, env=env)
    e2e.check_equal(app.wait_exit(60), 0, "menu probe exit status\n" + app.stderr())
    with open(app.stdout_path) as f:
        out = f.read()
    e2e.check("done" in out.splitlines(), "the probe did not finish:\n" + out)
    return parse_probe(out)


def check_menus(menus, expected):
    e2e.check_equal([title for title, _ in menus], [title for title, _ in expected], "submenus in order")
    for (title, entries), (_, want) in zip(menus, expected):
        e2e.check_equal(entries, want, "entries of %s" % title)


def menu_bar_order(ctx):
    with ctx.session() as s:
        menus, _ = run_probe(s, keys_site(s))
        check_menus(menus, expected_menu())


def menu_titles_carry_the_desktop_name(ctx):
    with ctx.session() as s:
        # Installed, the program has a desktop entry; its Name is what About, Hide and Quit carry.
        apps = os.path.join(s.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, APP_ID + ".desktop"), "w") as f:
            # GLib takes an entry only when its Exec names a program that exists.
            f.write("[Desktop Entry]\nType=Application\nName=Ormel Desktop\nExec=%s\n"
                    % os.environ["ORMEL_E2E_MENU_PROBE"])
        menus, _ = run_probe(s, keys_site(s))
        check_menus(menus, expected_menu("Ormel Desktop"))


def about_panel_contents(ctx):
    with ctx.session() as s:
        _, about = run_probe(s, keys_site(s))
        e2e.check_equal(about.get("title"), "About Ormel", "About window title")
        # Name and version, and nothing else: no rights line, no authors.
        e2e.check_equal(about["labels"], ["Ormel", "0.1.1"], "texts shown in the About panel")
        e2e.check_equal(about.get("count"), 1, "About panels open after choosing About twice")
        # The application's own icon, and no text shown as if selected.
        e2e.check_equal(about.get("logo"), "com.ormelcoaching.desktop", "the About panel's icon")
        e2e.check_equal(about.get("selected", []), [], "texts shown selected in the About panel")
        # No text takes the focus, so none shows a caret; the panel ends below its version, where
        # the panel's own margins are (a few pixels, far less than a line of text and its gap).
        e2e.check_equal(about.get("focus"), "none", "what has the focus in the About panel")
        e2e.check(0 <= about.get("below", -1) <= 24, "room below the About panel's last text: %r" % about.get("below"))


def about_from_the_menu(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        choose(s, app, site, window, "Ormel", 0)

        def about_windows():
            return [w for w in app.windows() if s.window_name(w) == "About Ormel"]
        found = e2e.wait_until(about_windows, interval=0.1, what="the About window")
        e2e.check(len(found) == 1, "one About window expected, found %r" % found)
        e2e.check(app.proc.poll() is None, "the program ended")


def about_keeps_hide_and_quit(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        choose(s, app, site, window, "Ormel", 0)
        about = e2e.wait_until(lambda: [w for w in app.windows() if s.window_name(w) == "About Ormel"],
                               interval=0.1, what="the About window")[0]
        # With the About panel focused, Hide takes both windows away.
        s.key(about, "ctrl+h")
        e2e.wait_until(lambda: not app.windows(), what="Ctrl+H in About to hide every window of the program")
        s.run(["xdotool", "windowactivate", str(about)], check=False)
        e2e.wait_until(lambda: s.focused_window() == about, what="the About window to come back with the focus")
        s.key(about, "ctrl+q")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+Q in the About panel")


# ---- shortcuts while the page has the keyboard focus --------------------------------------------

def hold_ctrl_then(s, site, key):
    """Holds Ctrl until the page has seen it, then presses `key`."""
    held = time.monotonic()
    s.key_down("ctrl")
    try:
        site.wait_report(lambda r: r.get("event") == "keydown" and r.get("key") == "Control", after=held)
        s.key_down(key)
        s.key_up(key)
    finally:
        s.key_up("ctrl")


def quit_shortcut(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, _ = s.launch_focused(site)
        hold_ctrl_then(s, site, "q")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+Q")


def close_shortcut(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, _ = s.launch_focused(site)
        hold_ctrl_then(s, site, "w")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+W")


def page_cancels_shortcut(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site, "/?block=w")
        hold_ctrl_then(s, site, "w")
        site.wait_event("blocked")
        # The engine hands the window a key only once the one before is dealt with: when the
        # page sees the next key, Ctrl+W has had whatever effect it was going to have.
        press(s, window, "z")
        site.wait_report(lambda r: r.get("event") == "keydown" and r.get("key") == "z")
        e2e.check(app.proc.poll() is None, "Ctrl+W ended the program although the page cancelled it")
        e2e.check(window in app.windows(), "Ctrl+W closed the window although the page cancelled it")
        # A key the page lets through still reaches the menu.
        hold_ctrl_then(s, site, "q")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+Q")


def copy_paste(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s, page=COPY_PAGE)
        app, window = s.launch_focused(site)
        e2e.check_equal(site.wait_event("selected")["text"], "Ormel copie 42", "selected text")
        press(s, window, "ctrl+c")
        site.wait_event("copied")
        site.wait_event("input-focused")
        press(s, window, "ctrl+v")
        e2e.check_equal(site.wait_event("pasted")["value"], "Ormel copie 42", "pasted text")


def undo_redo(ctx):
    # The engine does not undo on its own keys: these go through the Edit menu's actions.
    with ctx.session(window_manager=True) as s:
        site = keys_site(s, page=UNDO_PAGE)
        app, window = s.launch_focused(site)
        s.type_text(window, "abc", delay_ms=30)
        site.wait_report(lambda r: r.get("event") == "input" and r.get("value") == "abc")
        press(s, window, "ctrl+z")
        undone = site.wait_report(lambda r: r.get("type") == "historyUndo")
        e2e.check(undone["value"] != "abc", "Ctrl+Z left the text as typed")
        press(s, window, "ctrl+shift+z")
        redone = site.wait_report(lambda r: r.get("type") == "historyRedo")
        e2e.check_equal(redone["value"], "abc", "text after Shift+Ctrl+Z")
        e2e.check(app.proc.poll() is None, "the program ended")


def net_wm_state(s, window):
    return s.window_state(window)


def full_screen_key(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        press(s, window, "F11")
        # Full screen gives the page the whole screen: the menu bar steps aside until it ends.
        screen = (e2e.SCREEN_WIDTH, e2e.SCREEN_HEIGHT)
        site.wait_report(lambda r: r.get("event") == "resize" and (r["width"], r["height"]) == screen)
        e2e.wait_until(lambda: s.full_screen(window), what="the window manager to mark the window full screen")
        left = time.monotonic()
        press(s, window, "F11")
        back = site.wait_report(lambda r: r.get("event") == "resize" and (r["width"], r["height"]) == INNER,
                                after=left)
        e2e.check_equal((back["width"], back["height"]), INNER, "content size after leaving full screen")


def minimize_key(key):
    def scenario(ctx):
        with ctx.session(window_manager=True) as s:
            site = keys_site(s)
            app, window = s.launch_focused(site)
            press(s, window, key)
            e2e.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in net_wm_state(s, window), interval=0.1,
                           what="the window to be minimised")
            e2e.check(app.proc.poll() is None, "the program ended")
    return scenario


def zoom_from_window_menu(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        choose(s, app, site, window, "Window", 1)
        e2e.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in net_wm_state(s, window), interval=0.1,
                       what="the window to be maximised")
        click_into_page(s, site, window)
        restoring = time.monotonic()
        choose(s, app, site, window, "Window", 1)
        e2e.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED" not in net_wm_state(s, window), interval=0.1,
                       what="the window to be restored")
        back = site.wait_report(lambda r: r.get("event") == "resize" and (r["width"], r["height"]) == INNER,
                                after=restoring)
        e2e.check_equal((back["width"], back["height"]), INNER, "content size after Zoom twice")
        e2e.check(app.proc.poll() is None, "the program ended")


def close_from_file_menu(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        choose(s, app, site, window, "File", 0)
        e2e.check_equal(app.wait_exit(), 0, "exit status after File > Close Window")


def presented_with_focus_at_launch(ctx):
    # Nobody activates the window: the program brings itself to the front with the focus.
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_window(site.url("/"))
        site.wait_event("focused")
        e2e.wait_until(lambda: s.active_window() == window,
                       what=lambda: "window %d to be the active window (it is %s)" % (window, s.active_window()))


# ---- lifecycle ----------------------------------------------------------------------------------

def relaunch_forgets_geometry(ctx):
    # Where a new window lands under this window manager is not one fixed place: the program
    # asks for the centre (window.cpp), and the window manager either takes that position (frame
    # at the centre: client at 321,128) or places the window centred itself (client at 320,115),
    # depending on whether it reads the window's hints before GTK rewrites them without the
    # position. Both are a fresh window's place: centred, at the default size, as
    # launch.window_centred_and_focused_under_window_manager checks.
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        first = s.geometry(window)
        e2e.check(e2e.centred_on_screen(first), "the first window at %r is not centred" % (first,))
        moved = (10, 10, 1000, 700)
        s.run(["xdotool", "windowmove", str(window), str(moved[0]), str(moved[1])])
        s.run(["xdotool", "windowsize", str(window), str(moved[2]), str(moved[3])])
        site.wait_report(lambda r: r.get("event") == "resize" and r["width"] == 1000)
        e2e.wait_until(lambda: s.geometry(window)[2:] == moved[2:], what="the window to take its new size")
        press(s, window, "ctrl+w")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+W")

        again = s.launch(app_url=site.url("/?second"))
        window = again.window()
        loaded = site.wait_report(lambda r: r.get("event") == "loaded" and r["href"].endswith("?second"))
        e2e.check_equal((loaded["width"], loaded["height"]), INNER, "content size at the second launch")

        def fresh():
            g = s.geometry(window)
            return g[2:] == first[2:] and e2e.centred_on_screen(g)
        e2e.wait_until(fresh, interval=0.1, what=lambda: "the second window centred at %dx%d like the first "
                       "(%r); it is at %r" % (first[2], first[3], first, s.geometry(window)))


def quit_leaves_no_process(ctx):
    with ctx.session(window_manager=True) as s:
        site = keys_site(s)
        app, window = s.launch_focused(site)
        # The whole tree: the engine's processes run under bubblewrap, grandchildren of the program.
        engine = e2e.descendants(app.pid)
        e2e.check(engine, "the program started no process")
        press(s, window, "ctrl+q")
        e2e.check_equal(app.wait_exit(), 0, "exit status after Ctrl+Q")
        # An ended child may linger as a zombie until its new parent reaps it; that counts as gone.
        e2e.wait_until(lambda: not [p for p in engine if e2e.running(p)], interval=0.1,
                       what=lambda: "the web engine's processes to end (left: %r)"
                       % [(p, e2e.process_name(p)) for p in engine if e2e.running(p)])


# ---- light and dark ---------------------------------------------------------------------------

def follows_desktop_colour_scheme(ctx):
    with ctx.session() as s:
        portal = subprocess.Popen([os.environ["ORMEL_E2E_FAKE_PORTAL"], "1"], env=s.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            e2e.check_equal(portal.stdout.readline().strip(), "ready", "fake portal")  # it owns the name
            site = keys_site(s, page=SCHEME_PAGE)
            s.launch(app_url=site.url("/"))
            site.wait_report(lambda r: r.get("event") == "scheme" and r["dark"] is True)
            # The desktop switches to light while the program runs.
            switched = time.monotonic()
            portal.stdin.write("2\n")
            portal.stdin.flush()
            site.wait_report(lambda r: r.get("event") == "scheme" and r["dark"] is False, after=switched)
            switched = time.monotonic()
            portal.stdin.write("1\n")
            portal.stdin.flush()
            site.wait_report(lambda r: r.get("event") == "scheme" and r["dark"] is True, after=switched)

            def schemes():
                return [r["dark"] for r in site.reports() if r.get("event") == "scheme"]
            e2e.check_equal(schemes()[-1], True, "the page's last colour scheme (dark?) of %r" % schemes())
        finally:
            portal.stdin.close()
            portal.wait(10)


if __name__ == "__main__":
    e2e.main({
        "menu_bar_order": menu_bar_order,
        "menu_titles_carry_the_desktop_name": menu_titles_carry_the_desktop_name,
        "about_panel_contents": about_panel_contents,
        "about_keeps_hide_and_quit": about_keeps_hide_and_quit,
        "about_from_the_menu": about_from_the_menu,
        "quit_shortcut": quit_shortcut,
        "close_shortcut": close_shortcut,
        "page_cancels_shortcut": page_cancels_shortcut,
        "copy_paste": copy_paste,
        "undo_redo": undo_redo,
        "full_screen_key": full_screen_key,
        "minimize_key": minimize_key("ctrl+m"),
        "hide_key": minimize_key("ctrl+h"),
        "zoom_from_window_menu": zoom_from_window_menu,
        "close_from_file_menu": close_from_file_menu,
        "presented_with_focus_at_launch": presented_with_focus_at_launch,
        "relaunch_forgets_geometry": relaunch_forgets_geometry,
        "quit_leaves_no_process": quit_leaves_no_process,
        "follows_desktop_colour_scheme": follows_desktop_colour_scheme,
    })
