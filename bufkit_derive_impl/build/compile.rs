//! Runs the compilers over the unity files, as many at once as the jobs allow (`jobserver.rs`), and checks
//! that each wrote its object: a compiler that exits 0 without one must not leave an object of an earlier
//! build in its place.

use crate::compiler::Tool;
use crate::jobserver::{Jobserver, Token};
use crate::unity::{self, Unit};
use std::fs;
use std::io::ErrorKind;
use std::process::{Child, ExitStatus};

/// How each unit is compiled.
pub struct Toolchain {
    /// The compilers to try for the first unit, in order; the one that started compiles the others.
    pub tools: Vec<Tool>,
    /// Where the compiler came from, for the messages; empty for the usual names.
    pub from: String,
    /// MSVC: the compiler of the once-per-derive units, whose level the cc crate sets (`tools` holds the
    /// per-token one). Empty for GCC-style compilers, which take their levels from `unity.rs`.
    pub msvc_cold: Option<Tool>,
    /// The flags of every unit (GCC-style compilers).
    pub flags: Vec<String>,
    /// Where the first unit's compiler writes the headers it read (`-MD -MF`), if wanted (`link.rs`).
    pub probe: Option<String>,
}

/// What failed, as the build's message says it.
pub enum Failure {
    /// No compiler could be started for the first unit: `tried` lists them, `error` says why the last did not.
    NoCompiler {
        tried: String,
        error: String,
    },
    Failed(String),
}

/// The compilers running, each with its unit, its object and the token it runs on (the first runs on the
/// script's own).
struct Running {
    children: Vec<(Child, String, String)>,
    tokens: Vec<Token>,
    failures: String,
}

impl Running {
    fn finished(&mut self, k: usize, status: std::io::Result<ExitStatus>) {
        let (_, path, object) = self.children.swap_remove(k);
        // Gives back the tokens that the compilers still running do not need.
        self.tokens.truncate(self.children.len().saturating_sub(1));
        match status {
            Ok(st) if st.success() => match fs::metadata(&object) {
                Ok(m) if m.len() > 0 => {}
                _ => self.failures.push_str(&format!("\n{}: the compiler exited 0 but wrote no {}", path, object)),
            },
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

    fn wait_all(&mut self) {
        while !self.children.is_empty() {
            self.wait_one();
        }
    }
}

/// Compiles `units` in `out`; the objects in the units' order. With a jobserver every compiler beyond the
/// first needs a token (`second`, when given, is one already taken for the second); without one, one job
/// compiles one unit after another and more jobs compile every unit at once (there are no more units than
/// jobs).
pub fn run(
    tc: &mut Toolchain,
    units: &[Unit],
    out: &str,
    jobs: usize,
    js: Option<&Jobserver>,
    second: Option<Token>,
) -> Result<Vec<String>, Failure> {
    let mut running = Running { children: Vec::new(), tokens: Vec::new(), failures: String::new() };
    running.tokens.extend(second);
    let mut objects: Vec<String> = Vec::new();
    let msvc = tc.msvc_cold.is_some();
    let object_ext = if msvc { "obj" } else { "o" };
    for (k, unit) in units.iter().enumerate() {
        let stem = format!("{}/generator_{}{}", out, if unit.cold { "cold" } else { "hot" }, k);
        let path = format!("{}.cpp", stem);
        let object = format!("{}.{}", stem, object_ext);
        if let Err(e) = fs::write(&path, &unit.text) {
            running.wait_all();
            return Err(Failure::Failed(format!("cannot write {}: {}", path, e)));
        }
        if let Err(e) = fs::remove_file(&object) {
            if e.kind() != ErrorKind::NotFound {
                running.wait_all();
                return Err(Failure::Failed(format!("cannot remove the earlier build's {}: {}", object, e)));
            }
        }

        running.reap();
        match js {
            // A compiler beside others needs a token beyond the ones they hold, or one of them to end.
            Some(js) => {
                while !running.children.is_empty() && running.tokens.len() < running.children.len() {
                    match js.try_acquire() {
                        Some(t) => running.tokens.push(t),
                        None => {
                            std::thread::sleep(std::time::Duration::from_millis(2));
                            running.reap();
                        }
                    }
                }
            }
            None => {
                if jobs == 1 {
                    running.wait_all();
                }
            }
        }

        let mut spawned = None;
        let mut tried = String::new();
        let mut error = String::new();
        let mut t = 0;
        while t < tc.tools.len() {
            let tool = match (&tc.msvc_cold, unit.cold) {
                (Some(cold), true) => cold,
                _ => &tc.tools[t],
            };
            let mut command = tool.command();
            if msvc {
                command.arg(format!("-Fo{}", object)).arg("-c").arg(&path);
            } else {
                command.arg(if unit.cold { unity::COLD_OPT } else { unity::HOT_OPT }).args(&tc.flags);
                if k == 0 {
                    if let Some(probe) = &tc.probe {
                        command.arg("-MD").arg("-MF").arg(probe);
                    }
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
                    if e.kind() != ErrorKind::NotFound || !tc.from.is_empty() {
                        break;
                    }
                }
            }
            t += 1;
        }
        let child = match spawned {
            Some(c) => c,
            None => {
                running.wait_all();
                if k == 0 {
                    if !tc.from.is_empty() {
                        tried = tc.from.clone();
                    }
                    return Err(Failure::NoCompiler { tried, error });
                }
                // The compiler ran for the first unit: this is no missing compiler but a failure to start one.
                return Err(Failure::Failed(format!("cannot start {} for {}: {}", tried, path, error)));
            }
        };
        // The compiler that ran is the one for the other units.
        if t > 0 {
            tc.tools.drain(..t);
        }
        running.children.push((child, path, object.clone()));
        objects.push(object);
    }
    running.wait_all();
    if !running.failures.is_empty() {
        return Err(Failure::Failed(format!(
            "C++ compilation of bufkit's generator with `{}` failed:{}",
            tc.tools[0].describe(),
            running.failures
        )));
    }
    Ok(objects)
}
