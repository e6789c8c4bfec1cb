"""Soak and fault scenarios in the real engine, against the real start-up with the test-only
probe commands (tests/e2e/bridge/bridge_probe.cpp): many calls, calls left pending across
reloads, malformed requests, many shell:// requests at once, a web process killed again and
again; and, with the program itself, a server that goes down and comes back under the open
window. The counts are bounded so that the test command stays quick; ORMEL_SOAK_SCALE multiplies
them for a longer run by hand."""

import os
import re
import signal
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "navigation"))
sys.path.insert(0, os.path.join(HERE, "..", "hardening"))
import ormel_e2e as e2e  # noqa: E402
import hardening  # noqa: E402
import navigation as nav  # noqa: E402

SCALE = max(1, int(os.environ.get("ORMEL_SOAK_SCALE", "1")))
ACL = "Command plugin:window|set_title not allowed by ACL"
BLOCKING_POLICY = {"Content-Security-Policy": "connect-src 'self'"}

PAGE_JS = e2e.REPORT_JS + e2e.CALLS_JS + """
<script>
  const params = new URLSearchParams(location.search);
  // Waits until the scenario has put /go in place (it measures while the page waits).
  async function gate(name) {
    while ((await fetch('/' + name, {cache: 'no-store'})).status !== 200) await new Promise(r => setTimeout(r, 50));
  }
  // `count` calls of `call`, `inFlight` at a time; the number that did not settle as `expect`.
  async function calls(count, inFlight, call, expect) {
    let next = 0, wrong = 0;
    async function worker() {
      while (next < count) { next += 1; if (!expect(await settle(call()))) wrong += 1; }
    }
    await Promise.all(Array.from({length: inFlight}, worker));
    return wrong;
  }
</script>
"""


def page(body):
    return "<!doctype html><html><head><meta charset=utf-8><title>soak</title>%s</head><body>%s</body></html>" % (
        PAGE_JS, body)


def wait_event(site, name, timeout=4 * e2e.PATIENCE):
    report = site.wait_report(lambda r: r.get("event") in (name, "page-error"), timeout)
    e2e.check(report["event"] == name, "the page failed: %s" % report.get("error"))
    return report


def pss_kib(pid):
    """The proportional set size of process `pid` in KiB, or 0 once it is gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            return int(re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M).group(1))
    except (OSError, AttributeError):
        return 0


def memory(app):
    """The program's own Pss and that of its whole process tree, in KiB."""
    own = pss_kib(app.pid)
    return own, own + sum(pss_kib(p) for p in e2e.descendants(app.pid))


# ---- many refused calls over each transport --------------------------------------------------------

REFUSED = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const n = Number(params.get('n'));
    const phase = params.get('phase');
    const refused = r => !r.ok && r.value === %(acl)r;
    const call = () => I.invoke('plugin:window|set_title', {title: 'x'});
    const heap = () => I.invoke('plugin:probe|heap');
    const warm = await calls(n / 4, 50, call, refused);
    report({event: 'warm', phase, wrong: warm, heap: await heap()});
    await gate('go-' + phase);
    const wrong = await calls(n, 50, call, refused);
    report({event: 'done', phase, wrong, heap: await heap(), warnings: warnings.length,
            left: Object.keys(I.callbacks).length});
    if (params.get('next')) location.href = params.get('next');
  })().catch(fail);
</script>""" % {"acl": ACL}


def refused_calls_keep_memory_flat(ctx):
    n = 5000 * SCALE
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/scheme", page(REFUSED))
        # The same document keeps its transport: the channel phase is a document of its own,
        # whose policy blocks the scheme.
        site.add_page("/channel", page(REFUSED), headers=BLOCKING_POLICY)
        app = s.launch(app_url=site.url("/scheme?phase=scheme&n=%d&next=%s" % (
            n, urllib.parse.quote("/channel?phase=channel&n=%d" % n, safe=""))))
        lines = []
        for phase in ("scheme", "channel"):
            def reported(name):
                r = site.wait_report(lambda r: r.get("event") == "page-error" or
                                     (r.get("event") == name and r.get("phase") == phase), 4 * e2e.PATIENCE)
                e2e.check(r["event"] == name, "the page failed: %s" % r.get("error"))
                return r
            warm = reported("warm")
            e2e.check_equal(warm["wrong"], 0, "%s warm-up calls not refused" % phase)
            before = memory(app)
            site.add_page("/go-" + phase, "ok", content_type="text/plain")
            done = reported("done")
            after = memory(app)
            e2e.check_equal(done["wrong"], 0, "%s calls not refused as they should be" % phase)
            e2e.check_equal(done["left"], 0, "callbacks left in the page")
            # Over the channel, each call already in flight when the scheme failed warns once.
            e2e.check(done["warnings"] == 0 if phase == "scheme" else 1 <= done["warnings"] <= 50,
                      "%d console warnings over the %s" % (done["warnings"], phase))
            heap = (done["heap"] - warm["heap"]) / 1024 * 1000 / n
            own = (after[0] - before[0]) * 1000 / n
            tree = (after[1] - before[1]) * 1000 / n
            lines.append("soak: %s, %d refused calls, per 1,000 calls: program heap %+.2f KiB, program Pss %+.1f KiB,"
                         " process tree Pss %+.1f KiB" % (phase, n, heap, own, tree))
            # The program's heap is what its own code allocates: a request or an answer kept per
            # call would be several KiB per call. (Pss also moves with the engine's own heaps and
            # caches, by megabytes either way, so it is reported, not judged.)
            e2e.check(heap < 64, "the program's heap grew by %.2f KiB per 1,000 calls over the %s" % (heap, phase))
        print("\n".join(lines))


# ---- calls left pending across reloads ------------------------------------------------------------

PENDING = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const reloads = Number(params.get('reloads'));
    const perDocument = Number(params.get('per'));
    const done = Number(sessionStorage.getItem('documents') || '0');
    sessionStorage.setItem('documents', String(done + 1));
    // The first call of each document finds the scheme blocked: every later one takes the channel.
    await settle(I.invoke('plugin:window|set_title', {title: 'x'}));
    if (done < reloads) {
      for (let i = 0; i < perDocument; i++) I.invoke('plugin:probe|hold');
      // The channel keeps order: once this is answered, every held call has reached the shell.
      await settle(I.invoke('plugin:probe|echo', done));
      location.reload();
      return;
    }
    const released = await settle(I.invoke('plugin:probe|release'));
    const late = warnings.filter(w => !w.startsWith('IPC custom protocol failed'));
    report({event: 'released', released, documents: done, late: late.length, fallbacks: warnings.length - late.length,
            errors, left: Object.keys(I.callbacks).length});
  })().catch(fail);
</script>"""


def pending_calls_across_reloads(ctx):
    reloads, per_document = 50, 20 * SCALE
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(PENDING), headers=BLOCKING_POLICY)
        app = s.launch(app_url=site.url("/?reloads=%d&per=%d" % (reloads, per_document)))
        r = wait_event(site, "released")
        e2e.check_equal(r["released"], {"ok": True, "value": "done"}, "the release")
        e2e.check_equal(r["documents"], reloads, "documents before the last")
        # Each held call's late answer reaches the last document, which has no such callback.
        e2e.check_equal(r["late"], reloads * per_document, "late answers warned about")
        e2e.check_equal(r["fallbacks"], 1, "fallback warnings in the last document")
        e2e.check_equal(r["errors"], [], "console errors")
        e2e.check_equal(r["left"], 0, "callbacks left")
        e2e.check(e2e.running(app.pid), "the program ended")
        print("soak: %d calls left pending across %d reloads, %d late answers warned about"
              % (reloads * per_document, reloads, r["late"]))


# ---- malformed requests and messages ------------------------------------------------------------

MALFORMED = """<script>
  (async () => {
    const I = window.__SHELL_INTERNALS__;
    const n = Number(params.get('n'));
    const url = 'ipc://localhost/' + encodeURIComponent('plugin:probe|echo');
    const good = {'Content-Type': 'application/json', 'Origin': 'x', 'Shell-Callback': '1', 'Shell-Error': '2'};
    const huge = '{' + 'x'.repeat(10 * 1024 * 1024);
    // [what is wrong, fetch options, expected status, expected body (null: any)]
    const cases = [
      ['method GET', {method: 'GET'}, 405, 'only POST and OPTIONS are allowed'],
      ['method PUT', {method: 'PUT', body: '{}'}, 405, 'only POST and OPTIONS are allowed'],
      ['no key', {method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2'}}, 500, 'missing Shell-Invoke-Key header'],
      ['no callback', {method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Shell-Invoke-Key': 'k', 'Shell-Error': '2'}}, 500, 'missing Shell-Callback header'],
      ['bad callback', {method: 'POST', body: '{}', headers: {...good, 'Shell-Invoke-Key': 'k', 'Shell-Callback': '-1'}}, 500, 'Shell callback header value must be a numeric string'],
      ['bad type', {method: 'POST', body: '{}', headers: {...good, 'Shell-Invoke-Key': 'k', 'Content-Type': 'text/html'}}, 500, 'content type text/html is not implemented'],
      // A body is read only for the launch's key, which no page script holds: JSON that is not JSON,
      // however large, is refused on its key, unread.
      ['bad json', {method: 'POST', body: '{"a":', headers: {...good, 'Shell-Invoke-Key': 'k'}}, 403, ''],
      ['10 MiB of bad json', {method: 'POST', body: huge, headers: {...good, 'Shell-Invoke-Key': 'k'}}, 403, ''],
      ['wrong key', {method: 'POST', body: '{}', headers: {...good, 'Shell-Invoke-Key': 'AAAAAAAAAAAAAAAAAAAA'}}, 403, ''],
    ];
    const wrongAnswers = [];
    const counts = {};
    for (let i = 0; i < n; i++) {
      const [what, options, status, body] = cases[i % cases.length];
      // The 10 MiB body is sent a few times, not n / cases times.
      if (what.startsWith('10 MiB') && i >= 4 * cases.length) continue;
      counts[what] = (counts[what] || 0) + 1;
      const response = await fetch(url, options);
      const text = await response.text();
      if (response.status !== status || (body !== null && text !== body) || response.headers.get('Shell-Response') !== null)
        wrongAnswers.push([what, response.status, text.slice(0, 100)]);
    }
    // Malformed channel messages: unreadable ones get a console error, a wrong key nothing.
    const errorsBefore = errors.length;
    const unreadable = ['{', '[]', '"x"', '{"cmd": 1}', JSON.stringify({cmd: 'x', callback: -1, error: 2, payload: null, __SHELL_INVOKE_KEY__: 'k'})];
    let sentUnreadable = 0, sentWrongKey = 0;
    for (let i = 0; i < n; i++) {
      if (i % 4 === 3) {
        window.ipc.postMessage(JSON.stringify({cmd: 'plugin:probe|echo', callback: 1, error: 2, payload: {}, __SHELL_INVOKE_KEY__: 'AAAAAAAAAAAAAAAAAAAA'}));
        sentWrongKey += 1;
      } else {
        window.ipc.postMessage(unreadable[i % unreadable.length]);
        sentUnreadable += 1;
      }
    }
    while (errors.length - errorsBefore < sentUnreadable) await new Promise(r => setTimeout(r, 20));
    const jsonErrors = errors.slice(errorsBefore).filter(e => e.startsWith('JSON error: ')).length;
    const after = await settle(I.invoke('plugin:probe|echo', {still: 'answered'}));
    report({event: 'malformed', wrongAnswers, counts, jsonErrors, sentUnreadable, sentWrongKey, after,
            keyFetches: cases.filter(([, , status]) => status === 403).reduce((sum, [what]) => sum + (counts[what] || 0), 0)});
  })().catch(fail);
</script>"""


def malformed_requests_get_their_answers(ctx):
    n = 2000 * SCALE
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(MALFORMED))
        app = s.launch(app_url=site.url("/?n=%d" % n))
        r = wait_event(site, "malformed")
        e2e.check_equal(r["wrongAnswers"][:5], [], "requests without their documented answer")
        e2e.check_equal(r["jsonErrors"], r["sentUnreadable"], "console errors for unreadable messages")
        e2e.check_equal(r["after"], {"ok": True, "value": {"still": "answered"}}, "a good call afterwards")
        mismatches = [l for l in app.stderr().splitlines() if "invoke key" in l]
        e2e.check_equal(len(mismatches), r["keyFetches"] + r["sentWrongKey"], "stderr lines about the key")
        e2e.check(e2e.running(app.pid), "the program ended")
        print("soak: %d malformed requests and %d malformed messages, each with its documented answer"
              % (sum(r["counts"].values()), r["sentUnreadable"] + r["sentWrongKey"]))


# ---- many shell:// requests at once --------------------------------------------------------------

SHELL_REQUESTS = """<script>
  (async () => {
    const n = Number(params.get('n'));
    const answers = await Promise.all(Array.from({length: n}, (_, i) =>
      fetch('shell://localhost/?i=' + i).then(r => r.text().then(t => r.status === 200 && t.length > 0), () => false)));
    report({event: 'shell', answered: answers.filter(Boolean).length});
  })().catch(fail);
</script>"""


def shell_requests_all_answered(ctx):
    n = 2000 * SCALE
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(SHELL_REQUESTS))
        s.launch(app_url=site.url("/?n=%d" % n))
        r = wait_event(site, "shell")
        e2e.check_equal(r["answered"], n, "shell:// requests answered")
        print("soak: %d shell:// requests in flight at once, all answered" % n)


# ---- the web process killed again and again ------------------------------------------------------

KILLED = """<script>
  (async () => {
    const heap = await window.__SHELL_INTERNALS__.invoke('plugin:probe|heap');
    report({event: 'back', id: Math.random().toString(36).slice(2), heap});
  })().catch(fail);
</script>"""


def kills_bring_the_page_back_and_keep_memory_flat(ctx):
    """The page's web process killed again and again, each time once its page is back. Three ends
    within 30 s without the user acting stop the window at its own page: the scenario acts as the
    user does there (Return on its button, which reloads), so the kills need no spacing. How many ends
    fall within the span is up to the machine's speed, so each kill is followed by whichever of
    the two comes."""
    warm_up, kills = 3, 20 * SCALE
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/", page(KILLED))
        app = s.launch(app_url=site.url("/"))
        window = app.window()
        back = wait_event(site, "back", nav.FIRST_LOAD)
        seen, killed = {back["id"]}, set()
        ends_since_user, stops = 0, 0
        # (the program's heap, its Pss, the tree's Pss) each time the page is back after a kill.
        samples = []
        for kill in range(1, warm_up + kills + 1):
            # A process killed before may linger until its parent reaps it.
            processes = e2e.wait_until(lambda: [p for p in nav.web_processes(app) if p not in killed],
                                       interval=0.1, what="a web process")
            for pid in processes:
                os.kill(pid, signal.SIGKILL)
                killed.add(pid)
            ends_since_user += 1

            def new_document():
                return next((r for r in site.reports() if r.get("event") in ("back", "page-error")
                             and r.get("id") not in seen), None)

            def outcome():
                stopped = app.stderr().count(hardening.STOPPED_LINE) > stops
                return "stopped" if stopped else new_document()
            came = e2e.wait_until(outcome, 4 * e2e.PATIENCE, 0.1, "the page or the stopped page after kill %d" % kill)
            if came == "stopped":
                stops += 1
                e2e.check(ends_since_user >= 3, "stopped after %d ends since the user acted" % ends_since_user)
                e2e.wait_until(lambda: hardening.shows_own_page(s, window), interval=0.2,
                               what="the stopped page after kill %d" % kill)
                s.key(window, "Return")
                ends_since_user = 0
                came = e2e.wait_until(new_document, 4 * e2e.PATIENCE, 0.1,
                                      "the page after Reload on the stopped page (kill %d)" % kill)
            e2e.check(came["event"] == "back", "the page failed after kill %d: %s" % (kill, came.get("error")))
            seen.add(came["id"])
            # The first ends build what every later one reuses (the stopped page among it).
            if kill > warm_up:
                samples.append((came["heap"],) + memory(app))
        e2e.check(e2e.running(app.pid), "the program ended")
        # Some 15 s after the start the program's heap falls once by about 300 KiB, kills or not
        # (a GLib worker thread idle since the start ends): the growth is counted from the lowest
        # point.
        lowest = min(range(len(samples)), key=lambda i: samples[i][0])
        per_kill = (samples[-1][0] - samples[lowest][0]) / 1024 / max(1, len(samples) - 1 - lowest)
        print("soak: %d kills of the web process, the page back after each; %d stopped pages, each left with"
              " Reload" % (warm_up + kills, stops))
        print("soak: over the last %d kills, program heap %.0f KiB first, %.0f KiB lowest (after kill %d), %.0f KiB"
              " last: %+.2f KiB per kill from the lowest"
              % (kills, samples[0][0] / 1024, samples[lowest][0] / 1024, warm_up + 1 + lowest, samples[-1][0] / 1024,
                 per_kill))
        for what, column in (("program Pss", 1), ("process tree Pss", 2)):
            values = [sample[column] for sample in samples]
            print("soak: %s %d KiB first, %d KiB last (%+.1f KiB per kill), between %d and %d KiB"
                  % (what, values[0], values[-1], (values[-1] - values[0]) / kills, min(values), max(values)))
        # A web view's state kept for each lost process would hold at least a copy of the page
        # scripts (17 KiB); one kill's own variation stays near 1 KiB. (Pss moves by tens of
        # megabytes between kills with the engine's shared memory, so it is reported, not judged.)
        e2e.check(per_kill < 8, "the program's heap grew by %.2f KiB per kill" % per_kill)


# ---- the server down and back under the open window ----------------------------------------------

def session_files(session):
    """Every entry under the session's home and runtime folders (where the XDG folders are), as
    paths from the session's folder; folders end with a slash."""
    found = set()
    for top in (session.env["HOME"], session.env["XDG_RUNTIME_DIR"]):
        for root, folders, files in os.walk(top):
            here = os.path.relpath(root, session.dir)
            found.update(os.path.join(here, name) + "/" for name in folders)
            found.update(os.path.join(here, name) for name in files)
    return found


def engine_store(session):
    """The engine's website data and cache folders for the program, as session_files names them."""
    return tuple(os.path.relpath(os.path.join(session.env[variable], nav.APP_ID), session.dir) + "/"
                 for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME"))


# What others put in the session's runtime folder (sockets and records that last until the user's
# session ends) while the window is open: the engine's sandbox writes a record for each process it
# starts, named after the program's process id, and leaves it there; the engine's folder for its
# D-Bus proxies' sockets stays, empty; the desktop's accessibility bus has its socket there. And,
# in the user's configuration, the spell checker's personal word lists, which every program of
# the desktop that checks spelling shares, made once it loads a dictionary.
OTHERS_ENTRIES = (
    r"runtime/\.flatpak/",
    r"runtime/\.flatpak/webkit-%(pid)d-\d+/",
    r"runtime/\.flatpak/webkit-%(pid)d-\d+/bwrapinfo\.json",
    r"runtime/webkitgtk/",
    r"runtime/at-spi/",
    r"runtime/at-spi/bus(_\d+)?",
    r"home/\.config/enchant/",
    r"home/\.config/enchant/[A-Za-z_]+\.(dic|exc)",
)


def written_elsewhere(session, app, written):
    """The entries of `written` that are neither under the engine's store nor OTHERS_ENTRIES."""
    store = engine_store(session)
    others = [re.compile(pattern % {"pid": app.pid}) for pattern in OTHERS_ENTRIES]
    return [f for f in written
            if not f.startswith(store) and f not in store and not any(o.fullmatch(f) for o in others)]


def server_down_and_back_shows_the_offline_page_then_the_page(ctx):
    """The server goes down under the open window: the user's reload gets the window's offline
    page, which brings the page back once the server is back, by itself (its retry) or on Retry,
    in turn. Meanwhile the program writes nothing but the engine's website data and cache."""
    cycles = 2 * SCALE
    with ctx.session() as s:
        before = session_files(s)
        site = s.serve()
        site.add_page("/", nav.page(title="hosted"))
        app = s.launch(app_url=site.url("/"))
        window = app.window()
        seen = {site.wait_event("loaded", nav.FIRST_LOAD)["id"]}
        for cycle in range(1, cycles + 1):
            site.take_down()
            s.key(window, "F5")
            hardening.wait_stderr(app, "cannot reach", cycle)
            e2e.wait_until(lambda: hardening.shows_own_page(s, window), interval=0.2,
                           what="the offline page in down time %d" % cycle)
            site.bring_back()
            if cycle % 2 == 0:
                # The Retry button has the focus.
                s.key(window, "Return")
            # The offline page's own retry waits at most the shortest delay after its last try.
            loaded = site.wait_report(lambda r: r.get("event") == "loaded" and r["id"] not in seen,
                                      e2e.PATIENCE + 60)
            e2e.check_equal(loaded["href"], site.url("/"), "address back after down time %d" % cycle)
            seen.add(loaded["id"])
            e2e.wait_until(lambda: not hardening.shows_own_page(s, window), interval=0.2,
                           what="the offline page to go after down time %d" % cycle)
        app.signal(signal.SIGTERM)
        e2e.check_equal(app.wait_exit(), 0, "exit status")
        after = session_files(s)
        written = sorted(after - before)
        print("soak: %d down times of the server, the offline page and then the page each time" % cycles)
        print("soak: before the program, %d entries:\n  %s" % (len(before), "\n  ".join(sorted(before))))
        print("soak: after, %d new entries:\n  %s" % (len(written), "\n  ".join(written)))
        e2e.check_equal(sorted(before - after), [], "entries gone")
        e2e.check_equal(written_elsewhere(s, app, written), [],
                        "entries written outside %s" % " and ".join(engine_store(s)))


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (refused_calls_keep_memory_flat, pending_calls_across_reloads,
                                      malformed_requests_get_their_answers, shell_requests_all_answered,
                                      kills_bring_the_page_back_and_keep_memory_flat,
                                      server_down_and_back_shows_the_offline_page_then_the_page)})
