"""Expansion cost: see bench/expand-cost.sh."""

import argparse
import os
import re
import subprocess
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crates
import generator_cost
import sidebyside as sbs

TOKENS = re.compile(r"(\d+) structs, (\d+) tokens in, (\d+) tokens out")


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
        optimised = crates.contender("derive, Rust half at opt 3", "derive", a.n, work, log, a.seed,
                                     optimised=True)
    except crates.NotReady as e:
        print("not measured yet: %s" % e)
        print("(the figure needs both the working derive and bufkit-expand's output)")
        shutil.rmtree(work, ignore_errors=True)
        return
    contenders = [expanded, derived, optimised]
    sbs.race(contenders, a.rounds)
    sbs.report(contenders, expanded, "Expansion cost (compiler time of `cargo check`, no incremental cache)")
    for c in (derived, optimised):
        diffs = [d - e for d, e in zip(c.times, expanded.times)]
        print("  %s, own cost from whole checks: %.3f ms per derive (median of paired rounds)"
              % (c.name, sbs.median(diffs) / a.n * 1e3))

    # The whole check is noisy next to a difference this small; the passes that see the derive (parsing the
    # source, expanding macros: the derive runs inside the latter) tell it more precisely.
    front = {c.name: [] for c in contenders}
    for _ in range(a.rounds):
        for c in contenders:
            total, passes = crates.time_passes(c, top=1000)
            d = dict((n, t) for t, n in passes)
            front[c.name].append(d.get("parse_crate", 0.0) + d.get("macro_expand_crate", 0.0))
    print()
    print("Parsing and macro expansion (-Z time-passes, median of %d alternating runs)" % a.rounds)
    for c in contenders:
        print("  %-28s %7.3f s" % (c.name, sbs.median(front[c.name])))
    # The generator's own share, measured on the same structs, and what is left for the exchange.
    bench = generator_cost.build(work, "-O1", "-Og")  # as the build script builds it
    subprocess.run([sys.executable, os.path.join(crates.TOOLS, "gen_crate.py"), "--flavour", "input", "--n",
                    str(a.n), "--seed", str(a.seed), "--out", work, "--bufkit", "unused"], check=True)
    out = subprocess.run([bench, os.path.join(work, "input.rs")], stdout=subprocess.PIPE).stdout.decode()
    gen = float(generator_cost.FIGURE.search(out).group(1)) * 1e-6
    tokens_out = int(TOKENS.search(out).group(3)) / a.n
    for c in (derived, optimised):
        per = sbs.median([d - e for d, e in zip(front[c.name], front[expanded.name])]) / a.n
        print("  %s, own cost: %.3f ms per derive (target < 0.5 ms)" % (c.name, per * 1e3))
        print("    of which the C++ generator %.3f ms; the rest, %.0f ns per output token (%d per derive),"
              % (gen * 1e3, (per - gen) / tokens_out * 1e9, tokens_out))
        print("    is the exchange with the compiler and the compiler's intake of the tokens")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
