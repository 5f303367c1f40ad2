//! The generator's limits as the real compiler meets them: the nesting limit's error at its token when the
//! tokens come from the compiler (also inside a `macro_rules` fragment, whose invisible group is a level
//! of its own), and what stays within the limits compiling with the layout it should have: the deepest
//! type, long literals, a thousand fields (WGSL's own limit is 1,023 members), a thousand parameters.
//!
//! The fixtures are written out here (their lines are long) as the binaries of one generated package, which
//! one `cargo check` compiles; every error must be expected and every expectation met.

use std::collections::BTreeMap;
use std::fs;
use std::path::Path;
use std::process::Command;

const LIMIT: usize = 256;
const MESSAGE: &str = "nesting exceeds the limit of 256 levels";

struct Fixture {
    name: &'static str,
    source: String,
    /// (line, column, text) of every error, 1-based.
    errors: Vec<(u64, u64, &'static str)>,
}

fn nested(open: &str, inner: &str, close: &str, n: usize) -> String {
    format!("{}{inner}{}", open.repeat(n), close.repeat(n))
}

fn fixtures() -> Vec<Fixture> {
    let head = "#![allow(unused_parens, dead_code)]\nuse bufkit::ShaderType;\n";
    let mut list = Vec::new();

    // 255 parentheses and the u32 inside: 256 levels. The struct compiles and is a u32.
    list.push(Fixture {
        name: "at_the_limit",
        source: format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    a: {},\n}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.min_size().get() == 4);\nfn main() {{}}\n",
            nested("(", "u32", ")", LIMIT - 1)
        ),
        errors: vec![],
    });

    // One more, and 10,000: the error at the token that begins level 257 (the u32, then the 257th `(`),
    // and nothing else. Line 5 holds the field, whose type starts at column 8.
    let past = |n: usize| {
        format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    a: {},\n}}\nfn main() {{}}\n",
            nested("(", "u32", ")", n)
        )
    };
    list.push(Fixture { name: "past_the_limit", source: past(LIMIT), errors: vec![(5, 8 + LIMIT as u64, MESSAGE)] });
    list.push(Fixture {
        name: "far_past_the_limit",
        source: past(10_000),
        errors: vec![(5, 8 + LIMIT as u64, MESSAGE)],
    });

    // Through `$t:ty` the type arrives in an invisible group, one level more: 254 parentheses fit, 255 do
    // not, and the error points at the u32 where the macro was called.
    list.push(Fixture {
        name: "through_a_macro",
        source: format!(
            "{head}macro_rules! s {{ ($name:ident, $t:ty) => {{ #[derive(ShaderType)] struct $name {{ a: $t }} }} }}\n\
             s!(A, {});\ns!(B, {});\n\
             const _: () = assert!(<A as ShaderType>::METADATA.min_size().get() == 4);\nfn main() {{}}\n",
            nested("(", "u32", ")", LIMIT - 2),
            nested("(", "u32", ")", LIMIT - 1),
        ),
        errors: vec![(5, 7 + (LIMIT - 1) as u64, MESSAGE)],
    });

    // A megabyte of documentation and an attribute value of 100,000 digits.
    list.push(Fixture {
        name: "long_literals",
        source: format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    #[doc = \"{}\"]\n    #[shader(align({}16))]\n    a: u32,\n}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.alignment().get() == 16);\nfn main() {{}}\n",
            "x".repeat(1 << 20),
            "0".repeat(100_000),
        ),
        errors: vec![],
    });

    // A thousand fields, laid out one after another.
    let fields: String = (0..1000).map(|i| format!("    f{i}: u32,\n")).collect();
    list.push(Fixture {
        name: "a_thousand_fields",
        source: format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n{fields}}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.min_size().get() == 4000);\n\
             const _: () = assert!(<S as ShaderType>::METADATA.extra.offsets[999] == 3996);\nfn main() {{}}\n"
        ),
        errors: vec![],
    });

    // A thousand const parameters.
    let params: Vec<String> = (0..1000).map(|i| format!("const N{i}: usize")).collect();
    list.push(Fixture {
        name: "a_thousand_parameters",
        source: format!(
            "{head}#[derive(ShaderType)]\nstruct S<{}> {{\n    a: [u32; N999],\n}}\n\
             fn main() {{}}\n",
            params.join(", ")
        ),
        errors: vec![],
    });
    list
}

#[test]
fn the_compiler_meets_the_limits_where_they_are() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let work = root.join("..").join("target").join("compile-fixtures").join("limits");
    let src = work.join("src");
    fs::create_dir_all(&src).unwrap();
    let bufkit = root.join("..").join("bufkit").canonicalize().unwrap();
    let mut manifest = format!(
        "[package]\nname = \"bufkit-limit-fixtures\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [workspace]\n\n[dependencies]\nbufkit = {{ path = {:?} }}\n",
        bufkit.to_str().unwrap()
    );
    let fixtures = fixtures();
    for f in &fixtures {
        let path = src.join(format!("{}.rs", f.name));
        fs::write(&path, &f.source).unwrap();
        manifest.push_str(&format!("\n[[bin]]\nname = {:?}\npath = {:?}\n", f.name, path.to_str().unwrap()));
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

    let mut reported: BTreeMap<String, Vec<(u64, u64, String)>> = BTreeMap::new();
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let Ok(msg) = serde_json::from_str::<serde_json::Value>(line) else { continue };
        if msg["reason"] != "compiler-message" || msg["message"]["level"] != "error" {
            continue;
        }
        let diag = &msg["message"];
        let Some(primary) = diag["spans"].as_array().and_then(|s| s.iter().find(|s| s["is_primary"] == true)) else {
            continue;
        };
        reported.entry(msg["target"]["name"].as_str().unwrap_or("").to_string()).or_default().push((
            primary["line_start"].as_u64().unwrap(),
            primary["column_start"].as_u64().unwrap(),
            diag["message"].as_str().unwrap_or("").to_string(),
        ));
    }

    let mut problems = Vec::new();
    for f in &fixtures {
        let got = reported.remove(f.name).unwrap_or_default();
        for &(line, col, text) in &f.errors {
            if !got.iter().any(|(l, c, m)| *l == line && *c == col && m.contains(text)) {
                problems.push(format!("{}: expected {line}:{col}: {text}", f.name));
            }
        }
        for (l, c, m) in &got {
            if !f.errors.iter().any(|&(line, col, text)| *l == line && *c == col && m.contains(text)) {
                problems.push(format!("{}: unexpected error at {l}:{c}: {m}", f.name));
            }
        }
    }
    assert!(problems.is_empty(), "{}\n{}", problems.join("\n"), String::from_utf8_lossy(&output.stderr));
}
