//! Derived vertex layouts: every field type's format and size, offsets packed by WebGPU's rules, locations,
//! the bytes written at the stride, and the shader's input struct.

use bufkit::vertex::*;
use bufkit::{Vec2, Vec3, Vec4, VertexFormat as F, VertexLayout, VertexStepMode, WgslDeclarations};

/// One field of every type with a format. Small formats sit between larger ones, so that each offset
/// shows the rounding up to the smaller of 4 and the format's size.
#[allow(dead_code)]
#[derive(VertexLayout)]
struct Every {
    a: u8,
    b: [u8; 2],
    c: [u8; 4],
    d: i8,
    e: [i8; 2],
    f: [i8; 4],
    g: Unorm8,
    h: Unorm8x2,
    i: Unorm8x4,
    j: Snorm8,
    k: Snorm8x2,
    l: Snorm8x4,
    m: u16,
    n: [u16; 2],
    o: [u16; 4],
    p: i16,
    q: [i16; 2],
    r: [i16; 4],
    s: Unorm16,
    t: Unorm16x2,
    u: Unorm16x4,
    v: Snorm16,
    w: Snorm16x2,
    x: Snorm16x4,
    y: Float16,
    z: Float16x2,
    a2: Float16x4,
    b2: f32,
    c2: [f32; 2],
    d2: Vec3<f32>,
    e2: Vec4<f32>,
    f2: u32,
    g2: Vec2<u32>,
    h2: [u32; 3],
    i2: Vec4<u32>,
    j2: i32,
    k2: [i32; 2],
    l2: Vec3<i32>,
    m2: [i32; 4],
    n2: Unorm10_10_10_2,
    o2: Unorm8x4Bgra,
    p2: u8,
}

// (format, size, offset), worked out by hand from WebGPU's table of formats.
#[rustfmt::skip]
const EVERY: &[(F, u64, u64)] = &[
    (F::Uint8, 1, 0), (F::Uint8x2, 2, 2), (F::Uint8x4, 4, 4), (F::Sint8, 1, 8), (F::Sint8x2, 2, 10),
    (F::Sint8x4, 4, 12), (F::Unorm8, 1, 16), (F::Unorm8x2, 2, 18), (F::Unorm8x4, 4, 20), (F::Snorm8, 1, 24),
    (F::Snorm8x2, 2, 26), (F::Snorm8x4, 4, 28), (F::Uint16, 2, 32), (F::Uint16x2, 4, 36), (F::Uint16x4, 8, 40),
    (F::Sint16, 2, 48), (F::Sint16x2, 4, 52), (F::Sint16x4, 8, 56), (F::Unorm16, 2, 64), (F::Unorm16x2, 4, 68),
    (F::Unorm16x4, 8, 72), (F::Snorm16, 2, 80), (F::Snorm16x2, 4, 84), (F::Snorm16x4, 8, 88), (F::Float16, 2, 96),
    (F::Float16x2, 4, 100), (F::Float16x4, 8, 104), (F::Float32, 4, 112), (F::Float32x2, 8, 116),
    (F::Float32x3, 12, 124), (F::Float32x4, 16, 136), (F::Uint32, 4, 152), (F::Uint32x2, 8, 156),
    (F::Uint32x3, 12, 164), (F::Uint32x4, 16, 176), (F::Sint32, 4, 192), (F::Sint32x2, 8, 196),
    (F::Sint32x3, 12, 204), (F::Sint32x4, 16, 216), (F::Unorm10_10_10_2, 4, 232), (F::Unorm8x4Bgra, 4, 236),
    (F::Uint8, 1, 240),
];

#[test]
fn every_field_type_has_its_format_size_and_packed_offset() {
    let attributes = Every::LAYOUT.attributes;
    assert_eq!(attributes.len(), EVERY.len());
    for (i, (a, &(format, size, offset))) in attributes.iter().zip(EVERY).enumerate() {
        assert_eq!(
            (a.format, a.format.size(), a.offset, a.shader_location),
            (format, size, offset, i as u32),
            "field {i}"
        );
    }
    // The last byte at 240 ends the element at 241, rounded up to 4.
    assert_eq!(Every::LAYOUT.array_stride, 244);
    assert_eq!(Every::LAYOUT.step_mode, VertexStepMode::Vertex);
    // Every format of WebGPU's list is some field's.
    for f in F::ALL {
        assert!(EVERY.iter().any(|e| e.0 == *f), "{f} has no field type in the table");
    }
    // Formats print as WebGPU names them.
    assert_eq!(format!("{} {}", F::Float32x3, F::Unorm10_10_10_2), "float32x3 unorm10-10-10-2");
}

#[allow(dead_code)]
#[derive(VertexLayout)]
#[vertex(instance, location(4))]
struct Instance {
    offset: Vec2<f32>, // 4
    #[vertex(location(9))]
    scale: f32, // 9
    tint: Unorm8x4,    // 10
    #[vertex(location(2))]
    layer: u32, // 2
    id: u16,           // 3
}

#[test]
fn locations_count_on_from_the_struct_s_start_and_each_field_s_own() {
    let locations: Vec<u32> = Instance::LAYOUT.attributes.iter().map(|a| a.shader_location).collect();
    assert_eq!(locations, [4, 9, 10, 2, 3]);
    assert_eq!(Instance::LAYOUT.step_mode, VertexStepMode::Instance);
    // 8 + 4 + 4 + 4, then the u16 at 20: 22 rounded up to 24.
    assert_eq!(Instance::LAYOUT.array_stride, 24);
}

#[derive(VertexLayout, Clone, Copy)]
struct Mixed {
    tag: u8,
    position: Vec3<f32>,
    half: Float16x2,
    normal: Snorm8x4,
    bgra: Unorm8x4Bgra,
    packed: Unorm10_10_10_2,
    short: i16,
}

#[test]
fn vertices_are_written_at_the_stride_with_padding_zeroed() {
    let v = Mixed {
        tag: 7,
        position: Vec3::new(1.0, -2.0, 0.5),
        half: Float16x2::from([1.0, -0.5]),
        normal: Snorm8x4::from([1.0, -1.0, 0.0, 0.5]),
        bgra: Unorm8x4Bgra::from_rgba([10, 20, 30, 40]),
        packed: Unorm10_10_10_2::from([1.0, 0.0, 1.0, 0.0]),
        short: -2,
    };
    let mut w = v;
    w.tag = 9;
    // The i16 ends at 34, rounded up to 36.
    assert_eq!(Mixed::LAYOUT.array_stride, 36);
    let mut bytes = vec![0xaa]; // appended after what the buffer holds
    bufkit::write_vertices(&[v, w], &mut bytes);
    assert_eq!(bytes.len(), 1 + 72);
    let mut expected = vec![7, 0, 0, 0];
    for c in [1.0f32, -2.0, 0.5] {
        expected.extend(c.to_le_bytes());
    }
    expected.extend([0x00, 0x3c, 0x00, 0xb8]); // 1.0 and -0.5 as halves
    expected.extend([127, 129, 0, 64]);
    expected.extend([30, 20, 10, 40]);
    expected.extend((0x3ffu32 | 0x3ff << 20).to_le_bytes());
    expected.extend((-2i16).to_le_bytes());
    expected.extend([0, 0]);
    assert_eq!(bytes[1..37], expected[..]);
    assert_eq!(bytes[37], 9);
    assert_eq!(bytes[38..], expected[1..]);
    assert_eq!(bytes[0], 0xaa);
    assert_eq!(bufkit::vertex_bytes::<Mixed>(&[]), Vec::<u8>::new());
}

#[test]
fn the_shader_input_struct_has_each_location_and_the_format_s_shader_type() {
    let wgsl = WgslDeclarations::new().with_vertex::<Mixed>().with_vertex::<Instance>().to_string();
    assert_eq!(
        wgsl,
        "struct Mixed {\n    @location(0) tag: u32,\n    @location(1) position: vec3<f32>,\n    \
         @location(2) half: vec2<f32>,\n    @location(3) normal: vec4<f32>,\n    @location(4) bgra: vec4<f32>,\n    \
         @location(5) packed: vec4<f32>,\n    @location(6) short: i32,\n}\n\n\
         struct Instance {\n    @location(4) offset: vec2<f32>,\n    @location(9) scale: f32,\n    \
         @location(10) tint: vec4<f32>,\n    @location(2) layer: u32,\n    @location(3) id: u32,\n}\n"
    );
    // Added twice, declared once.
    let twice = WgslDeclarations::new().with_vertex::<Mixed>().with_vertex::<Mixed>().to_string();
    assert_eq!(twice, bufkit::vertex::wgsl_vertex_input::<Mixed>());
}

#[test]
fn packed_conversions_round_clamp_and_take_nan_to_zero() {
    assert_eq!(Unorm8x4::from([0.0, 1.0 / 255.0 * 0.49, 2.0, f32::NAN]).0, [0, 0, 255, 0]);
    assert_eq!(Snorm8x2::from([-2.0, 0.5]).0, [-127, 64]);
    assert_eq!(Unorm16::from([0.5]).0, [32768]);
    assert_eq!(Snorm16x4::from([-1.0, 1.0, 0.0, -0.5]).0, [-32767, 32767, 0, -16384]);
    assert_eq!(Snorm8::from([-1i8]).to_f32s(), [-1.0 / 127.0]);
    assert_eq!(Snorm8::from([-128i8]).to_f32s(), [-1.0]);
    assert_eq!(Unorm10_10_10_2::from([0.5, 1.0, 0.0, 0.34]).0, 512 | 1023 << 10 | 1 << 30);
    assert_eq!(Unorm10_10_10_2(0x3ff | 3 << 30).to_f32s(), [1.0, 0.0, 0.0, 1.0]);
    assert_eq!(Unorm10_10_10_2(0x3ff << 10 | 2 << 30).to_f32s(), [0.0, 1.0, 0.0, 2.0 / 3.0]);
    assert_eq!(Unorm10_10_10_2(0x3ff << 20).to_f32s(), [0.0, 0.0, 1.0, 0.0]);
    assert_eq!(Unorm8x4Bgra::from_rgba([1, 2, 3, 4]).rgba(), [1, 2, 3, 4]);
}

#[test]
fn half_floats_round_to_nearest_even_and_come_back() {
    // (value, bits): normals, the largest, subnormals, ties, overflow, zero signs, infinity, NaN.
    #[rustfmt::skip]
    let cases: &[(f32, u16)] = &[
        (1.0, 0x3c00), (-2.0, 0xc000), (65504.0, 0x7bff), (65520.0, 0x7c00), (1e10, 0x7c00),
        (6.1035156e-5, 0x0400), (5.9604645e-8, 0x0001), (2.9802322e-8, 0x0000), (4.4703484e-8, 0x0001),
        (8.940697e-8, 0x0002), (1.0009766, 0x3c01), (1.0004883, 0x3c00), (1.0014648, 0x3c02), (0.0, 0),
        (-0.0, 0x8000), (f32::INFINITY, 0x7c00), (f32::NEG_INFINITY, 0xfc00), (0.1, 0x2e66), (1e-9, 0),
    ];
    for &(v, bits) in cases {
        assert_eq!(Float16::from([v]).0[0], bits, "{v}");
    }
    let nan = Float16::from([f32::NAN]).0[0];
    assert!(nan & 0x7c00 == 0x7c00 && nan & 0x3ff != 0);
    // A NaN whose payload lies below a half's mantissa stays a NaN, of its sign.
    let low = [0x7f80_0001, 0x7f80_0004, 0xff80_0001].map(|b| Float16::from([f32::from_bits(b)]).0[0]);
    assert_eq!(low, [0x7e00, 0x7e00, 0xfe00]);
    assert!(Float16([nan]).to_f32s()[0].is_nan());
    // Every finite half comes back as itself.
    for bits in 0..=u16::MAX {
        if bits & 0x7c00 == 0x7c00 {
            continue;
        }
        let v = Float16([bits]).to_f32s()[0];
        assert_eq!(Float16::from([v]).0[0], bits, "{bits:#x} = {v}");
    }
}

#[cfg(all(feature = "glam", feature = "mint"))]
#[test]
fn glam_and_mint_vectors_are_their_float_and_integer_formats() {
    #[derive(VertexLayout)]
    struct Math {
        a: glam::Vec3A,
        b: glam::UVec2,
        c: mint::Vector4<i32>,
    }
    let formats: Vec<F> = Math::LAYOUT.attributes.iter().map(|a| a.format).collect();
    assert_eq!(formats, [F::Float32x3, F::Uint32x2, F::Sint32x4]);
    let v = Math { a: glam::Vec3A::new(1.0, 2.0, 3.0), b: glam::UVec2::new(4, 5), c: [6, 7, 8, 9].into() };
    let bytes = bufkit::vertex_bytes(&[v]);
    // A Vec3A's fourth lane is no attribute's: the u32s follow its 12 bytes.
    assert_eq!(bytes.len(), 36);
    assert_eq!(bytes[12..16], 4u32.to_le_bytes());
    assert_eq!(bytes[32..36], 9i32.to_le_bytes());
}

#[test]
fn writing_into_a_slice_zeroes_the_padding_and_refuses_a_short_one() {
    let v = Mixed {
        tag: 1,
        position: Vec3::new(0.0, 0.0, 0.0),
        half: Float16x2::from([0.0, 0.0]),
        normal: Snorm8x4::from([0.0; 4]),
        bgra: Unorm8x4Bgra::from_rgba([0; 4]),
        packed: Unorm10_10_10_2(0),
        short: 0,
    };
    let mut out = vec![0xffu8; 80];
    bufkit::write_vertices_into(&[v, v], &mut out).unwrap();
    assert_eq!(out[..72], bufkit::vertex_bytes(&[v, v])[..]);
    assert!(out[72..].iter().all(|&b| b == 0xff), "bytes after the elements are the caller's");
    let mut short = vec![0xffu8; 71];
    assert_eq!(
        bufkit::write_vertices_into(&[v, v], &mut short),
        Err(bufkit::Error::BufferTooSmall { expected: 72, found: 71 })
    );
    assert!(short.iter().all(|&b| b == 0xff));
}

#[test]
fn the_front_page_s_vertex_and_sprite_have_the_strides_and_locations_it_gives() {
    #[allow(dead_code)]
    #[derive(VertexLayout)]
    struct Vertex {
        position: Vec3<f32>,
        uv: Vec2<f32>,
    }
    #[allow(dead_code)]
    #[derive(VertexLayout)]
    #[vertex(instance, location(2))]
    struct Sprite {
        offset: Vec2<f32>,
        color: Unorm8x4,
    }
    let locations = |l: bufkit::VertexBufferLayout| l.attributes.iter().map(|a| a.shader_location).collect::<Vec<_>>();
    assert_eq!((Vertex::LAYOUT.array_stride, locations(Vertex::LAYOUT)), (20, vec![0, 1]));
    assert_eq!((Sprite::LAYOUT.array_stride, locations(Sprite::LAYOUT)), (12, vec![2, 3]));
    assert!(bufkit::vertex::wgsl_vertex_input::<Sprite>().contains("@location(3) color: vec4<f32>"));
}

/// A struct that a declarative macro makes: its locations and items arrive as the macro's fragments.
macro_rules! made {
    ($name:ident, $start:literal, $item:meta, $field:meta, $ty:ty) => {
        #[allow(dead_code)]
        #[derive(VertexLayout)]
        #[vertex(instance, location($start))]
        #[$item]
        struct $name {
            #[$field]
            a: $ty,
            b: u8,
        }
    };
}

made!(Made, 3, vertex(crate = "::bufkit"), vertex(location(9)), Vec2<f32>);

#[test]
fn a_macro_made_struct_reads_its_fragments() {
    let l = Made::LAYOUT;
    assert_eq!(l.step_mode, VertexStepMode::Instance);
    let got: Vec<(F, u32)> = l.attributes.iter().map(|a| (a.format, a.shader_location)).collect();
    assert_eq!(got, [(F::Float32x2, 9), (F::Uint8, 10)]);
}

#[test]
fn wgsl_names_rename_the_input_struct_and_its_members() {
    #[allow(dead_code)]
    #[derive(VertexLayout)]
    #[wgsl(name = "VertexIn")]
    struct Renamed {
        #[wgsl(name = "target_")]
        target: Vec3<f32>,
        uv: [f32; 2],
    }
    assert_eq!(
        bufkit::vertex::wgsl_vertex_input::<Renamed>(),
        "struct VertexIn {\n    @location(0) target_: vec3<f32>,\n    @location(1) uv: vec2<f32>,\n}\n"
    );
}

#[cfg(feature = "wgpu")]
#[test]
fn step_modes_are_wgpus() {
    use wgpu_types::VertexStepMode as W;
    assert_eq!([W::from(VertexStepMode::Vertex), W::from(VertexStepMode::Instance)], [W::Vertex, W::Instance]);
}

#[test]
fn a_borrowed_attribute_is_written_as_what_it_borrows() {
    let (mut direct, mut borrowed) = ([0u8; 8], [0u8; 8]);
    Vec2::new(1.0f32, -2.0).write_attribute(&mut direct);
    <&Vec2<f32> as VertexAttributeType>::write_attribute(&&Vec2::new(1.0f32, -2.0), &mut borrowed);
    assert_eq!((borrowed, <&Vec2<f32> as VertexAttributeType>::FORMAT), (direct, F::Float32x2));
    assert_ne!(direct, [0; 8]);
}
