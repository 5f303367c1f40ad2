"""What the emitted items cost at check time: see bench/check-profile.sh."""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crates
import gen_crate
import sidebyside as sbs


def main():
    ap = argparse.ArgumentParser(description="check-time cost of each family of emitted items")
    ap.add_argument("n", nargs="?", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()

    work = tempfile.mkdtemp(prefix="bufkit-check-profile-")
    log = os.path.join(work, "check.log")
    print("N = %d structs, %d rounds (work: %s)" % (a.n, a.rounds, work))
    tool = crates.build_expand_tool(work)
    std = crates.contender("std derives", "std", a.n, work, log, a.seed)
    full = crates.contender("all items", "expanded", a.n, work, log, a.seed, expand_tool=tool)
    variants = [crates.contender("without " + o, "expanded", a.n, work, log, a.seed, expand_tool=tool, omit=[o])
                for o in gen_crate.OMITTABLE]
    contenders = [std, full] + variants
    sbs.race(contenders, a.rounds)
    sbs.report(contenders, std, "Check time of the written-out items, with one family left out at a time")

    print()
    print("Cost of each family (all items minus the variant without it, median of paired rounds)")
    base = sbs.median(std.times)
    for o, v in zip(gen_crate.OMITTABLE, variants):
        diff = sbs.median([f - x for f, x in zip(full.times, v.times)])
        print("  %-12s %7.2f s  = %5.2f x the std derives' whole check" % (o, diff, diff / base))

    for c in (std, full):
        total, passes = crates.time_passes(c)
        print()
        print("Slowest compiler passes, %s (total %.2f s)" % (c.name, total))
        for t, name in passes:
            print("  %7.3f s  %s" % (t, name))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
