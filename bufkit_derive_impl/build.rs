//! Compiles the generator's C++ with the system's C++ compiler (`CXX`, else `c++`; `CXXFLAGS` are added) as
//! a few unity files compiled in parallel, archives the objects and links them with the C++ standard
//! library. Only the library sources are compiled: tests, tools and fuzz targets are CMake's.

use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

const EXCLUDED_DIRS: &[&str] = &["tests", "tools", "fuzz"];

// Code that runs once per derive over a few dozen input tokens (reading the item, checking its attributes,
// the driver) or once per compiler process (lexing the templates) is built at -Og, which makes a derive
// about 2 us slower and a clean build about half a second shorter at -j2. The quoter, the emitters and the
// exchange run per output token and are built at -O1, which is as fast as -O2 for them and builds sooner.
const COLD: &[&str] = &[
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

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|j| j.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(2)
        .max(1);

    // The sources are compiled as a few unity files, one per job (at most four): a compiler process spends
    // most of a small file's time on the standard headers, and the files share most of them. Cold and hot
    // code have their own files, since a file has one optimisation level.
    let relative = |p: &PathBuf| p.strip_prefix(&cpp).unwrap_or(p).to_string_lossy().replace('\\', "/");
    let is_cold = |p: &PathBuf| {
        let r = relative(p);
        COLD.iter().any(|c| if c.ends_with('/') { r.starts_with(c) } else { r == *c })
    };
    let size = |p: &PathBuf| std::fs::metadata(p).map(|m| m.len()).unwrap_or(0);
    let (cold, hot): (Vec<&PathBuf>, Vec<&PathBuf>) = sources.iter().partition(|p| is_cold(p));
    let cold_size: u64 = cold.iter().map(|p| size(p)).sum();
    let total_size: u64 = cold_size + hot.iter().map(|p| size(p)).sum::<u64>();
    let units = jobs.clamp(2, 4);
    let cold_units = if cold.is_empty() {
        0
    } else {
        ((units as u64 * cold_size + total_size / 2) / total_size.max(1)).clamp(1, units as u64 - 1) as usize
    };
    let mut unit_sources: Vec<(PathBuf, &str)> = Vec::new();
    for (files, count, opt, name) in [(cold, cold_units, COLD_OPT, "cold"), (hot, units - cold_units, HOT_OPT, "hot")] {
        let count = count.min(files.len());
        if count == 0 {
            continue;
        }
        let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); count];
        let mut by_size: Vec<(u64, &PathBuf)> = files.iter().map(|p| (size(p), *p)).collect();
        by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
        for (size, path) in by_size {
            let lightest = groups.iter_mut().min_by_key(|g| g.0).unwrap();
            lightest.0 += size;
            lightest.1.push(path);
        }
        for (k, (_, mut files)) in groups.into_iter().enumerate() {
            files.sort();
            let mut text = String::from("// Generated by the build script: one unity file of the generator.\n");
            for f in files {
                text.push_str(&format!("#include \"{}\"\n", f.display()));
            }
            let path = out.join(format!("generator_{}{}.cpp", name, k));
            if std::fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
                std::fs::write(&path, text).unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
            }
            unit_sources.push((path, opt));
        }
    }
    let objects: Vec<PathBuf> = unit_sources.iter().map(|(src, _)| src.with_extension("o")).collect();
    let sources = unit_sources;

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
                            .arg(sources[i].1)
                            .args(&flags)
                            .arg("-c")
                            .arg(&sources[i].0)
                            .arg("-o")
                            .arg(&objects[i])
                            .status();
                        match status {
                            Ok(st) if st.success() => {}
                            Ok(st) => failed.push(format!("{}: {}", sources[i].0.display(), st)),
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
