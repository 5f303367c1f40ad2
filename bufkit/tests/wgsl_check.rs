//! The shader check: every kind of drift between a Rust type and a shader's struct is found and worded, and
//! every pair that agrees passes.
#![cfg(any(feature = "naga", feature = "naga-30"))]

// The naga that the check uses: wgpu's previous line's when `naga-30` is on alone.
#[cfg(all(feature = "naga-30", not(feature = "naga")))]
extern crate naga_30 as naga;

use std::fmt::Write;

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

#[derive(ShaderType, WgslStruct)]
struct Particles {
    count: u32,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}

#[derive(ShaderType, WgslStruct)]
struct Crowd {
    rest: [Particle; 2],
}

#[derive(ShaderType, WgslStruct)]
struct Pair {
    first: Particle,
    rest: [Particle; 2],
}

#[derive(ShaderType, WgslStruct)]
struct E {
    a: Vec4<f32>,
    b: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Strided {
    #[shader(align(64))]
    n: u32,
    #[shader(size(runtime))]
    items: Vec<E>,
}

/// naga's own offsets of the members of the struct `name` in `shader`: each row of the tables asserts them,
/// so that a row cannot pass against a wrong idea of what naga makes of its shader.
fn naga_offsets(shader: &str, name: &str) -> Vec<u32> {
    let module = naga::front::wgsl::parse_str(shader).unwrap_or_else(|e| panic!("{}", e.emit_to_string(shader)));
    let offsets = module
        .types
        .iter()
        .find_map(|(_, t)| match &t.inner {
            naga::TypeInner::Struct { members, .. } if t.name.as_deref() == Some(name) => {
                Some(members.iter().map(|m| m.offset).collect())
            }
            _ => None,
        })
        .unwrap_or_else(|| panic!("no struct `{name}` in {shader}"));
    offsets
}

type Check = fn(&str, &str) -> Result<(), bufkit::naga::Mismatch>;

const PARTICLES: &str = "struct Particle { position: vec3<f32>, mass: f32, velocity: vec3<f32> }
                         struct Particles { count: u32, items: array<Particle> }";

/// One pair: what it shows, the check, the root's name, the shader, a struct of the shader with naga's
/// offsets of its members, and the whole list of lines (none for a pair that agrees).
type Row = (&'static str, Check, &'static str, String, (&'static str, &'static [u32]), &'static [&'static str]);

fn particles(particle: &str) -> String {
    PARTICLES.replace("position: vec3<f32>, mass: f32, velocity: vec3<f32>", particle)
}

#[test]
fn every_pair_gets_exactly_its_lines_with_naga_offsets_asserted() {
    let rows: Vec<Row> = vec![
        // Drift inside a nested struct, reached through a runtime-sized array.
        (
            "nested members swapped",
            check::<Particles>,
            "Particles",
            particles("position: vec3<f32>, velocity: vec3<f32>, mass: f32"),
            ("Particle", &[0, 16, 28]),
            &[
                "Particles.items[].velocity: named `velocity` in the shader, `mass` in `Particle`",
                "Particles.items[].velocity: type `vec3<f32>` in the shader, `f32` in `Particle`",
                "Particles.items[].velocity: offset 16 in the shader, 12 in `Particle`",
                "Particles.items[].mass: named `mass` in the shader, `velocity` in `Particle`",
                "Particles.items[].mass: type `f32` in the shader, `vec3<f32>` in `Particle`",
                "Particles.items[].mass: offset 28 in the shader, 16 in `Particle`",
            ],
        ),
        (
            "nested member renamed",
            check::<Particles>,
            "Particles",
            particles("position: vec3<f32>, weight: f32, velocity: vec3<f32>"),
            ("Particle", &[0, 12, 16]),
            &["Particles.items[].weight: named `weight` in the shader, `mass` in `Particle`"],
        ),
        (
            "nested member retyped, same size",
            check::<Particles>,
            "Particles",
            particles("position: vec3<f32>, mass: u32, velocity: vec3<f32>"),
            ("Particle", &[0, 12, 16]),
            &["Particles.items[].mass: type `u32` in the shader, `f32` in `Particle`"],
        ),
        (
            "nested member added in the padding",
            check::<Particles>,
            "Particles",
            particles("position: vec3<f32>, mass: f32, velocity: vec3<f32>, age: f32"),
            ("Particle", &[0, 12, 16, 28]),
            &["Particles.items[]: 4 members in the shader, 3 in `Particle`"],
        ),
        (
            "nested member removed",
            check::<Particles>,
            "Particles",
            particles("position: vec3<f32>, velocity: vec3<f32>"),
            ("Particle", &[0, 16]),
            &[
                "Particles.items[]: 2 members in the shader, 3 in `Particle`",
                "Particles.items[].velocity: named `velocity` in the shader, `mass` in `Particle`",
                "Particles.items[].velocity: type `vec3<f32>` in the shader, `f32` in `Particle`",
                "Particles.items[].velocity: offset 16 in the shader, 12 in `Particle`",
            ],
        ),
        (
            "the element struct of a fixed array",
            check::<Crowd>,
            "Crowd",
            "struct Particle { position: vec3<f32>, weight: f32, velocity: vec3<f32> }
             struct Crowd { rest: array<Particle, 2> }"
                .to_string(),
            ("Crowd", &[0]),
            &["Crowd.rest[].weight: named `weight` in the shader, `mass` in `Particle`"],
        ),
        (
            "a struct reached twice is compared once",
            check::<Pair>,
            "Pair",
            "struct Particle { position: vec3<f32>, weight: f32, velocity: vec3<f32> }
             struct Pair { first: Particle, rest: array<Particle, 2> }"
                .to_string(),
            ("Pair", &[0, 32]),
            &["Pair.first.weight: named `weight` in the shader, `mass` in `Particle`"],
        ),
        (
            "a runtime-sized array's stride",
            check::<Strided>,
            "Strided",
            "struct E { a: vec4<f32> } struct Strided { @align(64) n: u32, items: array<E> }".to_string(),
            ("Strided", &[0, 16]),
            &[
                "Strided.items: stride 16 in the shader, 32 in `Strided`",
                "Strided.items[]: 1 members in the shader, 2 in `E`",
                "Strided.items[]: size 16 in the shader, 32 in `E`",
            ],
        ),
        (
            "a nested struct renamed",
            check::<Particles>,
            "Particles",
            PARTICLES.replace("Particle ", "Mote ").replace("array<Particle>", "array<Mote>"),
            ("Particles", &[0, 16]),
            &["Particles.items: type `array<Mote>` in the shader, `array<Particle>` in `Particles`"],
        ),
        // Drift in the root.
        (
            "three f32s for a vec3",
            check::<Point>,
            "Point",
            "struct Point { x: f32, y: f32, z: f32, w: f32 }".to_string(),
            ("Point", &[0, 4, 8, 12]),
            &[
                "Point: 4 members in the shader, 2 in `Point`",
                "Point.x: named `x` in the shader, `position` in `Point`",
                "Point.x: type `f32` in the shader, `vec3<f32>` in `Point`",
                "Point.y: named `y` in the shader, `w` in `Point`",
                "Point.y: offset 4 in the shader, 12 in `Point`",
            ],
        ),
        (
            "@align missing",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, b: f32 }".to_string(),
            ("Aligned", &[0, 4]),
            &["Aligned.b: offset 4 in the shader, 16 in `Aligned`", "Aligned: size 8 in the shader, 32 in `Aligned`"],
        ),
        (
            "@align missing, the layout alone",
            check_layout::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, b: f32 }".to_string(),
            ("Aligned", &[0, 4]),
            &["Aligned.b: offset 4 in the shader, 16 in `Aligned`", "Aligned: size 8 in the shader, 32 in `Aligned`"],
        ),
        (
            "@size missing",
            check::<Sized16>,
            "Sized16",
            "struct Sized16 { a: f32, b: f32 }".to_string(),
            ("Sized16", &[0, 4]),
            &["Sized16.b: offset 4 in the shader, 16 in `Sized16`", "Sized16: size 8 in the shader, 20 in `Sized16`"],
        ),
        (
            "a fixed array for a runtime-sized one",
            check::<Tail>,
            "Tail",
            "struct Tail { n: u32, items: array<f32, 1> }".to_string(),
            ("Tail", &[0, 4]),
            &[
                "Tail.items: type `array<f32, 1>` in the shader, `array<f32>` in `Tail`",
                "Tail.items: the last member, of fixed size in the shader, runtime-sized in `Tail`",
            ],
        ),
        (
            "a runtime-sized array for a fixed one",
            check::<Fixed>,
            "Fixed",
            "struct Fixed { n: u32, items: array<f32> }".to_string(),
            ("Fixed", &[0, 4]),
            &[
                "Fixed.items: type `array<f32>` in the shader, `array<f32, 1>` in `Fixed`",
                "Fixed.items: the last member, runtime-sized in the shader, of fixed size in `Fixed`",
            ],
        ),
        // Attributes as naga reads them, however they are spelled.
        (
            "a blank after @, a smaller value",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @ align(8) b: f32 }".to_string(),
            ("Aligned", &[0, 8]),
            &["Aligned.b: offset 8 in the shader, 16 in `Aligned`", "Aligned: size 16 in the shader, 32 in `Aligned`"],
        ),
        (
            "a parenthesis in a comment inside @size",
            check::<Sized16>,
            "Sized16",
            "struct Sized16 { @size(4 /* ) */) a: f32, b: f32 }".to_string(),
            ("Sized16", &[0, 4]),
            &["Sized16.b: offset 4 in the shader, 16 in `Sized16`", "Sized16: size 8 in the shader, 20 in `Sized16`"],
        ),
        (
            "a blank after @",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @ align(16) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a line break and a comment between @ and the attribute",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @\n // why\n align(16) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a comment before the attribute's parenthesis",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @align /* x */ (16) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a parenthesis in a comment inside @size, agreeing",
            check::<Sized16>,
            "Sized16",
            "struct Sized16 { @size(16 /* ) */) a: f32, b: f32 }".to_string(),
            ("Sized16", &[0, 16]),
            &[],
        ),
        (
            "a comment with a brace before the struct's {",
            check::<Aligned>,
            "Aligned",
            "struct Aligned /* { */ { a: f32, @align(16) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "const expressions as values",
            check::<Aligned>,
            "Aligned",
            "const A: u32 = 8u;
             struct Aligned {
                 a: f32, // a comment, with a comma
                 /* a /* nested */ comment */ @align(A * 2) b: f32,
             }"
            .to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a shift and a hexadecimal literal",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @align((1 << 4)) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a suffixed hexadecimal literal",
            check::<Aligned>,
            "Aligned",
            "struct Aligned { a: f32, @align(0x10u) b: f32 }".to_string(),
            ("Aligned", &[0, 16]),
            &[],
        ),
        (
            "a shift as an element count",
            check::<Fixed>,
            "Fixed",
            "struct Fixed { n: u32, items: array<f32, (1 << 0)> }".to_string(),
            ("Fixed", &[0, 4]),
            &[],
        ),
        (
            "an alias for a member's type",
            check::<Point>,
            "Point",
            "alias V = vec3<f32>; struct Point { position: V, w: f32 }".to_string(),
            ("Point", &[0, 12]),
            &[],
        ),
        (
            "the derived declarations",
            check::<Particles>,
            "Particles",
            wgsl_declarations::<Particles>(),
            ("Particle", &[0, 12, 16]),
            &[],
        ),
        (
            "the derived declarations of a runtime-sized array's element",
            check::<Strided>,
            "Strided",
            wgsl_declarations::<Strided>(),
            ("Strided", &[0, 16]),
            &[],
        ),
    ];
    for (what, check, name, shader, (naga_struct, offsets), want) in &rows {
        assert_eq!(naga_offsets(shader, naga_struct), *offsets, "{what}: naga's own offsets of `{naga_struct}`");
        let got = match check(shader, name) {
            Ok(()) => Vec::new(),
            Err(e) => e.differences().to_vec(),
        };
        assert_eq!(got, *want, "{what}:\n{shader}");
    }
}

#[test]
fn a_shader_without_the_struct_gets_one_line() {
    let cases: &[(&str, &str, &str)] = &[
        (
            "Pointe",
            "struct Point { position: vec3<f32>, w: f32 }",
            "no struct `Pointe` in the shader (it declares `Point`)",
        ),
        ("Point", "const x = 1;", "no struct `Point` in the shader (it declares none)"),
        // An alias names a struct, but naga's types keep the struct's own name.
        (
            "Point",
            "struct Other { position: vec3<f32>, w: f32 } alias Point = Other;",
            "no struct `Point` in the shader (it declares `Other`)",
        ),
    ];
    for (name, shader, want) in cases {
        assert_eq!(check::<Point>(shader, name).unwrap_err().differences(), [*want], "{shader}");
    }
}

#[test]
fn the_error_names_both_sides_and_lists_each_line() {
    let e = check::<Particle>("struct Particle { position: vec3<f32>, weight: u32, velocity: vec3<f32> }", "Particle")
        .unwrap_err();
    assert_eq!(
        e.to_string(),
        "the shader's struct `Particle` differs from `Particle`:\n  \
         Particle.weight: named `weight` in the shader, `mass` in `Particle`\n  \
         Particle.weight: type `u32` in the shader, `f32` in `Particle`"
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
// `inner` at offset 4 and `y` at 36 in a shader that does not say more (gfx-rs/wgpu issue #4377). WGSL
// gives 32 and 64, as bufkit does. A shader compiled by naga reads naga's offsets, so the check reports
// them, with the attribute that puts `inner` right; the derived declaration writes that `@align(32)`, which
// WGSL implies anyway. The first assertion is the tripwire: it fails when a naga release changes the quirk,
// and then the workaround in the declarations (`naga_alignment` in `bufkit/src/wgsl.rs`) is to be looked at.
#[test]
fn a_nested_struct_with_an_aligned_member_is_read_where_naga_places_it() {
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
    assert_eq!(
        check::<Outer>(written, "Outer").unwrap_err().differences(),
        [
            "Outer.inner: offset 4 in the shader, 32 in `Outer` (naga aligns `Inner` to 4, leaving out its members' \
             `@align`: write `@align(32)` on the member)",
            "Outer.y: offset 36 in the shader, 64 in `Outer`",
            "Outer: size 40 in the shader, 96 in `Outer`",
        ]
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
            "Outer.inner: offset 4 in the shader, 32 in `Outer`",
            "Outer.y: offset 8 in the shader, 64 in `Outer`",
            "Outer: size 12 in the shader, 96 in `Outer`",
            "Outer.inner: size 4 in the shader, 32 in `Inner`",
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

// A deep graph of structs, each holding the one below twice, down to one whose alignment naga would lower: 2^24
// paths from the root (as large as 2 GiB allows), 25 structs. The declarations and the check visit each
// struct once; walking every path took seconds in a debug build.
macro_rules! diamonds {
    ($below:ident $($name:ident)*) => { diamonds!(@ $below $($name)*); };
    (@ $below:ident $name:ident $($rest:ident)*) => {
        #[derive(ShaderType, WgslStruct)]
        struct $name {
            left: $below,
            right: $below,
        }
        diamonds!(@ $name $($rest)*);
    };
    (@ $last:ident) => {
        type Deepest = $last;
    };
}

diamonds!(Inner D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15 D16 D17 D18 D19 D20 D21 D22 D23 D24);

#[test]
fn a_deep_graph_of_structs_is_declared_and_checked_once_per_struct() {
    let derived = wgsl_declarations::<Deepest>();
    assert_eq!(derived.matches("struct ").count(), 25);
    // Every member holding `Inner` states the alignment naga would otherwise lower.
    assert!(derived.contains("@align(32) left: Inner,") && derived.contains("@align(32) right: D23,"), "{derived}");
    check::<Deepest>(&derived, "D24").unwrap();
    let drifted = derived.replace("struct Inner {\n    @align(32) a: f32,", "struct Inner {\n    @align(16) a: f32,");
    let e = check::<Deepest>(&drifted, "D24").unwrap_err();
    let deepest_line = e.differences().iter().find(|l| l.ends_with("in `Inner`")).unwrap();
    assert!(deepest_line.starts_with(&format!("D24{}: size 16", ".left".repeat(24))), "{e}");
}

// Shaders that broke the check when it read attributes from the text, and inputs it must refuse with a line:
// each gives lines, never a panic, a stack overflow or a long wait.
#[test]
fn hard_shaders_get_lines_not_panics() {
    // Nesting deeper than a recursion would take: the check walks naga's types in a loop.
    let mut deep = String::from("struct S0 { a: f32 }\n");
    for i in 1..=3000 {
        let _ = writeln!(deep, "struct S{i} {{ a: S{} }}", i - 1);
    }
    let lines = check::<Point>(&deep, "S3000").unwrap_err().differences().to_vec();
    assert_eq!(lines[0], "S3000: 1 members in the shader, 2 in `Point`", "{lines:?}");
    // A thousand attributes given by a constant, and a constant named as bufkit's probe once was.
    let mut wide = String::from("const K: u32 = 4u; const bufkit_attribute_value: u32 = 0u;\nstruct Wide {");
    for i in 0..1000 {
        let _ = write!(wide, " @align(K) m{i}: f32,");
    }
    wide.push_str(" }");
    let lines = check::<Point>(&wide, "Wide").unwrap_err().differences().to_vec();
    assert_eq!(lines[0], "Wide: 1000 members in the shader, 2 in `Point`");
    // An element count set by an override: known only when the pipeline is created.
    let shader = "override N: u32 = 1u; struct Fixed { n: u32, items: array<f32, N> }";
    let lines = check::<Fixed>(shader, "Fixed").unwrap_err().differences().to_vec();
    assert_eq!(
        lines,
        [
            "Fixed.items: type `array<f32, N>` in the shader, `array<f32, 1>` in `Fixed`",
            "Fixed.items: the shader's element count is a pipeline-overridable constant, known only when the pipeline \
             is created; bufkit's arrays have a fixed count or are runtime-sized",
        ]
    );
    // A struct of the root's name twice, and a struct the root needs that the shader lacks: naga refuses both.
    for shader in ["struct Point { w: f32 } struct Point { w: f32 }", "struct Point { position: Missing, w: f32 }"] {
        let e = check::<Point>(shader, "Point").unwrap_err();
        assert!(e.differences()[0].starts_with("the shader does not parse:"), "{e}");
    }
    // A module that naga made already, the same lines.
    let module = naga::front::wgsl::parse_str("struct Point { position: vec3<f32>, w: u32 }").unwrap();
    assert_eq!(
        bufkit::naga::check_module::<Point>(&module, "Point").unwrap_err().differences(),
        ["Point.w: type `u32` in the shader, `f32` in `Point`"]
    );
}
