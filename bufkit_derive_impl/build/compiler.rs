//! Which C++ compiler builds the generator: the one the user's setup names, as the `cc` crate finds it, with
//! a build accelerator in front where the setup asks for one; else the first of the usual names that runs.

use crate::env::{self, Env, Target};
use crate::flags;
use std::ffi::OsString;
use std::process::{Command, Stdio};

/// Build accelerators put in front of a compiler (`ccache g++`), as cc knows them; of these, the ones that
/// `RUSTC_WRAPPER` may name and that then wrap the C++ compiler too.
const WRAPPERS: [&str; 7] = ["ccache", "distcc", "sccache", "icecc", "cachepot", "buildcache", "kache"];
const RUSTC_WRAPPERS: [&str; 4] = ["sccache", "cachepot", "buildcache", "kache"];

/// Compilers tried, in order, when no variable names one.
const DEFAULT_CXX: [&str; 3] = ["c++", "g++", "clang++"];

/// A program with the arguments it is always given, and the environment it needs.
pub struct Tool {
    pub program: OsString,
    pub args: Vec<OsString>,
    pub env: Vec<(OsString, OsString)>,
}

impl Tool {
    /// A variable's value: a path as it stands when it names a file (spaces and all), else a program followed
    /// by arguments (`ccache g++`, `clang++ --sysroot=/sdk`).
    pub fn parse(value: &str) -> Tool {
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

    /// Puts `wrapper` in front, unless the program is a wrapper already: one cc knows, or `custom`
    /// (`CC_KNOWN_WRAPPER_CUSTOM`).
    pub fn wrap(&mut self, wrapper: &str, custom: &str) {
        let program = self.program.to_string_lossy().into_owned();
        let custom = custom.to_ascii_lowercase();
        if listed_stem(&program, &WRAPPERS) || (!custom.is_empty() && listed_stem(&program, &[custom.as_str()])) {
            return;
        }
        let program = std::mem::replace(&mut self.program, OsString::from(wrapper));
        self.args.insert(0, program);
    }

    pub fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        for (k, v) in &self.env {
            command.env(k, v);
        }
        command
    }

    pub fn describe(&self) -> String {
        let mut s = self.program.to_string_lossy().into_owned();
        for a in &self.args {
            s.push(' ');
            s.push_str(&a.to_string_lossy());
        }
        s
    }
}

/// The compilers to try, in order (one when the setup names it), and where it came from.
pub struct Choice {
    pub tools: Vec<Tool>,
    /// The variable that named the compiler, as the messages say it; empty for the usual names.
    pub from: String,
    /// Whether the plain `CXXFLAGS` belong to the compiler taken: not when its `CXX` was left to the
    /// target's crates.
    pub plain_flags: bool,
}

/// The GCC-style compiler (GCC, Clang, MinGW) for `target`.
pub fn choose(env: &mut Env, target: &Target) -> Choice {
    let mut choice = Choice { tools: Vec::new(), from: String::new(), plain_flags: true };
    if let Some((value, name)) = env::lookup(env, target, "CXX", false) {
        let tool = Tool::parse(&value);
        // The derive runs inside the compiler on this machine. A cross-compiling setup often exports its
        // target's compiler as CXX, meant for the crates built for the target: one that compiles for another
        // machine is left to them, with its CXXFLAGS.
        let mut other = String::new();
        if name == "CXX" && target.triple == target.host {
            other = foreign_compiler(&tool, target);
        }
        if other.is_empty() {
            choice.from = format!("`{}` from {}", value, name);
            choice.tools.push(tool);
        } else {
            env.warn(&format!(
                "CXX=`{}` compiles for {}, not for this machine, where the derive runs: bufkit's generator is \
                 built with the default compiler (HOST_CXX names another)",
                value, other
            ));
            choice.plain_flags = false;
        }
    }
    if choice.tools.is_empty() {
        for c in DEFAULT_CXX {
            choice.tools.push(Tool::parse(c));
        }
    }
    // A build accelerator that wraps rustc wraps the C++ compiler too, as with cc.
    if let Some(wrapper) = env.get("RUSTC_WRAPPER") {
        if listed_stem(&wrapper, &RUSTC_WRAPPERS) {
            let custom = env.get("CC_KNOWN_WRAPPER_CUSTOM").unwrap_or_default();
            for tool in &mut choice.tools {
                tool.wrap(&wrapper, &custom);
            }
        }
    }
    choice
}

/// Whether the file name of `path`, without its extension and case, is one of `names`.
fn listed_stem(path: &str, names: &[&str]) -> bool {
    let stem = match std::path::Path::new(path).file_stem() {
        Some(s) => s.to_string_lossy().to_ascii_lowercase(),
        None => return false,
    };
    names.contains(&stem.as_str())
}

/// The machine `tool` compiles for, when it is known to be another than `target`; else empty. The compiler
/// is asked what it predefines given the flag that selects the target's word size (`-m32`, `-m64`) and its
/// own arguments, since `-dumpmachine` answers for its default target whatever flags follow.
fn foreign_compiler(tool: &Tool, target: &Target) -> String {
    let mut command = tool.command();
    if let Some(m) = flags::machine_flag(target) {
        command.arg(m);
    }
    command.args(["-E", "-dM", "-x", "c++", "-"]).stdin(Stdio::null()).stderr(Stdio::null());
    let output = match command.output() {
        Ok(o) if o.status.success() => o,
        _ => return String::new(),
    };
    let theirs = predefined_arch(&String::from_utf8_lossy(&output.stdout));
    let ours = arch_family(&target.arch);
    if theirs.is_empty() || ours.is_empty() || theirs == ours {
        return String::new();
    }
    theirs.to_string()
}

/// The processor family that a compiler's predefined macros name, or empty when none known here.
pub fn predefined_arch(macros: &str) -> &'static str {
    // Most specific first: a 64-bit PowerPC compiler defines `__powerpc__` too.
    const KNOWN: [(&str, &str); 11] = [
        ("__x86_64__", "x86_64"),
        ("__i386__", "x86"),
        ("__aarch64__", "aarch64"),
        ("__arm__", "arm"),
        ("__powerpc64__", "powerpc64"),
        ("__powerpc__", "powerpc"),
        ("__s390x__", "s390x"),
        ("__loongarch64", "loongarch64"),
        ("__mips64", "mips64"),
        ("__mips__", "mips"),
        ("__riscv", "riscv"),
    ];
    for (name, family) in KNOWN {
        for line in macros.lines() {
            let mut words = line.split_whitespace();
            if words.next() == Some("#define") && words.next() == Some(name) {
                if family == "riscv" {
                    return if macros.contains("#define __riscv_xlen 32") { "riscv32" } else { "riscv64" };
                }
                return family;
            }
        }
    }
    ""
}

/// The processor family of an architecture as rustc spells it, or empty when not known here.
pub fn arch_family(arch: &str) -> &'static str {
    match arch {
        "x86_64" => "x86_64",
        "x86" => "x86",
        "aarch64" | "arm64ec" => "aarch64",
        "arm" => "arm",
        "powerpc64" => "powerpc64",
        "powerpc" => "powerpc",
        "s390x" => "s390x",
        "loongarch64" => "loongarch64",
        "mips64" | "mips64r6" => "mips64",
        "mips" | "mips32r6" => "mips",
        "riscv64" => "riscv64",
        "riscv32" => "riscv32",
        _ => "",
    }
}
