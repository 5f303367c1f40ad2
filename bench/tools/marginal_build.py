"""Marginal build cost: see bench/marginal-build.sh."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sidebyside as sbs

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROJECT = os.path.join(BENCH, "marginal-build")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    # Another checkout's bufkit, raced in the same rounds: a change's before and after side by side.
    other = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    work = tempfile.mkdtemp(prefix="bufkit-marginal-build-")
    log = os.path.join(work, "build.log")
    manifest = os.path.join(PROJECT, "Cargo.toml")
    # A wrapper or a shared cache would turn a clean build into a cache lookup.
    env = {"RUSTC_WRAPPER": "", "CARGO_BUILD_RUSTC_WRAPPER": "", "CARGO_INCREMENTAL": "0", "CXXFLAGS": ""}
    # Sources and crates must be on disk before the clock runs: fetching is no part of a build.
    subprocess.run(["cargo", "fetch", "--manifest-path", manifest], check=True, stdout=subprocess.DEVNULL)

    def contender(name, jobs, features, manifest=manifest):
        target = os.path.join(work, name.replace(" ", "_").replace("(", "").replace(")", ""))
        argv = ["cargo", "build", "--offline", "-j%d" % jobs, "--manifest-path", manifest] + features
        return sbs.Contender(name, argv, env=dict(env, CARGO_TARGET_DIR=target),
                             before=lambda: shutil.rmtree(target, ignore_errors=True))

    if other:
        other_manifest = os.path.join(other, "bench", "marginal-build", "Cargo.toml")
        subprocess.run(["cargo", "fetch", "--manifest-path", other_manifest], check=True, stdout=subprocess.DEVNULL)
    pairs = []
    contenders = []
    for jobs in sorted({2, os.cpu_count() or 2}):
        without = contender("serde+thiserror -j%d" % jobs, jobs, [])
        withs = [contender("+ bufkit -j%d" % jobs, jobs, ["--features", "bufkit"])]
        if other:
            withs.append(contender("+ other bufkit -j%d" % jobs, jobs, ["--features", "bufkit"], other_manifest))
        pairs += [(jobs, without, w) for w in withs]
        contenders += [without] + withs

    print("Clean dev builds of a project with serde (derive) and thiserror, without and with bufkit, %d rounds"
          " (log: %s)" % (rounds, log))
    sbs.race(contenders, rounds, log=log)
    print()
    print("Marginal build cost (wall time of a clean build; per-round ratios and differences, their median)")
    print("  %-26s %10s %10s %10s %12s %10s" % ("", "median s", "min s", "max s", "peak MiB", "CPU s"))
    for c in contenders:
        print("  %-26s %10.2f %10.2f %10.2f %12.0f %10.2f"
              % (c.name, sbs.median(c.times), min(c.times), max(c.times), max(c.peaks_kib) / 1024,
                 sbs.median(c.cpus)))
    for jobs, without, with_ in pairs:
        print("  %-26s / without: %.2f   added: %+.2f s   (CPU added: %+.2f s)"
              % (with_.name, sbs.paired_ratio(with_, without), sbs.paired_difference(with_, without),
                 sbs.paired_difference(with_, without, cpu=True)))
    if other:
        print("  (other bufkit: %s)" % other)
    print("  target: added at -j2 <= +0.84 s")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
