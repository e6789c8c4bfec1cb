"""The script engine's options: what the program sets for its engine processes, seen in the
environment its web process inherits and in what the engine says it read."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

MINI_MODE = "JSC_forceMiniVMMode"

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>engine</title>%s</head>
<body><script>addEventListener('load', () => report({event: 'loaded'}));</script></body></html>""" % e2e.REPORT_JS


def loaded(s, env):
    """Starts the program on a page with `env`; the web process's environment once it has
    loaded, and the program."""
    site = s.serve()
    site.add_page("/", PAGE)
    app = s.launch(app_url=site.url("/"), env=env)
    inherited = e2e.web_process_environment(app)
    site.wait_event("loaded")
    return inherited, app


def web_process_runs_with_the_options(ctx):
    with ctx.session() as s:
        # The engine lists on standard error each option it was given that differs from its
        # default: the name is one it knows, and the value is one it took.
        inherited, app = loaded(s, {"JSC_dumpOptions": "1"})
        e2e.check_equal(inherited.get(MINI_MODE), "1", MINI_MODE + " in the web process")
        e2e.check("forceMiniVMMode=true (default: false)" in app.stderr(),
                  "the engine did not list the small-footprint mode among its options:\n" + app.stderr()[-2000:])


def user_value_is_kept(ctx):
    with ctx.session() as s:
        inherited, _ = loaded(s, {MINI_MODE: "0"})
        e2e.check_equal(inherited.get(MINI_MODE), "0", "the user's " + MINI_MODE)


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (web_process_runs_with_the_options, user_value_is_kept)})
