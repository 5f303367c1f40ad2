//! The archive of the generator's objects and the lines that link it into the derive: the archiver and its
//! flags as the `cc` crate finds them (`AR`, `ARFLAGS`), a check that the archive defines the exchange's
//! entry points, and the C++ standard library that the compiler used (`CXXSTDLIB`).

use crate::compiler::Tool;
use crate::env::{self, Env, Target};
use std::fs;

/// The functions the Rust side of the exchange calls (src/lib.rs).
pub const ENTRY_POINTS: [&str; 2] = ["bk_expand", "bk_free"];

/// The archiver for GCC-style compilers, with the flags that the setup gives it.
pub fn archiver(env: &mut Env, target: &Target) -> Tool {
    let mut ar = match env::lookup(env, target, "AR", false) {
        Some((value, _)) => Tool::parse(&value),
        None => Tool::parse("ar"),
    };
    for f in env::flags(env, target, "ARFLAGS", true) {
        ar.args.push(f.into());
    }
    ar
}

/// Archives `objects` as `lib` (in their order: hot first, see `unity.rs`) with `ar` (`ar`-like: `crs`, or
/// MSVC's `lib`: `-out:`), then checks that the archive defines the entry points.
pub fn archive(ar: &Tool, msvc: bool, lib: &str, objects: &[String]) -> Result<(), String> {
    let mut command = ar.command();
    if msvc {
        command.arg(format!("-out:{}", lib));
    } else {
        command.arg("crs").arg(lib);
    }
    if let Err(e) = fs::remove_file(lib) {
        if e.kind() != std::io::ErrorKind::NotFound {
            return Err(format!("cannot remove the earlier build's {}: {}", lib, e));
        }
    }
    command.args(objects);
    match command.status() {
        Ok(st) if st.success() => {}
        Ok(st) => return Err(format!("archiving bufkit's generator with `{}` failed: {}", ar.describe(), st)),
        Err(e) => return Err(format!("cannot run the archiver `{}`: {}", ar.describe(), e)),
    }
    let bytes = match fs::read(lib) {
        Ok(b) => b,
        Err(e) => return Err(format!("the archiver `{}` wrote no {}: {}", ar.describe(), lib, e)),
    };
    for name in ENTRY_POINTS {
        match defines(&bytes, name) {
            Some(true) => {}
            Some(false) => {
                return Err(format!(
                    "{} does not define `{}`, the generator's entry point: the compiler wrote objects without \
                     the generator's code, or the archiver `{}` left them out",
                    lib,
                    name,
                    ar.describe()
                ))
            }
            None => {
                return Err(format!(
                    "the archiver `{}` wrote {} without a symbol index: it found no symbols in the objects",
                    ar.describe(),
                    lib
                ))
            }
        }
    }
    Ok(())
}

/// Whether the symbol index of the `ar` archive `bytes` (System V and GNU `/`, `/SYM64/`, BSD `__.SYMDEF`,
/// COFF's first linker member) names `symbol`, as C or with Mach-O's leading underscore; `None` when the
/// archive has no index.
pub fn defines(bytes: &[u8], symbol: &str) -> Option<bool> {
    if !bytes.starts_with(b"!<arch>\n") && !bytes.starts_with(b"!<thin>\n") {
        return None;
    }
    let mut at = 8;
    while at + 60 <= bytes.len() {
        let header = &bytes[at..at + 60];
        let name = String::from_utf8_lossy(&header[..16]).trim_end().to_string();
        let size: usize = String::from_utf8_lossy(&header[48..58]).trim().parse().ok()?;
        let start = at + 60;
        let end = (start + size).min(bytes.len());
        let data = &bytes[start..end];
        // The index's names: after a count and as many offsets (System V, COFF: big-endian 32-bit words;
        // `/SYM64/`: 64-bit), or after BSD's table of pairs and the names' length (in the writer's order).
        let names = if name == "/" {
            after_words(data, 4)
        } else if name == "/SYM64/" {
            after_words(data, 8)
        } else if name.starts_with("__.SYMDEF") {
            Some(bsd_names(data))
        } else if let Some(len) = name.strip_prefix("#1/") {
            // BSD: the member's name is the first bytes of its data.
            let len: usize = len.parse().ok()?;
            if data.len() >= len && data[..len].starts_with(b"__.SYMDEF") {
                Some(bsd_names(&data[len..]))
            } else {
                None
            }
        } else {
            None
        };
        if let Some(names) = names {
            let mut prefixed = b"_".to_vec();
            prefixed.extend_from_slice(symbol.as_bytes());
            for n in names.split(|b| *b == 0) {
                if n == symbol.as_bytes() || n == prefixed.as_slice() {
                    return Some(true);
                }
            }
            return Some(false);
        }
        // Members are aligned to two bytes.
        at = start + size + (size & 1);
    }
    None
}

/// The names of a System V index whose count and offsets are `width`-byte big-endian words.
fn after_words(data: &[u8], width: usize) -> Option<&[u8]> {
    if data.len() < width {
        return None;
    }
    let mut count: usize = 0;
    for b in &data[..width] {
        count = count.checked_mul(256)? + *b as usize;
    }
    let start = count.checked_add(1)?.checked_mul(width)?;
    if start > data.len() {
        return None;
    }
    Some(&data[start..])
}

/// The names of a BSD index: the pairs' length, the pairs, the names' length, the names; little-endian, or
/// big-endian where that does not fit.
fn bsd_names(data: &[u8]) -> &[u8] {
    for little in [true, false] {
        if let Some(pairs) = word(data, 0, little) {
            if let Some(len) = word(data, 4 + pairs, little) {
                let start = 8 + pairs;
                if start + len <= data.len() {
                    return &data[start..start + len];
                }
            }
        }
    }
    &[]
}

fn word(data: &[u8], at: usize, little: bool) -> Option<usize> {
    let b = data.get(at..at + 4)?;
    let v = if little {
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    } else {
        u32::from_be_bytes([b[0], b[1], b[2], b[3]])
    };
    Some(v as usize)
}

/// The C++ standard library to link, as the line's value (`stdc++`, `static:-bundle=stdc++`), or empty for
/// none. `CXXSTDLIB` when set (empty names none; a value naming a kind stays as it is), linked statically
/// when `CXXSTDLIB_STATIC` says so, as the `cc` crate reads them. Else MSVC's, which comes with the C
/// runtime; libc++ on the systems whose compiler defaults to it and where the compiler read its headers
/// (`probe`: Clang given -stdlib=libc++ or built to default to it); else libstdc++, linked statically into a
/// windows-gnu derive: a DLL that imports MinGW's libstdc++ and libgcc DLLs loads only where MinGW's folder is
/// on the DLL search path, which a compiler or an editor started from elsewhere does not have.
pub fn stdlib(named: Option<String>, env: &mut Env, target: &Target, probe: &Option<String>) -> String {
    let name = match named {
        Some(v) => v,
        None => {
            let os = target.os.as_str();
            if target.msvc() {
                String::new()
            } else if target.apple() || os == "freebsd" || os == "openbsd" || os == "aix" {
                String::from("c++")
            } else if os == "android" {
                String::from("c++_shared")
            } else {
                let mut deps = String::new();
                if let Some(p) = probe {
                    deps = fs::read_to_string(p).unwrap_or_default();
                }
                if deps.contains("/c++/v1/") || deps.contains("\\c++\\v1\\") {
                    String::from("c++")
                } else {
                    String::from("stdc++")
                }
            }
        }
    };
    let is_static = match env::lookup(env, target, "CXXSTDLIB_STATIC", true) {
        Some((v, _)) => v != "0" && v != "false" && v != "no" && !v.is_empty(),
        None => target.windows() && target.env == "gnu",
    };
    if name.is_empty() || name.contains('=') || !is_static {
        name
    } else if target.apple() {
        // rustc passes no static hint there and ld64 prefers the dylib.
        format!("static={}", name)
    } else {
        format!("static:-bundle={}", name)
    }
}

/// The C++ standard library that `CXXSTDLIB` names (empty: none), if it is set: then no probe is needed.
pub fn named_stdlib(env: &mut Env, target: &Target) -> Option<String> {
    env::lookup(env, target, "CXXSTDLIB", true).map(|(v, _)| v)
}

/// Cargo's lines that link the archive in `out` and the C++ standard library (`stdlib`).
pub fn lines(out: &str, stdlib: &str) -> String {
    let mut s = format!("cargo:rustc-link-search=native={}\ncargo:rustc-link-lib=static=bufkit_generator\n", out);
    if !stdlib.is_empty() {
        s.push_str(&format!("cargo:rustc-link-lib={}\n", stdlib));
    }
    s
}
