//! Compiles the generator's C++ with the system's C++ compiler as a few unity files compiled in parallel,
//! archives the objects and links them with the C++ standard library that the compiler used. Only the library
//! sources are compiled: tests, tools and fuzz targets are CMake's.
//!
//! The compiler, its flags, the archiver and the C++ standard library are found as the `cc` crate finds them,
//! so that a setup made for other crates works here too: `CXX_<target>`, `CXX_<target_with_underscores>`,
//! `HOST_CXX` (`TARGET_CXX` when cross-compiling this crate), then `CXX`; the same for `AR` and `CXXSTDLIB`;
//! the flags of every one of the four `CXXFLAGS` variables. A variable may hold a compiler with arguments
//! (`ccache g++`, `clang++ --sysroot=…`), and an sccache-like `RUSTC_WRAPPER` wraps the compiler too.
//! GCC-style compilers (GCC, Clang, MinGW) are driven here; on a Windows host building for MSVC, the `cc`
//! crate finds `cl.exe` or `clang-cl` and its environment, and the same steps run with its flags.
//!
//! Every clean build compiles this script before anything else, without optimisation: it keeps to plain
//! loops and a few library calls (no threads, closures or iterator chains), which makes it compile in a
//! fraction of the time.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::process::{self, Child, Command};

/// The generator's sources, one list that the CMake projects and the package's check read too.
const SOURCE_LIST: &str = "sources.txt";

// The code that runs once per derive (cpp/once-per-derive.txt says which and why) is built at -Og; the
// per-token code at -O1, which is as fast as -O2 for it and builds sooner. The benchmark of the generator
// (bench/cpp/CMakeLists.txt) reads the same list.
const COLD_LIST: &str = "once-per-derive.txt";
const COLD_OPT: &str = "-Og";
const HOT_OPT: &str = "-O1";

/// Build accelerators put in front of a compiler (`ccache g++`), as cc knows them; of these, the ones that
/// `RUSTC_WRAPPER` may name and that then wrap the C++ compiler too.
const WRAPPERS: [&str; 7] = ["ccache", "distcc", "sccache", "icecc", "cachepot", "buildcache", "kache"];
const RUSTC_WRAPPERS: [&str; 4] = ["sccache", "cachepot", "buildcache", "kache"];

/// Compilers tried, in order, when no variable names one.
const DEFAULT_CXX: [&str; 3] = ["c++", "g++", "clang++"];

const NO_COMPILER: &str = "\
bufkit's derive needs a C++17 compiler: its code generator is C++, built with the crate.
Install one: GCC's g++ or Clang's clang++ on Linux and the BSDs (Debian, Ubuntu: `apt install g++`;
Fedora: `dnf install gcc-c++`; Alpine: `apk add g++`), Xcode's command line tools on macOS
(`xcode-select --install`), Visual Studio's \"Desktop development with C++\" (or its Build Tools) for
Rust's MSVC targets, MinGW-w64's g++ for the windows-gnu targets.
Or point at one with the CXX environment variable, for example CXX=clang++-14 or CXX=\"ccache g++\"
(HOST_CXX and CXX_<target> are read too, as the cc crate reads them).";

struct Source {
    /// Relative to the C++ root, with `/` separators.
    name: String,
    size: u64,
    cold: bool,
}

/// The generator's sources as cpp/sources.txt lists them, each watched, and the folders holding them (cargo
/// watches a folder's whole tree, which catches an edited header there). The C++ root itself is not watched
/// that way, since it holds the tests, tools and fuzz targets: its headers are watched one by one.
fn collect(root: &str, cold_list: &[String], sources: &mut Vec<Source>, cargo: &mut String) {
    let names = read_list(root, SOURCE_LIST, cargo);
    let mut folders: Vec<String> = Vec::new();
    for name in names {
        let path = format!("{}/{}", root, name);
        let size = match fs::metadata(&path) {
            Ok(m) => m.len(),
            Err(e) => panic!("cpp/{} lists `{}`, which cannot be read: {}", SOURCE_LIST, name, e),
        };
        cargo.push_str(&format!("cargo:rerun-if-changed={}\n", path));
        if let Some((folder, _)) = name.rsplit_once('/') {
            let mut seen = false;
            for f in &folders {
                seen = seen || f == folder;
            }
            if !seen {
                cargo.push_str(&format!("cargo:rerun-if-changed={}/{}\n", root, folder));
                folders.push(folder.to_string());
            }
        }
        let mut cold = false;
        for c in cold_list {
            if listed(&name, c) {
                cold = true;
            }
        }
        sources.push(Source { name, size, cold });
    }
    let entries = match fs::read_dir(root) {
        Ok(rd) => rd,
        Err(e) => panic!("cannot read {}: {}", root, e),
    };
    for entry in entries {
        let entry = match entry {
            Ok(e) => e,
            Err(e) => panic!("cannot read {}: {}", root, e),
        };
        let file = entry.file_name().to_string_lossy().into_owned();
        if file.ends_with(".h") {
            cargo.push_str(&format!("cargo:rerun-if-changed={}/{}\n", root, file));
        }
    }
}

/// Whether the source `name` is the list's `entry`: the file itself, or a file under the folder `entry/`.
fn listed(name: &str, entry: &str) -> bool {
    name == entry || (entry.ends_with('/') && name.starts_with(entry))
}

/// The entries of one of the lists beside the sources: one a line, `#` comments and blank lines skipped.
fn read_list(cpp: &str, list: &str, cargo: &mut String) -> Vec<String> {
    let path = format!("{}/{}", cpp, list);
    cargo.push_str(&format!("cargo:rerun-if-changed={}\n", path));
    let text = match fs::read_to_string(&path) {
        Ok(t) => t,
        Err(e) => panic!("cannot read {}: {}", path, e),
    };
    let mut entries = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if !line.is_empty() && !line.starts_with('#') {
            entries.push(line.to_string());
        }
    }
    entries
}

/// The environment as the `cc` crate reads it: each variable under four names, the most specific first.
struct Vars {
    names: [String; 4],
}

impl Vars {
    fn new(target: &str, host: &str) -> Vars {
        let kind = if target == host { "HOST" } else { "TARGET" };
        let target_u = target.replace(['-', '.'], "_");
        Vars { names: [format!("_{}", target), format!("_{}", target_u), format!("{}_", kind), String::new()] }
    }

    fn name(&self, k: usize, var: &str) -> String {
        if k < 2 {
            format!("{}{}", var, self.names[k])
        } else {
            format!("{}{}", self.names[k], var)
        }
    }

    /// The first of the four that is set (and not blank, unless `blank` may be), and its name. Every name is
    /// watched.
    fn get(&self, var: &str, blank: bool, cargo: &mut String) -> Option<(String, String)> {
        let mut found = None;
        for k in 0..4 {
            let name = self.name(k, var);
            cargo.push_str(&format!("cargo:rerun-if-env-changed={}\n", name));
            if found.is_none() {
                if let Some(v) = env::var_os(&name) {
                    let v = v.to_string_lossy().trim().to_string();
                    if blank || !v.is_empty() {
                        found = Some((v, name));
                    }
                }
            }
        }
        found
    }

    /// The words of all four (or of the first three), the least specific first, so that a more specific one
    /// can undo a flag.
    fn flags(&self, var: &str, plain: bool, cargo: &mut String) -> Vec<String> {
        let mut flags = Vec::new();
        for k in (0..4).rev() {
            if k == 3 && !plain {
                continue;
            }
            let name = self.name(k, var);
            cargo.push_str(&format!("cargo:rerun-if-env-changed={}\n", name));
            if let Some(v) = env::var_os(&name) {
                for f in v.to_string_lossy().split_whitespace() {
                    flags.push(f.to_string());
                }
            }
        }
        flags
    }
}

/// A program with the arguments it is always given, and the environment it needs.
struct Tool {
    program: OsString,
    args: Vec<OsString>,
    env: Vec<(OsString, OsString)>,
}

impl Tool {
    /// A variable's value: a path as it stands when it names a file (spaces and all), else a program followed
    /// by arguments (`ccache g++`, `clang++ --sysroot=/sdk`).
    fn parse(value: &str) -> Tool {
        let mut tool = Tool { program: OsString::from(value), args: Vec::new(), env: Vec::new() };
        if !std::path::Path::new(value).is_file() {
            let mut words = value.split_whitespace();
            if let Some(first) = words.next() {
                tool.program = OsString::from(first);
                for w in words {
                    tool.args.push(OsString::from(w));
                }
            }
        }
        tool
    }

    /// Puts `wrapper` in front, unless the program is a wrapper already.
    fn wrap(&mut self, wrapper: &str) {
        if listed_stem(&self.program.to_string_lossy(), &WRAPPERS) {
            return;
        }
        let program = std::mem::replace(&mut self.program, OsString::from(wrapper));
        self.args.insert(0, program);
    }

    fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        for (k, v) in &self.env {
            command.env(k, v);
        }
        command
    }

    fn describe(&self) -> String {
        let mut s = self.program.to_string_lossy().into_owned();
        for a in &self.args {
            s.push(' ');
            s.push_str(&a.to_string_lossy());
        }
        s
    }
}

/// Fails the build with `message` as the first lines of its output: as warnings, which cargo prints before
/// its own report of the failure (a failed script is rerun anyway, so no other instruction is needed).
fn fail(message: &str) -> ! {
    for line in message.lines() {
        println!("cargo:warning={}", line);
    }
    process::exit(1);
}

fn no_compiler(tried: &str, error: &str) -> ! {
    fail(&format!("{}\n(tried {}: {})", NO_COMPILER, tried, error))
}

/// A client of cargo's jobserver (make's protocol). The build script runs on one token of its own; each
/// compiler started beside another takes one more, so that `-jN` counts the compilers too. Tokens are only
/// ever tried for, never waited for: waiting while an own compiler runs on the script's token could wait for
/// ever (at -j1 there is no other token), so the script takes a token or the slot of a compiler that ended.
struct Jobserver {
    #[cfg(unix)]
    read: fs::File,
    #[cfg(unix)]
    write: fs::File,
    #[cfg(windows)]
    semaphore: *mut std::ffi::c_void,
    /// What was read for each token held, given back as it was.
    held: Vec<u8>,
}

#[cfg(windows)]
extern "system" {
    fn OpenSemaphoreA(access: u32, inherit: i32, name: *const u8) -> *mut std::ffi::c_void;
    fn WaitForSingleObject(handle: *mut std::ffi::c_void, milliseconds: u32) -> u32;
    fn ReleaseSemaphore(handle: *mut std::ffi::c_void, count: i32, previous: *mut i32) -> i32;
}

// O_NONBLOCK, for this script's own opening of the jobserver's pipe (other holders keep theirs blocking).
#[cfg(all(unix, any(target_arch = "mips", target_arch = "mips64")))]
const O_NONBLOCK: i32 = 0x80;
#[cfg(all(unix, any(target_arch = "sparc", target_arch = "sparc64")))]
const O_NONBLOCK: i32 = 0x4000;
#[cfg(all(
    unix,
    any(target_os = "linux", target_os = "android"),
    not(any(target_arch = "mips", target_arch = "mips64", target_arch = "sparc", target_arch = "sparc64"))
))]
const O_NONBLOCK: i32 = 0o4000;
#[cfg(all(unix, not(any(target_os = "linux", target_os = "android"))))]
const O_NONBLOCK: i32 = 0x0004;

impl Jobserver {
    /// The jobserver that `CARGO_MAKEFLAGS` names (`--jobserver-auth=R,W`, `fifo:PATH`, or on Windows a
    /// semaphore's name), if it can be opened.
    fn from_env() -> Option<Jobserver> {
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let mut auth = None;
        for word in flags.split_whitespace() {
            if let Some(v) = word.strip_prefix("--jobserver-auth=") {
                auth = Some(v.to_string());
            } else if let Some(v) = word.strip_prefix("--jobserver-fds=") {
                if auth.is_none() {
                    auth = Some(v.to_string());
                }
            }
        }
        Jobserver::open(&auth?)
    }

    /// Opens the pipe anew, without blocking: a named one by its path; inherited descriptors through
    /// /proc/self/fd, which gives this process a description of its own. Elsewhere an inherited pipe is
    /// shared with every other holder, and its mode cannot be changed for this script alone: then there is
    /// no client, and the build keeps to cargo's job count.
    #[cfg(unix)]
    fn open(auth: &str) -> Option<Jobserver> {
        use std::os::unix::fs::OpenOptionsExt;
        let (read_path, write_path) = match auth.strip_prefix("fifo:") {
            Some(path) => (path.to_string(), path.to_string()),
            None => {
                if !cfg!(any(target_os = "linux", target_os = "android")) {
                    return None;
                }
                let (r, w) = auth.split_once(',')?;
                let r: u32 = r.parse().ok()?;
                let w: u32 = w.parse().ok()?;
                (format!("/proc/self/fd/{}", r), format!("/proc/self/fd/{}", w))
            }
        };
        let read = fs::OpenOptions::new().read(true).custom_flags(O_NONBLOCK).open(read_path).ok()?;
        let write = fs::OpenOptions::new().write(true).open(write_path).ok()?;
        Some(Jobserver { read, write, held: Vec::new() })
    }

    #[cfg(windows)]
    fn open(auth: &str) -> Option<Jobserver> {
        const SYNCHRONIZE: u32 = 0x0010_0000;
        const SEMAPHORE_MODIFY_STATE: u32 = 0x0002;
        let mut name = auth.as_bytes().to_vec();
        name.push(0);
        let semaphore = unsafe { OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, 0, name.as_ptr()) };
        if semaphore.is_null() {
            return None;
        }
        Some(Jobserver { semaphore, held: Vec::new() })
    }

    #[cfg(not(any(unix, windows)))]
    fn open(_auth: &str) -> Option<Jobserver> {
        None
    }

    /// Takes a token if one is free.
    #[cfg(unix)]
    fn try_acquire(&mut self) -> bool {
        use std::io::Read;
        let mut byte = [0u8; 1];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => {
                    self.held.push(byte[0]);
                    return true;
                }
                Err(e) if e.kind() == ErrorKind::Interrupted => {}
                _ => return false,
            }
        }
    }

    #[cfg(windows)]
    fn try_acquire(&mut self) -> bool {
        if unsafe { WaitForSingleObject(self.semaphore, 0) } != 0 {
            return false;
        }
        self.held.push(0);
        true
    }

    #[cfg(not(any(unix, windows)))]
    fn try_acquire(&mut self) -> bool {
        false
    }

    fn release(&mut self) {
        let byte = match self.held.pop() {
            Some(b) => b,
            None => return,
        };
        #[cfg(unix)]
        {
            use std::io::Write;
            let _ = (&self.write).write_all(&[byte]);
        }
        #[cfg(windows)]
        unsafe {
            let _ = byte;
            ReleaseSemaphore(self.semaphore, 1, std::ptr::null_mut());
        }
    }
}

/// The compilers running, with the unit each compiles.
struct Running {
    children: Vec<(Child, String)>,
    failures: String,
}

impl Running {
    fn finished(&mut self, k: usize, status: std::io::Result<process::ExitStatus>) {
        let (_, path) = self.children.swap_remove(k);
        match status {
            Ok(st) if st.success() => {}
            Ok(st) => self.failures.push_str(&format!("\n{}: {}", path, st)),
            Err(e) => self.failures.push_str(&format!("\n{}: {}", path, e)),
        }
    }

    /// Takes the compilers that have exited.
    fn reap(&mut self) {
        let mut k = 0;
        while k < self.children.len() {
            match self.children[k].0.try_wait() {
                Ok(Some(st)) => self.finished(k, Ok(st)),
                Ok(None) => k += 1,
                Err(e) => self.finished(k, Err(e)),
            }
        }
    }

    /// Waits for the oldest compiler.
    fn wait_one(&mut self) {
        let status = self.children[0].0.wait();
        self.finished(0, status);
    }
}

/// Gives back the tokens that the compilers still running do not need (the first runs on the script's own).
fn release_spare(jobserver: &mut Option<Jobserver>, running: usize) {
    if let Some(js) = jobserver {
        while js.held.len() > running.saturating_sub(1) {
            js.release();
        }
    }
}

/// Whether the file name of `path`, without its extension and case, is one of `names`.
fn listed_stem(path: &str, names: &[&str]) -> bool {
    let stem = match std::path::Path::new(path).file_stem() {
        Some(s) => s.to_string_lossy().to_ascii_lowercase(),
        None => return false,
    };
    names.contains(&stem.as_str())
}

/// The machine `tool` compiles for (`-dumpmachine`), when it is known to be another than the one this script
/// is built for; else empty.
fn foreign_compiler(tool: &Tool) -> String {
    let mut command = tool.command();
    command.arg("-dumpmachine").stdin(process::Stdio::null()).stderr(process::Stdio::null());
    let output = match command.output() {
        Ok(o) if o.status.success() => o,
        _ => return String::new(),
    };
    let machine = String::from_utf8_lossy(&output.stdout).trim().to_string();
    let theirs = arch_family(machine.split('-').next().unwrap_or(""));
    let ours = arch_family(&env::var("CARGO_CFG_TARGET_ARCH").unwrap_or_default());
    if theirs.is_empty() || ours.is_empty() || theirs == ours {
        return String::new();
    }
    machine
}

/// The processor family of an architecture as compilers and rustc spell it, or empty when not known here.
fn arch_family(arch: &str) -> &'static str {
    match arch {
        "x86_64" | "amd64" | "x86_64h" => "x86_64",
        "x86" | "i386" | "i486" | "i586" | "i686" => "x86",
        "aarch64" | "arm64" | "arm64e" => "aarch64",
        "riscv64" | "riscv64gc" => "riscv64",
        "powerpc64" | "powerpc64le" | "ppc64" | "ppc64le" => "powerpc64",
        "powerpc" | "ppc" => "powerpc",
        "s390x" => "s390x",
        "loongarch64" => "loongarch64",
        _ if arch.starts_with("arm") || arch.starts_with("thumb") => "arm",
        _ => "",
    }
}

/// The `cc` crate's view of the MSVC toolchain: the compiler (`cl.exe` or `clang-cl`, found through the
/// registry and Visual Studio's locator when not in a developer prompt) with its environment and its flags
/// (`-nologo`, the C runtime that matches rustc's, `/MD` or `/MT`), at the level given, and the librarian.
#[cfg(target_env = "msvc")]
fn msvc_tools(cpp: &str, opt: &str, defines: &[(&str, &str)]) -> (Tool, Tool) {
    let mut build = cc::Build::new();
    build.cpp(true).std("c++17").include(cpp).debug(false).opt_level_str(opt).warnings(false);
    for (k, v) in defines {
        build.define(k, Some(*v));
    }
    let compiler = build.get_compiler().to_command();
    let mut tool = Tool { program: compiler.get_program().to_os_string(), args: Vec::new(), env: Vec::new() };
    for a in compiler.get_args() {
        tool.args.push(a.to_os_string());
    }
    tool.args.push(OsString::from("-EHsc"));
    for (k, v) in compiler.get_envs() {
        if let Some(v) = v {
            tool.env.push((k.to_os_string(), v.to_os_string()));
        }
    }
    let archiver = build.get_archiver();
    let mut lib = Tool { program: archiver.get_program().to_os_string(), args: Vec::new(), env: Vec::new() };
    for a in archiver.get_args() {
        lib.args.push(a.to_os_string());
    }
    lib.args.push(OsString::from("-nologo"));
    for (k, v) in archiver.get_envs() {
        if let Some(v) = v {
            lib.env.push((k.to_os_string(), v.to_os_string()));
        }
    }
    (tool, lib)
}

fn main() {
    let manifest = env::var("CARGO_MANIFEST_DIR").unwrap();
    let cpp = format!("{}/cpp", manifest);
    let out = env::var("OUT_DIR").unwrap();
    let target = env::var("TARGET").unwrap_or_default();
    let host = env::var("HOST").unwrap_or_default();
    let vars = Vars::new(&target, &host);
    // Cargo's instructions are printed last, so that a missing compiler's message comes first.
    let mut cargo = String::new();

    let cold_list = read_list(&cpp, COLD_LIST, &mut cargo);
    let mut sources = Vec::new();
    collect(&cpp, &cold_list, &mut sources, &mut cargo);
    for entry in &cold_list {
        let mut found = false;
        for s in &sources {
            found = found || listed(&s.name, entry);
        }
        if !found {
            panic!("cpp/{} lists `{}`, which names no source of the generator", COLD_LIST, entry);
        }
    }
    // Largest first, so that the greedy split below balances the units; by name among equals, so that the
    // unity files do not change from build to build.
    sources.sort_unstable_by(|a, b| b.size.cmp(&a.size).then(a.name.cmp(&b.name)));

    let msvc = target.contains("-msvc");
    let windows = target.contains("-windows");
    let apple = target.contains("-apple-");
    let internal_failure_test = env::var_os("CARGO_FEATURE_INTERNAL_FAILURE_TEST").is_some();

    // GCC-style compilers: the named one, or the first of the usual names that runs.
    let mut cxx_from = String::new();
    let mut tools: Vec<Tool> = Vec::new();
    #[cfg_attr(not(target_env = "msvc"), allow(unused_mut))]
    let mut cold_tool: Option<Tool> = None;
    #[cfg_attr(not(target_env = "msvc"), allow(unused_mut))]
    let mut lib_tool: Option<Tool> = None;
    let mut flags: Vec<String> = Vec::new();
    if msvc {
        #[cfg(target_env = "msvc")]
        {
            let mut defines: Vec<(&str, &str)> = Vec::new();
            if internal_failure_test {
                defines.push(("BK_INTERNAL_FAILURE_TEST", "1"));
            }
            let (hot, lib) = msvc_tools(&cpp, "2", &defines);
            let (cold, _) = msvc_tools(&cpp, "1", &defines);
            tools.push(hot);
            cold_tool = Some(cold);
            lib_tool = Some(lib);
            cxx_from = String::from("the MSVC toolchain that the cc crate finds");
        }
        #[cfg(not(target_env = "msvc"))]
        fail(&format!(
            "bufkit's derive is built for {} here, an MSVC target, on a host that is not Windows with MSVC; \
                 build it on such a host.",
            target
        ));
    } else {
        let mut plain_flags = true;
        if let Some((value, name)) = vars.get("CXX", false, &mut cargo) {
            let tool = Tool::parse(&value);
            // The derive runs inside the compiler on this machine. A cross-compiling setup often exports its
            // target's compiler as CXX, meant for the crates built for the target: one that compiles for
            // another machine is left to them, with its CXXFLAGS.
            let mut other = String::new();
            if name == "CXX" && target == host {
                other = foreign_compiler(&tool);
            }
            if other.is_empty() {
                cxx_from = format!("`{}` from {}", value, name);
                tools.push(tool);
            } else {
                cargo.push_str(&format!(
                    "cargo:warning=CXX=`{}` compiles for {}, not for this machine, where the derive runs: \
                     bufkit's generator is built with the default compiler (HOST_CXX names another)\n",
                    value, other
                ));
                plain_flags = false;
            }
        }
        if tools.is_empty() {
            for c in DEFAULT_CXX {
                tools.push(Tool::parse(c));
            }
        }
        // A build accelerator that wraps rustc wraps the C++ compiler too, as with cc.
        cargo.push_str("cargo:rerun-if-env-changed=RUSTC_WRAPPER\n");
        if let Ok(wrapper) = env::var("RUSTC_WRAPPER") {
            if listed_stem(&wrapper, &RUSTC_WRAPPERS) {
                for tool in &mut tools {
                    tool.wrap(&wrapper);
                }
            }
        }
        flags.push("-std=c++17".to_string());
        if !windows {
            // Windows code is position-independent anyway (GCC warns at -fPIC there), and a DLL exports only
            // what it lists.
            flags.push("-fPIC".to_string());
            flags.push("-fvisibility=hidden".to_string());
        }
        flags.push("-Wall".to_string());
        flags.push("-Wextra".to_string());
        flags.push(format!("-I{}", cpp));
        if internal_failure_test {
            flags.push("-DBK_INTERNAL_FAILURE_TEST=1".to_string());
        }
        if apple {
            // The deployment target that rustc links for, when it is set: else the compiler's and the linker's
            // defaults may differ, which the linker warns about.
            cargo.push_str("cargo:rerun-if-env-changed=MACOSX_DEPLOYMENT_TARGET\n");
            if let Ok(v) = env::var("MACOSX_DEPLOYMENT_TARGET") {
                if !v.is_empty() {
                    flags.push(format!("-mmacosx-version-min={}", v));
                }
            }
        }
        // After ours, so that the user's win (an -O level, say).
        let extra = vars.flags("CXXFLAGS", plain_flags, &mut cargo);
        for f in extra {
            flags.push(f);
        }
    }
    let stdlib_var = if msvc { None } else { vars.get("CXXSTDLIB", true, &mut cargo) };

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
    // kinds hold a copy of the same inline function (a vector's growth, a destructor), the linker keeps one,
    // and the per-token code must run the copy built for speed. GNU ld, gold and lld keep the first they load, which is the first member
    // in the archive's order that defines a symbol they need; no linker promises that, and a change of
    // linker, of the order below, or LTO could keep the -Og copy. scripts/fast-path checks the linked
    // derive: each such function has the size of its hot copy.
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
        // Relative to the -I of the C++ root: the checkout's path may hold any character, `"` too.
        texts[lightest].push_str(&format!("#include \"{}\"\n", s.name));
    }

    // With cargo's jobserver every compiler beyond the first waits for a token; without one, -j1 compiles
    // one unit after another and more jobs compile every unit at once (there are no more units than jobs).
    let mut jobserver = Jobserver::from_env();
    let mut running = Running { children: Vec::new(), failures: String::new() };
    let mut objects: Vec<String> = Vec::new();
    let mut libcxx_probe = String::new();
    let object_ext = if msvc { "obj" } else { "o" };
    for (k, text) in texts.iter().enumerate() {
        let cold = k >= hot_units;
        let path = format!("{}/generator_{}{}.cpp", out, if cold { "cold" } else { "hot" }, k);
        if let Err(e) = fs::write(&path, text) {
            panic!("cannot write {}: {}", path, e);
        }
        let object = format!("{}.{}", &path[..path.len() - 4], object_ext);

        running.reap();
        match &mut jobserver {
            // A compiler beside others needs a token beyond the ones they hold, or one of them to end.
            Some(js) => {
                while !running.children.is_empty() && js.held.len() < running.children.len() && !js.try_acquire() {
                    std::thread::sleep(std::time::Duration::from_millis(2));
                    running.reap();
                }
            }
            None => {
                if jobs == 1 {
                    while !running.children.is_empty() {
                        running.wait_one();
                    }
                }
            }
        }
        release_spare(&mut jobserver, running.children.len() + 1);

        let mut spawned = None;
        let mut tried = String::new();
        let mut error = String::new();
        let mut t = 0;
        while t < tools.len() {
            let tool = if msvc && cold { cold_tool.as_ref().unwrap() } else { &tools[t] };
            let mut command = tool.command();
            if msvc {
                command.arg(format!("-Fo{}", object)).arg("-c").arg(&path);
            } else {
                command.arg(if cold { COLD_OPT } else { HOT_OPT }).args(&flags);
                if k == 0 && stdlib_var.is_none() && !apple && !msvc {
                    // The headers the compiler read tell which C++ library it compiles against.
                    libcxx_probe = format!("{}.d", &path[..path.len() - 4]);
                    command.arg("-MD").arg("-MF").arg(&libcxx_probe);
                }
                command.arg("-c").arg(&path).arg("-o").arg(&object);
            }
            match command.spawn() {
                Ok(child) => {
                    spawned = Some(child);
                    break;
                }
                Err(e) => {
                    if !tried.is_empty() {
                        tried.push_str(", ");
                    }
                    tried.push_str(&format!("`{}`", tool.describe()));
                    error = e.to_string();
                    if e.kind() != ErrorKind::NotFound || !cxx_from.is_empty() {
                        break;
                    }
                }
            }
            t += 1;
        }
        let child = match spawned {
            Some(c) => c,
            None if k == 0 => {
                if !cxx_from.is_empty() {
                    tried = cxx_from.clone();
                }
                no_compiler(&tried, &error);
            }
            // The compiler ran for the first unit: this is no missing compiler but a failure to start one.
            None => {
                while !running.children.is_empty() {
                    running.wait_one();
                }
                release_spare(&mut jobserver, 0);
                panic!("cannot start {} for {}: {}", tried, path, error);
            }
        };
        // The compiler that ran is the one for the other units.
        if t > 0 {
            tools.drain(..t);
        }
        running.children.push((child, path));
        objects.push(object);
    }
    while !running.children.is_empty() {
        running.wait_one();
        release_spare(&mut jobserver, running.children.len());
    }
    release_spare(&mut jobserver, 0);
    if !running.failures.is_empty() {
        print!("{}", cargo);
        panic!("C++ compilation of bufkit's generator with `{}` failed:{}", tools[0].describe(), running.failures);
    }

    // The archive, in the order of the units (hot first, see above).
    let lib;
    let mut archive;
    if msvc {
        lib = format!("{}/bufkit_generator.lib", out);
        archive = lib_tool.as_ref().unwrap().command();
        archive.arg(format!("-out:{}", lib));
    } else {
        lib = format!("{}/libbufkit_generator.a", out);
        let ar = match vars.get("AR", false, &mut cargo) {
            Some((value, _)) => Tool::parse(&value),
            None => Tool::parse("ar"),
        };
        archive = ar.command();
        archive.arg("crs").arg(&lib);
    }
    let _ = fs::remove_file(&lib);
    archive.args(&objects);
    match archive.status() {
        Ok(st) if st.success() => {}
        Ok(st) => panic!("archiving bufkit's generator failed: {:?}: {}", archive, st),
        Err(e) => panic!("cannot run the archiver {:?}: {}", archive.get_program(), e),
    }

    cargo.push_str(&format!("cargo:rustc-link-search=native={}\n", out));
    cargo.push_str("cargo:rustc-link-lib=static=bufkit_generator\n");
    // The C++ standard library the compiler used: MSVC's comes with the C runtime; libc++ where the compiler
    // read its headers (Clang given -stdlib=libc++ or built to default to it) and on the systems whose
    // compiler defaults to it; else libstdc++. CXXSTDLIB names another, or none when empty.
    let stdlib = match &stdlib_var {
        Some((v, _)) => v.clone(),
        None => {
            let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
            if msvc {
                String::new()
            } else if apple || os == "freebsd" || os == "openbsd" || os == "aix" {
                String::from("c++")
            } else if os == "android" {
                String::from("c++_shared")
            } else {
                let deps = fs::read_to_string(&libcxx_probe).unwrap_or_default();
                if deps.contains("/c++/v1/") || deps.contains("\\c++\\v1\\") {
                    String::from("c++")
                } else {
                    String::from("stdc++")
                }
            }
        }
    };
    if !stdlib.is_empty() {
        cargo.push_str(&format!("cargo:rustc-link-lib=dylib={}\n", stdlib));
    }
    print!("{}", cargo);
}
