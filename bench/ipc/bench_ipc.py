#!/usr/bin/env python3
"""Page-call benchmark: how many calls a page makes per second, and how fast large payloads
travel, through the program's bridge against the engine's own limit (a bare GTK 4 + WebKitGTK
program whose custom scheme answers every request with its own body).

The same loopback page runs in both (page.html); it finds the bridge by window.__SHELL_INTERNALS__
and times, with performance.now():
  - small calls per second, awaited one after another and with 100 in flight: on the program a
    refused invoke (plugin:window|set_title, its rejection is the answer) and an echo of the same
    object (plugin:probe|echo); on the bare program a fetch POST of that object to
    echo://localhost/x, reading the JSON answer;
  - MiB/s of a 1 MiB and a 10 MiB payload echoed back, as a JSON string and as a Uint8Array: the
    payload's size over the round trip, the median of several repeats.

The program side is ormel-e2e-bridge-probe (the program plus the test command plugin:probe|echo);
without --probe only the bare side runs. The two alternate within each round and swap who goes
first from one round to the next, on one private Xvfb display and session bus; each run starts
once the machine is quiet again. The table gives the median over the rounds of each figure, with
shell/bare (1 is the engine's limit), also paired by round.

With the program there is a third side, "seam": the same program with ORMEL_PROBE_DISPATCH=seam,
whose dispatch refuses every extension command at once without classifying the caller, reading
the tables or looking up an extension. It times only the refused call; the table's last rows
give the refused call through full authorization over the seam's (goal: at least 0.95).

With --baseline, a fourth side, "before": another build of the probe program (the build before a
change), run on the same page in the same rounds; the last table gives the program over it, paired
by round, so that a change is judged against the build without it on the same busy machine.
"""

import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
import bench_startup as startup  # noqa: E402  (also puts the e2e harness on the path)
import ormel_e2e as e2e  # noqa: E402

# (figure, what it counts, the bare figure it is compared with)
FIGURES = [
    ("small_sequential", "calls/s", "small_sequential"),
    ("small_concurrent", "calls/s", "small_concurrent"),
    ("small_echo_sequential", "calls/s", "small_sequential"),
    ("small_echo_concurrent", "calls/s", "small_concurrent"),
    ("json_1mib", "MiB/s", "json_1mib"),
    ("json_10mib", "MiB/s", "json_10mib"),
    ("binary_1mib", "MiB/s", "binary_1mib"),
    ("binary_10mib", "MiB/s", "binary_10mib"),
]

LABELS = {
    "small_sequential": "small call, sequential",
    "small_concurrent": "small call, 100 in flight",
    "small_echo_sequential": "small echo, sequential",
    "small_echo_concurrent": "small echo, 100 in flight",
    "json_1mib": "JSON 1 MiB echo",
    "json_10mib": "JSON 10 MiB echo",
    "binary_1mib": "binary 1 MiB echo",
    "binary_10mib": "binary 10 MiB echo",
}


def page():
    with open(os.path.join(HERE, "page.html"), encoding="utf-8") as f:
        return f.read().replace("<!-- report -->", e2e.REPORT_JS)


def one_run(session, site, kind, argv, env, run_id, timeout):
    """Runs one command on the page until it reports; returns its figures."""
    err_path = os.path.join(session.dir, "%s.err" % run_id)
    full_env = dict(session.env)
    full_env.update(env)
    with open(err_path, "wb") as err:
        proc = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, cwd=session.dir)
    try:
        r = site.wait_report(lambda r: r.get("run") == run_id and r.get("event") in ("figures", "failed"),
                             timeout)
    except TimeoutError:
        r = {"event": "failed", "message": "no figures within %.0f s" % timeout}
    finally:
        startup.stop(proc)
    if r["event"] == "failed":
        with open(err_path, "r", errors="replace") as f:
            stderr = f.read()[-4000:]
        raise SystemExit("bench: the %s run %s failed: %s\n---- its stderr ----\n%s"
                         % (kind, run_id, r.get("message"), stderr))
    if r.get("kind") != kind:
        raise SystemExit("bench: the %s run %s ran the %s page" % (kind, run_id, r.get("kind")))
    return r["figures"]


def run_benchmark(args):
    commands = [("bare", lambda url: ([args.bare, url], {}))]
    if args.probe:
        commands.append(("shell", lambda url: ([args.probe], {"ORMEL_APP_URL": url})))
        if not args.no_seam:
            commands.append(("seam", lambda url: ([args.probe], {"ORMEL_APP_URL": url + "&only=small",
                                                                 "ORMEL_PROBE_DISPATCH": "seam"})))
    if args.baseline:
        commands.append(("before", lambda url: ([args.baseline], {"ORMEL_APP_URL": url})))
    results = {name: [] for name, _ in commands}
    query = "&sequential=%d&concurrent=%d&repeats=%d" % (args.sequential, args.concurrent, args.repeats)
    if args.only_small:
        query += "&only=small"
    load_before = os.getloadavg()
    ctx = e2e.Context(args.probe or args.bare, "")
    with ctx.session() as s:
        site = s.serve()
        site.add_page("/bench", page())
        for round_no in range(args.warmup + args.rounds):
            order = commands if round_no % 2 == 0 else commands[::-1]
            for name, make in order:
                run_id = "%s-%d" % (name, round_no)
                # The earlier build runs the program's page, as the program does.
                kind = "shell" if name == "before" else name
                argv, env = make(site.url("/bench?run=%s&kind=%s%s" % (run_id, kind, query)))
                startup.settle()
                figures = one_run(s, site, kind, argv, env, run_id, args.timeout)
                warm = round_no < args.warmup
                if not warm:
                    results[name].append(figures)
                print("round %d %-5s %s%s" % (round_no, name, "  ".join(
                    "%s %.0f" % (k, v) for k, v in figures.items()), "  (warm-up)" if warm else ""),
                      file=sys.stderr)
    print_table(args, results, load_before + os.getloadavg())


def print_table(args, results, load):
    def values(name, key):
        return [f.get(key) for f in results.get(name, [])]

    def median(name, key):
        present = [v for v in values(name, key) if v is not None]
        return statistics.median(present) if present else None

    def cell(value, width=10, digits=1):
        return "%*.*f" % (width, digits, value) if value is not None else "%*s" % (width, "-")

    print("\n%d rounds after %d warm-up, alternating who goes first; median over the rounds"
          % (args.rounds, args.warmup))
    print("calls: %d sequential, %d with 100 in flight; payloads: median of %d repeats of 10 MiB each"
          % (args.sequential, args.concurrent, args.repeats))
    print("load average (1/5/15 min): before %.2f %.2f %.2f, after %.2f %.2f %.2f" % load)
    print("ratio: shell/bare of the medians; paired: the median of the rounds' own shell/bare")
    print("%-28s %-8s %10s %10s %8s %8s" % ("figure", "unit", "shell", "bare", "ratio", "paired"))
    for key, unit, bare_key in FIGURES:
        shell = median("shell", key)
        bare = median("bare", bare_key)
        if shell is None and (bare_key != key or bare is None):
            continue  # a figure this run did not time
        ratio = paired = None
        if shell is not None and bare:
            ratio = shell / bare
            paired = statistics.median(a / b for a, b in zip(values("shell", key), values("bare", bare_key)))
        print("%-28s %-8s %s %s %s %s" % (LABELS[key], unit, cell(shell), cell(bare), cell(ratio, 8, 3),
                                          cell(paired, 8, 3)))
    if "seam" in results:
        print("\nthe refused call through full authorization over the seam's refusal (goal >= 0.95)")
        print("%-28s %-8s %10s %10s %8s %8s" % ("figure", "unit", "shell", "seam", "ratio", "paired"))
        for key in ("small_sequential", "small_concurrent"):
            shell, seam = median("shell", key), median("seam", key)
            paired = statistics.median(a / b for a, b in zip(values("shell", key), values("seam", key)))
            print("%-28s %-8s %s %s %s %s" % (LABELS[key], "calls/s", cell(shell), cell(seam),
                                              cell(shell / seam, 8, 3), cell(paired, 8, 3)))
    if "before" in results:
        print("\nthe program over the earlier build (--baseline), paired by round (above 1: the program is faster)")
        print("%-28s %-8s %10s %10s %8s %8s" % ("figure", "unit", "shell", "before", "ratio", "paired"))
        for key, unit, _ in FIGURES:
            shell, before = median("shell", key), median("before", key)
            if shell is None or not before:
                continue
            paired = statistics.median(a / b for a, b in zip(values("shell", key), values("before", key)))
            print("%-28s %-8s %s %s %s %s" % (LABELS[key], unit, cell(shell), cell(before), cell(shell / before, 8, 3),
                                              cell(paired, 8, 3)))
    if "shell" not in results:
        print("(no program side: pass --probe PATH/TO/ormel-e2e-bridge-probe)")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bare", required=True, help="the bare echo program (bench-ipc-bare-echo)")
    p.add_argument("--probe", help="ormel-e2e-bridge-probe: the program with plugin:probe|echo")
    p.add_argument("--baseline", help="another build of ormel-e2e-bridge-probe to pair the program with")
    p.add_argument("--no-seam", action="store_true", help="leave out the seam's side")
    p.add_argument("--only-small", action="store_true", help="time the refused small call only, on every side")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--sequential", type=int, default=2000, help="small calls awaited one after another")
    p.add_argument("--concurrent", type=int, default=5000, help="small calls made 100 at a time")
    p.add_argument("--repeats", type=int, default=7, help="echoes of each large payload")
    p.add_argument("--timeout", type=float, default=300.0, help="seconds one run may take")
    args = p.parse_args()
    args.bare = os.path.abspath(args.bare)
    if args.probe:
        args.probe = os.path.abspath(args.probe)
    if args.baseline:
        if not args.probe:
            p.error("--baseline needs the program side (--probe)")
        args.baseline = os.path.abspath(args.baseline)
    status = e2e.run_on_private_bus()
    if status is not None:
        sys.exit(status)
    startup.end_commands_when_stopped()
    run_benchmark(args)


if __name__ == "__main__":
    main()
