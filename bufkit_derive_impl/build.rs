//! Compiles the generator's C++ with the system's C++ compiler (`CXX`, else `c++`; `CXXFLAGS` are added),
//! one compiler process per file in parallel, archives the objects and links them with the C++ standard
//! library. Only the library sources are compiled: tests, tools and fuzz targets are CMake's.

use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

const EXCLUDED_DIRS: &[&str] = &["tests", "tools", "fuzz"];

fn collect(dir: &Path, top: bool, sources: &mut Vec<PathBuf>) {
    let mut entries: Vec<_> = match std::fs::read_dir(dir) {
        Ok(rd) => rd.filter_map(|e| e.ok()).map(|e| e.path()).collect(),
        Err(e) => panic!("cannot read {}: {}", dir.display(), e),
    };
    entries.sort();
    for path in entries {
        let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
        if path.is_dir() {
            if !(top && EXCLUDED_DIRS.contains(&name)) {
                println!("cargo:rerun-if-changed={}", path.display());
                collect(&path, false, sources);
            }
        } else if name.ends_with(".cpp") || name.ends_with(".h") {
            println!("cargo:rerun-if-changed={}", path.display());
            if name.ends_with(".cpp") {
                sources.push(path);
            }
        }
    }
}

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let cpp = manifest.join("cpp");
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    println!("cargo:rerun-if-changed={}", cpp.display());
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");

    let mut sources = Vec::new();
    collect(&cpp, true, &mut sources);

    let cxx = env::var("CXX").ok().filter(|s| !s.is_empty()).unwrap_or_else(|| "c++".to_string());
    let mut flags: Vec<String> = vec![
        "-std=c++17".into(),
        // -O1 generates code as fast as -O2 for the generator and builds it about a second sooner at -j2.
        "-O1".into(),
        "-fPIC".into(),
        "-fvisibility=hidden".into(),
        "-Wall".into(),
        "-Wextra".into(),
        format!("-I{}", cpp.display()),
    ];
    if env::var_os("CARGO_FEATURE_INTERNAL_FAILURE_TEST").is_some() {
        flags.push("-DBK_INTERNAL_FAILURE_TEST=1".into());
    }
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_string));
    }

    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|src| {
            let rel = src.strip_prefix(&cpp).unwrap().to_string_lossy().replace(['/', '\\'], "_");
            out.join(format!("{}.o", rel))
        })
        .collect();

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|j| j.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(2)
        .max(1);
    let next = AtomicUsize::new(0);
    let failures: Vec<String> = thread::scope(|s| {
        let workers: Vec<_> = (0..jobs.min(sources.len().max(1)))
            .map(|_| {
                s.spawn(|| {
                    let mut failed = Vec::new();
                    loop {
                        let i = next.fetch_add(1, Ordering::Relaxed);
                        if i >= sources.len() {
                            break;
                        }
                        let status = Command::new(&cxx)
                            .args(&flags)
                            .arg("-c")
                            .arg(&sources[i])
                            .arg("-o")
                            .arg(&objects[i])
                            .status();
                        match status {
                            Ok(st) if st.success() => {}
                            Ok(st) => failed.push(format!("{}: {}", sources[i].display(), st)),
                            Err(e) => failed.push(format!("cannot run `{}`: {}", cxx, e)),
                        }
                    }
                    failed
                })
            })
            .collect();
        workers.into_iter().flat_map(|w| w.join().unwrap()).collect()
    });
    if !failures.is_empty() {
        panic!("C++ compilation failed:\n{}", failures.join("\n"));
    }

    let lib = out.join("libbufkit_generator.a");
    let _ = std::fs::remove_file(&lib);
    let ar = env::var("AR").ok().filter(|s| !s.is_empty()).unwrap_or_else(|| "ar".to_string());
    let status = Command::new(&ar).arg("crs").arg(&lib).args(&objects).status();
    match status {
        Ok(st) if st.success() => {}
        Ok(st) => panic!("`{} crs` failed: {}", ar, st),
        Err(e) => panic!("cannot run `{}`: {}", ar, e),
    }

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=bufkit_generator");
    let target = env::var("TARGET").unwrap_or_default();
    let stdlib = if target.contains("apple") || target.contains("freebsd") { "c++" } else { "stdc++" };
    println!("cargo:rustc-link-lib=dylib={}", stdlib);
}
