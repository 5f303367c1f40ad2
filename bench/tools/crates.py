"""Generated crates as contenders: generate a flavour, build its dependencies untimed, and time the
compiler's own command for the crate (replayed as cargo ran it, so that cargo's bookkeeping is not part of
the figure and every run does the whole work: no incremental cache)."""

import os
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sidebyside as sbs

TOOLS = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.dirname(TOOLS)
REPO = os.path.dirname(BENCH)

BASE_ENV = {"RUSTC_WRAPPER": "", "CARGO_BUILD_RUSTC_WRAPPER": "", "CARGO_INCREMENTAL": "0"}


class NotReady(Exception):
    """The flavour cannot be measured yet (the derive or the tool does not produce its output)."""


def build_expand_tool(work):
    """Builds bufkit-expand with CMake in a directory of our own; gives its path."""
    build = os.path.join(work, "cmake")
    cfg = ["cmake", "-S", os.path.join(REPO, "bufkit_derive_impl", "cpp"), "-B", build, "-G", "Ninja",
           "-DCMAKE_BUILD_TYPE=Release"]
    log = os.path.join(work, "cmake.log")
    with open(log, "ab") as out:
        r = subprocess.run(cfg, stdout=out, stderr=out)
        if r.returncode == 0:
            r = subprocess.run(["ninja", "-C", build, "bufkit-expand"], stdout=out, stderr=out)
    if r.returncode != 0:
        raise NotReady("bufkit-expand does not build (see %s)" % log)
    return os.path.join(build, "bufkit-expand")


def generate(flavour, n, work, seed=1, expand_tool=None, omit=()):
    out = os.path.join(work, "%s-%d%s" % (flavour, n, "".join("-no-" + o for o in omit)))
    argv = [sys.executable, os.path.join(TOOLS, "gen_crate.py"), "--flavour", flavour, "--n", str(n),
            "--seed", str(seed), "--out", out, "--bufkit", os.path.join(REPO, "bufkit")]
    if expand_tool:
        argv += ["--expand-tool", expand_tool]
    if omit:
        argv += ["--omit", ",".join(omit)]
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        raise NotReady(r.stdout.decode(errors="replace").strip())
    return out


def rustc_command(crate, target, log, extra_env=None):
    """Checks the crate once through cargo (which builds the dependencies) and gives the compiler command
    that cargo ran for the crate itself, as (env, argv)."""
    env = dict(os.environ, **BASE_ENV)
    env["CARGO_TARGET_DIR"] = target
    if extra_env:
        env.update(extra_env)
    manifest = os.path.join(crate, "Cargo.toml")
    subprocess.run(["cargo", "generate-lockfile", "--offline", "--manifest-path", manifest], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Dependencies first, so that the crate's own check is the only thing left to run.
    lib = os.path.join(crate, "src", "lib.rs")
    os.utime(lib)
    r = subprocess.run(["cargo", "check", "--offline", "-v", "--manifest-path", manifest], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = r.stdout.decode(errors="replace")
    with open(log, "a") as f:
        f.write(text)
    if r.returncode != 0:
        if "`S0: ShaderType` is not satisfied" in text:
            raise NotReady("the derive emits no implementation yet")
        raise NotReady("cargo check of %s failed (see %s)" % (crate, log))
    line = None
    for l in text.splitlines():
        l = l.strip()
        if l.startswith("Running `") and "--crate-name bench_structs" in l:
            line = l[len("Running `"):-1]
    if line is None:
        raise NotReady("cargo did not run the compiler for %s (see %s)" % (crate, log))
    words = shlex.split(line)
    run_env = {}
    while words and "=" in words[0] and not words[0].startswith("/"):
        k, v = words.pop(0).split("=", 1)
        run_env[k] = v
    return run_env, words


# Appended to a generated crate's manifest: the derive's Rust half built with optimisation, as a user can
# ask for with a profile override (by default proc-macros build in the dev profile, at opt-level 0).
OPTIMISED_DERIVE = """
[profile.dev.package.bufkit_derive_impl]
opt-level = 3
[profile.dev.package.bufkit_derive]
opt-level = 3
"""


def contender(name, flavour, n, work, log, seed=1, expand_tool=None, rustc_flags=(), omit=(), optimised=False):
    crate = generate(flavour, n, work, seed, expand_tool, omit)
    if optimised:
        moved = crate + "-optimised-derive"
        shutil.rmtree(moved, ignore_errors=True)
        shutil.copytree(crate, moved)
        crate = moved
        with open(os.path.join(crate, "Cargo.toml"), "a") as f:
            f.write(OPTIMISED_DERIVE)
    # One target directory for all flavours: the runtime is built once; the crates differ by path.
    target = os.path.join(work, "target")
    env, argv = rustc_command(crate, target, log)
    return sbs.Contender(name, argv + list(rustc_flags), env=env, cwd=crate)


def time_passes(c, top=12):
    """The compiler's slowest passes for a contender's crate, from one extra run with `-Z time-passes`
    (through RUSTC_BOOTSTRAP on a stable toolchain)."""
    env = dict(os.environ, **(c.env or {}))
    env["RUSTC_BOOTSTRAP"] = "1"
    r = subprocess.run(c.argv + ["-Z", "time-passes"], env=env, cwd=c.cwd, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
    passes = []
    for l in r.stdout.decode(errors="replace").splitlines():
        if l.startswith("time:"):
            secs = float(l.split()[1].rstrip(";"))
            name = l.split("\t")[-1].strip()
            passes.append((secs, name))
    total = dict((n, t) for t, n in passes).get("total", 0.0)
    passes = [p for p in passes if p[1] != "total"]
    passes.sort(reverse=True)
    return total, passes[:top]
