//! The harness of the whole-chain tests in `tests/tests/`: fixture files compiled by the real compiler as the
//! binaries of one generated package (so the library is built once), every error checked against an
//! annotation at its line and column.
//!
//! An annotation is a line under the line it concerns, its caret at the error's column:
//!
//! ```text
//!     #[shader(align(3))]
//! //~                ^ expected a power of 2 u32 literal
//! ```
//!
//! It means: an error whose primary span starts at the caret's column of the nearest line above that is not
//! itself an annotation, with the text after the caret somewhere in its rendered diagnostic (message, labels
//! or notes). Where the span's end matters, carets under every column of it give that too (an error that
//! ends early, at a copied group's opening delimiter say, then does not meet it):
//!
//! ```text
//!     a: [bool; 4],
//! //~    ^^^^^^^^^ `bool` is not a type that a shader can share with the host
//! ```
//!
//! The primary span must then lie on that line and end after the last caret. Several annotations under one line expect several errors. Every annotation must be met by at
//! least one error (the compiler may report one fault at several items), and every error must meet an
//! annotation. An annotation whose text begins with `first: ` must be met by the first error the compiler
//! reports for the fixture, the one a user reads. A fixture without annotations must compile: the harness
//! checks that the compiler finished it, and that cargo's exit status agrees with what the fixtures expect.
//!
//! The fixtures are checked (`cargo check`), not built: a constant that only code generation evaluates (one
//! named in a generic function's body, such as a layout read by a buffer's `write`) is not evaluated, and
//! its error is not seen. A fixture meant to meet such an error names the constant in a `const _` item.

use std::collections::BTreeMap;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// The marker that begins an annotation line.
pub const ANNOTATION: &str = "//~";

/// What begins the text of the annotation that the first error reported must meet.
pub const FIRST: &str = "first: ";

/// An error that a fixture expects, 1-based.
#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Expected {
    pub line: u64,
    pub col: u64,
    /// The column after the span's last character, when the annotation's carets cover the span.
    pub end_col: Option<u64>,
    pub text: String,
}

/// The errors a fixture's annotations expect, or what is wrong with an annotation.
pub fn expectations(source: &str) -> Result<Vec<Expected>, String> {
    let mut expected = Vec::new();
    let mut target = None; // the line the next annotation concerns
    for (index, text) in source.lines().enumerate() {
        let number = index as u64 + 1;
        let Some(at) = text.find(ANNOTATION).filter(|&at| text[..at].trim().is_empty()) else {
            target = Some(number);
            continue;
        };
        let after = at + ANNOTATION.len();
        let Some(caret) = text[after..].find('^').filter(|&c| text[after..after + c].trim().is_empty()) else {
            return Err(format!("line {number}: an annotation needs `^` under the error's column"));
        };
        let Some(line) = target else {
            return Err(format!("line {number}: an annotation needs a line above it"));
        };
        // Columns count characters, as the compiler's do.
        let col = text[..after + caret].chars().count() as u64 + 1;
        let carets = text[after + caret..].bytes().take_while(|&b| b == b'^').count();
        let end_col = (carets > 1).then_some(col + carets as u64);
        let message = text[after + caret + carets..].trim().to_string();
        if message.is_empty() {
            return Err(format!("line {number}: an annotation needs the error's text after `^`"));
        }
        expected.push(Expected { line, col, end_col, text: message });
    }
    Ok(expected)
}

/// An annotation line expecting an error at column `col` with `text`, for fixtures written by a test.
pub fn annotation(col: u64, text: &str) -> String {
    assert!(col > ANNOTATION.len() as u64, "column {col} is left of where an annotation's caret can stand");
    format!("{ANNOTATION}{}^ {text}", " ".repeat(col as usize - 1 - ANNOTATION.len()))
}

/// One fixture: a binary of the generated package.
#[derive(Debug, Clone)]
pub struct Fixture {
    pub name: String,
    pub path: PathBuf,
    pub expected: Vec<Expected>,
    /// The annotation (its prefix `first: ` removed) that the first error must meet.
    pub first: Option<usize>,
}

impl Fixture {
    fn read(name: String, path: PathBuf) -> Fixture {
        let source = fs::read_to_string(&path).unwrap_or_else(|e| panic!("{}: {e}", path.display()));
        let mut expected = expectations(&source).unwrap_or_else(|e| panic!("{}: {e}", path.display()));
        let first = expected.iter().position(|e| e.text.starts_with(FIRST));
        if let Some(e) = first.map(|i| &mut expected[i]) {
            e.text.drain(..FIRST.len());
        }
        Fixture { name, path, expected, first }
    }
}

/// The root of the repository.
pub fn repository() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("..").canonicalize().unwrap()
}

/// Where the generated package `name` is built.
pub fn work_dir(name: &str) -> PathBuf {
    repository().join("target").join("compile-fixtures").join(name)
}

/// Every `*.rs` file of `dir` (relative to `tests/`), named by its file stem.
pub fn fixtures_in(dir: &str) -> Vec<Fixture> {
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join(dir);
    let mut fixtures = Vec::new();
    for entry in fs::read_dir(&dir).unwrap_or_else(|e| panic!("{}: {e}", dir.display())) {
        let path = entry.unwrap().path();
        if path.extension().and_then(|e| e.to_str()) != Some("rs") {
            continue;
        }
        let name = path.file_stem().unwrap().to_str().unwrap().replace('-', "_");
        fixtures.push(Fixture::read(name, path));
    }
    fixtures.sort_by(|a, b| a.name.cmp(&b.name));
    assert!(!fixtures.is_empty(), "no fixtures in {}", dir.display());
    fixtures
}

/// Fixtures whose sources a test writes, put into `package`'s work directory.
pub fn write_fixtures(package: &str, sources: &[(&str, String)]) -> Vec<Fixture> {
    let src = work_dir(package).join("src");
    fs::create_dir_all(&src).unwrap();
    sources
        .iter()
        .map(|(name, source)| {
            let path = src.join(format!("{name}.rs"));
            fs::write(&path, source).unwrap();
            Fixture::read(name.to_string(), path)
        })
        .collect()
}

struct Reported {
    line: u64,
    col: u64,
    line_end: u64,
    col_end: u64,
    rendered: String,
}

impl Reported {
    fn meets(&self, e: &Expected) -> bool {
        let ends = e.end_col.is_none_or(|end| self.line_end == self.line && self.col_end == end);
        self.line == e.line && self.col == e.col && ends && self.rendered.contains(&e.text)
    }
}

/// Where an expected error lies, as `LINE:COL` or `LINE:COL-END`.
fn place(e: &Expected) -> String {
    match e.end_col {
        Some(end) => format!("{}:{}-{end}", e.line, e.col),
        None => format!("{}:{}", e.line, e.col),
    }
}

/// What one `cargo check` of the fixtures said.
struct Outcome {
    success: bool,
    errors: BTreeMap<String, Vec<Reported>>,
    compiled: Vec<String>,
    stderr: String,
}

fn run(package: &str, fixtures: &[Fixture], extra_dependencies: &str) -> Outcome {
    let work = work_dir(package);
    fs::create_dir_all(&work).unwrap();
    let root = repository();
    let mut manifest = format!(
        "[package]\nname = {package:?}\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n[workspace]\n\
         # One feature set per package, so that a feature asked of the generator reaches the derive's copy.\n\
         resolver = \"1\"\n\n[dependencies]\nbufkit = {{ path = {:?} }}\n{}\n",
        root.join("bufkit").to_str().unwrap(),
        extra_dependencies.replace("$ROOT", root.to_str().unwrap()),
    );
    for f in fixtures {
        manifest.push_str(&format!("\n[[bin]]\nname = {:?}\npath = {:?}\n", f.name, f.path.to_str().unwrap()));
    }
    fs::write(work.join("Cargo.toml"), manifest).unwrap();

    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".into());
    let output = Command::new(cargo)
        .current_dir(&work)
        .args(["check", "--bins", "--keep-going", "--quiet", "--message-format=json"])
        .env("CARGO_TARGET_DIR", work.join("target"))
        .env_remove("RUSTFLAGS")
        .output()
        .expect("run cargo");

    let mut outcome = Outcome {
        success: output.status.success(),
        errors: BTreeMap::new(),
        compiled: Vec::new(),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
    };
    // Messages about the fixtures' own package, not its dependencies.
    let manifest_path = work.join("Cargo.toml");
    let ours = |msg: &serde_json::Value| msg["manifest_path"].as_str().map(Path::new) == Some(manifest_path.as_path());
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let Ok(msg) = serde_json::from_str::<serde_json::Value>(line) else { continue };
        if !ours(&msg) {
            continue;
        }
        let target = msg["target"]["name"].as_str().unwrap_or("").to_string();
        if msg["reason"] == "compiler-artifact" {
            outcome.compiled.push(target);
            continue;
        }
        let diag = &msg["message"];
        if msg["reason"] != "compiler-message" || diag["level"] != "error" {
            continue;
        }
        let Some(primary) = diag["spans"].as_array().and_then(|s| s.iter().find(|s| s["is_primary"] == true)) else {
            continue; // "aborting due to ..." and other summaries
        };
        outcome.errors.entry(target).or_default().push(Reported {
            line: primary["line_start"].as_u64().unwrap(),
            col: primary["column_start"].as_u64().unwrap(),
            line_end: primary["line_end"].as_u64().unwrap(),
            col_end: primary["column_end"].as_u64().unwrap(),
            rendered: diag["rendered"].as_str().unwrap_or("").to_string(),
        });
    }
    outcome
}

/// Compiles the fixtures as the binaries of the generated package `package` (with `extra_dependencies`
/// added to its manifest, `$ROOT` standing for the repository), and fails with every difference between the
/// errors reported and the errors annotated.
pub fn check(package: &str, fixtures: &[Fixture], extra_dependencies: &str) {
    let mut outcome = run(package, fixtures, extra_dependencies);
    let mut problems = Vec::new();
    for f in fixtures {
        let got = outcome.errors.remove(&f.name).unwrap_or_default();
        if let Some(e) = f.first.map(|i| &f.expected[i]) {
            if !got.first().is_some_and(|r| r.meets(e)) {
                let (file, at) = (f.path.display(), place(e));
                problems.push(format!("{file}:{at}: expected the first error to contain {:?}", e.text));
            }
        }
        for e in &f.expected {
            if !got.iter().any(|r| r.meets(e)) {
                problems.push(format!("{}:{}: expected an error containing {:?}", f.path.display(), place(e), e.text));
            }
        }
        for r in got.iter().filter(|r| !f.expected.iter().any(|e| r.meets(e))) {
            let (file, line, col, line_end, col_end) = (f.path.display(), r.line, r.col, r.line_end, r.col_end);
            problems.push(format!("{file}:{line}:{col}: unexpected error (to {line_end}:{col_end}):\n{}", r.rendered));
        }
        if f.expected.is_empty() && !outcome.compiled.contains(&f.name) {
            problems.push(format!("{}: expects no error, but the compiler did not finish it", f.path.display()));
        }
    }
    for (target, errors) in &outcome.errors {
        problems.push(format!("{} errors in `{target}`, which is no fixture", errors.len()));
    }
    let all_compile = fixtures.iter().all(|f| f.expected.is_empty());
    if outcome.success != all_compile {
        problems.push(format!(
            "cargo {} although {} fixtures expect errors",
            if outcome.success { "succeeded" } else { "failed" },
            if all_compile { "no" } else { "some" },
        ));
    }
    assert!(problems.is_empty(), "{}\n\ncargo's standard error:\n{}", problems.join("\n"), outcome.stderr);
}

#[cfg(test)]
mod tests {
    use super::*;

    fn at(line: u64, col: u64, text: &str) -> Expected {
        Expected { line, col, end_col: None, text: text.into() }
    }

    fn span(line: u64, col: u64, end_col: u64, text: &str) -> Expected {
        Expected { line, col, end_col: Some(end_col), text: text.into() }
    }

    #[test]
    fn annotations_name_the_line_above_and_the_carets_column() {
        let source = "fn main() {\n    let x: u32 = \"é\";\n//~              ^ mismatched types\n//~ ^ second\n\n  //~  ^ indented\n}\n";
        assert_eq!(
            expectations(source),
            Ok(vec![at(2, 18, "mismatched types"), at(2, 5, "second"), at(5, 8, "indented")])
        );
        // Characters, not bytes: the caret under the `;` after a two-byte character.
        assert_eq!(expectations("let s = \"é\";\n//~        ^ x\n"), Ok(vec![at(1, 12, "x")]));
        assert_eq!(annotation(12, "x"), "//~        ^ x");
        assert_eq!(
            expectations("a\n//~ oops\n").unwrap_err(),
            "line 2: an annotation needs `^` under the error's column"
        );
        assert_eq!(expectations("//~ ^ x\n").unwrap_err(), "line 1: an annotation needs a line above it");
        assert_eq!(expectations("a\n//~ ^\n").unwrap_err(), "line 2: an annotation needs the error's text after `^`");
        // A marker after code is no annotation.
        assert_eq!(expectations("let a = 1; //~ ^ x\n"), Ok(vec![]));
    }

    #[test]
    fn carets_under_a_span_give_its_end_too() {
        let source = "    a: [bool; 4],\n//~    ^^^^^^^^^ not shared\n//~    ^ starts here\n//~         ^^ ^ b\n";
        assert_eq!(
            expectations(source),
            Ok(vec![span(1, 8, 17, "not shared"), at(1, 8, "starts here"), span(1, 13, 15, "^ b")])
        );
        let reported =
            |line_end, col_end| Reported { line: 1, col: 8, line_end, col_end, rendered: "not shared".into() };
        let whole = span(1, 8, 17, "not shared");
        assert!(reported(1, 17).meets(&whole));
        // An error that ends at the group's opening bracket, or runs on to another line, is not the one expected.
        assert!(!reported(1, 9).meets(&whole));
        assert!(!reported(2, 17).meets(&whole));
        // Without an end, any end will do.
        assert!(reported(1, 9).meets(&at(1, 8, "not shared")));
        assert_eq!(place(&whole), "1:8-17");
    }
}
