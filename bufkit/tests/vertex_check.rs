//! A vertex entry point against the vertex buffers of its pipeline (feature `naga`): every location the
//! shader reads given once, with the type the format reads as, and each drift a line.
#![cfg(any(feature = "naga", feature = "naga-30"))]

// The naga that the check uses: wgpu's previous line's when `naga-30` is on alone.
#[cfg(all(feature = "naga-30", not(feature = "naga")))]
extern crate naga_30 as naga;

use bufkit::naga::check_vertex;
use bufkit::vertex::Unorm8x4;
use bufkit::{Vec2, Vec3, VertexLayout, WgslDeclarations};

#[derive(VertexLayout)]
struct Vertex {
    position: Vec3<f32>,
    uv: [f32; 2],
}

#[derive(VertexLayout)]
#[vertex(instance, location(2))]
struct Instance {
    offset: Vec2<f32>,
    color: Unorm8x4,
    layer: u32,
}

const BODY: &str = "-> @builtin(position) vec4<f32> { return vec4<f32>(0.0, 0.0, 0.0, 1.0); }";

#[test]
fn the_derived_input_structs_agree_with_their_buffers() {
    let shader = WgslDeclarations::new().with_vertex::<Vertex>().with_vertex::<Instance>().to_string()
        + "@vertex fn vs(v: Vertex, i: Instance, @builtin(vertex_index) n: u32) "
        + BODY;
    check_vertex::<(Vertex, Instance)>(&shader, "vs").unwrap();
}

#[test]
fn every_drift_is_a_line() {
    // (the vertex stage's arguments, the lines expected)
    #[rustfmt::skip]
    let cases: &[(&str, &[&str])] = &[
        // Plain arguments, in any order, with builtins among them.
        ("@location(1) uv: vec2<f32>, @builtin(instance_index) k: u32, @location(0) p: vec3<f32>", &[]),
        // A location no buffer gives.
        ("@location(0) p: vec3<f32>, @location(9) extra: vec4<f32>",
         &["location 9 `extra`: vec4<f32> in the shader, and no vertex buffer gives it"]),
        // Another kind of component, another count.
        ("@location(3) color: vec4<u32>, @location(4) layer: i32, @location(0) p: vec4<f32>",
         &["location 0 `p`: vec4<f32> in the shader, `Vertex.position` is float32x3, read as vec3<f32>",
           "location 3 `color`: vec4<u32> in the shader, `Instance.color` is unorm8x4, read as vec4<f32>",
           "location 4 `layer`: i32 in the shader, `Instance.layer` is uint32, read as u32"]),
    ];
    for (args, expected) in cases {
        let shader = format!("@vertex fn vs({args}) {BODY}");
        let got = match check_vertex::<(Vertex, Instance)>(&shader, "vs") {
            Ok(()) => Vec::new(),
            Err(e) => e.differences().to_vec(),
        };
        assert_eq!(got, *expected, "{args}");
    }
}

#[test]
fn two_buffers_at_one_location_and_a_missing_entry_point_are_lines() {
    #[derive(VertexLayout)]
    struct Clash {
        #[vertex(location(1))]
        uv2: [f32; 2],
    }
    let shader = format!("@vertex fn vs(@location(0) p: vec3<f32>) {BODY}\n@fragment fn fs() {{}}");
    let err = check_vertex::<(Vertex, Clash)>(&shader, "vs").unwrap_err();
    assert_eq!(
        err.differences(),
        ["location 1: given by both `Vertex.uv` and `Clash.uv2`: a pipeline's attributes need locations of their own"]
    );
    assert!(
        err.to_string().starts_with("the shader's vertex entry point `vs` differs from `Vertex`, `Clash`:"),
        "{err}"
    );
    let err = check_vertex::<Vertex>(&shader, "fs").unwrap_err();
    assert_eq!(err.differences(), ["no vertex entry point `fs` in the shader (its vertex entry points: `vs`)"]);
    let err = check_vertex::<Vertex>("@vertex fn vs(", "vs").unwrap_err();
    assert!(err.differences()[0].starts_with("the shader does not parse"), "{err}");
}
