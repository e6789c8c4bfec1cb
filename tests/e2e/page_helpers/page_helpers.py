"""The page helper scripts, the back and forward buttons and drags, in the real engine.

The script cases run in a test page (script_cases.html) against the program's start-up with the
probe commands (bridge_probe.cpp), once with the page scripts written for this platform and once
for "macos"; the other scenarios drive the program itself with real input (xdotool). What the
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


if __name__ == "__main__":
    e2e.main({
        "script_cases_linux": script_cases("linux"),
        "script_cases_macos": script_cases("macos"),
    })
