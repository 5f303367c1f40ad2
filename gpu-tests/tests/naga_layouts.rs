//! bufkit's derived layouts against naga's layouter, and bufkit's uniform checks against naga's validator,
//! on a few hundred seeded struct shapes (see `src/shapes.rs`).

use std::panic::{catch_unwind, AssertUnwindSafe};

use bufkit::ShaderType;
use bufkit_gpu_tests::naga_layout::{
    compare_layouts, parse_bufkit_fault, struct_layouts, uniform_verdict, DerivedLayout, UniformFault,
};
use bufkit_gpu_tests::shapes::{generate, Shape, Ty, COUNT, SEED};

/// One generated shape: its WGSL, the layouts of its derived structs, and the derived top struct's
/// uniform check.
pub struct Case {
    pub name: &'static str,
    pub wgsl: &'static str,
    pub layouts: fn() -> Vec<DerivedLayout>,
    pub uniform_check: fn(),
    /// The WGSL declarations derived from the Rust structs (`WgslStruct`), the top struct's with the
    /// structs it uses.
    pub declarations: fn() -> String,
    /// `bufkit::naga::check` of the Rust top struct against a shader.
    pub check: fn(&str) -> Result<(), bufkit::naga::Mismatch>,
    pub runtime_sized: bool,
    /// How many uniform rules the shape breaks, by the generator's model; the reasons are compared only
    /// where exactly one is broken, since naga and bufkit need not find several in the same order.
    pub model_faults: usize,
}

macro_rules! derived {
    ($t:ident, $n:literal) => {
        DerivedLayout {
            name: stringify!($t),
            min_size: <$t as ::bufkit::ShaderType>::METADATA.min_size().get(),
            offsets: (0..$n).map(|i| <$t as ::bufkit::ShaderType>::METADATA.offset(i)).collect(),
        }
    };
}

// Written by `gen-shapes`, one case a line; not formatted by hand or by rustfmt.
#[rustfmt::skip]
#[path = "shapes/generated.rs"]
mod generated;

/// bufkit's verdict: the uniform check's panic message, read back as a fault.
fn bufkit_verdict(check: fn()) -> Result<(), UniformFault> {
    catch_unwind(AssertUnwindSafe(check)).map_err(|payload| {
        let message = payload
            .downcast_ref::<String>()
            .cloned()
            .or_else(|| payload.downcast_ref::<&str>().map(|s| s.to_string()))
            .unwrap_or_else(|| "a panic without a message".to_string());
        parse_bufkit_fault(&message)
    })
}

#[test]
fn every_generated_layout_matches_naga() {
    let mut failures = Vec::new();
    for case in generated::CASES {
        let naga = struct_layouts(case.wgsl).unwrap_or_else(|e| panic!("{}: naga refuses its WGSL: {e}", case.name));
        if let Err(e) = compare_layouts(&naga, &(case.layouts)()) {
            failures.push(format!("{}: {e}\n{}", case.name, case.wgsl));
        }
    }
    assert!(
        failures.is_empty(),
        "{} of {} shapes differ:\n{}",
        failures.len(),
        generated::CASES.len(),
        failures.join("\n")
    );
}

#[test]
fn uniform_verdicts_and_reasons_match_naga() {
    let mut failures = Vec::new();
    let (mut refused, mut compared_reasons) = (0, 0);
    for case in generated::CASES {
        let naga = uniform_verdict(case.wgsl, "Top");
        let ours = bufkit_verdict(case.uniform_check);
        if naga.is_err() {
            refused += 1;
        }
        let agree = match (&naga, &ours) {
            (Ok(()), Ok(())) => true,
            (Err(n), Err(b)) if case.model_faults == 1 => {
                compared_reasons += 1;
                n == b
            }
            (Err(_), Err(_)) => true,
            _ => false,
        };
        if !agree {
            failures.push(format!("{}: naga {naga:?}, bufkit {ours:?}\n{}", case.name, case.wgsl));
        }
    }
    assert!(
        failures.is_empty(),
        "{} of {} verdicts differ:\n{}",
        failures.len(),
        generated::CASES.len(),
        failures.join("\n")
    );
    assert!(refused > 0 && compared_reasons > 0, "refused {refused}, reasons compared {compared_reasons}");
}

/// The comparison itself must be able to fail: the same derived struct against a declaration in which
/// one field sits one scalar further on.
#[test]
fn a_field_moved_by_one_scalar_is_caught() {
    #[derive(ShaderType)]
    struct Moved {
        a: u32,
        b: u32,
        c: bufkit::Vec4<f32>,
    }
    let derived = vec![derived!(Moved, 3)];
    let right = struct_layouts("struct Moved { a: u32, b: u32, c: vec4<f32> }").unwrap();
    let wrong = struct_layouts("struct Moved { a: u32, @align(8) b: u32, c: vec4<f32> }").unwrap();
    assert_eq!(compare_layouts(&right, &derived), Ok(()));
    assert_eq!(compare_layouts(&wrong, &derived), Err("Moved.b: naga offset 8, bufkit offset 4".to_string()));
}

/// The declarations derived from the Rust structs parse in naga and lay out as the structs' `METADATA` does,
/// struct for struct as the generator's own WGSL does; and the shader check finds both agreeing with the
/// Rust types.
#[test]
fn derived_declarations_lay_out_as_the_derived_structs() {
    let mut failures = Vec::new();
    for case in generated::CASES {
        let derived = (case.declarations)();
        let mut naga = match struct_layouts(&derived) {
            Ok(n) => n,
            Err(e) => {
                failures.push(format!("{}: naga refuses the derived declarations: {e}\n{derived}", case.name));
                continue;
            }
        };
        // The declarations hold the structs that `Top` uses, dependencies first, in an order of their own;
        // the generator's WGSL holds every struct of the shape in its order.
        naga.sort_by(|a, b| a.name.cmp(&b.name));
        let used = |name: &str| naga.iter().any(|n| n.name == name);
        let mut layouts: Vec<DerivedLayout> = (case.layouts)().into_iter().filter(|l| used(l.name)).collect();
        layouts.sort_by(|a, b| a.name.cmp(b.name));
        if !used("Top") || naga.len() != layouts.len() {
            failures.push(format!("{}: derived declarations of other structs than the shape's\n{derived}", case.name));
            continue;
        }
        if let Err(e) = compare_layouts(&naga, &layouts) {
            failures.push(format!("{}: {e}\n{derived}", case.name));
        }
        // The same structs, members and layouts as the generator's hand-made WGSL: names, offsets, sizes.
        let mut written: Vec<_> = struct_layouts(case.wgsl).unwrap().into_iter().filter(|w| used(&w.name)).collect();
        written.sort_by(|a, b| a.name.cmp(&b.name));
        if naga != written {
            failures.push(format!("{}: derived {naga:?}\nwritten {written:?}\n{derived}", case.name));
        }
        for wgsl in [derived.as_str(), case.wgsl] {
            if let Err(e) = (case.check)(wgsl) {
                failures.push(format!("{}: {e}\n{wgsl}", case.name));
            }
        }
    }
    assert!(
        failures.is_empty(),
        "{} of {} shapes differ:\n{}",
        failures.len(),
        generated::CASES.len(),
        failures.join("\n")
    );
}

/// The structs of a shape that its top struct reaches (through members, fixed and runtime-sized arrays).
fn reached(shape: &Shape) -> Vec<usize> {
    fn element(ty: &Ty) -> Option<usize> {
        match ty {
            Ty::Struct(i) => Some(*i),
            Ty::Array(e, _) | Ty::Runtime(e) => element(e),
            _ => None,
        }
    }
    let top = shape.structs.len() - 1;
    let mut out = vec![top];
    let mut k = 0;
    while k < out.len() {
        for f in &shape.structs[out[k]].fields {
            if let Some(i) = element(&f.ty) {
                if !out.contains(&i) {
                    out.push(i);
                }
            }
        }
        k += 1;
    }
    out
}

/// The struct that a line's path (`Top.f2_1[].f0_3`) ends in, walked through the shape, with the member named
/// last.
fn struct_at(shape: &Shape, path: &str) -> Option<(usize, String)> {
    let mut steps = path.strip_prefix("Top.")?.split('.').collect::<Vec<_>>();
    let last = steps.pop()?.to_string();
    let mut at = shape.structs.len() - 1;
    for step in steps {
        let field = shape.structs[at].fields.iter().find(|f| f.name == step.trim_end_matches("[]"))?;
        let mut ty = &field.ty;
        while let Ty::Array(e, _) | Ty::Runtime(e) = ty {
            ty = e;
        }
        let Ty::Struct(i) = ty else { return None };
        at = *i;
    }
    Some((at, last))
}

/// One drift planted in each shape's derived declarations, in a struct the top struct reaches (a member
/// renamed, or a scalar member retyped), is found, and its line's path leads from `Top` to that member.
#[test]
fn one_planted_drift_per_shape_is_found_where_it_was_planted() {
    let shapes = generate(SEED, COUNT);
    let mut failures = Vec::new();
    let mut deep = 0;
    for (k, (shape, case)) in shapes.iter().zip(generated::CASES).enumerate() {
        let structs = reached(shape);
        let s = structs[k % structs.len()];
        let def = &shape.structs[s];
        let field = &def.fields[(k / structs.len()) % def.fields.len()];
        let derived = (case.declarations)();
        let start = derived.find(&format!("struct {} {{", def.name)).unwrap();
        let line_start = start + derived[start..].find(&format!(" {}: ", field.name)).unwrap() + 1;
        let line_end = line_start + derived[line_start..].find(",\n").unwrap();
        let member = &derived[line_start..line_end];
        let retyped = match member.rsplit(": ").next() {
            Some("f32") => Some("u32"),
            Some("u32") => Some("i32"),
            Some("i32") => Some("f32"),
            _ => None,
        };
        let (drifted_member, want) = match retyped.filter(|_| k % 2 == 1) {
            Some(to) => {
                let from = member.rsplit(": ").next().unwrap();
                (format!("{}: {to}", field.name), format!(": type `{to}` in the shader, `{from}` in `{}`", def.name))
            }
            None => {
                let renamed = format!("{}_drift", field.name);
                let rest = &member[field.name.len()..];
                (
                    format!("{renamed}{rest}"),
                    format!(": named `{renamed}` in the shader, `{}` in `{}`", field.name, def.name),
                )
            }
        };
        let drifted = format!("{}{}{}", &derived[..line_start], drifted_member, &derived[line_end..]);
        let lines = match (case.check)(&drifted) {
            Ok(()) => {
                failures.push(format!("{}: the drift in `{}` passed\n{drifted}", case.name, def.name));
                continue;
            }
            Err(e) => e.differences().to_vec(),
        };
        let found = lines.iter().any(|line| {
            let Some((path, rest)) = line.split_once(": ") else { return false };
            format!(": {rest}") == want
                && struct_at(shape, path).is_some_and(|(at, name)| at == s && drifted_member.starts_with(&name))
        });
        if !found || lines.len() != 1 {
            failures.push(format!("{}: planted in `{}`{want}, got {lines:?}\n{drifted}", case.name, def.name));
        }
        if s != shape.structs.len() - 1 {
            deep += 1;
        }
    }
    assert!(failures.is_empty(), "{} of {} shapes:\n{}", failures.len(), shapes.len(), failures.join("\n"));
    assert!(deep > COUNT / 4, "only {deep} drifts were planted below the top struct");
}
