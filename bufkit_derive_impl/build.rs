//! Compiles the generator's C++ with the system's C++ compiler (`CXX`, else `c++`; `CXXFLAGS` are added) as
//! a few unity files compiled in parallel, archives the objects and links them with the C++ standard
//! library. Only the library sources are compiled: tests, tools and fuzz targets are CMake's.
//!
//! Every clean build compiles this script before anything else, without optimisation: it keeps to plain
//! loops and a few library calls (no threads, closures or iterator chains), which makes it compile in a
//! fraction of the time.

use std::env;
use std::fs;
use std::process::{Child, Command};

const EXCLUDED_DIRS: [&str; 3] = ["tests", "tools", "fuzz"];

// Code that runs once per derive over a few dozen input tokens (reading the item, checking its attributes,
// the driver) or once per compiler process (lexing the templates) is built at -Og, which makes a derive
// about 4 us slower and a clean build about half a second shorter at -j2. The quoter, the emitters and the
// exchange run per output token and are built at -O1, which is as fast as -O2 for them and builds sooner.
// bench/cpp/CMakeLists.txt names the same files, so that the generator's benchmark measures this split.
const COLD: [&str; 7] = [
    "derive.cpp",
    "syntax/lexer.cpp",
    "syntax/parser.cpp",
    "syntax/literal.cpp",
    "syntax/printer.cpp",
    "syntax/generics.cpp",
    "analysis/",
];
const COLD_OPT: &str = "-Og";
const HOT_OPT: &str = "-O1";

struct Source {
    /// Relative to the C++ root, with `/` separators.
    name: String,
    size: u64,
    cold: bool,
}

/// Adds the `.cpp` files under `dir` (named `prefix` + file name) to `sources`, and asks for a rerun when a
/// source or header there changes.
fn collect(root: &str, prefix: &str, sources: &mut Vec<Source>) {
    let dir = format!("{}/{}", root, prefix);
    let entries = match fs::read_dir(&dir) {
        Ok(rd) => rd,
        Err(e) => panic!("cannot read {}: {}", dir, e),
    };
    for entry in entries {
        let entry = match entry {
            Ok(e) => e,
            Err(e) => panic!("cannot read {}: {}", dir, e),
        };
        let file = entry.file_name().to_string_lossy().into_owned();
        let name = format!("{}{}", prefix, file);
        let path = format!("{}/{}", root, name);
        let is_dir = match entry.file_type() {
            Ok(t) => t.is_dir(),
            Err(_) => false,
        };
        if is_dir {
            if !(prefix.is_empty() && EXCLUDED_DIRS.contains(&file.as_str())) {
                println!("cargo:rerun-if-changed={}", path);
                collect(root, &format!("{}/", name), sources);
            }
        } else if file.ends_with(".cpp") || file.ends_with(".h") {
            println!("cargo:rerun-if-changed={}", path);
            if file.ends_with(".cpp") {
                let size = match entry.metadata() {
                    Ok(m) => m.len(),
                    Err(_) => 0,
                };
                let mut cold = false;
                for c in COLD {
                    if name == c || (c.ends_with('/') && name.starts_with(c)) {
                        cold = true;
                    }
                }
                sources.push(Source { name, size, cold });
            }
        }
    }
}

fn run(mut command: Command, what: &str) {
    match command.status() {
        Ok(st) if st.success() => {}
        Ok(st) => panic!("{} failed: {}", what, st),
        Err(e) => panic!("cannot run {}: {}", what, e),
    }
}

/// Waits for the compilers started, noting the failures.
fn wait_all(children: &mut Vec<(Child, String)>, failures: &mut String) {
    for (child, path) in children.iter_mut() {
        match child.wait() {
            Ok(st) if st.success() => {}
            Ok(st) => failures.push_str(&format!("\n{}: {}", path, st)),
            Err(e) => failures.push_str(&format!("\n{}: {}", path, e)),
        }
    }
    children.clear();
}

fn main() {
    let manifest = env::var("CARGO_MANIFEST_DIR").unwrap();
    let cpp = format!("{}/cpp", manifest);
    let out = env::var("OUT_DIR").unwrap();
    println!("cargo:rerun-if-changed={}", cpp);
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");

    let mut sources = Vec::new();
    collect(&cpp, "", &mut sources);
    // Largest first, so that the greedy split below balances the units; by name among equals, so that the
    // unity files do not change from build to build.
    sources.sort_unstable_by(|a, b| b.size.cmp(&a.size).then(a.name.cmp(&b.name)));

    let cxx = match env::var("CXX") {
        Ok(s) if !s.is_empty() => s,
        _ => "c++".to_string(),
    };
    let mut flags: Vec<String> = vec![
        "-std=c++17".to_string(),
        "-fPIC".to_string(),
        "-fvisibility=hidden".to_string(),
        "-Wall".to_string(),
        "-Wextra".to_string(),
        format!("-I{}", cpp),
    ];
    if env::var_os("CARGO_FEATURE_INTERNAL_FAILURE_TEST").is_some() {
        flags.push("-DBK_INTERNAL_FAILURE_TEST=1".to_string());
    }
    if let Ok(extra) = env::var("CXXFLAGS") {
        for f in extra.split_whitespace() {
            flags.push(f.to_string());
        }
    }
    let jobs = match env::var("NUM_JOBS").map(|j| j.parse::<usize>()) {
        Ok(Ok(j)) if j > 0 => j,
        _ => 2,
    };

    // The sources are compiled as a few unity files, one per job (two to four): a compiler process spends
    // most of a small file's time on the standard headers, and the files share most of them. Cold and hot
    // code have their own files, since a file has one optimisation level; each kind gets a share of the
    // units by its size (hot code counts twice: it takes about twice as long per line to compile), and its
    // files go to its lightest unit, largest first.
    let units = jobs.clamp(2, 4);
    let mut cold_size = 0;
    let mut total_size = 0;
    let mut cold_count = 0;
    for s in &sources {
        if s.cold {
            total_size += s.size;
            cold_size += s.size;
            cold_count += 1;
        } else {
            total_size += 2 * s.size;
        }
    }
    let mut cold_units = ((units as u64 * cold_size + total_size / 2) / total_size.max(1)) as usize;
    cold_units = cold_units.clamp(1, units - 1).min(cold_count);
    let hot_units = (units - cold_units).min(sources.len() - cold_count);
    // Units k < hot_units are hot, the others cold. The hot objects come first in the archive: where both
    // kinds hold a copy of the same inline function (a vector's growth, say), the linker keeps the first
    // one it sees, and the copy built for speed is the one the per-token code should run.
    let mut texts: Vec<String> = Vec::new();
    let mut loads: Vec<u64> = Vec::new();
    for _ in 0..cold_units + hot_units {
        texts.push(String::from("// Generated by the build script: one unity file of the generator.\n"));
        loads.push(0);
    }
    for s in &sources {
        let (first, end) = if s.cold { (hot_units, hot_units + cold_units) } else { (0, hot_units) };
        let mut lightest = first;
        for k in first..end {
            if loads[k] < loads[lightest] {
                lightest = k;
            }
        }
        loads[lightest] += s.size;
        texts[lightest].push_str(&format!("#include \"{}/{}\"\n", cpp, s.name));
    }

    let mut children: Vec<(Child, String)> = Vec::new();
    let mut failures = String::new();
    let mut objects: Vec<String> = Vec::new();
    for k in 0..texts.len() {
        let cold = k >= hot_units;
        let path = format!("{}/generator_{}{}.cpp", out, if cold { "cold" } else { "hot" }, k);
        // Rewritten only when it changes, so that an unchanged unit keeps its timestamp.
        let unchanged = match fs::read_to_string(&path) {
            Ok(old) => old == texts[k],
            Err(_) => false,
        };
        if !unchanged {
            if let Err(e) = fs::write(&path, &texts[k]) {
                panic!("cannot write {}: {}", path, e);
            }
        }
        let object = format!("{}.o", &path[..path.len() - 4]);
        let mut command = Command::new(&cxx);
        command.arg(if cold { COLD_OPT } else { HOT_OPT }).args(&flags).arg("-c").arg(&path).arg("-o").arg(&object);
        // Every unit at once (there are no more units than jobs), or one after another with a single job.
        match command.spawn() {
            Ok(child) => children.push((child, path)),
            Err(e) => panic!("cannot run `{}`: {}", cxx, e),
        }
        objects.push(object);
        if jobs == 1 {
            wait_all(&mut children, &mut failures);
        }
    }
    wait_all(&mut children, &mut failures);
    if !failures.is_empty() {
        panic!("C++ compilation failed:{}", failures);
    }

    let lib = format!("{}/libbufkit_generator.a", out);
    let _ = fs::remove_file(&lib);
    let ar = match env::var("AR") {
        Ok(s) if !s.is_empty() => s,
        _ => "ar".to_string(),
    };
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib).args(&objects);
    run(archive, &format!("`{} crs`", ar));

    println!("cargo:rustc-link-search=native={}", out);
    println!("cargo:rustc-link-lib=static=bufkit_generator");
    let target = env::var("TARGET").unwrap_or_default();
    let stdlib = if target.contains("apple") || target.contains("freebsd") { "c++" } else { "stdc++" };
    println!("cargo:rustc-link-lib=dylib={}", stdlib);
}
