"""Build cost: see bench/build-cost.sh."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sidebyside as sbs

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(BENCH)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    # Another checkout's derive, raced in the same rounds: a change's before and after side by side.
    other = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    work = tempfile.mkdtemp(prefix="bufkit-build-cost-")
    log = os.path.join(work, "build.log")
    # A wrapper or a shared cache would turn a clean build into a cache lookup.
    env = {"RUSTC_WRAPPER": "", "CARGO_BUILD_RUSTC_WRAPPER": "", "CARGO_INCREMENTAL": "0", "CXXFLAGS": ""}

    def contender(name, manifest, package, extra_env=None):
        target = os.path.join(work, name.replace(" ", "_").replace("(", "").replace(")", ""))
        argv = ["cargo", "build", "--offline", "-j2", "--manifest-path", manifest]
        if package:
            argv += ["-p", package]
        e = dict(env, CARGO_TARGET_DIR=target)
        if extra_env:
            e.update(extra_env)
        return sbs.Contender(name, argv, env=e, before=lambda: shutil.rmtree(target, ignore_errors=True))

    ours_manifest = os.path.join(REPO, "Cargo.toml")
    base_manifest = os.path.join(BENCH, "syn-baseline", "Cargo.toml")
    # Sources and crates must be on disk before the clock runs: fetching is no part of a build.
    other_manifest = os.path.join(other, "Cargo.toml") if other else None
    for m in (ours_manifest, base_manifest) + ((other_manifest,) if other else ()):
        subprocess.run(["cargo", "fetch", "--manifest-path", m], check=True, stdout=subprocess.DEVNULL)

    baseline = contender("syn baseline", base_manifest, None)
    ours = contender("bufkit_derive as configured", ours_manifest, "bufkit_derive")
    # The build script puts its own -O first and the user's CXXFLAGS after it, so these win: the trade
    # between this benchmark and the generator's speed (bench/generator-cost.sh measures the other side).
    levels = [contender("bufkit_derive (C++ %s)" % o, ours_manifest, "bufkit_derive", {"CXXFLAGS": o})
              for o in ("-O2", "-O1", "-O0")]
    contenders = [baseline, ours] + levels
    if other:
        contenders.insert(2, contender("other bufkit_derive as configured", other_manifest, "bufkit_derive"))

    print("Clean dev builds, -j2, %d rounds (log: %s)" % (rounds, log))
    sbs.race(contenders, rounds, log=log)
    sbs.report(contenders, baseline, "Build cost (wall time of a clean build)")
    print("  target: bufkit_derive / syn baseline <= 0.50")
    if other:
        print("  this tree / the other (%s), per round: %.3f; CPU added: %+.2f s"
              % (other, sbs.paired_ratio(ours, contenders[2]), sbs.paired_difference(ours, contenders[2], cpu=True)))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
