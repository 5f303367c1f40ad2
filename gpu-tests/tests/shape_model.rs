//! The shape generator's own model of WGSL layout against naga. The model only picks which shapes break
//! exactly one uniform rule; if it drifted from naga, the reason comparison in `naga_layouts` would
//! compare the wrong things, so it is held to naga here.

use bufkit_gpu_tests::naga_layout::{struct_layouts, uniform_verdict, UniformFault};
use bufkit_gpu_tests::shapes::{generate, render_rust, COUNT, SEED};

#[test]
fn committed_shapes_file_is_what_the_generator_writes() {
    let committed = include_str!("shapes/generated.rs");
    let fresh = render_rust(&generate(SEED, COUNT));
    assert!(committed == fresh, "tests/shapes/generated.rs is stale: run `cargo run --bin gen-shapes`");
}

#[test]
fn model_layouts_and_uniform_faults_match_naga() {
    let shapes = generate(SEED, COUNT);
    let mut single_fault = std::collections::BTreeMap::new();
    let mut valid = 0;
    for shape in &shapes {
        let wgsl = shape.wgsl();
        let naga = struct_layouts(&wgsl).unwrap_or_else(|e| panic!("{}: naga refuses\n{wgsl}\n{e}", shape.name));
        assert_eq!(naga.len(), shape.structs.len(), "{}", shape.name);
        for (i, n) in naga.iter().enumerate() {
            let (layout, offsets) = shape.struct_layout(i);
            let members: Vec<u64> = n.members.iter().map(|m| m.1).collect();
            assert_eq!(members, offsets, "{} {}: offsets\n{wgsl}", shape.name, n.name);
            assert_eq!(n.size, layout.size, "{} {}: size\n{wgsl}", shape.name, n.name);
            // naga's layouter leaves the members' `@align` out of a struct's alignment: at most WGSL's.
            assert!(n.alignment <= layout.align, "{} {}: alignment\n{wgsl}", shape.name, n.name);
        }
        let faults = shape.uniform_faults();
        let verdict = uniform_verdict(&wgsl, "Top");
        assert_eq!(verdict.is_ok(), faults.is_empty(), "{}: naga {verdict:?}, model {faults:?}\n{wgsl}", shape.name);
        if let ([fault], Err(v)) = (faults.as_slice(), &verdict) {
            *single_fault.entry(fault.split(' ').next().unwrap_or("").to_string()).or_insert(0) += 1;
            let same = match v {
                UniformFault::ArrayStride { stride } => *fault == format!("stride {stride}"),
                UniformFault::MemberOffset { field, .. } => *fault == format!("offset of {field}"),
                UniformFault::MemberGap { field, .. } => *fault == format!("gap before {field}"),
                UniformFault::Unsized => fault.starts_with("unsized "),
                UniformFault::Other(_) => false,
            };
            assert!(same, "{}: naga {v:?}, model {fault}\n{wgsl}", shape.name);
        }
        if faults.is_empty() {
            valid += 1;
        }
    }
    // A generator that drifted into producing only one kind of shape would make the comparisons hollow:
    // valid shapes, and shapes breaking each single rule, must all be there.
    let kinds = ["stride", "offset", "gap", "unsized"];
    assert!(
        valid >= COUNT / 10 && kinds.iter().all(|k| single_fault.get(*k).copied().unwrap_or(0) >= 5),
        "valid {valid}, single faults {single_fault:?} of {COUNT}"
    );
}
