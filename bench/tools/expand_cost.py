"""Expansion cost: see bench/expand-cost.sh."""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crates
import sidebyside as sbs


def main():
    ap = argparse.ArgumentParser(description="the derive's own cost: derived crate against its written-out expansion")
    ap.add_argument("n", nargs="?", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    work = tempfile.mkdtemp(prefix="bufkit-expand-cost-")
    log = os.path.join(work, "expand.log")
    print("N = %d structs, %d rounds (work: %s)" % (a.n, a.rounds, work))
    try:
        tool = crates.build_expand_tool(work)
        expanded = crates.contender("pre-expanded (bufkit-expand)", "expanded", a.n, work, log, a.seed,
                                    expand_tool=tool)
        derived = crates.contender("ShaderType derive", "derive", a.n, work, log, a.seed)
    except crates.NotReady as e:
        print("not measured yet: %s" % e)
        print("(the figure needs both the working derive and bufkit-expand's output)")
        shutil.rmtree(work, ignore_errors=True)
        return
    contenders = [expanded, derived]
    sbs.race(contenders, a.rounds)
    sbs.report(contenders, expanded, "Expansion cost (compiler time of `cargo check`, no incremental cache)")
    diffs = [d - e for d, e in zip(derived.times, expanded.times)]
    per = sbs.median(diffs) / a.n
    print("  the derive's own cost: %.3f ms per derive (median of paired rounds; target < 0.5 ms)" % (per * 1e3))
    for c in contenders:
        total, passes = crates.time_passes(c, top=6)
        print()
        print("Slowest compiler passes, %s (total %.2f s)" % (c.name, total))
        for t, name in passes:
            print("  %7.3f s  %s" % (t, name))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
