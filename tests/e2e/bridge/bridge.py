"""The page bridge in the real engine: what every page gets, and its calls to the shell over the
ipc scheme and, where a page's policy blocks the scheme, over the message channel. The program
under test is the real start-up with test-only probe commands (bridge_probe.cpp)."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

# Put first in a page: the console and promise helpers, and the size of a callback registry.
PROBE_JS = e2e.REPORT_JS + e2e.CALLS_JS + """
<script>
  function registrySize(callbacks) {
    return callbacks instanceof Map ? callbacks.size : Object.keys(callbacks).length;
  }
</script>
"""


def page(body, title="bridge"):
    return ("<!doctype html><html><head><meta charset=utf-8><title>%s</title>%s</head><body>%s</body></html>"
            % (title, PROBE_JS, body))


def wait_event(site, name):
    """The report `name`, or the page's own error report if one comes first."""
    report = site.wait_report(lambda r: r.get("event") in (name, "page-error"))
    e2e.check(report["event"] == name, "the page failed: %s" % report.get("error"))
    return report


ACL = "Command plugin:window|set_title not allowed by ACL"
NOT_FOUND = "Command nope not found"
FALLBACK_WARNING = "IPC custom protocol failed, Shell will now use the postMessage interface instead"
# What a page can check of a member: defined with the defaults, or an ordinary writable one.
LOCKED = {"writable": False, "configurable": False, "enumerable": False}
ORDINARY = {"writable": True, "configurable": True, "enumerable": True}
MEMBERS = ["postMessage", "metadata", "__SHELL_PATTERN__", "ipc", "convertFileSrc", "transformCallback",
           "unregisterCallback", "runCallback", "callbacks", "invoke"]

# ---- what every page gets, and where it does not -----------------------------------------------

FRAME_CHILD = page("""<script>
  const handlers = window.webkit && window.webkit.messageHandlers;
  let relayReachable = 'no parent';
  if (window.parent !== window) {
    try {
      window.parent.dispatchEvent(new CustomEvent('__SHELL_CHANNEL_MESSAGE__', {detail: '{}'}));
      relayReachable = 'dispatched';
    } catch (e) { relayReachable = 'refused'; }
  }
  report({event: 'frame', where: new URLSearchParams(location.search).get('where'),
          isShell: typeof window.isShell, internals: typeof window.__SHELL_INTERNALS__,
          ipc: typeof window.ipc, handler: !!(handlers && handlers.ipc), relayReachable});
</script>""", "frame")

MAIN_FRAME = """<script>
  try {
    const I = window.__SHELL_INTERNALS__;
    const describe = (object, name) => {
      const d = Object.getOwnPropertyDescriptor(object, name);
      return d ? {writable: !!d.writable, configurable: d.configurable, enumerable: d.enumerable} : null;
    };
    const members = {};
    for (const name of %(members)s) members[name] = describe(I, name);
    const handlers = window.webkit && window.webkit.messageHandlers;
    report({event: 'main', isShell: window.isShell, members, plugins: describe(I, 'plugins'),
            globals: {isShell: describe(window, 'isShell'), internals: describe(window, '__SHELL_INTERNALS__'),
                      ipc: describe(window, 'ipc')},
            enumerable: Object.keys(I), metadata: I.metadata, handler: !!(handlers && handlers.ipc),
            convertFileSrc: I.convertFileSrc('plugin:event|listen', 'ipc')});
  } catch (e) { fail(e); }
</script>
<iframe src="/child?where=same"></iframe>
<iframe src="%(cross)s"></iframe>"""


def bridge_in_main_frame_only(ctx):
    with ctx.session() as s:
        site = s.serve()
        other = s.serve()  # another port: another origin
        site.add_page("/child", FRAME_CHILD)
        other.add_page("/child", FRAME_CHILD)
        site.add_page("/", page(MAIN_FRAME % {"members": MEMBERS, "cross": other.url("/child?where=cross")}))
        s.launch(app_url=site.url("/"))

        main = wait_event(site, "main")
        e2e.check_equal(main["isShell"], True, "isShell")
        for name in MEMBERS:
            e2e.check_equal(main["members"][name], LOCKED, "the member %s" % name)
        e2e.check_equal(main["plugins"], ORDINARY, "the member plugins")
        for name, d in main["globals"].items():
            e2e.check_equal(d, LOCKED, "the page global %s" % name)
        e2e.check_equal(main["enumerable"], ["plugins"], "the enumerable members")
        e2e.check_equal(main["metadata"], {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
                        "metadata")
        e2e.check_equal(main["handler"], False, "the native handler seen from the page")
        e2e.check_equal(main["convertFileSrc"], "ipc://localhost/plugin%3Aevent%7Clisten", "convertFileSrc")

        for where, server in (("same", site), ("cross", other)):
            frame = server.wait_report(lambda r: r.get("event") == "frame" and r.get("where") == where)
            e2e.check_equal({k: frame[k] for k in ("isShell", "internals", "ipc", "handler")},
                            {"isShell": "undefined", "internals": "undefined", "ipc": "undefined",
                             "handler": False}, "what the %s-origin frame sees" % where)
        cross = other.wait_report(lambda r: r.get("event") == "frame" and r.get("where") == "cross")
        e2e.check_equal(cross["relayReachable"], "refused", "a cross-origin frame dispatching to the top window")


# ---- calls over the ipc scheme ---------------------------------------------------------------

INVOKE = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const acl = await settle(I.invoke('plugin:window|set_title', {title: 'x'}));
    const missing = await settle(I.invoke('nope'));
    const echo = await settle(I.invoke('plugin:probe|echo', {a: [1, 'é', null], 'b|c:d': true}));
    const described = await settle(I.invoke('plugin:probe|describe', new Uint8Array([0, 1, 255])));
    const defaulted = await settle(I.invoke('plugin:probe|describe'));
    const bytes = await settle(I.invoke('plugin:probe|echo', new Uint8Array([7, 8, 9])));
    const left = registrySize(I.callbacks);
    I.runCallback(4242, 'late');
    report({event: 'invoke', acl, missing, echo, described, defaulted, left,
            bytes: bytes.ok ? {isBuffer: bytes.value instanceof ArrayBuffer, bytes: Array.from(new Uint8Array(bytes.value))} : bytes,
            warnings});
  })().catch(fail);
</script>"""


def invoke_over_scheme(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(INVOKE))
        app = s.launch(app_url=site.url("/"))
        r = wait_event(site, "invoke")
        e2e.check_equal(r["acl"], {"ok": False, "value": ACL}, "a built-in command")
        e2e.check_equal(r["missing"], {"ok": False, "value": NOT_FOUND}, "an unknown command")
        e2e.check_equal(r["echo"], {"ok": True, "value": {"a": [1, "é", None], "b|c:d": True}}, "the echo")
        e2e.check_equal(r["described"], {"ok": True, "value": {"kind": "binary", "bytes": [0, 1, 255]}},
                        "a typed array as it reached the shell")
        e2e.check_equal(r["defaulted"], {"ok": True, "value": {"kind": "json", "value": {}}},
                        "a call without arguments")
        e2e.check_equal(r["bytes"], {"isBuffer": True, "bytes": [7, 8, 9]}, "raw bytes answered")
        e2e.check_equal(r["left"], 0, "callbacks left after every call was answered")
        e2e.check_equal(len(r["warnings"]), 1, "console warnings (%r)" % r["warnings"])
        e2e.check("4242" in r["warnings"][0], "the warning names the unknown id: %r" % r["warnings"])
        e2e.check("invoke key" not in app.stderr(), "stderr: %s" % app.stderr())


# ---- the message channel, where the page's policy blocks the scheme ------------------------------

FALLBACK = """<script>
  let violations = 0;
  document.addEventListener('securitypolicyviolation', () => { violations += 1; });
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const first = await settle(I.invoke('plugin:window|set_title', {title: 'x'}));
    const warningsAfterFirst = warnings.slice();
    const missing = await settle(I.invoke('nope'));
    const described = await settle(I.invoke('plugin:probe|describe', new Uint8Array([0, 1, 255])));
    const bytes = await settle(I.invoke('plugin:probe|echo', new Uint8Array([7, 8])));
    const big = Array.from({length: 5000}, (_, i) => ({i, s: "it's \\\\ \\u2028"}));
    const echoed = await settle(I.invoke('plugin:probe|echo', big));
    report({event: 'fallback', first, warningsAfterFirst, missing, described, bytes,
            bigEchoed: echoed.ok && JSON.stringify(echoed.value) === JSON.stringify(big),
            left: registrySize(I.callbacks), warnings, violations});
  })().catch(fail);
</script>"""

BLOCKING_POLICY = {"Content-Security-Policy": "connect-src 'self'"}


def falls_back_to_channel(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(FALLBACK), headers=BLOCKING_POLICY)
        s.launch(app_url=site.url("/"))
        r = wait_event(site, "fallback")
        e2e.check_equal(r["first"], {"ok": False, "value": ACL}, "the first call, answered over the channel")
        e2e.check_equal(len(r["warningsAfterFirst"]), 1, "warnings after the first call (%r)" % r["warningsAfterFirst"])
        e2e.check(r["warningsAfterFirst"][0].startswith(FALLBACK_WARNING), "the warning: %r" % r["warningsAfterFirst"])
        e2e.check_equal(r["missing"], {"ok": False, "value": NOT_FOUND}, "a later call")
        e2e.check_equal(r["described"], {"ok": True, "value": {"kind": "json", "value": [0, 1, 255]}},
                        "a typed array as it reached the shell over the channel")
        e2e.check_equal(r["bytes"], {"ok": True, "value": [7, 8]}, "raw bytes answered over the channel")
        e2e.check(r["bigEchoed"], "a large answer did not come back intact")
        e2e.check_equal(r["left"], 0, "callbacks left")
        e2e.check_equal(r["warnings"], r["warningsAfterFirst"], "warnings after the later calls")
        e2e.check_equal(r["violations"], 1, "blocked scheme requests (later calls must not try the scheme)")


# ---- a call with the wrong key ------------------------------------------------------------------

WRONG_KEY = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const ran = [];
    const ok = I.transformCallback(v => ran.push(['ok', v]), true);
    const err = I.transformCallback(v => ran.push(['error', v]), true);
    const key = 'AAAAAAAAAAAAAAAAAAAA';
    const response = await fetch('ipc://localhost/' + encodeURIComponent('plugin:probe|echo'), {
      method: 'POST', body: '{"a":1}',
      headers: {'Content-Type': 'application/json', 'Shell-Callback': String(ok), 'Shell-Error': String(err),
                'Shell-Invoke-Key': key}});
    const body = await response.text();
    // The channel answers in order: once the malformed message's console error is back, the
    // message before it has been dealt with.
    const errorsBefore = errors.length;
    window.ipc.postMessage(JSON.stringify({cmd: 'plugin:probe|echo', callback: ok, error: err, payload: {a: 1},
                                           options: {}, __SHELL_INVOKE_KEY__: key}));
    window.ipc.postMessage('{');
    while (errors.length === errorsBefore) await new Promise(r => setTimeout(r, 20));
    const after = await settle(I.invoke('plugin:probe|echo', {b: 2}));
    report({event: 'wrong-key', status: response.status, shellResponse: response.headers.get('Shell-Response'),
            body, ran, after, errors});
  })().catch(fail);
</script>"""


def wrong_key_gets_no_answer(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(WRONG_KEY))
        app = s.launch(app_url=site.url("/"))
        r = wait_event(site, "wrong-key")
        e2e.check_equal(r["shellResponse"], None, "Shell-Response of the refused request")
        e2e.check_equal(r["ran"], [], "callbacks that ran")
        e2e.check_equal(r["after"], {"ok": True, "value": {"b": 2}}, "a call with the page's own key")
        e2e.check_equal(len(r["errors"]), 1, "console errors (%r)" % r["errors"])
        e2e.check(r["errors"][0].startswith("JSON error: "), "the console error: %r" % r["errors"])
        lines = [l for l in app.stderr().splitlines() if "invoke key" in l]
        e2e.check_equal(len(lines), 2, "stderr lines about the key (%r)" % app.stderr())
        e2e.check(all("AAAA" not in l for l in lines), "a stderr line shows a key: %r" % lines)


# ---- a reload while a call is pending ------------------------------------------------------------

RELOAD = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    // The first call finds the scheme blocked; every later one takes the channel.
    await settle(I.invoke('plugin:window|set_title', {title: 'x'}));
    if (!sessionStorage.getItem('reloaded')) {
      sessionStorage.setItem('reloaded', '1');
      I.invoke('plugin:probe|hold').then(v => report({event: 'stale-answer', v}), v => report({event: 'stale-answer', v}));
      // The channel keeps order: when this answer is back, the held call has reached the shell.
      await settle(I.invoke('plugin:probe|echo', 1));
      report({event: 'holding'});
      location.reload();
      return;
    }
    const released = await settle(I.invoke('plugin:probe|release'));
    report({event: 'reloaded', released, warnings, errors, left: registrySize(I.callbacks)});
  })().catch(fail);
</script>"""


def reload_while_pending(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(RELOAD), headers=BLOCKING_POLICY)
        s.launch(app_url=site.url("/"))
        wait_event(site, "holding")
        r = wait_event(site, "reloaded")
        e2e.check_equal(r["released"], {"ok": True, "value": "done"}, "the release")
        e2e.check_equal(len(r["warnings"]), 2, "warnings (%r)" % r["warnings"])
        e2e.check(r["warnings"][0].startswith(FALLBACK_WARNING), "the first warning: %r" % r["warnings"])
        e2e.check(re.search(r"\d", r["warnings"][1]) and "callback" in r["warnings"][1].lower(),
                  "the late answer's warning: %r" % r["warnings"])
        e2e.check_equal(r["errors"], [], "console errors")
        e2e.check_equal(r["left"], 0, "callbacks left")
        e2e.check(not any(x.get("event") == "stale-answer" for x in site.reports()),
                  "the old document's promise settled in the new one")


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (bridge_in_main_frame_only, invoke_over_scheme, falls_back_to_channel,
                                      wrong_key_gets_no_answer, reload_while_pending)})
