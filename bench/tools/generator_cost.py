"""The generator's time per struct: see bench/generator-cost.sh."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crates
import sidebyside as sbs

CONFIGURED = "-O1, once-per-derive code -Og (as configured)"
FIGURE = re.compile(r"generator per struct\s+([0-9.]+) us")


def build(work, opt, cold_opt=""):
    build = os.path.join(work, "build" + opt + cold_opt)
    log = os.path.join(work, "cmake.log")
    with open(log, "ab") as out:
        for argv in (["cmake", "-S", os.path.join(crates.BENCH, "cpp"), "-B", build, "-G", "Ninja",
                      "-DCMAKE_BUILD_TYPE=Release", "-DBK_OPT=" + opt, "-DBK_COLD_OPT=" + cold_opt],
                     ["ninja", "-C", build]):
            if subprocess.run(argv, stdout=out, stderr=out).returncode != 0:
                sys.exit("the generator benchmark does not build (see %s)" % log)
    return os.path.join(build, "generator_bench")


def main():
    ap = argparse.ArgumentParser(description="the generator's own time per struct at -O2, -O1 and -O0")
    ap.add_argument("n", nargs="?", type=int, default=1000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="bufkit-generator-cost-")
    subprocess.run([sys.executable, os.path.join(crates.TOOLS, "gen_crate.py"), "--flavour", "input", "--n",
                    str(a.n), "--seed", str(a.seed), "--out", work, "--bufkit", "unused"], check=True)
    source = os.path.join(work, "input.rs")
    bins = {opt: build(work, opt) for opt in ("-O2", "-O1", "-O0")}
    # As the build script builds it: the per-token code at -O1, the once-per-derive code at -Og.
    bins[CONFIGURED] = build(work, "-O1", "-Og")
    figures = {opt: [] for opt in bins}
    last = {}
    for r in range(a.runs):
        for opt, b in bins.items():
            res = subprocess.run([b, source], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            text = res.stdout.decode(errors="replace")
            last[opt] = text
            m = FIGURE.search(text)
            if not m:
                sys.exit("unexpected output of %s:\n%s" % (b, text))
            figures[opt].append(float(m.group(1)))
    for opt in bins:
        print("C++ compiled with %s (last run):" % opt)
        print(last[opt].rstrip())
    o2 = sbs.median(figures["-O2"])
    print()
    print("Generator per struct, median of %d alternating runs:" % a.runs)
    for opt in bins:
        m = sbs.median(figures[opt])
        print("  %-45s %8.2f us   ratio to -O2 %.2f" % (opt, m, m / o2 if o2 else float("nan")))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
