//! The build script's modules, tested in-process: a table of environments (the `cc` crate's variables,
//! wrappers, cross setups, word sizes, flags, archivers, C++ libraries, the jobserver's forms), with shim
//! compilers and archivers that record their arguments. Where the `cc` crate is the reference, a row's
//! compiler and flags are compared with what cc chooses for the same environment. Written for a Linux host
//! (the shims are shell scripts, the jobserver's descriptor form opens /proc/self/fd).
#![cfg(target_os = "linux")]
#![allow(dead_code)]

#[path = "../build/compile.rs"]
mod compile;
#[path = "../build/compiler.rs"]
mod compiler;
#[path = "../build/env.rs"]
mod env;
#[path = "../build/flags.rs"]
mod flags;
#[path = "../build/jobserver.rs"]
mod jobserver;
#[path = "../build/link.rs"]
mod link;
#[path = "../build/sources.rs"]
mod sources;
#[path = "../build/unity.rs"]
mod unity;

use env::{Env, Target};
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::sync::Mutex;

const HOST: &str = "x86_64-unknown-linux-gnu";

/// A folder of its own for each test, removed when it passes.
struct Scratch(PathBuf);

impl Scratch {
    fn new(name: &str) -> Scratch {
        let dir = std::env::temp_dir().join(format!("bufkit-build-script-{}-{}", std::process::id(), name));
        let _ = fs::remove_dir_all(&dir);
        fs::create_dir_all(&dir).unwrap();
        Scratch(dir)
    }

    fn path(&self, name: &str) -> String {
        self.0.join(name).to_string_lossy().into_owned()
    }

    /// An executable shell script `name` with `body`; `$LOG` in it is `name.log` beside it.
    fn script(&self, name: &str, body: &str) -> String {
        let path = self.path(name);
        let text = format!("#!/bin/sh\nLOG='{}.log'\n{}\n", path, body);
        // Written under another name and renamed, by a child process: a file this process held open for
        // writing could be inherited by a child that another test's thread forks at that moment, and running
        // the script while that child has not yet replaced itself fails with "Text file busy".
        let draft = format!("{}.draft", path);
        let mut sh = std::process::Command::new("sh")
            .arg("-c")
            .arg("cat >\"$1\" && chmod 755 \"$1\" && mv \"$1\" \"$2\"")
            .arg("sh")
            .arg(&draft)
            .arg(&path)
            .stdin(std::process::Stdio::piped())
            .spawn()
            .unwrap();
        {
            use std::io::Write;
            sh.stdin.take().unwrap().write_all(text.as_bytes()).unwrap();
        }
        assert!(sh.wait().unwrap().success(), "cannot write {}", path);
        path
    }

    /// A compiler that records each call's arguments, one line each, and then runs g++ with them.
    fn shim_compiler(&self, name: &str) -> String {
        self.script(name, "echo \"$*\" >>\"$LOG\"\nexec g++ \"$@\"")
    }

    fn log(&self, name: &str) -> String {
        fs::read_to_string(self.path(&format!("{}.log", name))).unwrap_or_default()
    }
}

impl Drop for Scratch {
    fn drop(&mut self) {
        if !std::thread::panicking() {
            let _ = fs::remove_dir_all(&self.0);
        }
    }
}

/// What cargo tells a build script about a target of this architecture.
fn cargo_vars(triple: &str) -> Vec<(String, String)> {
    let (arch, os, env, vendor) = match triple {
        "x86_64-unknown-linux-gnu" => ("x86_64", "linux", "gnu", "unknown"),
        "i686-unknown-linux-gnu" => ("x86", "linux", "gnu", "unknown"),
        "aarch64-unknown-linux-gnu" => ("aarch64", "linux", "gnu", "unknown"),
        "powerpc64-unknown-linux-gnu" => ("powerpc64", "linux", "gnu", "unknown"),
        "s390x-unknown-linux-gnu" => ("s390x", "linux", "gnu", "unknown"),
        "x86_64-pc-windows-gnu" => ("x86_64", "windows", "gnu", "pc"),
        "x86_64-apple-darwin" => ("x86_64", "macos", "", "apple"),
        "aarch64-linux-android" => ("aarch64", "android", "", "unknown"),
        _ => panic!("no cargo variables for {}", triple),
    };
    let mut v = Vec::new();
    for (k, val) in [
        ("TARGET", triple),
        ("HOST", triple),
        ("CARGO_CFG_TARGET_ARCH", arch),
        ("CARGO_CFG_TARGET_OS", os),
        ("CARGO_CFG_TARGET_ENV", env),
        ("CARGO_CFG_TARGET_VENDOR", vendor),
        ("CARGO_CFG_TARGET_ABI", ""),
    ] {
        v.push((k.to_string(), val.to_string()));
    }
    v
}

/// The row's `HOST`, when it builds for another machine than the one the script runs on.
fn host_of(triple: &str, vars: &[(String, String)]) -> String {
    for (k, v) in vars {
        if k == "HOST" {
            return v.clone();
        }
    }
    triple.to_string()
}

fn env_for(triple: &str, vars: &[(String, String)]) -> Env {
    let mut all = cargo_vars(triple);
    for (k, v) in vars {
        all.retain(|(a, _)| a != k);
        all.push((k.clone(), v.clone()));
    }
    let mut pairs: Vec<(&str, &str)> = Vec::new();
    for (k, v) in &all {
        pairs.push((k, v));
    }
    Env::fixed(&pairs)
}

/// The variables cc and this script read, cleared around each comparison with cc.
const TOOLCHAIN_VARS: [&str; 8] =
    ["CXX", "CPPFLAGS", "CXXFLAGS", "AR", "ARFLAGS", "RUSTC_WRAPPER", "CXXSTDLIB", "CXXSTDLIB_STATIC"];

/// The process environment is one for all threads: the rows that set it take turns.
static PROCESS_ENV: Mutex<()> = Mutex::new(());

fn all_names(var: &str, triple: &str) -> Vec<String> {
    vec![
        var.to_string(),
        format!("HOST_{}", var),
        format!("TARGET_{}", var),
        format!("{}_{}", var, triple),
        format!("{}_{}", var, triple.replace('-', "_")),
    ]
}

/// Runs `f` with the process environment holding exactly `vars` of the toolchain's variables, and the
/// cargo variables of `triple`.
fn with_process_env<R>(triple: &str, vars: &[(String, String)], f: impl FnOnce() -> R) -> R {
    let _guard = PROCESS_ENV.lock().unwrap_or_else(|e| e.into_inner());
    let mut touched: Vec<String> = Vec::new();
    for t in ["x86_64-unknown-linux-gnu", "i686-unknown-linux-gnu", "aarch64-unknown-linux-gnu", triple] {
        for var in TOOLCHAIN_VARS {
            touched.extend(all_names(var, t));
        }
    }
    for (k, _) in cargo_vars(triple) {
        touched.push(k);
    }
    for k in &touched {
        std::env::remove_var(k);
    }
    for (k, v) in cargo_vars(triple).iter().chain(vars.iter()) {
        std::env::set_var(k, v);
    }
    let r = f();
    for k in &touched {
        std::env::remove_var(k);
    }
    r
}

fn words(cmd: &std::process::Command) -> Vec<String> {
    let mut w = vec![cmd.get_program().to_string_lossy().into_owned()];
    for a in cmd.get_args() {
        w.push(a.to_string_lossy().into_owned());
    }
    w
}

/// The words of the compile command this script runs for a unit, before its own `-O`, `-c` and paths:
/// program, arguments, flags.
fn our_compiler(env: &mut Env, target: &Target) -> Vec<String> {
    let choice = compiler::choose(env, target);
    let tool = &choice.tools[0];
    let mut w = vec![tool.program.to_string_lossy().into_owned()];
    for a in &tool.args {
        w.push(a.to_string_lossy().into_owned());
    }
    for f in flags::gnu(env, target, "/cpp", false, choice.plain_flags) {
        w.push(f);
    }
    w
}

fn cc_compiler(triple: &str, host: &str) -> Vec<String> {
    let mut build = cc::Build::new();
    build.cpp(true).target(triple).host(host).opt_level(0).debug(false).cargo_metadata(false);
    words(&build.get_compiler().to_command())
}

/// The words that the environment decides: the program, the wrapper's program, the word-size flags and the
/// words of the row's own values, in their order.
fn decided(words: &[String], row: &[(String, String)]) -> Vec<String> {
    let mut from_env: Vec<&str> = vec!["-m32", "-m64", "-mx32"];
    for (_, v) in row {
        for w in v.split_whitespace() {
            from_env.push(w);
        }
    }
    let mut out = vec![words[0].clone()];
    for w in &words[1..] {
        if from_env.contains(&w.as_str()) {
            out.push(w.clone());
        }
    }
    out
}

type Row = Vec<(String, String)>;

fn row(pairs: &[(&str, &str)]) -> Vec<(String, String)> {
    let mut v = Vec::new();
    for (k, val) in pairs {
        v.push((k.to_string(), val.to_string()));
    }
    v
}

#[test]
fn compiler_and_flags_as_cc_chooses_them() {
    let s = Scratch::new("cc-rows");
    let gxx = s.shim_compiler("shim-g++");
    let other = s.shim_compiler("other-g++");
    let sccache = s.script("sccache", "exec \"$@\"");
    let ccache = s.script("ccache", "exec \"$@\"");
    let mywrap = s.script("mywrap", "exec \"$@\"");
    let u = HOST.replace('-', "_");
    let with_args = format!("{} -DFROM_CXX=1", gxx);
    let ccache_gxx = format!("{} {}", ccache, gxx);
    let cxx_t = format!("CXX_{}", HOST);
    let cxx_u = format!("CXX_{}", u);
    let flags_t = format!("CXXFLAGS_{}", HOST);
    let flags_u = format!("CXXFLAGS_{}", u);
    let cppflags_t = format!("CPPFLAGS_{}", HOST);
    #[rustfmt::skip]
    let rows: Vec<(&str, &str, Row)> = vec![
        ("no variable: the usual name", HOST, row(&[])),
        ("CXX", HOST, row(&[("CXX", &gxx)])),
        ("CXX with arguments", HOST, row(&[("CXX", &with_args)])),
        ("a wrapper in CXX", HOST, row(&[("CXX", &ccache_gxx)])),
        ("RUSTC_WRAPPER wraps CXX", HOST, row(&[("CXX", &gxx), ("RUSTC_WRAPPER", &sccache)])),
        ("RUSTC_WRAPPER wraps the usual name", HOST, row(&[("RUSTC_WRAPPER", &sccache)])),
        ("RUSTC_WRAPPER leaves CXX's own wrapper alone", HOST, row(&[("CXX", &ccache_gxx), ("RUSTC_WRAPPER", &sccache)])),
        ("a RUSTC_WRAPPER that is no compiler's", HOST, row(&[("CXX", &gxx), ("RUSTC_WRAPPER", "/usr/bin/env")])),
        ("HOST_CXX over CXX", HOST, row(&[("CXX", "/nonexistent/c++"), ("HOST_CXX", &gxx)])),
        ("CXX_<target> over HOST_CXX", HOST, row(&[("HOST_CXX", "/nonexistent/c++"), (&cxx_t, &gxx)])),
        ("CXX_<target_u> over HOST_CXX", HOST, row(&[("HOST_CXX", "/nonexistent/c++"), (&cxx_u, &other)])),
        // The first one set stands, blank or not: a blank one asks for the usual name.
        ("a blank CXX_<target>", HOST, row(&[(&cxx_t, "  "), ("CXX", &gxx)])),
        ("CXXFLAGS", HOST, row(&[("CXX", &gxx), ("CXXFLAGS", "-DA=1 -O3")])),
        ("CXXFLAGS_<target> after CXXFLAGS", HOST, row(&[("CXX", &gxx), ("CXXFLAGS", "-DA=1"), (&flags_t, "-DB=1")])),
        ("the four CXXFLAGS, least specific first", HOST,
         row(&[("CXX", &gxx), (&flags_t, "-DT=1"), (&flags_u, "-DU=1"), ("HOST_CXXFLAGS", "-DH=1"), ("CXXFLAGS", "-DP=1")])),
        ("CPPFLAGS before CXXFLAGS", HOST, row(&[("CXX", &gxx), ("CXXFLAGS", "-DX=1"), ("CPPFLAGS", "-DP=1 -I/p")])),
        ("CPPFLAGS_<target> after CPPFLAGS", HOST, row(&[("CXX", &gxx), (&cppflags_t, "-DT=1"), ("CPPFLAGS", "-DP=1")])),
        ("32-bit x86: -m32", "i686-unknown-linux-gnu", row(&[("CXX", &gxx)])),
        ("32-bit x86 with CXX=\"g++ -m32\"", "i686-unknown-linux-gnu", row(&[("CXX", &format!("{} -m32", gxx))])),
        // (HOST_CXX: the shim compiles for this machine, which a CXX would be checked against.)
        ("64-bit PowerPC: -m64", "powerpc64-unknown-linux-gnu", row(&[("HOST_CXX", &gxx)])),
        ("AArch64: no word-size flag", "aarch64-unknown-linux-gnu", row(&[("HOST_CXX", &gxx)])),
        // Built for the machine the script runs on, a cross setup's TARGET_ variables are not this build's.
        ("TARGET_CXX on the host", HOST, row(&[("TARGET_CXX", "/nonexistent/c++"), ("CXX", &gxx), ("TARGET_CXXFLAGS", "-DT=1")])),
        // Built for another machine: TARGET_ in place of HOST_.
        ("TARGET_CXX for another target", "aarch64-unknown-linux-gnu",
         row(&[("HOST", HOST), ("TARGET_CXX", &gxx), ("HOST_CXX", "/nonexistent/c++"), ("TARGET_CXXFLAGS", "-DT=1"), ("HOST_CXXFLAGS", "-DH=1")])),
        // A wrapper of the user's own, named as cc reads it, is not wrapped again.
        ("CC_KNOWN_WRAPPER_CUSTOM", HOST, row(&[("CXX", &format!("{} {}", mywrap, gxx)), ("CC_KNOWN_WRAPPER_CUSTOM", "mywrap"), ("RUSTC_WRAPPER", &sccache)])),
    ];
    let mut failures = String::new();
    for (name, triple, vars) in &rows {
        let target = Target::from_env(&env_for(triple, vars));
        let ours = decided(&our_compiler(&mut env_for(triple, vars), &target), vars);
        let host = host_of(triple, vars);
        let theirs = decided(&with_process_env(triple, vars, || cc_compiler(triple, &host)), vars);
        if ours != theirs {
            failures.push_str(&format!("\n{}: ours {:?}, cc's {:?}", name, ours, theirs));
        }
    }
    assert!(failures.is_empty(), "rows where the compiler or its flags differ from cc's:{}", failures);
}

#[test]
fn a_compiler_for_another_machine_is_left_to_the_target() {
    let s = Scratch::new("foreign");
    // Compilers as their predefined macros describe them; each records the calls.
    let predefining =
        |name: &str, macros: &str| s.script(name, &format!("echo \"$*\" >>\"$LOG\"\nprintf '{}\\n'", macros));
    let aarch64 = predefining("aarch64-g++", "#define __aarch64__ 1");
    let unknown = predefining("weird-g++", "#define __weird_cpu__ 1");
    let x86 = predefining("x86-g++", "#define __i386__ 1");
    let broken = s.script("broken-g++", "exit 1");
    struct Case<'a> {
        name: &'a str,
        triple: &'a str,
        cxx: &'a str,
        taken: bool,
        probe_flag: &'a str,
    }
    let cases = [
        Case { name: "an AArch64 compiler on x86_64", triple: HOST, cxx: &aarch64, taken: false, probe_flag: "-m64" },
        // Not known to be foreign: the user's compiler stands.
        Case {
            name: "a compiler of an unknown architecture",
            triple: HOST,
            cxx: &unknown,
            taken: true,
            probe_flag: "-m64",
        },
        Case { name: "a compiler that cannot say", triple: HOST, cxx: &broken, taken: true, probe_flag: "" },
        // The probe is given the word-size flag the build adds: `g++ -m32` is an x86 compiler.
        Case {
            name: "x86 for a 32-bit target",
            triple: "i686-unknown-linux-gnu",
            cxx: &x86,
            taken: true,
            probe_flag: "-m32",
        },
        Case { name: "x86 for AArch64", triple: "aarch64-unknown-linux-gnu", cxx: &x86, taken: false, probe_flag: "" },
    ];
    for c in &cases {
        let vars = row(&[("CXX", c.cxx), ("CXXFLAGS", "-DFOR_THE_TARGET")]);
        let mut env = env_for(c.triple, &vars);
        let target = Target::from_env(&env);
        let choice = compiler::choose(&mut env, &target);
        let taken = choice.tools.len() == 1 && choice.tools[0].program == c.cxx;
        assert_eq!(taken, c.taken, "{}: {}", c.name, env.cargo);
        assert_eq!(env.cargo.contains("cargo:warning=CXX="), !c.taken, "{}: {}", c.name, env.cargo);
        // CXXFLAGS go with the CXX they were meant for.
        let flags = flags::gnu(&mut env, &target, "/cpp", false, choice.plain_flags);
        assert_eq!(flags.contains(&"-DFOR_THE_TARGET".to_string()), c.taken, "{}", c.name);
        let name = Path::new(c.cxx).file_name().unwrap().to_string_lossy().into_owned();
        let log = s.log(&name);
        if !c.probe_flag.is_empty() {
            assert!(log.lines().any(|l| l.split(' ').any(|w| w == c.probe_flag)), "{}: probe {:?}", c.name, log);
        }
        fs::remove_file(s.path(&format!("{}.log", name))).ok();
    }
    // HOST_CXX is never second-guessed.
    let mut env = env_for(HOST, &row(&[("HOST_CXX", &aarch64)]));
    let target = Target::from_env(&env);
    assert_eq!(compiler::choose(&mut env, &target).tools[0].program, OsString::from(&aarch64));
}

#[test]
fn archiver_as_cc_chooses_it() {
    let s = Scratch::new("ar-rows");
    let ar = s.script("shim-ar", "echo \"$*\" >>\"$LOG\"\nexec ar \"$@\"");
    let ar_t = format!("AR_{}", HOST);
    let arflags_t = format!("ARFLAGS_{}", HOST);
    let rows: Vec<(&str, Vec<(String, String)>)> = vec![
        ("no variable", row(&[])),
        ("AR", row(&[("AR", &ar)])),
        ("AR with an argument", row(&[("AR", &format!("{} --plugin=/p.so", ar))])),
        ("AR_<target> over AR", row(&[("AR", "/nonexistent/ar"), (&ar_t, &ar)])),
        ("ARFLAGS", row(&[("AR", &ar), ("ARFLAGS", "-D")])),
        ("ARFLAGS_<target> after ARFLAGS", row(&[("AR", &ar), ("ARFLAGS", "-D"), (&arflags_t, "-U")])),
    ];
    for (name, vars) in &rows {
        let mut env = env_for(HOST, vars);
        let target = Target::from_env(&env);
        let ours = link::archiver(&mut env, &target).command();
        let theirs = with_process_env(HOST, vars, || {
            let mut build = cc::Build::new();
            build.target(HOST).host(HOST).cargo_metadata(false);
            build.get_archiver()
        });
        assert_eq!(words(&ours), words(&theirs), "{}", name);
    }
    // As it runs: the flags, then the mode, the archive and the objects in their order.
    let hot = object(&s, "hot", true);
    let cold = object(&s, "cold", false);
    let lib = s.path("libbufkit_generator.a");
    let mut env = env_for(HOST, &row(&[("AR", &ar), ("ARFLAGS", "-D")]));
    let target = Target::from_env(&env);
    link::archive(&link::archiver(&mut env, &target), false, &lib, &[hot.clone(), cold.clone()]).unwrap();
    assert_eq!(s.log("shim-ar"), format!("-D crs {} {} {}\n", lib, hot, cold));
}

/// An object that defines the exchange's entry points, or one that does not.
fn object(s: &Scratch, name: &str, defines: bool) -> String {
    let src = s.path(&format!("{}.cpp", name));
    let body = if defines {
        "extern \"C\" void bk_expand() {}\nextern \"C\" void bk_free() {}\n"
    } else {
        "extern \"C\" void bk_expand_not() {}\nvoid bk_free_helper() {}\n"
    };
    fs::write(&src, body).unwrap();
    let obj = s.path(&format!("{}.o", name));
    let st = std::process::Command::new("g++").args(["-c", &src, "-o", &obj]).status().unwrap();
    assert!(st.success());
    obj
}

#[test]
fn the_archive_is_checked() {
    let s = Scratch::new("archive");
    let good = object(&s, "good", true);
    let bad = object(&s, "bad", false);
    let lib = s.path("libbufkit_generator.a");
    let ar = compiler::Tool::parse("ar");
    link::archive(&ar, false, &lib, std::slice::from_ref(&good)).unwrap();
    // An archive of an earlier build goes first: a failed run leaves none behind to be linked.
    let missing = link::archive(&ar, false, &lib, std::slice::from_ref(&bad)).unwrap_err();
    assert!(missing.contains("does not define `bk_expand`"), "{}", missing);

    let quiet = s.script("quiet-ar", "exit 0");
    let wrote_nothing =
        link::archive(&compiler::Tool::parse(&quiet), false, &lib, std::slice::from_ref(&good)).unwrap_err();
    assert!(wrote_nothing.contains("wrote no") && wrote_nothing.contains("quiet-ar"), "{}", wrote_nothing);
    assert!(!Path::new(&lib).exists());

    let bad_ar =
        link::archive(&compiler::Tool::parse("/nonexistent/ar"), false, &lib, std::slice::from_ref(&good)).unwrap_err();
    assert!(bad_ar.contains("cannot run the archiver `/nonexistent/ar`"), "{}", bad_ar);

    let failing = s.script("failing-ar", "exit 3");
    let failed = link::archive(&compiler::Tool::parse(&failing), false, &lib, std::slice::from_ref(&good)).unwrap_err();
    assert!(failed.contains("failing-ar") && failed.contains("exit status: 3"), "{}", failed);

    // No symbol index: `S` leaves it out.
    let st = std::process::Command::new("ar").args(["crS", &lib, &good]).status().unwrap();
    assert!(st.success());
    assert_eq!(link::defines(&fs::read(&lib).unwrap(), "bk_expand"), None);
    assert_eq!(link::defines(b"not an archive", "bk_expand"), None);

    // The index's own formats: a BSD index, and Mach-O's leading underscore.
    let mut bsd = b"!<arch>\n".to_vec();
    let data = b"__.SYMDEF SORTED\0\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\x14\0\0\0_bk_expand\0_bk_free\0\0";
    bsd.extend_from_slice(
        format!("{:<16}{:<12}{:<6}{:<6}{:<8}{:<10}`\n", "#1/20", 0, 0, 0, 644, data.len()).as_bytes(),
    );
    bsd.extend_from_slice(data);
    assert_eq!(link::defines(&bsd, "bk_expand"), Some(true));
    assert_eq!(link::defines(&bsd, "bk_free"), Some(true));
    assert_eq!(link::defines(&bsd, "expand"), Some(false));
}

#[test]
fn cxx_standard_library() {
    let s = Scratch::new("stdlib");
    let libcxx = s.path("libcxx.d");
    fs::write(&libcxx, "x.o: x.cpp /usr/lib/llvm-14/include/c++/v1/vector\n").unwrap();
    let libstdcxx = s.path("libstdcxx.d");
    fs::write(&libstdcxx, "x.o: x.cpp /usr/include/c++/12/vector\n").unwrap();
    let stdlib_t = format!("CXXSTDLIB_{}", HOST);
    #[rustfmt::skip]
    let cases: Vec<(&str, &str, Row, Option<&String>, &str)> = vec![
        ("libstdc++ by the headers read", HOST, row(&[]), Some(&libstdcxx), "stdc++"),
        ("libc++ by the headers read", HOST, row(&[]), Some(&libcxx), "c++"),
        ("CXXSTDLIB names one", HOST, row(&[("CXXSTDLIB", "c++")]), Some(&libstdcxx), "c++"),
        ("an empty CXXSTDLIB names none", HOST, row(&[("CXXSTDLIB", "")]), Some(&libstdcxx), ""),
        ("CXXSTDLIB_<target> over CXXSTDLIB", HOST, row(&[("CXXSTDLIB", "c++"), (&stdlib_t, "stdc++")]), None, "stdc++"),
        ("CXXSTDLIB_STATIC", HOST, row(&[("CXXSTDLIB_STATIC", "1")]), Some(&libstdcxx), "static:-bundle=stdc++"),
        ("CXXSTDLIB_STATIC=0", HOST, row(&[("CXXSTDLIB_STATIC", "0")]), Some(&libstdcxx), "stdc++"),
        ("a CXXSTDLIB naming its kind", HOST, row(&[("CXXSTDLIB", "static=c++"), ("CXXSTDLIB_STATIC", "1")]), None, "static=c++"),
        ("windows-gnu: static", "x86_64-pc-windows-gnu", row(&[]), Some(&libstdcxx), "static:-bundle=stdc++"),
        ("windows-gnu with CXXSTDLIB_STATIC=0", "x86_64-pc-windows-gnu", row(&[("CXXSTDLIB_STATIC", "0")]), None, "stdc++"),
        ("Apple: libc++", "x86_64-apple-darwin", row(&[]), None, "c++"),
        ("Apple, static", "x86_64-apple-darwin", row(&[("CXXSTDLIB_STATIC", "yes")]), None, "static=c++"),
        ("Android: libc++_shared", "aarch64-linux-android", row(&[]), None, "c++_shared"),
    ];
    for (name, triple, vars, probe, expected) in &cases {
        let mut env = env_for(triple, vars);
        let target = Target::from_env(&env);
        let named = link::named_stdlib(&mut env, &target);
        let probe = probe.cloned();
        let stdlib = link::stdlib(named, &mut env, &target, &probe);
        assert_eq!(stdlib, *expected, "{}", name);
        let lines = link::lines("/out", &stdlib);
        assert!(lines.contains("cargo:rustc-link-lib=static=bufkit_generator\n"));
        assert_eq!(
            lines.matches("rustc-link-lib=").count(),
            if expected.is_empty() { 1 } else { 2 },
            "{}: {}",
            name,
            lines
        );
    }
}

/// A pipe of make's jobserver holding `tokens` tokens, by a named pipe that this process holds open.
struct Pipe {
    path: String,
    file: fs::File,
}

impl Pipe {
    fn new(s: &Scratch, tokens: usize) -> Pipe {
        let path = s.path("jobserver");
        assert!(std::process::Command::new("mkfifo").arg(&path).status().unwrap().success());
        let file = fs::OpenOptions::new().read(true).write(true).open(&path).unwrap();
        use std::io::Write;
        (&file).write_all(&vec![b'+'; tokens]).unwrap();
        Pipe { path, file }
    }

    /// The tokens in the pipe now (read out and put back).
    fn tokens(&self) -> usize {
        let js = jobserver::Jobserver::from_makeflags(&format!("--jobserver-auth=fifo:{}", self.path)).unwrap();
        let mut held = Vec::new();
        while let Some(t) = js.try_acquire() {
            held.push(t);
        }
        held.len()
    }
}

#[test]
fn jobserver_forms_and_tokens_given_back() {
    use std::os::unix::io::AsRawFd;
    let s = Scratch::new("jobserver");
    let pipe = Pipe::new(&s, 3);
    let fd = pipe.file.as_raw_fd();
    let forms = [
        format!("-j4 --jobserver-auth=fifo:{}", pipe.path),
        format!("-j4 --jobserver-auth={},{}", fd, fd),
        // make before 4.2; the newer word wins when both are there.
        format!("-j4 --jobserver-fds={},{}", fd, fd),
        format!("--jobserver-fds=999,999 -j4 --jobserver-auth={},{}", fd, fd),
    ];
    for flags in &forms {
        let js = jobserver::Jobserver::from_makeflags(flags).unwrap_or_else(|| panic!("no jobserver in {}", flags));
        let a = js.try_acquire().expect("a first token");
        let b = js.try_acquire().expect("a second token");
        let c = js.try_acquire().expect("a third token");
        assert!(js.try_acquire().is_none(), "{}: a fourth token out of three", flags);
        drop(b);
        assert_eq!(pipe.tokens(), 1, "{}: a dropped token goes back", flags);
        drop(js);
        // A token outlives its jobserver and still goes back.
        drop(a);
        drop(c);
        assert_eq!(pipe.tokens(), 3, "{}", flags);
    }
    for flags in ["", "-j4", "--jobserver-auth=", "--jobserver-auth=x,y", "--jobserver-auth=fifo:/nonexistent/fifo"] {
        assert!(jobserver::Jobserver::from_makeflags(flags).is_none(), "{:?}", flags);
    }
}

/// Four units of which each compiler takes a while, counted by a shim that notes each start and end.
fn counted_build(
    s: &Scratch,
    tokens: Option<usize>,
    jobs: usize,
    take_second: bool,
) -> (Result<Vec<String>, compile::Failure>, usize, usize) {
    let cxx = s.script(
        "slow-g++",
        "echo + >>\"$LOG\"\nsleep 0.3\nfor a; do last=$a; done\necho o >\"$last\"\necho - >>\"$LOG\"",
    );
    let _ = fs::remove_file(s.path("slow-g++.log"));
    let out = s.path("out");
    fs::create_dir_all(&out).unwrap();
    let mut tc = compile::Toolchain {
        tools: vec![compiler::Tool::parse(&cxx)],
        from: "CXX".to_string(),
        msvc_cold: None,
        flags: Vec::new(),
        probe: None,
    };
    let mut units = Vec::new();
    for k in 0..4 {
        units.push(unity::Unit { text: format!("// unit {}\n", k), cold: k >= 2 });
    }
    let pipe = tokens.map(|n| Pipe::new(s, n));
    let js = pipe
        .as_ref()
        .map(|p| jobserver::Jobserver::from_makeflags(&format!("--jobserver-auth=fifo:{}", p.path)).unwrap());
    let (tx, rx) = std::sync::mpsc::channel();
    // A thread of its own, not scoped: a build that waits for ever must fail the test, not hang it.
    std::thread::spawn(move || {
        // Taken before the units are planned, as the build script takes it, and handed to the compiles.
        let second = if take_second { js.as_ref().and_then(|js| js.try_acquire()) } else { None };
        let r = compile::run(&mut tc, &units, &out, jobs, js.as_ref(), second);
        let _ = tx.send(r);
    });
    let r = rx.recv_timeout(std::time::Duration::from_secs(60)).expect("the build waited for a token for ever");
    let log = s.log("slow-g++");
    let (mut now, mut peak) = (0i32, 0i32);
    for l in log.lines() {
        now += if l == "+" { 1 } else { -1 };
        peak = peak.max(now);
    }
    let left = match &pipe {
        Some(p) => p.tokens(),
        None => 0,
    };
    if let Some(p) = &pipe {
        fs::remove_file(&p.path).unwrap();
    }
    (r, peak as usize, left)
}

#[test]
fn compilers_keep_to_the_tokens() {
    struct Case {
        tokens: Option<usize>,
        jobs: usize,
        take_second: bool,
        peak: usize,
    }
    let cases = [
        // The first compiler runs on the script's own token: with none free it still starts, at once.
        Case { tokens: Some(0), jobs: 8, take_second: false, peak: 1 },
        Case { tokens: Some(1), jobs: 8, take_second: false, peak: 2 },
        Case { tokens: Some(8), jobs: 8, take_second: false, peak: 4 },
        Case { tokens: None, jobs: 1, take_second: false, peak: 1 },
        Case { tokens: None, jobs: 4, take_second: false, peak: 4 },
        // A token taken for the second compiler before the compiles is used, never held twice, and goes back.
        Case { tokens: Some(1), jobs: 8, take_second: true, peak: 2 },
        Case { tokens: Some(2), jobs: 8, take_second: true, peak: 3 },
        Case { tokens: Some(0), jobs: 8, take_second: true, peak: 1 },
    ];
    for c in &cases {
        let s = Scratch::new(&format!("tokens-{:?}-{}-{}", c.tokens, c.jobs, c.take_second));
        let (r, peak, left) = counted_build(&s, c.tokens, c.jobs, c.take_second);
        let objects = r.unwrap_or_else(|_| panic!("{:?} tokens, -j{}: the build failed", c.tokens, c.jobs));
        assert_eq!(objects.len(), 4);
        assert_eq!(
            peak, c.peak,
            "{:?} tokens, -j{}, second taken {}: compilers at once",
            c.tokens, c.jobs, c.take_second
        );
        assert_eq!(left, c.tokens.unwrap_or(0), "{:?} tokens, -j{}: every token back", c.tokens, c.jobs);
    }
}

fn toolchain(cxx: &str) -> compile::Toolchain {
    compile::Toolchain {
        tools: vec![compiler::Tool::parse(cxx)],
        from: format!("`{}` from CXX", cxx),
        msvc_cold: None,
        flags: Vec::new(),
        probe: None,
    }
}

#[test]
fn every_object_is_fresh() {
    let s = Scratch::new("fresh");
    let out = s.path("out");
    fs::create_dir_all(&out).unwrap();
    let units = vec![unity::Unit { text: "int f() { return 1; }\n".to_string(), cold: false }];
    // A good build, then a compiler that exits 0 and writes nothing: the earlier object must not pass for its.
    let mut good = toolchain("g++");
    let objects = compile::run(&mut good, &units, &out, 2, None, None).ok().unwrap();
    assert!(Path::new(&objects[0]).exists());
    let quiet = s.script("quiet-g++", "exit 0");
    match compile::run(&mut toolchain(&quiet), &units, &out, 2, None, None) {
        Err(compile::Failure::Failed(m)) => {
            assert!(m.contains("quiet-g++") && m.contains("exited 0 but wrote no"), "{}", m)
        }
        _ => panic!("a compiler that wrote no object passed"),
    }
    assert!(!Path::new(&objects[0]).exists(), "the earlier build's object is still there");
    // A failing compiler is named with the unit and its status.
    let failing = s.script("failing-g++", "exit 1");
    match compile::run(&mut toolchain(&failing), &units, &out, 2, None, None) {
        Err(compile::Failure::Failed(m)) => {
            assert!(m.contains("failing-g++") && m.contains("generator_hot0.cpp"), "{}", m)
        }
        _ => panic!("a failing compiler passed"),
    }
    // None of the usual names there: every one tried is listed.
    let mut missing = compile::Toolchain {
        tools: vec![compiler::Tool::parse("/nonexistent/c++"), compiler::Tool::parse("/nonexistent/g++")],
        from: String::new(),
        msvc_cold: None,
        flags: Vec::new(),
        probe: None,
    };
    match compile::run(&mut missing, &units, &out, 2, None, None) {
        Err(compile::Failure::NoCompiler { tried, .. }) => assert_eq!(tried, "`/nonexistent/c++`, `/nonexistent/g++`"),
        _ => panic!("no compiler, and no such failure"),
    }
}

#[test]
fn without_a_second_compiler_every_source_is_in_one_file_the_cold_ones_under_the_pragma() {
    let root = format!("{}/cpp", env!("CARGO_MANIFEST_DIR"));
    let mut env = env_for(HOST, &[]);
    let sources = sources::collect(&root, &mut env).unwrap();
    let mut expected: Vec<(String, bool)> = sources.iter().map(|s| (s.name.clone(), s.cold)).collect();
    // With a second compiler, or for MSVC, the usual files.
    for (beside, msvc) in [(true, false), (true, true), (false, true)] {
        let plan = unity::plan_for(sources::collect(&root, &mut env).unwrap(), 2, beside, msvc, false);
        assert_eq!(plan.len(), 2, "beside {} msvc {}", beside, msvc);
    }
    // A level in the user's flags is left alone: no pragma, in one file or two.
    for beside in [false, true] {
        let plan = unity::plan_for(sources::collect(&root, &mut env).unwrap(), 2, beside, false, true);
        assert_eq!(plan.len(), if beside { 2 } else { 1 });
        for unit in &plan {
            assert!(!unit.text.contains("#pragma"), "beside {}: {}", beside, unit.text);
        }
    }
    let plan = unity::plan_for(sources, 2, false, false, false);
    assert_eq!(plan.len(), 1);
    assert!(!plan[0].cold, "the one file is compiled at the per-token level");
    let mut seen: Vec<(String, bool)> = Vec::new();
    let mut under_pragma = false;
    let mut pragmas = 0;
    for line in plan[0].text.lines() {
        match line {
            "#pragma GCC optimize(\"Og\")" => {
                under_pragma = true;
                pragmas += 1;
            }
            "#pragma GCC pop_options" => under_pragma = false,
            _ => {
                if let Some(name) = line.strip_prefix("#include \"").and_then(|l| l.strip_suffix('"')) {
                    seen.push((name.to_string(), under_pragma));
                }
            }
        }
    }
    assert_eq!(pragmas, 1);
    assert!(!under_pragma, "the options are restored at the end");
    seen.sort();
    expected.sort();
    assert_eq!(seen, expected, "every source once, each once-per-derive one under the pragma, no other");
}

#[test]
fn compile_lines() {
    let s = Scratch::new("lines");
    let out = s.path("out");
    fs::create_dir_all(&out).unwrap();
    let cxx = s.shim_compiler("shim-g++");
    let mut tc = toolchain(&cxx);
    tc.flags = vec!["-std=c++17".to_string(), "-DUSER=1".to_string()];
    tc.probe = Some(s.path("out/probe.d"));
    let units = vec![
        unity::Unit { text: "int hot() { return 1; }\n".to_string(), cold: false },
        unity::Unit { text: "int cold() { return 2; }\n".to_string(), cold: true },
    ];
    let objects = compile::run(&mut tc, &units, &out, 1, None, None).ok().unwrap();
    // Each unit at its level before the flags (which may undo it); the first unit writes the probe.
    let expected = format!(
        "{hot} -std=c++17 -DUSER=1 -MD -MF {out}/probe.d -c {out}/generator_hot0.cpp -o {out}/generator_hot0.o\n\
         {cold} -std=c++17 -DUSER=1 -c {out}/generator_cold1.cpp -o {out}/generator_cold1.o\n",
        hot = unity::HOT_OPT,
        cold = unity::COLD_OPT,
        out = out
    );
    assert_eq!(s.log("shim-g++"), expected);
    assert_eq!(objects, vec![format!("{}/generator_hot0.o", out), format!("{}/generator_cold1.o", out)]);
    assert!(fs::read_to_string(s.path("out/probe.d")).unwrap().contains("generator_hot0.cpp"));
}

#[test]
fn unity_files_hold_every_source_once_at_its_level() {
    let root = format!("{}/cpp", env!("CARGO_MANIFEST_DIR"));
    for mixed in [true, false] {
        for jobs in [1, 2, 3, 4, 16] {
            let mut env = env_for(HOST, &[]);
            let sources = sources::collect(&root, &mut env).unwrap();
            // (name, compiled at the once-per-derive level, in a per-token file)
            let mut expected: Vec<(String, bool, bool)> = Vec::new();
            for s in &sources {
                expected.push((s.name.clone(), s.cold, !s.cold || (mixed && s.token_level)));
            }
            assert!(sources.iter().any(|s| s.token_level), "some once-per-derive code works on tokens alone");
            let plan = unity::plan(sources, jobs, mixed);
            assert!(plan.len() >= 2 && plan.len() <= 4, "-j{}: {} units", jobs, plan.len());
            assert!(!plan[0].cold, "the hot units come first");
            let mut seen: Vec<(String, bool, bool)> = Vec::new();
            for unit in &plan {
                // Every hot source of a unit before its pragma; only a hot unit has one.
                let mut under_pragma = false;
                for line in unit.text.lines().skip(1) {
                    if line == "#pragma GCC optimize(\"Og\")" {
                        assert!(!unit.cold && !under_pragma, "-j{}: a pragma in a cold unit, or two", jobs);
                        under_pragma = true;
                    } else if let Some(name) = line.strip_prefix("#include \"").and_then(|l| l.strip_suffix('"')) {
                        seen.push((name.to_string(), unit.cold || under_pragma, !unit.cold));
                    } else {
                        assert!(line.starts_with('#'), "{}", line);
                    }
                }
            }
            seen.sort();
            expected.sort();
            assert_eq!(seen, expected, "-j{} mixed {}", jobs, mixed);
        }
    }
}

#[test]
fn the_source_lists_name_each_source_at_one_level() {
    let s = Scratch::new("lists");
    let root = s.path("cpp");
    fs::create_dir_all(format!("{}/syntax", root)).unwrap();
    fs::write(format!("{}/sources.txt", root), "# the sources\nsyntax/a.cpp\nsyntax/b.cpp\nc.cpp\n").unwrap();
    for f in ["syntax/a.cpp", "syntax/b.cpp", "c.cpp"] {
        fs::write(format!("{}/{}", root, f), "int x;\n").unwrap();
    }
    // once-per-derive.txt, token-level.txt: the (cold, token_level) of a, b and c, or the error's text.
    let cases: [(&str, &str, Result<[(bool, bool); 3], &str>); 5] = [
        ("", "", Ok([(false, false); 3])),
        ("syntax/\nc.cpp\n", "c.cpp\n", Ok([(true, false), (true, false), (true, true)])),
        ("# none\nsyntax/\n", "syntax/b.cpp\n", Ok([(true, false), (true, true), (false, false)])),
        (
            "syntax/\n",
            "syntax/renamed.cpp\n",
            Err("cpp/token-level.txt lists `syntax/renamed.cpp`, which names no source"),
        ),
        ("syntax/a.cpp\n", "c.cpp\n", Err("cpp/token-level.txt lists `c.cpp`, which cpp/once-per-derive.txt does not")),
    ];
    for (cold, token_level, expected) in cases {
        fs::write(format!("{}/once-per-derive.txt", root), cold).unwrap();
        fs::write(format!("{}/token-level.txt", root), token_level).unwrap();
        let mut env = env_for(HOST, &[]);
        match (sources::collect(&root, &mut env), expected) {
            (Ok(sources), Ok(levels)) => {
                let got: Vec<(bool, bool)> = sources.iter().map(|s| (s.cold, s.token_level)).collect();
                assert_eq!(got, levels.to_vec(), "{:?} {:?}", cold, token_level);
            }
            (Err(e), Err(text)) => assert!(e.starts_with(text), "{:?} {:?}: {}", cold, token_level, e),
            (Ok(_), Err(text)) => panic!("{:?} {:?}: taken, expected {}", cold, token_level, text),
            (Err(e), Ok(_)) => panic!("{:?} {:?}: {}", cold, token_level, e),
        }
    }
}
