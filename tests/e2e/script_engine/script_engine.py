"""The script engine's own options are the user's: one set in the program's environment reaches
its web process, and the engine takes it. The README names the small-footprint mode as the one
that keeps a page open all day at its size, for script that runs slower."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

MINI_MODE = "JSC_forceMiniVMMode"

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>engine</title>%s</head>
<body><script>addEventListener('load', () => report({event: 'loaded'}));</script></body></html>""" % e2e.REPORT_JS


def users_engine_option_reaches_the_engine(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", PAGE)
        # The engine lists on standard error each option it was given that differs from its
        # default: the name is one it knows, and the value is one it took.
        app = s.launch(app_url=site.url("/"), env={MINI_MODE: "1", "JSC_dumpOptions": "1"})
        inherited = e2e.web_process_environment(app)
        site.wait_event("loaded")
        e2e.check_equal(inherited.get(MINI_MODE), "1", MINI_MODE + " in the web process")
        e2e.check("forceMiniVMMode=true (default: false)" in app.stderr(),
                  "the engine did not list the small-footprint mode among its options:\n" + app.stderr()[-2000:])


if __name__ == "__main__":
    e2e.main({"users_engine_option_reaches_the_engine": users_engine_option_reaches_the_engine})
