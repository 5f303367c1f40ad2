"""Check cost of the emitted code: see bench/check-cost.sh."""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crates
import sidebyside as sbs


def main():
    ap = argparse.ArgumentParser(description="cargo check of N derived structs against the standard derives")
    ap.add_argument("n", nargs="?", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the generated crates")
    a = ap.parse_args()

    work = tempfile.mkdtemp(prefix="bufkit-check-cost-")
    log = os.path.join(work, "check.log")
    print("N = %d structs, %d rounds (work: %s)" % (a.n, a.rounds, work))
    base = crates.contender("std derives", "std", a.n, work, log, a.seed)
    contenders = [base]
    try:
        contenders.append(crates.contender("ShaderType derive", "derive", a.n, work, log, a.seed))
        tool = crates.build_expand_tool(work)
        contenders.append(crates.contender("written-out expansion", "expanded", a.n, work, log, a.seed,
                                           expand_tool=tool))
    except crates.NotReady as e:
        print("  not measured: %s" % e)
    sbs.race(contenders, a.rounds)
    sbs.report(contenders, base, "Check cost (compiler time of `cargo check` of the crate, no incremental cache)")
    print("  target: ShaderType derive / std derives <= 6.0, peak < 1024 MiB at N = 1000")
    print("  (written-out expansion: the derive's items as bufkit-expand prints them, as source; their cost is")
    print("   the runtime library's side of the check cost, without the derive's expansion)")
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
