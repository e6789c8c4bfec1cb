#!/usr/bin/env python3
"""Start-up benchmark: time from spawn to the first paint of a local page, and the memory of the
whole process tree one second later, for ormel-desktop against a minimal GTK 4 + WebKitGTK
program and WebKit's MiniBrowser. The commands alternate within each round, on one private Xvfb
display and session bus, all loading the same loopback page.

The page reports "paint" two animation frames after its load event; the time is the server's
arrival stamp minus the spawn stamp (both CLOCK_MONOTONIC). Memory is summed over the spawned
process and every descendant (network and web processes, bwrap, xdg-dbus-proxy) from
/proc/<pid>/smaps_rollup: Pss, and Private_Clean + Private_Dirty.

With a program built with -DORMEL_STARTUP_TRACE=ON, the median time of each stage it stamps is
printed as well.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "harness"))
import ormel_e2e as e2e  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bench</title>%s</head>
<body style="margin:0;font:16px sans-serif;background:#eef"><h1>Start-up benchmark</h1>
<p>The quick brown fox jumps over the lazy dog.</p><script>
  const run = new URLSearchParams(location.search).get('run');
  addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(
      () => report({event: 'paint', run: run}))));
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


def children_map():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree(pid):
    kids = children_map()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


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


def wait_gone(pids, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not any(os.path.exists("/proc/%d" % p) for p in pids):
            return
        time.sleep(0.02)


def one_run(session, site, name, argv, env, run_id, mem_delay):
    err_path = os.path.join(session.dir, "%s-%s.err" % (name, run_id))
    full_env = dict(session.env)
    full_env.update(env)
    with open(err_path, "wb") as err:
        spawned = time.monotonic()
        proc = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, cwd=session.dir)
    try:
        paint = site.wait_report(lambda r: r.get("event") == "paint" and r.get("run") == run_id, 60)
        elapsed_ms = (paint["received_at"] - spawned) * 1000.0
        time.sleep(mem_delay)
        pids = tree(proc.pid)
        pss, private = memory_kib(pids)
    finally:
        pids = tree(proc.pid)
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        wait_gone(pids)
    stages = {}
    with open(err_path, "r", errors="replace") as f:
        for line in f:
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0] == "ormel-startup":
                stages.setdefault(parts[2].strip(), (int(parts[1]) / 1e6 - spawned) * 1000.0)
    return {"time": elapsed_ms, "pss": pss / 1024.0, "private": private / 1024.0, "stages": stages}


def summary(values):
    return "%7.1f [%6.1f-%6.1f]" % (statistics.median(values), min(values), max(values))


def run_benchmark(args):
    commands = [("minimal", lambda url: [args.minimal, url], {})]
    commands.append(("ormel-desktop", lambda url: [args.ormel], None))
    if args.minibrowser:
        commands.append(("MiniBrowser", lambda url: [args.minibrowser, url], {}))
    results = {name: [] for name, _, _ in commands}
    ctx = e2e.Context(args.ormel, "")
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/bench", PAGE)
        total = args.warmup + args.runs
        for round_no in range(total):
            for name, make_argv, env in commands:
                run_id = "%s-%d" % (name, round_no)
                url = site.url("/bench?run=%s" % run_id)
                run_env = env if env is not None else {"ORMEL_APP_URL": url}
                r = one_run(s, site, name, make_argv(url), run_env, run_id, args.mem_delay)
                if round_no >= args.warmup:
                    results[name].append(r)
                print("round %d %-14s %7.1f ms  Pss %6.1f MiB  private %6.1f MiB%s"
                      % (round_no, name, r["time"], r["pss"], r["private"],
                         "  (warm-up)" if round_no < args.warmup else ""), file=sys.stderr)

    print("\n%d runs each after %d warm-up, alternating; median [min-max]" % (args.runs, args.warmup))
    print("%-14s %-26s %-26s %-26s" % ("command", "time to paint (ms)", "Pss (MiB)", "private (MiB)"))
    for name, _, _ in commands:
        rs = results[name]
        print("%-14s %-26s %-26s %-26s" % (name, summary([r["time"] for r in rs]),
                                           summary([r["pss"] for r in rs]), summary([r["private"] for r in rs])))

    def med(name, key):
        return statistics.median(r[key] for r in results[name])

    print("\nratios of medians (ormel-desktop / other): time, Pss, private")
    for other, _, _ in commands:
        if other == "ormel-desktop":
            continue
        print("  vs %-12s %.3f  %.3f  %.3f" % (other, med("ormel-desktop", "time") / med(other, "time"),
                                               med("ormel-desktop", "pss") / med(other, "pss"),
                                               med("ormel-desktop", "private") / med(other, "private")))
    stage_names = []
    for r in results["ormel-desktop"]:
        for k in r["stages"]:
            if k not in stage_names:
                stage_names.append(k)
    if stage_names:
        print("\normel-desktop stages, median ms after spawn")
        for k in stage_names:
            vals = [r["stages"][k] for r in results["ormel-desktop"] if k in r["stages"]]
            print("  %-22s %7.1f" % (k, statistics.median(vals)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--ormel", required=True, help="the ormel-desktop binary")
    p.add_argument("--minimal", required=True, help="the minimal GTK 4 + WebKitGTK program")
    p.add_argument("--minibrowser", default=find_minibrowser(), help="MiniBrowser (default: from dpkg)")
    p.add_argument("--runs", type=int, default=8)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--mem-delay", type=float, default=1.0, help="seconds between paint and memory reading")
    args = p.parse_args()
    status = e2e.run_on_private_bus()
    if status is not None:
        sys.exit(status)
    run_benchmark(args)


if __name__ == "__main__":
    main()
