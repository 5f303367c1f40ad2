//! The shader check: every kind of drift between a Rust type and a shader's struct is found and worded, and
//! every pair that agrees passes.
#![cfg(feature = "naga")]

use bufkit::naga::{check, check_layout};
use bufkit::{wgsl_declarations, ShaderType, Vec3, Vec4, WgslStruct};

#[derive(ShaderType, WgslStruct)]
struct Particle {
    position: Vec3<f32>,
    mass: f32,
    velocity: Vec3<f32>,
}

#[derive(ShaderType, WgslStruct)]
struct Aligned {
    a: f32,
    #[shader(align(16))]
    b: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Point {
    position: Vec3<f32>,
    w: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Tail {
    n: u32,
    #[shader(size(runtime))]
    items: Vec<f32>,
}

#[derive(ShaderType, WgslStruct)]
struct Fixed {
    n: u32,
    items: [f32; 1],
}

#[derive(ShaderType, WgslStruct)]
struct Sized16 {
    #[shader(size(16))]
    a: f32,
    b: f32,
}

// Each pair differs in one way; the lines are the whole error.
#[test]
fn every_kind_of_drift_is_reported_in_lines_a_person_reads() {
    type Check = fn(&str, &str) -> Result<(), bufkit::naga::Mismatch>;
    let cases: &[(&str, Check, &str, &str, &[&str])] = &[
        (
            "member added",
            check::<Particle>,
            "Particle",
            "struct Particle { position: vec3<f32>, mass: f32, velocity: vec3<f32>, age: f32 }",
            &["4 members in the shader, 3 in `Particle`"],
        ),
        (
            "member removed",
            check::<Particle>,
            "Particle",
            "struct Particle { position: vec3<f32>, velocity: vec3<f32> }",
            &[
                "2 members in the shader, 3 in `Particle`",
                "member 1: named `velocity` in the shader, `mass` in `Particle`",
                "member 1 `velocity`: type `vec3<f32>` in the shader, `f32` in `Particle`",
                "member 1 `velocity`: offset 16 in the shader, 12 in `Particle`",
                "member 1 `velocity`: size 12 in the shader, 4 in `Particle`",
                "member 1 `velocity`: alignment 16 in the shader, 4 in `Particle`",
            ],
        ),
        (
            "members reordered",
            check::<Particle>,
            "Particle",
            "struct Particle { position: vec3<f32>, velocity: vec3<f32>, mass: f32 }",
            &[
                "member 1: named `velocity` in the shader, `mass` in `Particle`",
                "member 1 `velocity`: type `vec3<f32>` in the shader, `f32` in `Particle`",
                "member 1 `velocity`: offset 16 in the shader, 12 in `Particle`",
                "member 1 `velocity`: size 12 in the shader, 4 in `Particle`",
                "member 1 `velocity`: alignment 16 in the shader, 4 in `Particle`",
                "member 2: named `mass` in the shader, `velocity` in `Particle`",
                "member 2 `mass`: type `f32` in the shader, `vec3<f32>` in `Particle`",
                "member 2 `mass`: offset 28 in the shader, 16 in `Particle`",
                "member 2 `mass`: size 4 in the shader, 12 in `Particle`",
                "member 2 `mass`: alignment 4 in the shader, 16 in `Particle`",
            ],
        ),
        (
            "member retyped",
            check::<Particle>,
            "Particle",
            "struct Particle { position: vec3<f32>, mass: u32, velocity: vec3<f32> }",
            &["member 1 `mass`: type `u32` in the shader, `f32` in `Particle`"],
        ),
        (
            "member renamed",
            check::<Particle>,
            "Particle",
            "struct Particle { position: vec3<f32>, weight: f32, velocity: vec3<f32> }",
            &["member 1: named `weight` in the shader, `mass` in `Particle`"],
        ),
        (
            "@align missing",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, b: f32 }",
            &[
                "member 1 `b`: offset 4 in the shader, 16 in `Aligned`",
                "member 1 `b`: alignment 4 in the shader, 16 in `Aligned`",
                "alignment 4 in the shader, 16 in `Aligned`",
                "size 8 in the shader, 32 in `Aligned`",
            ],
        ),
        (
            "@align missing, the layout alone",
            check_layout::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, b: f32 }",
            &[
                "member 1 `b`: offset 4 in the shader, 16 in `Aligned`",
                "alignment 4 in the shader, 16 in `Aligned`",
                "size 8 in the shader, 32 in `Aligned`",
            ],
        ),
        (
            "@size missing",
            check::<Sized16>,
            "Sized16",
            "struct Sized16 { a: f32, b: f32 }",
            &["member 1 `b`: offset 4 in the shader, 16 in `Sized16`", "size 8 in the shader, 20 in `Sized16`"],
        ),
        (
            "three f32s for a vec3",
            check::<Point>,
            "Point",
            "struct Point { x: f32, y: f32, z: f32, w: f32 }",
            &[
                "4 members in the shader, 2 in `Point`",
                "member 0: named `x` in the shader, `position` in `Point`",
                "member 0 `x`: type `f32` in the shader, `vec3<f32>` in `Point`",
                "member 0 `x`: size 4 in the shader, 12 in `Point`",
                "member 0 `x`: alignment 4 in the shader, 16 in `Point`",
                "member 1: named `y` in the shader, `w` in `Point`",
                "member 1 `y`: offset 4 in the shader, 12 in `Point`",
                "alignment 4 in the shader, 16 in `Point`",
            ],
        ),
        (
            "a fixed array for a runtime-sized one",
            check::<Tail>,
            "Tail",
            "struct Tail { n: u32, items: array<f32, 1> }",
            &[
                "member 1 `items`: type `array<f32, 1>` in the shader, `array<f32>` in `Tail`",
                "last member `items`: of fixed size in the shader, runtime-sized in `Tail`",
            ],
        ),
        (
            "a runtime-sized array for a fixed one",
            check::<Fixed>,
            "Fixed",
            "struct Fixed { n: u32, items: array<f32> }",
            &[
                "member 1 `items`: type `array<f32>` in the shader, `array<f32, 1>` in `Fixed`",
                "last member `items`: runtime-sized in the shader, of fixed size in `Fixed`",
            ],
        ),
        (
            "no such struct",
            check::<Point>,
            "Pointe",
            "struct Point { position: vec3<f32>, w: f32 }",
            &["no struct `Pointe` in the shader (it declares `Point`)"],
        ),
    ];
    for (what, check, name, shader, want) in cases {
        let got = match check(shader, name) {
            Ok(()) => panic!("{what}: passed"),
            Err(e) => e,
        };
        assert_eq!(got.differences(), *want, "{what}:\n{got}");
    }
}

#[test]
fn the_error_names_both_sides_and_lists_each_line() {
    let e = check::<Particle>("struct Particle { position: vec3<f32>, weight: u32, velocity: vec3<f32> }", "Particle")
        .unwrap_err();
    assert_eq!(
        e.to_string(),
        "the shader's struct `Particle` differs from `Particle`:\n  \
         member 1: named `weight` in the shader, `mass` in `Particle`\n  \
         member 1 `weight`: type `u32` in the shader, `f32` in `Particle`"
    );
    assert_eq!(format!("{e:?}"), e.to_string());
    let e = check::<Particle>("struct Particle { position: vec3<f32>", "Particle").unwrap_err();
    assert!(e.differences()[0].starts_with("the shader does not parse:"), "{e}");
}

#[derive(ShaderType, WgslStruct)]
struct Inner {
    #[shader(align(32))]
    a: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Outer {
    x: f32,
    inner: Inner,
    y: f32,
}

// naga 31 computes `Inner`'s alignment as 4, leaving the `@align(32)` of its member out, and so places
// `inner` at offset 4 and `y` at 36 in a shader that does not say more. WGSL gives 32 and 64, as bufkit
// does: the check says so. The derived declaration writes the `@align(32)` that WGSL implies on `inner`, so
// that naga places it there too.
#[test]
fn a_nested_struct_with_an_aligned_member_is_laid_out_as_wgsl_says() {
    fn naga_offsets(shader: &str) -> Vec<u32> {
        let module = naga::front::wgsl::parse_str(shader).unwrap();
        let offsets = module
            .types
            .iter()
            .find_map(|(_, t)| match &t.inner {
                naga::TypeInner::Struct { members, .. } if t.name.as_deref() == Some("Outer") => {
                    Some(members.iter().map(|m| m.offset).collect())
                }
                _ => None,
            })
            .unwrap();
        offsets
    }
    let written = "struct Inner { @align(32) a: f32 }\nstruct Outer { x: f32, inner: Inner, y: f32 }";
    assert_eq!((Outer::METADATA.offset(1), Outer::METADATA.offset(2)), (32, 64));
    assert_eq!(naga_offsets(written), [0, 4, 36], "naga's placement changed: this test no longer shows its quirk");
    // By WGSL's rules the shader agrees with `Outer`; the one difference is naga's own placement, which a
    // shader compiled by naga would read.
    assert_eq!(
        check::<Outer>(written, "Outer").unwrap_err().differences(),
        ["`Outer` member 1 `inner`: naga places it at offset 4, WGSL at 32 (naga aligns `Inner` to 4, leaving its \
          `@align` members out, WGSL to 32); a shader compiled by naga reads it there: write `@align(32)` on the \
          member"]
    );
    check::<Inner>(written, "Inner").unwrap();
    check::<Outer>(&written.replace("inner: Inner", "@align(32) inner: Inner"), "Outer").unwrap();

    let derived = wgsl_declarations::<Outer>();
    assert!(derived.contains("@align(32) inner: Inner"), "{derived}");
    assert_eq!(naga_offsets(&derived), [0, 32, 64]);
    check::<Outer>(&derived, "Outer").unwrap();

    // A shader without the inner `@align` is told apart.
    let drifted = "struct Inner { a: f32 }\nstruct Outer { x: f32, inner: Inner, y: f32 }";
    assert_eq!(
        check::<Outer>(drifted, "Outer").unwrap_err().differences(),
        [
            "member 1 `inner`: offset 4 in the shader, 32 in `Outer`",
            "member 1 `inner`: size 4 in the shader, 32 in `Outer`",
            "member 1 `inner`: alignment 4 in the shader, 32 in `Outer`",
            "member 2 `y`: offset 8 in the shader, 64 in `Outer`",
            "alignment 4 in the shader, 32 in `Outer`",
            "size 12 in the shader, 96 in `Outer`",
        ]
    );
}

#[derive(ShaderType, WgslStruct)]
struct Deeper {
    a: u32,
    outer: [Outer; 2],
    #[shader(size(runtime))]
    tail: Vec<Outer>,
}

// Through arrays and a second level of nesting: every member naga would misplace gets its alignment
// written, and naga then places every member where bufkit does.
#[test]
fn nested_alignment_is_written_through_arrays_and_levels() {
    let derived = wgsl_declarations::<Deeper>();
    assert!(
        derived.contains("@align(32) outer: array<Outer, 2>") && derived.contains("@align(32) tail: array<Outer>"),
        "{derived}"
    );
    let module = naga::front::wgsl::parse_str(&derived).unwrap();
    let offsets: Vec<u64> = module
        .types
        .iter()
        .find_map(|(_, t)| match &t.inner {
            naga::TypeInner::Struct { members, .. } if t.name.as_deref() == Some("Deeper") => {
                Some(members.iter().map(|m| u64::from(m.offset)).collect())
            }
            _ => None,
        })
        .unwrap();
    assert_eq!(offsets, [0, Deeper::METADATA.offset(1), Deeper::METADATA.offset(2)]);
    check::<Deeper>(&derived, "Deeper").unwrap();
}

// The same layouts written in other ways that WGSL allows.
#[test]
fn shaders_that_agree_pass() {
    check::<Particle>(&wgsl_declarations::<Particle>(), "Particle").unwrap();
    check::<Tail>(&wgsl_declarations::<Tail>(), "Tail").unwrap();
    check::<Fixed>(&wgsl_declarations::<Fixed>(), "Fixed").unwrap();
    check::<Sized16>(&wgsl_declarations::<Sized16>(), "Sized16").unwrap();
    check::<Aligned>(
        "const A: u32 = 8u;
         alias V = vec3<f32>;
         struct Aligned {
             a: f32, // a comment, with a comma
             /* a /* nested */ comment */ @align(A * 2) b: f32,
         }",
        "Aligned",
    )
    .unwrap();
    check::<Aligned>("struct Aligned { a: f32, @align(0x10u) b: f32 }", "Aligned").unwrap();
    // Operators and commas inside a member's type do not end the member.
    check_layout::<Aligned>("struct Aligned { a: array<f32, (1 << 0)>, @align(16) b: f32 }", "Aligned").unwrap();
    check::<Aligned>("struct Aligned { a: f32, @align((1 << 4)) b: f32 }", "Aligned").unwrap();
    check::<Point>("alias V = vec3<f32>; struct Point { position: V, w: f32 }", "Point").unwrap();
    // The layout alone: other names and types of the same sizes pass.
    check_layout::<Point>("struct Point { p: vec3<u32>, q: i32 }", "Point").unwrap();
    check_layout::<Particle>("struct Particle { a: vec4<f32>, b: vec3<f32>, c: f32 }", "Particle").unwrap_err();
}

#[derive(ShaderType, WgslStruct)]
struct Uniforms {
    view: bufkit::Mat4x4<f32>,
    lights: [Vec4<f32>; 3],
    #[shader(align(16))]
    time: f32,
}

#[test]
fn an_included_shader_file_reads_like_a_unit_test() {
    const SHADER: &str = "
        struct Uniforms { view: mat4x4<f32>, lights: array<vec4<f32>, 3>, @align(16) time: f32 }
        @group(0) @binding(0) var<uniform> u: Uniforms;
        @fragment fn main() -> @location(0) vec4<f32> { return u.lights[0] * u.time; }
    ";
    check::<Uniforms>(SHADER, "Uniforms").unwrap();
}

#[derive(ShaderType, WgslStruct)]
struct Counters {
    hits: core::sync::atomic::AtomicU32,
    misses: core::sync::atomic::AtomicI32,
    length: bufkit::ArrayLength,
    #[shader(size(runtime))]
    samples: Vec<[bufkit::Mat3x2<f32>; 2]>,
}

// naga's reading of every spelling bufkit writes is the type bufkit means.
#[test]
fn atomics_array_lengths_and_nested_arrays_are_spelled_as_naga_reads_them() {
    check::<Counters>(&wgsl_declarations::<Counters>(), "Counters").unwrap();
}

#[cfg(feature = "glam")]
#[test]
fn glam_fields_are_spelled_as_naga_reads_them() {
    #[derive(ShaderType, WgslStruct)]
    struct Transform {
        model: glam::Mat4,
        normal: glam::Mat3A,
        pivot: glam::Vec3A,
        cell: glam::IVec2,
        mask: glam::UVec4,
    }
    check::<Transform>(&wgsl_declarations::<Transform>(), "Transform").unwrap();
}

#[cfg(feature = "mint")]
#[test]
fn mint_fields_are_spelled_as_naga_reads_them() {
    #[derive(ShaderType, WgslStruct)]
    struct Basis {
        tall: mint::ColumnMatrix4x2<f32>,
        wide: mint::ColumnMatrix2x4<f32>,
        axis: mint::Vector3<u32>,
    }
    let wgsl = wgsl_declarations::<Basis>();
    assert!(wgsl.contains("tall: mat2x4<f32>") && wgsl.contains("wide: mat4x2<f32>"), "{wgsl}");
    check::<Basis>(&wgsl, "Basis").unwrap();
}
