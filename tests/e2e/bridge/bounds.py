"""What a page's calls may cost the program: a call without the launch's key is refused before any
of its body or payload is read, however deep or large; a call with the key that nests past the
depth limit is answered with the limit, on both transports; and the program runs on. The program
under test is the real start-up with test-only probe commands (bridge_probe.cpp)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import bridge  # noqa: E402
import ormel_e2e as e2e  # noqa: E402

MADE_UP_KEY = "AAAAAAAAAAAAAAAAAAAA"
DEPTH_LIMIT_TEXT = "the call's JSON nests more than 1024 levels deep"
MIB = 1 << 20

# Page helpers: deep JSON text without building a value, a message of the channel, a scheme POST.
HELPERS_JS = """<script>
  const MADE_UP_KEY = '%s';
  const deepText = (n) => '['.repeat(n) + ']'.repeat(n);
  const channelMessage = (payloadText, key) =>
    '{"cmd":"plugin:probe|echo","callback":1,"error":2,"payload":' + payloadText +
    ',"options":{},"__SHELL_INVOKE_KEY__":"' + key + '"}';
  const post = (body, key) => fetch('ipc://localhost/' + encodeURIComponent('plugin:probe|echo'), {
    method: 'POST', body,
    headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2', 'Shell-Invoke-Key': key}});
  function nested(depth) { let v = 0; for (let i = 0; i < depth; i++) v = {a: v}; return v; }
  function depthOf(v) { let d = 0; while (v !== null && typeof v === 'object') { v = v.a; d++; } return d; }
</script>""" % MADE_UP_KEY


def page(body):
    return bridge.page(HELPERS_JS + body)


def key_lines(app):
    return [line for line in app.stderr().splitlines() if "invoke key" in line]


# ---- deep calls without the key ------------------------------------------------------------------

FRAME = page("""<script>
  // A same-origin frame reaches the top window's channel through its window's events.
  parent.dispatchEvent(new CustomEvent('__SHELL_CHANNEL_MESSAGE__',
                                       {detail: channelMessage(deepText(200000), MADE_UP_KEY)}));
  report({event: 'frame-sent'});
</script>""")

KEYLESS = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    window.ipc.postMessage(channelMessage(deepText(200000), MADE_UP_KEY));
    const response = await post(deepText(1000000), MADE_UP_KEY);
    const frame = document.createElement('iframe');
    const sent = new Promise((resolve) => { window.frameSent = resolve; });
    frame.src = '/frame';
    document.body.appendChild(frame);
    await new Promise((resolve) => frame.addEventListener('load', resolve));
    const after = await settle(I.invoke('plugin:probe|echo', {b: 2}));
    report({event: 'keyless', status: response.status, shellResponse: response.headers.get('Shell-Response'),
            after, errors});
  })().catch(fail);
</script>"""


def deep_calls_without_the_key_cost_nothing(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/frame", FRAME)
        site.add_page("/", page(KEYLESS))
        app = s.launch(app_url=site.url("/"))
        r = bridge.wait_event(site, "keyless")
        bridge.wait_event(site, "frame-sent")
        e2e.check_equal(r["shellResponse"], None, "Shell-Response of the refused scheme call")
        e2e.check_equal(r["after"], {"ok": True, "value": {"b": 2}}, "the next call, with the page's own key")
        e2e.check_equal(r["errors"], [], "console errors")
        # The channel keeps order: one more call through it, and the frame's message was dealt with.
        e2e.wait_until(lambda: len(key_lines(app)) == 3, what="three lines about a key (%r)" % app.stderr())
        e2e.check(app.proc.poll() is None, "the program ended")


# ---- the depth limit, with the key ---------------------------------------------------------------

DEPTH = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const atLimit = await settle(I.invoke('plugin:probe|echo', nested(1024)));
    const past = await settle(I.invoke('plugin:probe|echo', nested(1025)));
    const far = await settle(I.invoke('plugin:probe|echo', nested(5000)));
    const after = await settle(I.invoke('plugin:probe|echo', {b: 2}));
    report({event: 'depth', transport: %(transport)r, atLimit: atLimit.ok ? depthOf(atLimit.value) : atLimit,
            past, far, after});
    if (%(next)r) location.href = %(next)r;
  })().catch(fail);
</script>"""


def depth_limit_answered_on_both_transports(ctx):
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(DEPTH % {"transport": "scheme", "next": "/channel"}))
        site.add_page("/channel", page(DEPTH % {"transport": "channel", "next": ""}), headers=bridge.BLOCKING_POLICY)
        app = s.launch(app_url=site.url("/"))
        for transport in ("scheme", "channel"):
            r = site.wait_report(lambda r: r.get("event") == "page-error" or
                                 (r.get("event") == "depth" and r.get("transport") == transport))
            e2e.check(r["event"] == "depth", "the page failed: %s" % r.get("error"))
            e2e.check_equal(r["atLimit"], 1024, "a payload at the limit echoed over the %s (its depth)" % transport)
            for name in ("past", "far"):
                e2e.check_equal(r[name], {"ok": False, "value": DEPTH_LIMIT_TEXT},
                                "a payload past the limit over the %s (%s)" % (transport, name))
            e2e.check_equal(r["after"], {"ok": True, "value": {"b": 2}}, "the next call over the %s" % transport)
        e2e.check_equal(key_lines(app), [], "lines about a key")


# ---- large bodies: without the key from a frame of another origin, then with the key ----------

FLOOD_FRAME = """<!doctype html><meta charset=utf-8><script>
  (async () => {
    const body = '['.repeat(30 << 20);
    const sent = fetch('ipc://localhost/' + encodeURIComponent('plugin:probe|echo'), {
      method: 'POST', body,
      headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
                'Shell-Invoke-Key': '%s'}});
    parent.postMessage('started', '*');
    const response = await sent;
    parent.postMessage('answered ' + response.status, '*');
  })().catch((e) => parent.postMessage('failed ' + e, '*'));
</script>""" % MADE_UP_KEY

FLOOD = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    await settle(I.invoke('plugin:probe|echo', {warm: true}));
    report({event: 'ready'});
    while (!(await fetch('/go')).ok) await new Promise((resolve) => setTimeout(resolve, 100));
    addEventListener('message', async (e) => {
      if (e.data === 'started') {
        const started = performance.now();
        const meanwhile = await settle(I.invoke('plugin:probe|echo', {meanwhile: true}));
        report({event: 'meanwhile', meanwhile, ms: performance.now() - started});
      } else {
        report({event: 'flooded', outcome: String(e.data)});
        // Then a large call with the key, which the program reads, checks and answers.
        while (!(await fetch('/large')).ok) await new Promise((resolve) => setTimeout(resolve, 100));
        const large = await settle(I.invoke('plugin:probe|echo', {s: 'x'.repeat(30 << 20)}));
        // Raw bytes of an odd size, past what is read at once and through several growths of
        // the body, varying along it so that a piece out of place shows: they come back whole.
        const bytes = Uint8Array.from({length: (5 << 20) + 3}, (_, i) => Math.imul(i, 2654435761) >>> 24);
        const echoed = await settle(I.invoke('plugin:probe|echo', bytes));
        const back = echoed.ok ? new Uint8Array(echoed.value) : new Uint8Array(0);
        report({event: 'large', ok: large.ok, length: large.ok ? large.value.s.length : large.value,
                bytesWhole: back.length === bytes.length && back.every((b, i) => b === bytes[i])});
      }
    });
    const frame = document.createElement('iframe');
    frame.src = %(frame)r;
    document.body.appendChild(frame);
  })().catch(fail);
</script>"""


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise e2e.Failure("no %s for process %d" % (field, pid))


def large_bodies_hold_nothing_once_answered(ctx):
    with ctx.session() as s:
        site = s.serve()
        other = s.serve()  # another port: another origin on the same host
        other.add_page("/flood", FLOOD_FRAME)
        site.add_page("/go", "not yet", status=404)
        site.add_page("/large", "not yet", status=404)
        site.add_page("/", page(FLOOD % {"frame": other.url("/flood")}))
        app = s.launch(app_url=site.url("/"))
        bridge.wait_event(site, "ready")

        before = status_kib(app.pid, "VmRSS")
        with open("/proc/%d/clear_refs" % app.pid, "w") as f:
            f.write("5")  # the peak starts again from here
        site.add_page("/go", "go")
        flooded = bridge.wait_event(site, "flooded")
        peak = status_kib(app.pid, "VmHWM")
        e2e.check_equal(flooded["outcome"], "answered 403", "the key-less call's outcome")
        meanwhile = bridge.wait_event(site, "meanwhile")
        e2e.check_equal(meanwhile["meanwhile"], {"ok": True, "value": {"meanwhile": True}}, "the call made meanwhile")
        e2e.check(meanwhile["ms"] < 3000, "the call made meanwhile took %.0f ms" % meanwhile["ms"])
        print("resident before %d KiB, peak %d KiB (+%d KiB)" % (before, peak, peak - before))
        e2e.check(peak - before < 256 * 1024, "the peak grew by %d KiB" % (peak - before))
        start = time.monotonic()
        e2e.wait_until(lambda: status_kib(app.pid, "VmRSS") - before < 64 * 1024, timeout=10,
                       what="resident memory back within 64 MiB (%d KiB over)" % (status_kib(app.pid, "VmRSS") - before))
        print("back within 64 MiB after %.1f s" % (time.monotonic() - start))
        e2e.check_equal(len(key_lines(app)), 1, "lines about a key (%r)" % app.stderr())

        # What a call with the key took goes back once it has been answered.
        before = status_kib(app.pid, "VmRSS")
        site.add_page("/large", "go")
        large = bridge.wait_event(site, "large")
        e2e.check_equal((large["ok"], large["length"]), (True, 30 * MIB), "the large call's echo")
        e2e.check(large["bytesWhole"], "the large raw call's echo came back different")
        start = time.monotonic()
        e2e.wait_until(lambda: status_kib(app.pid, "VmRSS") - before < 64 * 1024, timeout=10,
                       what="resident memory back within 64 MiB after a large call (%d KiB over)"
                       % (status_kib(app.pid, "VmRSS") - before))
        print("after the large call: back within 64 MiB after %.1f s" % (time.monotonic() - start))


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (deep_calls_without_the_key_cost_nothing, depth_limit_answered_on_both_transports,
                                      large_bodies_hold_nothing_once_answered)})
