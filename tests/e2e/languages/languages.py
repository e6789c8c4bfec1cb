"""The session's language, as a French or an English user meets it: the spelling of what they
type, the words of the menu bar, --help and the window's own pages, and the languages the page is
told. Each scenario runs under LANG=fr_FR.UTF-8 and under LANG=en_US.UTF-8 (or C); the session
sets nothing else of the locale.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

# What each session is, and the words it reads and writes.
SESSIONS = {
    "fr": {"LANG": "fr_FR.UTF-8", "tag": "fr-FR", "correct": "bonjour", "misspelt": "bonjoru", "guess": "bonjour",
           "menus": ["Ormel", "Fichier", "Édition", "Affichage", "Fenêtre", "Aide"],
           "usage": "Utilisation : ormel-desktop [--version | --help]\nOuvre l’application web Ormel Coaching",
           "offline": ["Le serveur ne répond pas", "Le serveur n’a pas accepté la connexion."]},
    "en": {"LANG": "en_US.UTF-8", "tag": "en-US", "correct": "hello", "misspelt": "wrold", "guess": "world",
           "menus": ["Ormel", "File", "Edit", "View", "Window", "Help"],
           "usage": "Usage: ormel-desktop [--version | --help]\nOpens the Ormel Coaching web application",
           "offline": ["The Server Is Not Answering", "The server did not accept the connection."]},
}
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


def locale_env(language):
    return {"LANG": SESSIONS[language]["LANG"]}


def launch(s, language, site, **variables):
    """The program on `site` in the session of `language` (with `variables` besides), with its
    window once the page has the keyboard focus."""
    app = s.launch(app_url=site.url("/"), env=dict(locale_env(language), **variables))
    window = app.window()
    s.focus(window)
    site.wait_event("focused")
    return app, window


FOCUS_JS = """
  addEventListener('load', () => {
    const wait = setInterval(() => {
      if (document.hasFocus()) { clearInterval(wait); report({event: 'focused'}); }
    }, 50);
  });
"""

# An editable field on white, the page's top-left corner marked blue so that the scenario finds
# the page inside the window; every change reports the text and where each word of it is.
SPELLING_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>spelling</title>%s
<style>html,body{margin:0;height:100%%;background:#fff}
#origin{position:fixed;left:0;top:0;width:6px;height:6px;background:#00f}
#field{position:absolute;left:40px;top:60px;width:1000px;min-height:120px;padding:10px;
  font:40px/1.6 "DejaVu Sans",sans-serif;color:#000;caret-color:transparent;outline:none}</style>
</head><body><div id="origin"></div><div id="field" contenteditable="true"></div><script>
  function words() {
    const found = [];
    const walker = document.createTreeWalker(field, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      for (const m of node.data.matchAll(/\\S+/g)) {
        const range = document.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const box = range.getBoundingClientRect();
        found.push({word: m[0], left: box.left, right: box.right, top: box.top, bottom: box.bottom});
      }
    }
    return found;
  }
  field.addEventListener('input', (e) => report({event: 'input', type: e.inputType, text: field.innerText.trim(),
                                                 words: words()}));
  addEventListener('load', () => field.focus());
  %s
</script></body></html>"""


def window_pixels(s, window):
    """Every pixel of `window`'s area as the screen shows it, menus over it included: rows of
    (r, g, b)."""
    x, y, width, height = s.geometry(window)
    if s.ctx.wayland:
        return s.device_pixels(window, 0, 0, width, height, scale=1)
    done = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                           "-depth", "8", "ppm:-"], env=s.env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=e2e.PATIENCE, check=True)
    _, w, h, rest = done.stdout.split(maxsplit=3)
    w, h = int(w), int(h)
    data = rest[rest.index(b"255") + 4:]
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def page_origin(pixels):
    """Where the page's top-left corner (its blue mark) is in the window."""
    for y, row in enumerate(pixels):
        for x, pixel in enumerate(row):
            if pixel == (0, 0, 255):
                return x, y
    raise e2e.Failure("the page's corner mark is not on the screen")


def red_below(pixels, origin, box):
    """How many reddish pixels the band just under the word `box` holds: the engine's underline
    of a misspelt word is red, the text black on white."""
    ox, oy = origin
    count = 0
    for y in range(int(oy + box["bottom"]) - 6, int(oy + box["bottom"]) + 6):
        for x in range(int(ox + box["left"]), int(ox + box["right"])):
            r, g, b = pixels[y][x]
            count += r > 150 and g < 110 and b < 110
    return count


# Where the context menu's first entry is, from the point it was opened at.
MENU_ENTRY_X, MENU_ENTRY_Y = 40, 20


def last_words(site, text):
    report = site.wait_report(lambda r: r.get("event") == "input" and r.get("text") == text)
    return {w["word"]: w for w in report["words"]}


def misspelt_word_is_underlined_and_a_guess_replaces_it(language):
    def scenario(ctx):
        words = SESSIONS[language]
        with ctx.session(window_manager=True) as s:
            site = s.serve()
            site.add_page("/", SPELLING_PAGE % (e2e.REPORT_JS, FOCUS_JS))
            # A language the desktop has no dictionary for comes first: it is left out without a
            # word, and the session's other language still checks.
            app, window = launch(s, language, site, LANGUAGE="de_DE:" + language)
            text = "%s %s " % (words["correct"], words["misspelt"])
            s.type_text(window, text, delay_ms=30)
            boxes = last_words(site, text.strip())
            underlined = {}

            def checked():
                pixels = window_pixels(s, window)
                origin = page_origin(pixels)
                for word in (words["correct"], words["misspelt"]):
                    underlined[word] = red_below(pixels, origin, boxes[word])
                return underlined[words["misspelt"]] > 10
            # The engine checks a word once it is ended, in the background.
            e2e.wait_until(checked, interval=0.2, what=lambda: "the misspelt word underlined: %r" % underlined)
            e2e.check_equal(underlined[words["correct"]], 0, "red pixels under the correctly spelt word")
            e2e.check("de_DE" not in app.stderr(), "a word on the missing dictionary:\n" + app.stderr())

            # The context menu over the misspelt word opens at the pointer, the engine's best guess
            # first; it is open once the screen below the word has changed (a right click also
            # selects the word, which changes only the word's own lines).
            box = boxes[words["misspelt"]]
            before = window_pixels(s, window)
            ox, oy = page_origin(before)
            x, y = int(ox + (box["left"] + box["right"]) / 2), int(oy + (box["top"] + box["bottom"]) / 2)
            clicked = time.monotonic()
            s.click(window, x, y, 3)

            def menu_open():
                now = window_pixels(s, window)
                below = int(oy + box["bottom"]) + 8
                return any(now[row][x:x + 200] != before[row][x:x + 200] for row in range(below, below + 40))
            e2e.wait_until(menu_open, interval=0.1, what="the context menu to open")
            s.click(window, x + MENU_ENTRY_X, y + MENU_ENTRY_Y)
            fixed = "%s %s" % (words["correct"], words["guess"])
            site.wait_report(lambda r: r.get("event") == "input" and r["text"] == fixed, after=clicked)
    return scenario


LANGUAGES_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>languages</title>%s</head>
<body><script>
  report({event: 'languages', language: navigator.language, languages: navigator.languages});
</script></body></html>""" % e2e.REPORT_JS


def page_is_told_the_sessions_languages(language):
    def scenario(ctx):
        with ctx.session() as s:
            site = s.serve()
            site.add_page("/", LANGUAGES_PAGE)
            s.launch(app_url=site.url("/"), env=locale_env(language))
            told = site.wait_event("languages")
            tag = SESSIONS[language]["tag"]
            e2e.check_equal(told["language"], tag, "navigator.language")
            e2e.check_equal(told["languages"], [tag], "navigator.languages")
            asked = site.wait_request(lambda r: r["path"] == "/")
            e2e.check_equal(asked["headers"].get("Accept-Language"), tag, "the page request's Accept-Language")
    return scenario


def help_is_in_the_sessions_language(language):
    def scenario(ctx):
        env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
        env.update(locale_env(language))
        done = subprocess.run([ctx.binary, "--help"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=e2e.PATIENCE)
        e2e.check_equal(done.returncode, 0, "--help's exit status")
        out = done.stdout.decode()
        e2e.check(out.startswith(SESSIONS[language]["usage"]), "--help in %s: %r" % (language, out))
        # A refused argument keeps the words scripts and logs match, in any language.
        done = subprocess.run([ctx.binary, "--bogus"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=e2e.PATIENCE)
        e2e.check_equal(done.stderr.decode(),
                        "ormel-desktop: unknown option --bogus\nUsage: ormel-desktop [--version | --help]\n",
                        "the refusal on standard error")
    return scenario


def menu_bar_is_in_the_sessions_language(lang, titles, about_title, notice):
    def scenario(ctx):
        with ctx.session(window_manager=True) as s:
            site = s.serve()
            site.add_page("/", "<!doctype html><title>menu</title>")
            # The probe starts the program's way and reads back the menu bar and the About panel.
            probe = s.launch(app_url=site.url("/"), binary=os.environ["ORMEL_E2E_MENU_PROBE"], env={"LANG": lang},
)
            e2e.check_equal(probe.wait_exit(e2e.PATIENCE), 0, "the probe's exit status\n" + probe.stderr())
            with open(probe.stdout_path) as f:
                lines = [line.rstrip("\n").split("\t") for line in f]
            e2e.check_equal([line[1] for line in lines if line[0] == "menu"], titles, "the menu bar's titles")
            e2e.check_equal([line[1] for line in lines if line[0] == "about-title"], [about_title], "About's title")

            # A link nothing on the desktop opens: the notice over the page says so.
            with open(os.path.join(s.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\n")
            site.add_page("/", "<!doctype html><body><script>%s</script>" % """
  addEventListener('keydown', () => { location.href = 'mailto:coach@example.test'; });""" + e2e.REPORT_JS
                          + "<script>%s</script>" % FOCUS_JS)
            app = s.launch(app_url=site.url("/"), binary=os.environ["ORMEL_E2E_MENU_PROBE"],
                           env={"LANG": lang, "ORMEL_E2E_PROBE_NOTICES": "1"})
            window = app.window()
            s.focus(window)
            site.wait_event("focused")
            s.key(window, "m")

            def shown():
                with open(app.stdout_path) as f:
                    return [line.rstrip("\n").split("\t")[2] for line in f if line.startswith("notices\t1\t")]
            e2e.wait_until(lambda: notice in shown(), what=lambda: "the notice %r (seen %r)" % (notice, shown()))
    return scenario


# Once the server is back the window loads this page, which takes what is pasted into it.
PASTE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>paste</title>%s</head>
<body><textarea id="t" autofocus></textarea><script>
  t.addEventListener('input', () => report({event: 'pasted', value: t.value}));
  addEventListener('load', () => t.focus());
  %s
</script></body></html>""" % (e2e.REPORT_JS, FOCUS_JS)


def offline_page_is_in_the_sessions_language(language):
    def scenario(ctx):
        with ctx.session(window_manager=True) as s:
            site = s.serve()
            site.add_page("/", PASTE_PAGE)
            site.take_down()
            app = s.launch(app_url=site.url("/"), env=locale_env(language))
            window = app.window()
            # The own page's background fills the window once it shows.
            e2e.wait_until(lambda: e2e.shows_own_page(s, window), interval=0.2, what="the offline page")
            # What the user reads on it, copied as a user would, then pasted into the page that
            # the window loads by itself once the server is back.
            s.key(window, "ctrl+a", "ctrl+c")
            site.bring_back()
            site.wait_event("focused", e2e.PATIENCE + 60)
            s.key(window, "ctrl+v")
            shown = site.wait_event("pasted")["value"]
            for words in SESSIONS[language]["offline"]:
                e2e.check(words in shown, "%r on the offline page: %r" % (words, shown))
    return scenario


SCENARIOS = {}
for language in SESSIONS:
    SCENARIOS["spelling_" + language] = misspelt_word_is_underlined_and_a_guess_replaces_it(language)
    SCENARIOS["page_languages_" + language] = page_is_told_the_sessions_languages(language)
    SCENARIOS["help_" + language] = help_is_in_the_sessions_language(language)
    SCENARIOS["offline_page_" + language] = offline_page_is_in_the_sessions_language(language)

SCENARIOS["menu_bar_fr"] = menu_bar_is_in_the_sessions_language(
    "fr_FR.UTF-8", SESSIONS["fr"]["menus"], "À propos de Ormel", "Aucune application n’est configurée pour ouvrir les liens mailto:")
SCENARIOS["menu_bar_c"] = menu_bar_is_in_the_sessions_language(
    "C", SESSIONS["en"]["menus"], "About Ormel", "No application is set up to open mailto: links")

if __name__ == "__main__":
    e2e.main(SCENARIOS)
