//! The compiler rejects the fixtures in `tests/fail/` with exactly the errors each one lists at its end, at
//! the line and column given. A fixture ends in lines of the form
//!
//! ```text
//! // expect: LINE:COL: TEXT
//! ```
//!
//! where `TEXT` must appear in the rendered diagnostic (message, labels or notes) of an error whose primary
//! span starts at `LINE:COL`. Every expectation must be met by at least one error (the compiler may report
//! one fault at several items), and every error must meet an expectation.
//!
//! All fixtures are checked by one `cargo check` of a generated package whose binaries are the fixture
//! files, so the library is compiled once.

use std::collections::BTreeMap;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Expected {
    line: u64,
    col: u64,
    text: String,
}

fn expectations(source: &str) -> Vec<Expected> {
    source
        .lines()
        .filter_map(|l| l.trim().strip_prefix("// expect:"))
        .map(|rest| {
            let rest = rest.trim();
            let mut parts = rest.splitn(3, ':');
            let line = parts.next().unwrap().trim().parse().expect("line number");
            let col = parts.next().unwrap().trim().parse().expect("column number");
            let text = parts.next().unwrap_or("").trim().to_string();
            Expected { line, col, text }
        })
        .collect()
}

struct Reported {
    line: u64,
    col: u64,
    rendered: String,
}

/// Each fixture's file and expected errors, and the errors reported per fixture, by fixture name.
type Fixtures = BTreeMap<String, (PathBuf, Vec<Expected>)>;
type Reports = BTreeMap<String, Vec<Reported>>;

fn run_fixtures(dir: &str, extra_dependencies: &str) -> (Fixtures, Reports) {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let fixture_dir = root.join(dir);
    let mut fixtures = BTreeMap::new();
    for entry in fs::read_dir(&fixture_dir).unwrap() {
        let path = entry.unwrap().path();
        if path.extension().and_then(|e| e.to_str()) != Some("rs") {
            continue;
        }
        let name = path.file_stem().unwrap().to_str().unwrap().replace('-', "_");
        let source = fs::read_to_string(&path).unwrap();
        fixtures.insert(name, (path, expectations(&source)));
    }
    assert!(!fixtures.is_empty(), "no fixtures in {}", fixture_dir.display());

    let work = root.join("..").join("target").join("compile-fixtures").join(dir);
    fs::create_dir_all(&work).unwrap();
    let bufkit = root.join("..").join("bufkit").canonicalize().unwrap();
    let mut manifest = format!(
        "[package]\nname = \"bufkit-fixtures\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [workspace]\n# One feature set per package, so that a feature asked of the generator reaches the derive's copy.\nresolver = \"1\"\n\n[dependencies]\nbufkit = {{ path = {:?} }}\n{}\n",
        bufkit.to_str().unwrap(),
        extra_dependencies.replace("$ROOT", root.join("..").canonicalize().unwrap().to_str().unwrap()),
    );
    for (name, (path, _)) in &fixtures {
        manifest.push_str(&format!("\n[[bin]]\nname = {:?}\npath = {:?}\n", name, path.to_str().unwrap()));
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

    let mut reported: BTreeMap<String, Vec<Reported>> = BTreeMap::new();
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let Ok(msg) = serde_json::from_str::<serde_json::Value>(line) else { continue };
        if msg["reason"] != "compiler-message" {
            continue;
        }
        let target = msg["target"]["name"].as_str().unwrap_or("").to_string();
        let diag = &msg["message"];
        if diag["level"] != "error" {
            continue;
        }
        let Some(primary) = diag["spans"].as_array().and_then(|s| s.iter().find(|s| s["is_primary"] == true))
        else {
            continue; // "aborting due to ..." and other summaries
        };
        reported.entry(target).or_default().push(Reported {
            line: primary["line_start"].as_u64().unwrap(),
            col: primary["column_start"].as_u64().unwrap(),
            rendered: diag["rendered"].as_str().unwrap_or("").to_string(),
        });
    }
    (fixtures, reported)
}

#[test]
fn fixtures_fail_with_their_errors_at_their_tokens() {
    check("fail", "");
}

/// A broken invariant inside the generator reaches the compiler as the derive's own error, with its message,
/// instead of taking the compiler down. The switch that provokes it exists only in this test's build.
#[test]
fn an_internal_failure_is_the_derives_error() {
    check(
        "internal-failure",
        "bufkit_derive_impl = { path = \"$ROOT/bufkit_derive_impl\", features = [\"internal-failure-test\"] }",
    );
}

fn check(dir: &str, extra_dependencies: &str) {
    let (fixtures, mut reported) = run_fixtures(dir, extra_dependencies);
    let mut problems = Vec::new();
    for (name, (path, expected)) in &fixtures {
        assert!(!expected.is_empty(), "{} lists no expected error", path.display());
        let got = reported.remove(name).unwrap_or_default();
        let meets = |r: &Reported, e: &Expected| r.line == e.line && r.col == e.col && r.rendered.contains(&e.text);
        for e in expected {
            if !got.iter().any(|r| meets(r, e)) {
                problems.push(format!("{}:{}:{}: expected an error containing {:?}", path.display(), e.line, e.col, e.text));
            }
        }
        for r in got.iter().filter(|r| !expected.iter().any(|e| meets(r, e))) {
            problems.push(format!("{}:{}:{}: unexpected error:\n{}", path.display(), r.line, r.col, r.rendered));
        }
    }
    assert!(problems.is_empty(), "{}", problems.join("\n"));
}
