#!/usr/bin/env python3
"""What the ormel-desktop command adds to every start: the time from spawn to exit, alternating
within each round, of

  1. a do-nothing program (/bin/true) started directly, and started by a copy of the command
     that finds it where it would find the program proper: the difference is the command's own
     cost (its exec, its start-up, finding its folder, the second exec);
  2. `--version` of the program proper started directly, and through the command: the same
     cost against the whole start of the program (its ~170 libraries), which it must not move.

Each figure is the median [first quartile - third quartile] in milliseconds; the paired
difference is taken round by round.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time


def spawn_and_wait(argv):
    """Milliseconds from spawn to exit of `argv`, which must end with status 0."""
    with open(os.devnull, "wb") as null:
        started = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = (time.perf_counter_ns() - started) / 1e6
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench: %s ended with status %d" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
    return elapsed


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return "%8.3f [%8.3f - %8.3f]" % (statistics.median(values), q[0], q[2])


def alternate(pairs, rounds, warmup):
    """Runs each (name, argv) of `pairs` once per round; returns name -> list of milliseconds."""
    times = {name: [] for name, _ in pairs}
    for round_no in range(warmup + rounds):
        for name, argv in pairs:
            elapsed = spawn_and_wait(argv)
            if round_no >= warmup:
                times[name].append(elapsed)
    return times


def report(title, times, direct, through):
    print(title)
    for name, values in times.items():
        print("  %-28s %s" % (name, quartiles(values)))
    paired = [b - a for a, b in zip(times[direct], times[through])]
    print("  %-28s %s" % ("difference, paired", quartiles(paired)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--command", required=True, help="the ormel-desktop command")
    p.add_argument("--program", required=True, help="the program proper that the command starts")
    p.add_argument("--rounds", type=int, default=2000, help="rounds of the do-nothing comparison")
    p.add_argument("--version-rounds", type=int, default=100, help="rounds of the --version comparison")
    args = p.parse_args()
    command = os.path.abspath(args.command)
    program = os.path.abspath(args.program)
    true = shutil.which("true")

    with tempfile.TemporaryDirectory(prefix="bench-launcher-") as tmp:
        # The command's copy finds the do-nothing program where the real one finds the program.
        relative = os.path.relpath(program, os.path.dirname(command))
        copy = os.path.join(tmp, "bin", "ormel-desktop")
        target = os.path.normpath(os.path.join(tmp, "bin", relative))
        # The do-nothing program is copied there: never outside the temporary folder, where it
        # would replace whatever file lies at that place.
        if os.path.commonpath([tmp, target]) != tmp:
            sys.exit("bench: the program (%s) is not in the same tree as the command" % relative)
        os.makedirs(os.path.dirname(copy))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(command, copy)
        shutil.copy2(true, target)
        load_before = os.getloadavg()
        own = alternate([("true, directly", [target]), ("true, through the command", [copy])],
                        args.rounds, warmup=20)
        version = alternate([("--version, directly", [program, "--version"]),
                             ("--version, through the command", [command, "--version"])],
                            args.version_rounds, warmup=3)
        load_after = os.getloadavg()

    print("spawn to exit, ms: median [first quartile - third quartile]")
    print("load average (1/5/15 min): before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (load_before + load_after))
    report("\nthe command's own cost (%d rounds)" % args.rounds, own, "true, directly", "true, through the command")
    report("\nthe program's --version (%d rounds)" % args.version_rounds, version,
           "--version, directly", "--version, through the command")


if __name__ == "__main__":
    main()
