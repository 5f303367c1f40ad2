"""Runs commands side by side: round after round, each command once per round in turn, so that a noisy
machine slows every contender alike. Reports the median wall time and the largest peak memory of any
process in each command's tree, and ratios against a baseline."""

import os
import resource
import statistics
import subprocess
import sys
import time


class Contender:
    def __init__(self, name, argv, env=None, cwd=None, before=None):
        self.name = name
        self.argv = argv
        self.env = env
        self.cwd = cwd
        # Runs untimed before every timed run (a clean target directory, a touched source file).
        self.before = before
        self.times = []
        self.peaks_kib = []
        # User and system seconds of the whole process tree: what a run asks of the machine, which a busy
        # machine stretches far less than it stretches the wall time.
        self.cpus = []


def run_once(argv, env=None, cwd=None, log=None):
    """Wall seconds and peak resident KiB of the largest process in the tree (wait4 carries the
    descendants' maximum up to the child we wait for)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    out = open(log, "ab") if log else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=full_env, cwd=cwd, stdout=out, stderr=out)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    finally:
        if log:
            out.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(
            "command failed with exit code %d: %s%s"
            % (proc.returncode, " ".join(argv), (" (output in %s)" % log) if log else "")
        )
    run_once.last_cpu = usage.ru_utime + usage.ru_stime
    return wall, usage.ru_maxrss


def race(contenders, rounds, log=None, quiet=False):
    for r in range(rounds):
        for c in contenders:
            if c.before:
                c.before()
            wall, peak = run_once(c.argv, c.env, c.cwd, log)
            c.times.append(wall)
            c.peaks_kib.append(peak)
            c.cpus.append(run_once.last_cpu)
            if not quiet:
                print("  round %d/%d  %-28s %8.2f s  %7.0f MiB" % (r + 1, rounds, c.name, wall, peak / 1024),
                      flush=True)
    return contenders


def median(xs):
    return statistics.median(xs)


def report(contenders, baseline, title):
    print()
    print(title)
    print("  %-28s %10s %10s %10s %12s" % ("", "median s", "min s", "max s", "peak MiB"))
    for c in contenders:
        print("  %-28s %10.2f %10.2f %10.2f %12.0f"
              % (c.name, median(c.times), min(c.times), max(c.times), max(c.peaks_kib) / 1024))
    for c in contenders:
        if c is not baseline:
            print("  ratio %s / %s: %.2f" % (c.name, baseline.name, paired_ratio(c, baseline)))


def paired_ratio(c, baseline):
    """The median of the per-round ratios: each round's two runs saw the same machine load."""
    return median([a / b for a, b in zip(c.times, baseline.times)])


def paired_difference(c, baseline, cpu=False):
    """The median of the per-round differences in seconds (wall, or CPU), as the ratio's companion."""
    a, b = (c.cpus, baseline.cpus) if cpu else (c.times, baseline.times)
    return median([x - y for x, y in zip(a, b)])


if __name__ == "__main__":
    sys.exit("a library for the benchmark scripts")
