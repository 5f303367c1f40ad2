//! The shader check, fuzzed: random shaders made from the derived declarations of a few Rust types, by
//! spellings that mean the same (blanks and comments anywhere between tokens, attribute values as other
//! expressions) and by drifts (members swapped, removed, added, renamed, retyped, attributes changed). For
//! every shader the check returns without a panic, and where naga parses the shader its verdict is the
//! verdict of a comparison of naga's own IR: the shader's root struct, with everything it reaches, against
//! the IR of the derived declarations.
//!
//! `cargo test` runs a fixed number of cases; the test command runs it for `BK_FUZZ_SECONDS`
//! (`BK_CHECK_FUZZ_SECONDS` here) with a seed of its own, and prints what it ran.
#![cfg(any(feature = "naga", feature = "naga-30"))]

// The naga that the check uses: wgpu's previous line's when `naga-30` is on alone.
#[cfg(all(feature = "naga-30", not(feature = "naga")))]
extern crate naga_30 as naga;

use std::fmt::Write;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::time::{Duration, Instant};

use bufkit::naga::check;
use bufkit::{wgsl_declarations, ArrayLength, Mat3x2, ShaderType, Vec3, Vec4, WgslStruct};

#[derive(ShaderType, WgslStruct)]
struct Particle {
    position: Vec3<f32>,
    mass: f32,
    velocity: Vec3<f32>,
}

#[derive(ShaderType, WgslStruct)]
struct Particles {
    count: u32,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}

#[derive(ShaderType, WgslStruct)]
struct Wide {
    #[shader(align(32))]
    a: f32,
    b: u32,
}

#[derive(ShaderType, WgslStruct)]
struct Holder {
    x: f32,
    wide: Wide,
    #[shader(size(20))]
    y: u32,
    many: [Wide; 2],
    grid: [[Vec4<f32>; 2]; 3],
}

#[derive(ShaderType, WgslStruct)]
struct Samples {
    length: ArrayLength,
    #[shader(align(16))]
    scale: f32,
    #[shader(size(runtime))]
    items: Vec<[Mat3x2<f32>; 2]>,
}

/// splitmix64.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    fn chance(&mut self, percent: u64) -> bool {
        self.next() % 100 < percent
    }
}

/// naga's IR of a type, written out: everything a shader reads of it (member names, types, offsets, struct
/// spans, array strides and counts, struct names below the root). Nothing of bufkit's takes part.
fn ir(module: &naga::Module, ty: naga::Handle<naga::Type>, depth: usize, out: &mut String) {
    let t = &module.types[ty];
    if depth > 16 {
        out.push('…');
        return;
    }
    match &t.inner {
        naga::TypeInner::Struct { members, span } => {
            if depth > 0 {
                let _ = write!(out, "{}", t.name.as_deref().unwrap_or(""));
            }
            let _ = write!(out, "{{span {span}");
            for m in members {
                let _ = write!(out, ", {} @{}: ", m.name.as_deref().unwrap_or(""), m.offset);
                ir(module, m.ty, depth + 1, out);
            }
            out.push('}');
        }
        naga::TypeInner::Array { base, size, stride } => {
            let _ = write!(out, "array[{size:?} stride {stride}](");
            ir(module, *base, depth + 1, out);
            out.push(')');
        }
        other => {
            let _ = write!(out, "{other:?}");
        }
    }
}

fn root_ir(source: &str, name: &str) -> Option<String> {
    let module = naga::front::wgsl::parse_str(source).ok()?;
    let mut roots = module
        .types
        .iter()
        .filter(|(_, t)| t.name.as_deref() == Some(name) && matches!(t.inner, naga::TypeInner::Struct { .. }));
    let (handle, _) = roots.next()?;
    let mut out = String::new();
    ir(&module, handle, 0, &mut out);
    Some(out)
}

/// Blanks and comments that naga reads as blanks.
fn blank(rng: &mut Rng) -> &'static str {
    const BLANKS: &[&str] =
        &[" ", "\n", "\t", " /* ) , { } < > @ */ ", "/* a /* nested */ one */", " // ) ,\n", "\r\n"];
    BLANKS[rng.below(BLANKS.len())]
}

/// An expression naga evaluates to `v`.
fn spell_value(v: u64, rng: &mut Rng) -> String {
    match rng.below(7) {
        0 => format!("{v}u"),
        1 => format!("0x{v:x}"),
        2 => format!("({v})"),
        3 if v > 1 => format!("{} * 2", v / 2),
        4 if v > 1 => format!("(1 << {})", v.trailing_zeros()),
        5 => format!("{v}i"),
        _ => v.to_string(),
    }
}

/// One member line of a declaration: `    @align(16) @size(20) name: type,`.
#[derive(Clone)]
struct Member {
    align: Option<u64>,
    size: Option<u64>,
    name: String,
    ty: String,
}

#[derive(Clone)]
struct Decl {
    name: String,
    members: Vec<Member>,
}

fn parse_declarations(text: &str) -> Vec<Decl> {
    let mut out = Vec::new();
    for block in text.split("struct ").skip(1) {
        let (name, body) = block.split_once(" {\n").unwrap();
        let mut members = Vec::new();
        for line in body.lines().filter(|l| l.starts_with("    ")) {
            let mut m = Member { align: None, size: None, name: String::new(), ty: String::new() };
            let mut rest = line.trim().trim_end_matches(',');
            while let Some(r) = rest.strip_prefix('@') {
                let (attr, after) = r.split_once(") ").unwrap();
                let (key, value) = attr.split_once('(').unwrap();
                let value = value.parse().unwrap();
                if key == "align" {
                    m.align = Some(value);
                } else {
                    m.size = Some(value);
                }
                rest = after;
            }
            let (name, ty) = rest.split_once(": ").unwrap();
            m.name = name.to_string();
            m.ty = ty.to_string();
            members.push(m);
        }
        out.push(Decl { name: name.to_string(), members });
    }
    out
}

/// Drifts: each changes what the shader reads, or may.
fn drift(decls: &mut [Decl], rng: &mut Rng) {
    let d = rng.below(decls.len());
    let decl = &mut decls[d];
    let n = decl.members.len();
    let i = rng.below(n);
    match rng.below(9) {
        0 if n > 1 => decl.members.swap(i, (i + 1) % n),
        1 if n > 1 => {
            decl.members.remove(i);
        }
        2 => decl.members.insert(i, Member { align: None, size: None, name: "extra".into(), ty: "f32".into() }),
        3 => decl.members[i].name.push('x'),
        4 => {
            let ty = &mut decl.members[i].ty;
            *ty = match ty.as_str() {
                "f32" => "u32".into(),
                "u32" => "i32".into(),
                "vec3<f32>" => "vec4<f32>".into(),
                _ => "f32".into(),
            };
        }
        5 => decl.members[i].align = Some(decl.members[i].align.map_or(64, |a| a * 2)),
        6 => decl.members[i].align = None,
        7 => decl.members[i].size = Some(decl.members[i].size.unwrap_or(64) + 4),
        _ => {
            let ty = &mut decl.members[i].ty;
            if let Some(k) = ty.rfind(", ") {
                ty.insert(k + 2, '1');
            }
        }
    }
}

fn render(decls: &[Decl], rng: &mut Rng) -> String {
    let mut s = String::new();
    if rng.chance(30) {
        s.push_str("const K: u32 = 4u;\n");
    }
    for d in decls {
        let _ = write!(s, "struct{}{}{}{{", blank(rng), d.name, if rng.chance(30) { blank(rng) } else { " " });
        for m in &d.members {
            s.push_str(blank(rng));
            for (key, value) in [("align", m.align), ("size", m.size)] {
                let Some(v) = value else { continue };
                s.push('@');
                if rng.chance(20) {
                    s.push_str(blank(rng));
                }
                s.push_str(key);
                if rng.chance(20) {
                    s.push_str(blank(rng));
                }
                let spelled = if rng.chance(10) && v % 4 == 0 && s.starts_with("const K") {
                    format!("K * {}", v / 4)
                } else {
                    spell_value(v, rng)
                };
                let _ = write!(
                    s,
                    "({}{}{}) ",
                    if rng.chance(20) { blank(rng) } else { "" },
                    spelled,
                    if rng.chance(20) { blank(rng) } else { "" }
                );
            }
            let _ = write!(s, "{}{}:{}{},", m.name, if rng.chance(20) { blank(rng) } else { "" }, blank(rng), m.ty);
        }
        s.push_str(blank(rng));
        s.push_str("}\n");
    }
    s
}

/// One random byte-level edit, for shaders naga may refuse or read as something else.
fn mangle(s: &mut String, rng: &mut Rng) {
    if s.is_empty() {
        return;
    }
    let mut at = rng.below(s.len());
    while !s.is_char_boundary(at) {
        at -= 1;
    }
    const BITS: &[&str] =
        &["}", "{", ",", "@", "(", ")", "<", ">", "struct X { a: f32 }", "0", ":", "array<f32>", "/*"];
    if rng.chance(50) {
        s.insert_str(at, BITS[rng.below(BITS.len())]);
    } else {
        let mut end = (at + 1 + rng.below(8)).min(s.len());
        while !s.is_char_boundary(end) {
            end += 1;
        }
        s.replace_range(at..end, "");
    }
}

type Checker = fn(&str, &str) -> Result<(), bufkit::naga::Mismatch>;

struct Target {
    name: &'static str,
    declarations: String,
    check: Checker,
}

#[derive(Default)]
struct Tally {
    cases: u64,
    parsed: u64,
    agreeing: u64,
}

fn run_case(target: &Target, seed: u64, tally: &mut Tally) -> Result<(), String> {
    let mut rng = Rng(seed);
    let mut decls = parse_declarations(&target.declarations);
    let drifts = if rng.chance(40) { 0 } else { 1 + rng.below(2) };
    for _ in 0..drifts {
        drift(&mut decls, &mut rng);
    }
    let mut shader = render(&decls, &mut rng);
    if rng.chance(15) {
        mangle(&mut shader, &mut rng);
    }
    tally.cases += 1;
    let verdict = catch_unwind(AssertUnwindSafe(|| (target.check)(&shader, target.name)))
        .map_err(|_| format!("the check panicked on\n{shader}"))?;
    let Some(shader_ir) = root_ir(&shader, target.name) else {
        return match verdict {
            Err(_) => Ok(()),
            Ok(()) => Err(format!("the check passed a shader without a struct naga reads\n{shader}")),
        };
    };
    tally.parsed += 1;
    let agree = root_ir(&target.declarations, target.name).unwrap() == shader_ir;
    if agree {
        tally.agreeing += 1;
    }
    match (agree, verdict) {
        (true, Ok(())) | (false, Err(_)) => Ok(()),
        (true, Err(e)) => Err(format!("naga's IR agrees, the check says\n{e}\n{shader}")),
        (false, Ok(())) => Err(format!("naga's IR differs, the check passed\n{shader}")),
    }
}

fn targets() -> Vec<Target> {
    fn target<T: WgslStruct>(check: Checker) -> Target {
        Target { name: T::WGSL_NAME, declarations: wgsl_declarations::<T>(), check }
    }
    vec![
        target::<Particles>(check::<Particles>),
        target::<Holder>(check::<Holder>),
        target::<Samples>(check::<Samples>),
    ]
}

#[test]
fn every_verdict_is_naga_s_and_no_shader_panics_the_check() {
    let budget = std::env::var("BK_CHECK_FUZZ_SECONDS").ok().and_then(|s| s.parse::<u64>().ok());
    let seed0 = std::env::var("BK_CHECK_FUZZ_SEED").ok().and_then(|s| s.parse::<u64>().ok()).unwrap_or(1);
    let targets = targets();
    let start = Instant::now();
    let mut tally = Tally::default();
    let mut failures = Vec::new();
    let mut k = 0u64;
    loop {
        let done = match budget {
            Some(seconds) => start.elapsed() >= Duration::from_secs(seconds),
            None => k >= 600,
        };
        if done || failures.len() >= 5 {
            break;
        }
        let target = &targets[(k % targets.len() as u64) as usize];
        let seed = seed0.wrapping_mul(0x1_0000_0001).wrapping_add(k);
        if let Err(e) = run_case(target, seed, &mut tally) {
            failures.push(format!("case {k} (`{}`, seed {seed}): {e}", target.name));
        }
        k += 1;
    }
    println!(
        "check fuzz: {} cases, {} parsed by naga, {} agreeing with the Rust type, {} failures",
        tally.cases,
        tally.parsed,
        tally.agreeing,
        failures.len()
    );
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
    // Both verdicts must be reached, or the fuzzing shows nothing.
    assert!(
        tally.agreeing > 0 && tally.parsed > tally.agreeing,
        "{} parsed, {} agreeing",
        tally.parsed,
        tally.agreeing
    );
}
