#!/usr/bin/env python3
"""Memory benchmark on a realistic page: the whole process tree's Pss and private memory
(/proc/PID/smaps_rollup) at fixed times after the start and after a simulated working hour, for
ormel-desktop against Chromium in --app mode (and any other build or the bench's lever program),
alternating within each round on one private Xvfb display and session bus, loopback only.

Readings: at --at seconds after spawn (default 10 and 60), then the page plays its working hour
(600 route changes that build and drop views, three reloads) and the tree is read again --after
seconds after the page says it is done. The engine's processes are shown one by one.

Other engine processes on the machine (another test's WebKit or Chromium) share library pages
with ours and make Pss and private memory look smaller than a user's: before each run the bench
waits up to --wait-quiet seconds for none to run, and refuses to report if one ran during any
reading. --report-anyway prints the figures all the same, labelled as development figures.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "harness"))
import bench_startup as startup  # noqa: E402
import ormel_e2e as e2e  # noqa: E402
import page  # noqa: E402

ENGINE_NAMES = ("WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess", "chromium", "chrome")


def argv0(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            parts = f.read().split(b"\0")
    except OSError:
        return "", []
    words = [p.decode(errors="replace") for p in parts if p]
    if len(words) == 1:  # Chromium rewrites its helpers' command lines into one argument
        words = words[0].split()
    return (os.path.basename(words[0]), words[1:]) if words else ("", [])


def role(pid, root):
    """What a process of a tree is: the engine's web, network or GPU process, Chromium's renderer,
    GPU or utility process, the sandbox's helpers, or the program itself (the root)."""
    if pid == root:
        return "program"
    name, args = argv0(pid)
    if name.startswith("WebKit") and name.endswith("Process"):
        return name[len("WebKit"):-len("Process")].lower()
    for a in args:
        if a.startswith("--type="):
            kind = a[len("--type="):]
            return "gpu" if kind == "gpu-process" else kind
    return name or "?"


def foreign_engines(ours):
    """Engine processes on the machine outside the trees in `ours`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        name, _ = argv0(int(entry))
        if name in ENGINE_NAMES and startup.running(int(entry)):
            found.append(int(entry))
    return found


def wait_quiet(ours, seconds):
    """Waits up to `seconds` until no other engine process runs; returns those still running."""
    deadline = time.monotonic() + seconds
    while True:
        others = foreign_engines(ours)
        if not others or time.monotonic() >= deadline:
            return others
        time.sleep(1.0)


def reading(root, err_path=None):
    """Pss and private KiB per role of the tree under `root`, and the tree's total; with
    `err_path`, also the script heap the collector's log gives so far."""
    by_role = {}
    for pid in startup.tree(root):
        pss, private = startup.memory_kib([pid])
        r = by_role.setdefault(role(pid, root), [0, 0])
        r[0] += pss
        r[1] += private
    total = [sum(v[0] for v in by_role.values()), sum(v[1] for v in by_role.values())]
    return {"total": total, "roles": by_role, "load": os.getloadavg()[0],
            "script_heap": script_heap_kib(err_path) if err_path else None}


# The engine's collector, told by JSC_logGC, writes where each collection starts, with its kind
# ("START M 81082kb => FullCollection"), and where it ends with the heap's size after it
# ("... => 102388kb, p=... END]"), per heap (one per script VM of each process). After a full
# collection that size is what the page's script still holds; after an eden one it also counts
# old garbage not yet collected.
STARTED = re.compile(r"\[GC<(0x[0-9a-f]+)>: START .*=> (\w+)Collection")
ENDED = re.compile(r"\[GC<(0x[0-9a-f]+)>: .*=> (\d+)kb, p=[^\]]*END\]")


def script_heap_kib(err_path):
    """The largest script heap, in KiB, after its last full collection so far, from the
    collector's log in the run's standard error; None before the first (or with the log off)."""
    kind = {}
    last_full = {}
    try:
        with open(err_path, "r", errors="replace") as f:
            for line in f:
                m = STARTED.search(line)
                if m:
                    kind[m.group(1)] = m.group(2)
                m = ENDED.search(line)
                if m and kind.get(m.group(1)) == "Full":
                    last_full[m.group(1)] = int(m.group(2))
    except OSError:
        return None
    return max(last_full.values()) if last_full else None


def mapping_kind(name):
    """What a mapping of the web process holds, as far as its name tells."""
    if name == "":
        return "anonymous (script heap, malloc arenas, DOM, decoded images)"
    if name == "[heap]":
        return "brk heap"
    if name.startswith("[stack") or name in ("[vdso]", "[vvar]", "[vsyscall]"):
        return "stacks and kernel pages"
    if name.startswith("/memfd:") or name.startswith("/dev/shm"):
        return "shared memory (painted tiles, buffers to the UI process)"
    if ".so" in os.path.basename(name):
        return "libraries"
    if name.endswith((".ttf", ".otf", ".pfb", ".ttc")) or "/fonts/" in name:
        return "fonts"
    return "other files (caches, databases, locale)"


def web_breakdown(root):
    """Private and Pss KiB of the tree's web processes by kind of mapping, from smaps."""
    kinds = {}
    for pid in startup.tree(root):
        if role(pid, root) not in ("web", "renderer"):
            continue
        try:
            with open("/proc/%d/smaps" % pid) as f:
                kind = None
                for line in f:
                    head = line.split(None, 6)
                    if "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                        kind = mapping_kind(head[5].strip() if len(head) > 5 else "")
                    elif head[0] in ("Pss:", "Private_Clean:", "Private_Dirty:"):
                        k = kinds.setdefault(kind, [0, 0])
                        k[0 if head[0] == "Pss:" else 1] += int(head[1])
        except OSError:
            pass
    return kinds


def one_run(session, site, path, name, argv, env, run_id, args):
    err_path = os.path.join(session.dir, "%s-%s.err" % (name, run_id))
    full_env = dict(session.env)
    full_env.update(env)
    page.stop_hour(site)
    readings = {}
    busy = set()
    with open(err_path, "wb") as err:
        spawned = time.monotonic()
        proc = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, cwd=session.dir)
    try:
        ready = site.wait_report(lambda r: r.get("event") == "ready" and r.get("run") == run_id, 120)
        for at in args.at:
            left = spawned + at - time.monotonic()
            if left > 0:
                time.sleep(left)
            readings["%g s" % at] = reading(proc.pid, err_path if args.script_heap else None)
            if at == args.at[-1]:
                breakdown = web_breakdown(proc.pid)
            busy.update(foreign_engines(set(startup.tree(proc.pid))))
        started = time.monotonic()
        page.start_hour(site)
        done = site.wait_report(lambda r: r.get("event") == "hour-done" and r.get("run") == run_id,
                                args.hour_timeout)
        hour_s = done["received_at"] - started
        time.sleep(args.after)
        readings["hour"] = reading(proc.pid, err_path if args.script_heap else None)
        busy.update(foreign_engines(set(startup.tree(proc.pid))))
    finally:
        startup.stop(proc)
    return {"readings": readings, "breakdown": breakdown, "busy": sorted(busy), "hour_s": hour_s,
            "ready_s": ready["received_at"] - spawned, "elements": ready.get("elements")}


def mib(kib):
    return kib / 1024.0


def report(args, commands, results, load_before, load_after, busy):
    points = list(results[commands[0][0]][0]["readings"])
    if busy:
        print("DEVELOPMENT FIGURES, NOT THE FIGURE: other engine processes ran during the readings (pids %s)"
              % " ".join(str(p) for p in sorted(busy)[:12]))
    print("%d runs each after %d warm-up, alternating; median [min-max] MiB" % (args.runs, args.warmup))
    print("load average (1/5/15 min): before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (load_before + load_after))
    for name, _, _ in commands:
        rs = results[name]
        print("\n%s (ready after %.1f s, hour played in %.1f s; median load at readings %.2f)"
              % (name, statistics.median(r["ready_s"] for r in rs), statistics.median(r["hour_s"] for r in rs),
                 statistics.median(x["load"] for r in rs for x in r["readings"].values())))
        roles = []
        for r in rs:
            for x in r["readings"].values():
                for k in x["roles"]:
                    if k not in roles:
                        roles.append(k)
        print("  %-12s %s" % ("", "".join("%-24s" % ("%s Pss/private" % p) for p in points)))
        for k in ["tree"] + roles:
            cells = []
            for p in points:
                if k == "tree":
                    v = [r["readings"][p]["total"] for r in rs]
                else:
                    v = [r["readings"][p]["roles"].get(k, [0, 0]) for r in rs]
                cells.append("%-24s" % ("%7.1f / %7.1f" % (mib(statistics.median(a for a, _ in v)),
                                                          mib(statistics.median(b for _, b in v)))))
            print("  %-12s %s" % (k, "".join(cells)))
        heaps = [[r["readings"][p]["script_heap"] for r in rs] for p in points]
        if any(h is not None for hs in heaps for h in hs):
            print("  %-12s %s" % ("script heap", "".join(
                "%-24s" % ("%7.1f" % mib(statistics.median(h for h in hs if h is not None))
                           if any(h is not None for h in hs) else "-") for hs in heaps)))
            print("  (script heap: the largest one after its last full collection, from the collector's log)")
        print("  web process by kind of mapping at %s, Pss / private:" % points[-2 if len(points) > 1 else 0])
        kinds = sorted({k for r in rs for k in r["breakdown"]})
        for k in sorted(kinds, key=lambda k: -statistics.median(r["breakdown"].get(k, [0, 0])[1] for r in rs)):
            v = [r["breakdown"].get(k, [0, 0]) for r in rs]
            print("    %7.1f / %7.1f  %s" % (mib(statistics.median(a for a, _ in v)),
                                           mib(statistics.median(b for _, b in v)), k))
        first, last = points[-2] if len(points) > 1 else points[0], points[-1]
        growth = statistics.median(r["readings"][last]["total"][0] / r["readings"][first]["total"][0] for r in rs)
        print("  tree Pss growth %s -> %s, paired: %.3f" % (first, last, growth))
    # Each command against Chromium on the same page (the whole page, or the same variant).
    def chromium_on_its_page(name):
        return "Chromium" + (name[name.index(" without "):] if " without " in name else "")
    mine = [(n, chromium_on_its_page(n)) for n, _, kind in commands
            if kind != "chromium" and chromium_on_its_page(n) in results]
    if mine:
        print("\nratios paired by round (command / Chromium on the same page): Pss, private")
        for name, against in mine:
            cells = []
            for p in points:
                pairs = list(zip(results[name], results[against]))
                pss = statistics.median(a["readings"][p]["total"][0] / b["readings"][p]["total"][0] for a, b in pairs)
                priv = statistics.median(a["readings"][p]["total"][1] / b["readings"][p]["total"][1] for a, b in pairs)
                cells.append("%-22s" % ("%s %.3f %.3f" % (p, pss, priv)))
            print("  %-16s %s" % (name, "".join(cells)))


def run_benchmark(args):
    # (name, argv for the page's URL and a scratch folder, kind)
    commands = [("ormel-desktop", lambda url, tmp: [args.ormel], "ormel")]
    for also in args.also:
        name, _, binary = also.partition("=")
        commands.append((name, lambda url, tmp, binary=binary: [binary], "ormel"))
    for lever in args.lever:
        commands.append(("lever:" + lever, lambda url, tmp, lever=lever: [args.levers, lever, url], "lever"))
    chromium = None if args.no_chromium else startup.find_chromium(not args.no_install)
    if chromium:
        commands.append(("Chromium", lambda url, tmp: startup.chromium_argv(chromium, url, tmp), "chromium"))
    busy = set()
    load_before = os.getloadavg()
    with e2e.Context(args.ormel, "").session() as s:
        site = s.serve()
        # The whole page, and each variant without some of its parts: every command runs on each.
        pages = [("", page.add_to(site, e2e.REPORT_JS))]
        for parts in args.without:
            pages.append((" without " + "+".join(parts), page.add_to(site, e2e.REPORT_JS, parts)))
        commands = [(name + suffix, make_argv, kind, path)
                    for suffix, path in pages for name, make_argv, kind in commands]
        results = {name: [] for name, _, _, _ in commands}
        for round_no in range(args.warmup + args.runs):
            for name, make_argv, kind, path in commands:
                run_id = "%s-%d" % (name.replace(" ", "_").replace("+", "_"), round_no)
                url = site.url("%s?run=%s" % (path, run_id))
                env = {"ORMEL_APP_URL": url} if kind == "ormel" else {}
                env.update(args.env.get(name.partition(" without ")[0], {}))
                if args.script_heap and kind != "chromium":
                    env["JSC_logGC"] = "1"
                startup.settle()
                others = wait_quiet(set(), args.wait_quiet)
                if others and not args.report_anyway:
                    sys.exit("bench: other engine processes still run after %d s (pids %s); not measuring. "
                             "--wait-quiet SECONDS waits longer; --report-anyway measures for development only"
                             % (args.wait_quiet, " ".join(map(str, others[:12]))))
                scratch = tempfile.mkdtemp(prefix="run-", dir=s.dir)
                r = one_run(s, site, path, name, make_argv(url, scratch), env, run_id, args)
                shutil.rmtree(scratch, ignore_errors=True)
                if r["busy"] and not args.report_anyway:
                    sys.exit("bench: other engine processes ran during %s's readings (pids %s); not reporting"
                             % (run_id, " ".join(map(str, r["busy"][:12]))))
                busy.update(r["busy"])
                warm = round_no < args.warmup
                if not warm:
                    results[name].append(r)
                print("round %d %-22s %s  (hour %.1f s)%s%s" % (
                    round_no, name, "  ".join("%s %.0f/%.0f" % (p, mib(x["total"][0]), mib(x["total"][1]))
                                              for p, x in r["readings"].items()),
                    r["hour_s"], "  (warm-up)" if warm else "", "  (other engines ran)" if r["busy"] else ""),
                    file=sys.stderr, flush=True)
    report(args, [(n, m, k) for n, m, k, _ in commands], results, load_before, os.getloadavg(), busy)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--ormel", required=True, help="the ormel-desktop binary")
    p.add_argument("--levers", help="the bench's lever program (bench-memory-levers)")
    p.add_argument("--lever", action="append", default=[], metavar="NAMES",
                   help="run the lever program with these levers (comma-separated; 'none' for its baseline)")
    p.add_argument("--also", action="append", default=[], metavar="NAME=BINARY",
                   help="another build of the program to alternate with")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VARIABLE=VALUE",
                   help="start the command NAME (ormel-desktop, an --also or lever:LEVER) with this variable")
    p.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    p.add_argument("--no-install", action="store_true", help="do not install Chromium when it is missing")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--warmup", type=int, default=0)
    p.add_argument("--at", type=float, action="append", help="seconds after spawn to read (default 10 and 60)")
    p.add_argument("--after", type=float, default=10.0, help="seconds after the hour to read")
    p.add_argument("--hour-timeout", type=float, default=600.0)
    p.add_argument("--without", action="append", default=[], metavar="PARTS",
                   help="also run every command on the page without these parts (comma-separated, of %s)"
                   % ", ".join(page.PARTS))
    p.add_argument("--script-heap", action="store_true",
                   help="read the engine's script heap from its collector's log (JSC_logGC) at each reading")
    p.add_argument("--wait-quiet", type=float, default=0.0, metavar="SECONDS",
                   help="wait this long before each run for other engine processes to end")
    p.add_argument("--report-anyway", action="store_true",
                   help="report although other engine processes ran (development figures, never the figure)")
    args = p.parse_args()
    args.at = sorted(args.at or [10.0, 60.0])
    args.without = [tuple(w.split(",")) for w in args.without]
    env = {}
    for e in args.env:
        name, _, assignment = e.partition("=")
        variable, equals, value = assignment.partition("=")
        if not name or not variable or not equals:
            p.error("--env takes NAME=VARIABLE=VALUE")
        env.setdefault(name, {})[variable] = value
    args.env = env
    for parts in args.without:
        if set(parts) - set(page.PARTS):
            p.error("--without takes parts of %s" % ", ".join(page.PARTS))
    args.ormel = os.path.abspath(args.ormel)
    if args.levers:
        args.levers = os.path.abspath(args.levers)
    elif args.lever:
        p.error("--lever needs --levers")
    args.also = ["%s=%s" % (n, os.path.abspath(b)) for n, _, b in (a.partition("=") for a in args.also)]
    status = e2e.run_on_private_bus()
    if status is not None:
        sys.exit(status)
    startup.end_commands_when_stopped()
    run_benchmark(args)


if __name__ == "__main__":
    main()
