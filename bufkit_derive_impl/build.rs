//! Compiles the generator's C++ with the system's C++ compiler as a few unity files compiled in parallel,
//! archives the objects and links them with the C++ standard library that the compiler used. Only the library
//! sources are compiled (cpp/sources.txt): tests, tools and fuzz targets are CMake's.
//!
//! The compiler, its flags, the archiver and the C++ standard library are found as the `cc` crate finds them,
//! so that a setup made for other crates works here too: `CXX_<target>`, `CXX_<target_with_underscores>`,
//! `HOST_CXX` (`TARGET_CXX` when cross-compiling this crate), then `CXX`; the same for `AR`, `CXXSTDLIB` and
//! `CXXSTDLIB_STATIC`; the flags of every one of the four `CPPFLAGS`, `CXXFLAGS` and `ARFLAGS` variables. A
//! variable may hold a compiler with arguments (`ccache g++`, `clang++ --sysroot=…`), and an sccache-like
//! `RUSTC_WRAPPER` wraps the compiler too. GCC-style compilers (GCC, Clang, MinGW) are driven here; on a
//! Windows host building for MSVC, the `cc` crate finds `cl.exe` or `clang-cl` and its environment, and the
//! same steps run with its flags.
//!
//! One module per concern, each tested in-process by tests/build_script.rs: the environment (`env`), the
//! compiler (`compiler`), the flags (`flags`), the sources (`sources`) and unity files (`unity`), cargo's
//! jobserver (`jobserver`), the compiles (`compile`), the archive and link lines (`link`).
//!
//! Every clean build compiles this script before anything else, without optimisation: it keeps to plain
//! loops and a few library calls (no threads, closures or iterator chains), which makes it compile in a
//! fraction of the time. Test-only code lives in the tests, not here.

#[path = "build/compile.rs"]
mod compile;
#[path = "build/compiler.rs"]
mod compiler;
#[path = "build/env.rs"]
mod env;
#[path = "build/flags.rs"]
mod flags;
#[path = "build/jobserver.rs"]
mod jobserver;
#[path = "build/link.rs"]
mod link;
#[cfg(target_env = "msvc")]
#[path = "build/msvc.rs"]
mod msvc;
#[path = "build/sources.rs"]
mod sources;
#[path = "build/unity.rs"]
mod unity;

use compile::{Failure, Toolchain};
use env::{Env, Target};
use std::process;

const NO_COMPILER: &str = "\
bufkit's derive needs a C++17 compiler: its code generator is C++, built with the crate.
Install one: GCC's g++ or Clang's clang++ on Linux and the BSDs (Debian, Ubuntu: `apt install g++`;
Fedora: `dnf install gcc-c++`; Alpine: `apk add g++`), Xcode's command line tools on macOS
(`xcode-select --install`), Visual Studio's \"Desktop development with C++\" (or its Build Tools) for
Rust's MSVC targets, MinGW-w64's g++ for the windows-gnu targets.
Or point at one with the CXX environment variable, for example CXX=clang++-14 or CXX=\"ccache g++\"
(HOST_CXX and CXX_<target> are read too, as the cc crate reads them).";

/// Fails the build with `message` as the first lines of its output: as warnings, which cargo prints before
/// its own report of the failure (a failed script is rerun anyway, so no other instruction is needed), then
/// the warnings gathered so far.
fn fail(env: &Env, message: &str) -> ! {
    for line in message.lines() {
        println!("cargo:warning={}", line);
    }
    for line in env.cargo.lines() {
        if line.starts_with("cargo:warning=") {
            println!("{}", line);
        }
    }
    process::exit(1);
}

fn main() {
    let mut env = Env::process();
    let target = Target::from_env(&env);
    let cpp = format!("{}/cpp", env.cargo_str("CARGO_MANIFEST_DIR"));
    let out = env.cargo_str("OUT_DIR");
    let internal_failure_test = env.cargo_var("CARGO_FEATURE_INTERNAL_FAILURE_TEST").is_some();

    let sources = match sources::collect(&cpp, &mut env) {
        Ok(s) => s,
        Err(e) => fail(&env, &e),
    };

    let mut tc = Toolchain { tools: Vec::new(), from: String::new(), msvc_cold: None, flags: Vec::new(), probe: None };
    let ar;
    if target.msvc() {
        #[cfg(target_env = "msvc")]
        {
            let (hot, cold, lib) = msvc::tools(&cpp, internal_failure_test);
            tc.tools.push(hot);
            tc.msvc_cold = Some(cold);
            tc.from = String::from("the MSVC toolchain that the cc crate finds");
            ar = lib;
        }
        #[cfg(not(target_env = "msvc"))]
        fail(
            &env,
            &format!(
                "bufkit's derive is built for {} here, an MSVC target, on a host that is not Windows with MSVC; \
                 build it on such a host.",
                target.triple
            ),
        );
    } else {
        let choice = compiler::choose(&mut env, &target);
        tc.tools = choice.tools;
        tc.from = choice.from;
        tc.flags = flags::gnu(&mut env, &target, &cpp, internal_failure_test, choice.plain_flags);
        ar = link::archiver(&mut env, &target);
    }
    let named_stdlib = link::named_stdlib(&mut env, &target);
    if named_stdlib.is_none() && !target.apple() && !target.msvc() {
        // The headers the compiler read tell which C++ library it compiles against.
        tc.probe = Some(format!("{}/generator_hot0.d", out));
    }

    let jobs = match env.cargo_str("NUM_JOBS").parse::<usize>() {
        Ok(j) if j > 0 => j,
        _ => 2,
    };
    let js = match env.cargo_var("CARGO_MAKEFLAGS") {
        Some(flags) => jobserver::Jobserver::from_makeflags(&flags),
        None => None,
    };
    // Whether a second compiler can start beside the first now: the token taken stays for it.
    let second = match &js {
        Some(js) => js.try_acquire(),
        None => None,
    };
    let beside = if js.is_some() { second.is_some() } else { jobs > 1 };
    // A level in the user's flags (they follow ours) is the user's choice for all the code.
    let mut user_level = false;
    for f in &tc.flags {
        user_level = user_level || f.starts_with("-O");
    }
    let units = unity::plan_for(sources, jobs, beside, target.msvc(), user_level);
    let objects = match compile::run(&mut tc, &units, &out, jobs, js.as_ref(), second) {
        Ok(o) => o,
        Err(Failure::NoCompiler { tried, error }) => {
            fail(&env, &format!("{}\n(tried {}: {})", NO_COMPILER, tried, error))
        }
        Err(Failure::Failed(message)) => fail(&env, &message),
    };

    let lib =
        if target.msvc() { format!("{}/bufkit_generator.lib", out) } else { format!("{}/libbufkit_generator.a", out) };
    if let Err(e) = link::archive(&ar, target.msvc(), &lib, &objects) {
        // The objects may be the cause (a compiler that exits 0 without writing real ones): name their maker.
        fail(&env, &format!("{}\n(the objects were compiled by `{}`)", e, tc.tools[0].describe()));
    }
    let stdlib = link::stdlib(named_stdlib, &mut env, &target, &tc.probe);
    env.cargo.push_str(&link::lines(&out, &stdlib));
    print!("{}", env.cargo);
}
