"""Call authorization in the real engine, under the program's empty capability tables: every
command key of every family of the permission catalogue (as the program itself lists them) and a
few made-up keys are refused with their exact text, from the hosted origin over the ipc scheme and
over the message channel, and from the shell's own page, which the shell classifies as its own.
The channel fetch is never refused: it answers for the data it is asked for."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

FETCH = "plugin:__SHELL_CHANNEL__|fetch"
# Made-up keys and what each gets: an extension no one has and a malformed extension key are
# refused like any ungranted extension command (before any lookup); keys without "plugin:" are
# application commands, of which the program has none.
MADE_UP = {
    "plugin:nowhere|x": "Command plugin:nowhere|x not allowed by ACL",
    "plugin:window": "Command plugin:window not allowed by ACL",
    "plugin:window|set_title|extra": "Command plugin:window|set_title|extra not allowed by ACL",
    "plugin:__SHELL_CHANNEL__|other": "Command plugin:__SHELL_CHANNEL__|other not allowed by ACL",
    "ping": "Command ping not found",
    "plugin-window|set_title": "Command plugin-window|set_title not found",
}
# An id far above any the shell has handed out in a fresh run.
UNKNOWN_CHANNEL_ID = "4000000000"
FALLBACK_WARNING = "IPC custom protocol failed, Shell will now use the postMessage interface instead"

# Runs every call, one after another, and hands the settled results to `done`.
CALLS_JS = """
(() => {
  async function settle(promise) {
    try { return {ok: true, value: await promise}; } catch (e) { return {ok: false, value: String(e)}; }
  }
  window.__runCalls = async function (keys, done) {
    const I = window.__SHELL_INTERNALS__;
    const results = {};
    for (const key of keys) results[key] = await settle(I.invoke(key, {}));
    const fetches = {
      noId: await settle(I.invoke('%(fetch)s', null)),
      unknownId: await settle(I.invoke('%(fetch)s', null, {headers: {'Shell-Channel-Id': '%(unknown)s'}})),
    };
    const origin = await settle(I.invoke('plugin:probe|origin'));
    return done({event: 'calls', href: location.href, results, fetches, origin});
  };
})();
""" % {"fetch": FETCH, "unknown": UNKNOWN_CHANNEL_ID}


def catalogue_keys(ctx):
    """The command keys of the compiled-in catalogue, as the program under test prints them."""
    out = subprocess.run([ctx.binary, "--command-keys"], stdout=subprocess.PIPE, check=True,
                         timeout=e2e.PATIENCE).stdout.decode()
    keys = out.split()
    e2e.check(len(keys) > 100 and all(k.startswith("plugin:") for k in keys), "catalogue keys: %r" % keys[:5])
    return keys


def all_keys(ctx):
    keys = catalogue_keys(ctx)
    return keys, keys + list(MADE_UP)


def check_refusals(report, catalogue, local):
    e2e.check_equal(report["origin"], {"ok": True, "value": {"caller": report["origin"]["value"]["caller"],
                                                             "local": local}}, "the caller's classification")
    wrong = {}
    for key in catalogue:
        expected = {"ok": False, "value": "Command %s not allowed by ACL" % key}
        if report["results"].get(key) != expected:
            wrong[key] = report["results"].get(key)
    for key, text in MADE_UP.items():
        if report["results"].get(key) != {"ok": False, "value": text}:
            wrong[key] = report["results"].get(key)
    e2e.check(not wrong, "%d keys got another answer, e.g. %r" % (len(wrong), dict(list(wrong.items())[:5])))
    e2e.check_equal(report["fetches"], {"noId": {"ok": False, "value": "missing channel id header"},
                                        "unknownId": {"ok": False, "value": "data not found"}}, "the channel fetch")


def hosted_page(keys):
    return ("<!doctype html><html><head><meta charset=utf-8><title>authorization</title>%s<script>%s</script>"
            "<script>window.warnings = [];"
            " const warn = console.warn; console.warn = (...a) => { warnings.push(a.map(String).join(' '));"
            " return warn.apply(console, a); };</script></head><body><script>"
            "__runCalls(%s, (r) => report(Object.assign(r, {warnings})))"
            ".catch((e) => report({event: 'page-error', error: String(e && e.stack || e)}));"
            "</script></body></html>") % (e2e.REPORT_JS, CALLS_JS, json.dumps(keys))


def hosted_calls(ctx, headers):
    catalogue, keys = all_keys(ctx)
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", hosted_page(keys), headers=headers)
        s.launch(app_url=site.url("/"))
        report = site.wait_report(lambda r: r.get("event") in ("calls", "page-error"))
        e2e.check(report["event"] == "calls", "the page failed: %s" % report.get("error"))
        check_refusals(report, catalogue, local=False)
        # The origin over the scheme, the frame's address over the channel: the same URL here.
        e2e.check_equal(report["origin"]["value"]["caller"], site.url("/"), "the caller URL")
        return report


def hosted_calls_refused_over_scheme(ctx):
    report = hosted_calls(ctx, headers=None)
    e2e.check_equal(report["warnings"], [], "console warnings (the scheme must have carried every call)")


def hosted_calls_refused_over_channel(ctx):
    # The page's policy blocks the ipc scheme: after one failed request every call of the
    # document goes through the message channel.
    report = hosted_calls(ctx, headers={"Content-Security-Policy": "connect-src 'self'"})
    e2e.check_equal(len(report["warnings"]), 1, "console warnings (%r)" % report["warnings"])
    e2e.check(report["warnings"][0].startswith(FALLBACK_WARNING), "the warning: %r" % report["warnings"])


# The hosted page moves the window to the shell's own page; there, a script the probe gives every
# page (the placeholder page has none of its own) makes the calls and reports them through the
# test-only plugin:probe|report, which the probe writes to its standard output.
GO_TO_SHELL = """<!doctype html><html><head><meta charset="utf-8"><title>hosted</title>%s</head>
<body><script>
  addEventListener('load', () => report({event: 'leaving'}).then(() => { location.href = 'shell://localhost/'; }));
</script></body></html>""" % e2e.REPORT_JS

SHELL_PAGE_JS = CALLS_JS + """
if (location.href.startsWith('shell://localhost/')) {
  __runCalls(%s, (r) => window.__SHELL_INTERNALS__.invoke('plugin:probe|report', r))
    .catch((e) => window.__SHELL_INTERNALS__.invoke('plugin:probe|report', {event: 'page-error', error: String(e)}));
}
"""


def shell_page_is_local(ctx):
    catalogue, keys = all_keys(ctx)
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/go", GO_TO_SHELL)
        app = s.launch(app_url=site.url("/go"), env={"ORMEL_PROBE_PAGE_SCRIPT": SHELL_PAGE_JS % json.dumps(keys)})
        site.wait_event("leaving")

        def reported():
            with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
                lines = [line for line in f.read().splitlines() if line.startswith("{")]
            return json.loads(lines[0]) if lines else None
        report = e2e.wait_until(reported, what="the shell page's report on standard output")
        e2e.check(report["event"] == "calls", "the shell page failed: %s" % report.get("error"))
        e2e.check_equal(report["href"], "shell://localhost/", "the page that made the calls")
        check_refusals(report, catalogue, local=True)


if __name__ == "__main__":
    e2e.main({
        "hosted_calls_refused_over_scheme": hosted_calls_refused_over_scheme,
        "hosted_calls_refused_over_channel": hosted_calls_refused_over_channel,
        "shell_page_is_local": shell_page_is_local,
    })
