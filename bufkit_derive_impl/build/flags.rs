//! The flags of each compile, per toolchain: ours, then the user's (`CPPFLAGS`, then `CXXFLAGS`, as the `cc`
//! crate orders them), so that the user's win (an -O level, a -march). The optimisation levels are the unity
//! files' (`unity.rs`).

use crate::env::{self, Env, Target};

/// The flag that selects the target's word size where one compiler builds for both, as the `cc` crate adds
/// it: a 32-bit Rust toolchain on a 64-bit Linux builds with the 64-bit system compiler.
pub fn machine_flag(target: &Target) -> Option<&'static str> {
    if target.msvc() {
        None
    } else if target.arch == "x86" {
        Some("-m32")
    } else if target.abi == "x32" {
        Some("-mx32")
    } else if target.arch == "x86_64" || target.arch == "powerpc64" {
        Some("-m64")
    } else {
        None
    }
}

/// The flags of a GCC-style compiler (GCC, Clang, MinGW) for every unit. `plain` says whether the plain
/// `CPPFLAGS` and `CXXFLAGS` belong to the compiler taken (`compiler::Choice`).
pub fn gnu(env: &mut Env, target: &Target, cpp: &str, internal_failure_test: bool, plain: bool) -> Vec<String> {
    let mut flags = vec!["-std=c++17".to_string()];
    if !target.windows() {
        // Windows code is position-independent anyway (GCC warns at -fPIC there), and a DLL exports only what
        // it lists.
        flags.push("-fPIC".to_string());
        flags.push("-fvisibility=hidden".to_string());
    }
    if let Some(m) = machine_flag(target) {
        flags.push(m.to_string());
    }
    flags.push("-Wall".to_string());
    flags.push("-Wextra".to_string());
    flags.push(format!("-I{}", cpp));
    if internal_failure_test {
        flags.push("-DBK_INTERNAL_FAILURE_TEST=1".to_string());
    }
    if target.apple() {
        // The deployment target that rustc links for, when it is set: else the compiler's and the linker's
        // defaults may differ, which the linker warns about.
        if let Some(v) = env.get("MACOSX_DEPLOYMENT_TARGET") {
            if !v.is_empty() {
                flags.push(format!("-mmacosx-version-min={}", v));
            }
        }
    }
    for f in env::flags(env, target, "CPPFLAGS", plain) {
        flags.push(f);
    }
    for f in env::flags(env, target, "CXXFLAGS", plain) {
        flags.push(f);
    }
    flags
}
