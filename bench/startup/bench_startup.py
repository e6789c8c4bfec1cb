#!/usr/bin/env python3
"""Start-up benchmark: time from spawn to the first paint of a local page, and the memory of the
whole process tree one second later, for ormel-desktop against a minimal GTK 4 + WebKitGTK
program, WebKit's MiniBrowser and Chromium in --app mode. The commands alternate within each
round, on one private Xvfb display and session bus, all loading the same loopback page; each run
starts once the machine is quiet again (at most half a processor busy, waiting up to 5 s).

Chromium runs with a fresh profile every time and the flags of a closed network; it is installed
from the Debian archive when missing (as root; otherwise the benchmark says how and goes on
without it). --gl-path forces ormel-desktop onto the GL rendering path that it takes on a
machine with a GPU (by setting WEBKIT_DISABLE_DMABUF_RENDERER=0, which the program honours as
the user's choice). --also NAME=BINARY adds another build of the program, e.g. an older one, to
the same alternation; --screenshots DIR keeps one screenshot of each command's window.

The page reports "paint" two animation frames after its load event; the time is the server's
arrival stamp minus the spawn stamp (both CLOCK_MONOTONIC). Memory is summed over the spawned
process and every descendant (network and web processes, bwrap, xdg-dbus-proxy) from
/proc/<pid>/smaps_rollup: Pss, and Private_Clean + Private_Dirty.

With a program built with -DORMEL_STARTUP_TRACE=ON, the median time of each stage it stamps is
printed as well.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "harness"))
import ormel_e2e as e2e  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bench</title>%s</head>
<body style="margin:0;font:16px sans-serif;background:#eef"><h1>Start-up benchmark</h1>
<p>The quick brown fox jumps over the lazy dog.</p><script>
  const run = new URLSearchParams(location.search).get('run');
  // The page's own clock (wall-clock milliseconds) for where the time went inside the engine.
  const marks = () => {
    const t = performance.timing;
    return {navigation: t.navigationStart, request: t.requestStart, response: t.responseEnd,
            interactive: t.domInteractive, load: t.loadEventStart, paint: Date.now()};
  };
  addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(
      () => report({event: 'paint', run: run, marks: marks()}))));
</script></body></html>""" % e2e.REPORT_JS


def find_minibrowser():
    try:
        out = subprocess.run(["dpkg", "-L", "libwebkitgtk-6.0-4"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout
    except OSError:
        return None
    for line in out.splitlines():
        if line.endswith("/MiniBrowser") and os.access(line, os.X_OK):
            return line
    return None


def find_chromium(install):
    """Chromium on PATH; installed from the Debian archive when missing and `install` is set."""
    found = shutil.which("chromium")
    if found or not install:
        return found
    if os.geteuid() != 0:
        print("bench: chromium is not installed; run `sudo apt-get install chromium` to compare with it",
              file=sys.stderr)
        return None
    print("bench: installing chromium from the Debian archive", file=sys.stderr)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL)
    done = subprocess.run(["apt-get", "install", "-y", "-qq", "chromium"], env=env, stdout=subprocess.DEVNULL)
    if done.returncode != 0:
        print("bench: could not install chromium (apt-get status %d); going on without it" % done.returncode,
              file=sys.stderr)
        return None
    return shutil.which("chromium")


def chromium_argv(binary, url, profile):
    """Chromium as a single-site application window, quiet on a closed network."""
    argv = [binary, "--app=" + url, "--user-data-dir=" + profile, "--window-size=1280,840",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-quic"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    return argv


def tree(pid):
    """`pid` and every process below it."""
    return [pid] + e2e.descendants(pid)


def memory_kib(pids):
    pss = private = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key == "Pss":
                        pss += int(rest.split()[0])
                    elif key in ("Private_Clean", "Private_Dirty"):
                        private += int(rest.split()[0])
        except OSError:
            pass
    return pss, private


def running(pid):
    """Whether `pid` still runs; an ended process that waits for its parent (a zombie: the engine's
    helpers end up as children of the private bus's reaper) counts as gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


def wait_gone(pids, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not any(running(p) for p in pids):
            return
        time.sleep(0.02)


def stop(proc):
    """Ends `proc` (SIGTERM, then SIGKILL after 10 s) and waits until every process of its tree
    has gone too."""
    pids = tree(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    wait_gone(pids)


def end_commands_when_stopped():
    """A bench stopped from outside (SIGTERM) still ends the command it measures, through the
    `finally` around each run: left running, its engine processes would spoil the next bench's
    quiet machine."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("bench: stopped"))


def busy_cores(interval=0.1):
    """How many processors were busy over `interval` seconds, from /proc/stat."""
    def snapshot():
        with open("/proc/stat") as f:
            ticks = [int(v) for v in f.readline().split()[1:]]
        return sum(ticks), ticks[3] + ticks[4]  # idle + iowait
    total_a, idle_a = snapshot()
    time.sleep(interval)
    total_b, idle_b = snapshot()
    total = max(total_b - total_a, 1)
    return (total - (idle_b - idle_a)) / total * (os.cpu_count() or 1)


def settle(limit=0.5, timeout=5.0):
    """Waits until the machine is quiet, so that no command starts while the previous one's
    processes (some of which leave its process tree) are still ending. Returns the seconds waited."""
    started = time.monotonic()
    while time.monotonic() - started < timeout and busy_cores() > limit:
        pass
    return time.monotonic() - started


def screenshot(session, pid, path):
    """The window of `pid`'s process tree with the largest area, saved to `path`."""
    best = None
    for p in tree(pid):
        out = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(p), "--name", "."], check=False)
        for xid in out.split():
            geo = session.run(["xdotool", "getwindowgeometry", xid], check=False)
            for line in geo.splitlines():
                if "Geometry:" in line:
                    w, h = (int(v) for v in line.split()[-1].split("x"))
                    if best is None or w * h > best[0]:
                        best = (w * h, xid)
    if best is not None:
        session.run(["import", "-window", best[1], path], check=False)


def one_run(session, site, name, argv, env, run_id, mem_delay, shot=None):
    err_path = os.path.join(session.dir, "%s-%s.err" % (name, run_id))
    full_env = dict(session.env)
    full_env.update(env)
    with open(err_path, "wb") as err:
        spawned_wall = time.time()
        spawned = time.monotonic()
        proc = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, cwd=session.dir)
    try:
        paint = site.wait_report(lambda r: r.get("event") == "paint" and r.get("run") == run_id, 60)
        elapsed_ms = (paint["received_at"] - spawned) * 1000.0
        time.sleep(mem_delay)
        pids = tree(proc.pid)
        pss, private = memory_kib(pids)
        if shot:
            screenshot(session, proc.pid, shot)
    finally:
        stop(proc)
    stages = {}
    with open(err_path, "r", errors="replace") as f:
        for line in f:
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0] == "ormel-startup":
                stages.setdefault(parts[2].strip(), (int(parts[1]) / 1e6 - spawned) * 1000.0)
    page = {k: v - spawned_wall * 1000.0 for k, v in paint.get("marks", {}).items() if v}
    return {"time": elapsed_ms, "pss": pss / 1024.0, "private": private / 1024.0, "stages": stages,
            "page": page}


def summary(values):
    return "%7.1f [%6.1f-%6.1f]" % (statistics.median(values), min(values), max(values))


def run_benchmark(args):
    ormel_env = {"WEBKIT_DISABLE_DMABUF_RENDERER": "0"} if args.gl_path else {}
    # (name, argv for a page URL and the run's scratch folder, environment or None for the
    # program itself, which takes its page from ORMEL_APP_URL)
    commands = [("minimal", lambda url, tmp: [args.minimal, url], {})]
    commands.append(("ormel-desktop", lambda url, tmp: [args.ormel], None))
    for also in args.also:
        name, _, binary = also.partition("=")
        commands.append((name, lambda url, tmp, binary=binary: [binary], None))
    if args.minibrowser:
        commands.append(("MiniBrowser", lambda url, tmp: [args.minibrowser, url], {}))
    chromium = None if args.no_chromium else find_chromium(not args.no_install)
    if chromium:
        commands.append(("Chromium", lambda url, tmp: chromium_argv(chromium, url, tmp), {}))
    ormel_like = ["ormel-desktop"] + [a.partition("=")[0] for a in args.also]
    results = {name: [] for name, _, _ in commands}
    load_before = os.getloadavg()
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    ctx = e2e.Context(args.ormel, "")
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/bench", PAGE)
        total = args.warmup + args.runs
        for round_no in range(total):
            for name, make_argv, env in commands:
                run_id = "%s-%d" % (name, round_no)
                url = site.url("/bench?run=%s" % run_id)
                run_env = dict(env) if env is not None else dict(ormel_env, ORMEL_APP_URL=url)
                scratch = tempfile.mkdtemp(prefix="run-", dir=s.dir)
                shot = None
                if args.screenshots and round_no == args.warmup:
                    shot = os.path.join(args.screenshots, "%s.png" % name)
                settled_after = settle()
                r = one_run(s, site, name, make_argv(url, scratch), run_env, run_id, args.mem_delay, shot)
                r["settle"] = settled_after
                shutil.rmtree(scratch, ignore_errors=True)
                if round_no >= args.warmup:
                    results[name].append(r)
                print("round %d %-14s %7.1f ms  Pss %6.1f MiB  private %6.1f MiB  (settled in %.1f s)%s"
                      % (round_no, name, r["time"], r["pss"], r["private"], r["settle"],
                         "  (warm-up)" if round_no < args.warmup else ""), file=sys.stderr)
    load_after = os.getloadavg()

    print("\n%d runs each after %d warm-up, alternating; median [min-max]%s"
          % (args.runs, args.warmup, "; ormel-desktop on the GL path" if args.gl_path else ""))
    print("load average (1/5/15 min): before %.2f %.2f %.2f, after %.2f %.2f %.2f"
          % (load_before + load_after))
    print("%-14s %-26s %-26s %-26s" % ("command", "time to paint (ms)", "Pss (MiB)", "private (MiB)"))
    for name, _, _ in commands:
        rs = results[name]
        print("%-14s %-26s %-26s %-26s" % (name, summary([r["time"] for r in rs]),
                                           summary([r["pss"] for r in rs]), summary([r["private"] for r in rs])))

    def med(name, key):
        return statistics.median(r[key] for r in results[name])

    for mine in ormel_like:
        print("\nratios of medians (%s / other): time, Pss, private; time paired by round" % mine)
        for other, _, _ in commands:
            if other == mine:
                continue
            paired = statistics.median(a["time"] / b["time"] for a, b in zip(results[mine], results[other]))
            print("  vs %-12s %.3f  %.3f  %.3f   %.3f" % (other, med(mine, "time") / med(other, "time"),
                                                         med(mine, "pss") / med(other, "pss"),
                                                         med(mine, "private") / med(other, "private"), paired))
    print("\npage marks (the page's own clock), median ms after spawn")
    marks = ["navigation", "request", "response", "interactive", "load", "paint"]
    print("  %-14s %s" % ("command", " ".join("%11s" % m for m in marks)))
    for name, _, _ in commands:
        row = []
        for m in marks:
            vals = [r["page"][m] for r in results[name] if m in r["page"]]
            row.append("%11.1f" % statistics.median(vals) if vals else "%11s" % "-")
        print("  %-14s %s" % (name, " ".join(row)))
    for mine in ormel_like:
        stage_names = []
        for r in results[mine]:
            for k in r["stages"]:
                if k not in stage_names:
                    stage_names.append(k)
        if stage_names:
            print("\n%s stages, median ms after spawn" % mine)
            for k in stage_names:
                vals = [r["stages"][k] for r in results[mine] if k in r["stages"]]
                print("  %-22s %7.1f" % (k, statistics.median(vals)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--ormel", required=True, help="the ormel-desktop binary")
    p.add_argument("--minimal", required=True, help="the minimal GTK 4 + WebKitGTK program")
    p.add_argument("--minibrowser", default=find_minibrowser(), help="MiniBrowser (default: from dpkg)")
    p.add_argument("--also", action="append", default=[], metavar="NAME=BINARY",
                   help="another build of the program to alternate with (e.g. an older one)")
    p.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    p.add_argument("--no-install", action="store_true", help="do not install Chromium when it is missing")
    p.add_argument("--gl-path", action="store_true",
                   help="run the program on its GL path, as on a machine with a GPU")
    p.add_argument("--screenshots", metavar="DIR", help="keep a screenshot of each command's window here")
    p.add_argument("--runs", type=int, default=11)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--mem-delay", type=float, default=1.0, help="seconds between paint and memory reading")
    args = p.parse_args()
    # Every command runs in the session's own folder.
    args.ormel = os.path.abspath(args.ormel)
    args.minimal = os.path.abspath(args.minimal)
    args.also = ["%s=%s" % (n, os.path.abspath(b)) for n, _, b in (a.partition("=") for a in args.also)]
    status = e2e.run_on_private_bus()
    if status is not None:
        sys.exit(status)
    end_commands_when_stopped()
    run_benchmark(args)


if __name__ == "__main__":
    main()
