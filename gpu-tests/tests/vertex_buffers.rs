//! Vertex and instance buffers written by bufkit, read by a vertex shader on the device: the shader's input
//! structs are bufkit's WGSL, the pipeline's buffer layouts bufkit's (through its `wgpu` feature), and the
//! shader writes every component it read into a storage buffer. What it saw must be what the host meant: the
//! integers and half floats exactly, the normalized values within half a step of the `f32`s they were made
//! from. Every vertex format is some case's field, once in structs written field by field and once in
//! `repr(C)` structs copied as one block; each case has a vertex and an instance buffer, and some fields name
//! their own locations.

use bufkit::vertex::*;
use bufkit::{Vec2, Vec3, Vec4, VertexLayout, WgslDeclarations};
use bufkit_gpu_tests::gpu::Gpu;

/// One component as the shader reads it, and how far from it the device may land.
#[derive(Clone, Copy, Debug)]
enum Seen {
    F(f32, f32),
    U(u32),
    I(i32),
}

impl Seen {
    fn matches(self, word: u32) -> bool {
        match self {
            Seen::F(v, tol) => (f32::from_bits(word) - v).abs() <= tol,
            Seen::U(v) => word == v,
            Seen::I(v) => word as i32 == v,
        }
    }
}

/// A field type's value made from a number `k`, and what the shader should see of it.
trait Sample: Sized {
    fn sample(k: u32) -> (Self, Vec<Seen>);
}

fn fraction(k: u32, i: u32) -> f32 {
    ((k * 7 + i * 13) % 101) as f32 / 100.0
}

macro_rules! sample_floats {
    ($($ty:ty, $n:literal, |$a:ident| $make:expr;)*) => {$(
        impl Sample for $ty {
            fn sample(k: u32) -> (Self, Vec<Seen>) {
                // Multiples of a quarter below 300, each exact in half precision too.
                let $a: [f32; $n] = core::array::from_fn(|i| ((k % 200) as f32) * 1.5 - (i as f32) * 0.25);
                let seen = $a.iter().map(|&v| Seen::F(v, 0.0)).collect();
                ($make, seen)
            }
        }
    )*};
}

sample_floats! {
    f32, 1, |a| a[0];
    [f32; 2], 2, |a| a;
    Vec2<f32>, 2, |a| Vec2::from(a);
    [f32; 3], 3, |a| a;
    [f32; 4], 4, |a| a;
    Vec3<f32>, 3, |a| Vec3::from(a);
    Vec4<f32>, 4, |a| Vec4::from(a);
    // Halves of the values: each of these is exact in half precision.
    Float16, 1, |a| Float16::from(a);
    Float16x2, 2, |a| Float16x2::from(a);
    Float16x4, 4, |a| Float16x4::from(a);
}

macro_rules! sample_integers {
    ($($ty:ty, $t:ty, $n:literal, $seen:ident, |$a:ident| $make:expr;)*) => {$(
        impl Sample for $ty {
            fn sample(k: u32) -> (Self, Vec<Seen>) {
                // Values near both ends of the component's range.
                let $a: [$t; $n] = core::array::from_fn(|i| {
                    let x = (k * 37 + i as u32 * 11) as $t;
                    if i % 2 == 1 { <$t>::MAX.wrapping_sub(x) } else { <$t>::MIN.wrapping_add(x) }
                });
                let seen = $a.iter().map(|&v| Seen::$seen(v as _)).collect();
                ($make, seen)
            }
        }
    )*};
}

sample_integers! {
    u8, u8, 1, U, |a| a[0];
    [u8; 2], u8, 2, U, |a| a;
    [u8; 4], u8, 4, U, |a| a;
    i8, i8, 1, I, |a| a[0];
    [i8; 2], i8, 2, I, |a| a;
    [i8; 4], i8, 4, I, |a| a;
    u16, u16, 1, U, |a| a[0];
    [u16; 2], u16, 2, U, |a| a;
    [u16; 4], u16, 4, U, |a| a;
    i16, i16, 1, I, |a| a[0];
    [i16; 2], i16, 2, I, |a| a;
    [i16; 4], i16, 4, I, |a| a;
    u32, u32, 1, U, |a| a[0];
    Vec2<u32>, u32, 2, U, |a| Vec2::from(a);
    [u32; 3], u32, 3, U, |a| a;
    Vec4<u32>, u32, 4, U, |a| Vec4::from(a);
    i32, i32, 1, I, |a| a[0];
    [i32; 2], i32, 2, I, |a| a;
    Vec3<i32>, i32, 3, I, |a| Vec3::from(a);
    [i32; 4], i32, 4, I, |a| a;
}

macro_rules! sample_normalized {
    ($($ty:ty, $n:literal, $lo:literal, $steps:literal;)*) => {$(
        impl Sample for $ty {
            fn sample(k: u32) -> (Self, Vec<Seen>) {
                let a: [f32; $n] = core::array::from_fn(|i| $lo + (1.0 - $lo) * fraction(k, i as u32));
                // Within half a step of the value the host meant, and a little for the device's arithmetic.
                let seen = a.iter().map(|&v| Seen::F(v, 0.5 / $steps + 1e-6)).collect();
                (<$ty>::from(a), seen)
            }
        }
    )*};
}

sample_normalized! {
    Unorm8, 1, 0.0, 255.0;
    Unorm8x2, 2, 0.0, 255.0;
    Unorm8x4, 4, 0.0, 255.0;
    Snorm8, 1, -1.0, 127.0;
    Snorm8x2, 2, -1.0, 127.0;
    Snorm8x4, 4, -1.0, 127.0;
    Unorm16, 1, 0.0, 65535.0;
    Unorm16x2, 2, 0.0, 65535.0;
    Unorm16x4, 4, 0.0, 65535.0;
    Snorm16, 1, -1.0, 32767.0;
    Snorm16x2, 2, -1.0, 32767.0;
    Snorm16x4, 4, -1.0, 32767.0;
    Unorm8x4Bgra, 4, 0.0, 255.0;
}

impl Sample for Unorm10_10_10_2 {
    fn sample(k: u32) -> (Self, Vec<Seen>) {
        let a: [f32; 4] = core::array::from_fn(|i| fraction(k, i as u32));
        let seen = a.iter().enumerate().map(|(i, &v)| Seen::F(v, 0.5 / if i == 3 { 3.0 } else { 1023.0 } + 1e-6));
        (Unorm10_10_10_2::from(a), seen.collect())
    }
}

/// A vertex struct whose value for `k` is each field's sample, the fields' `k`s apart.
macro_rules! case {
    ($(#[$attr:meta])* struct $name:ident { $($(#[$fattr:meta])* $field:ident: $ty:ty,)* }) => {
        #[derive(VertexLayout)]
        $(#[$attr])*
        struct $name { $($(#[$fattr])* $field: $ty,)* }

        impl Sample for $name {
            fn sample(k: u32) -> (Self, Vec<Seen>) {
                let mut seen = Vec::new();
                let mut j = 0;
                $(
                    j += 1;
                    let ($field, s) = <$ty as Sample>::sample(k * 64 + j);
                    seen.extend(s);
                )*
                let _ = j;
                ($name { $($field,)* }, seen)
            }
        }
    };
}

case! {
    struct FloatVertex {
        a: f32,
        half: Float16,
        b: [f32; 2],
        half2: Float16x2,
        c: Vec3<f32>,
        #[vertex(location(5))]
        half4: Float16x4,
        d: Vec4<f32>,
    }
}

case! {
    #[vertex(instance, location(7))]
    struct IntInstance {
        u: u32,
        u2: Vec2<u32>,
        u3: [u32; 3],
        u4: Vec4<u32>,
        #[vertex(location(12))]
        i: i32,
        i2: [i32; 2],
        i3: Vec3<i32>,
        i4: [i32; 4],
    }
}

case! {
    struct SmallVertex {
        a: u8,
        b: [u8; 2],
        c: [u8; 4],
        d: i8,
        e: [i8; 2],
        f: [i8; 4],
        g: u16,
        h: [u16; 2],
    }
}

case! {
    #[vertex(instance, location(8))]
    struct SmallInstance {
        i: [u16; 4],
        j: i16,
        k: [i16; 2],
        l: [i16; 4],
        m: Unorm10_10_10_2,
        n: Unorm8x4Bgra,
    }
}

case! {
    struct NormVertex {
        a: Unorm8,
        b: Unorm8x2,
        c: Unorm8x4,
        d: Snorm8,
        e: Snorm8x2,
        f: Snorm8x4,
    }
}

case! {
    #[vertex(instance, location(6))]
    struct NormInstance {
        g: Unorm16,
        h: Unorm16x2,
        i: Unorm16x4,
        #[vertex(location(12))]
        j: Snorm16,
        k: Snorm16x2,
        l: Snorm16x4,
    }
}

// The same formats again in `repr(C)` structs whose memory is their element: the buffers the device reads
// are these slices copied as one block. Each struct has the 4-byte fields first, then the 2-byte ones, then
// single bytes, so that `repr(C)` packs them as the vertex rules do.

case! {
    #[repr(C)]
    struct BlockVertex {
        a: f32,
        b: [f32; 2],
        c: Vec3<f32>,
        d: Vec4<f32>,
        e: u32,
        f: Vec2<u32>,
        g: [u32; 3],
        h: Vec4<u32>,
    }
}

case! {
    #[repr(C)]
    #[vertex(instance, location(8))]
    struct BlockInstance {
        a: i32,
        b: [i32; 2],
        c: Vec3<i32>,
        d: [i32; 4],
        e: Unorm10_10_10_2,
        f: Unorm8x4Bgra,
        g: Float16,
        h: Unorm16,
    }
}

case! {
    #[repr(C)]
    struct BlockSmallVertex {
        a: [u8; 4],
        b: [i8; 4],
        c: [u16; 2],
        d: [u16; 4],
        e: [i16; 2],
        f: [i16; 4],
        g: u16,
        h: i16,
        i: [u8; 2],
        j: u8,
        k: i8,
    }
}

case! {
    #[repr(C)]
    #[vertex(instance, location(11))]
    struct BlockSmallInstance {
        a: Float16x2,
        b: Float16x4,
        c: [i8; 2],
        d: Snorm16,
    }
}

case! {
    #[repr(C)]
    struct BlockNormVertex {
        a: Unorm8x4,
        b: Snorm8x4,
        c: Unorm16x2,
        d: Unorm16x4,
        e: Snorm16x2,
        f: Snorm16x4,
        g: Unorm8x2,
        h: Snorm8x2,
        i: Unorm8,
        j: Snorm8,
        k: u8,
        l: i8,
    }
}

case! {
    #[repr(C)]
    #[vertex(instance, location(12))]
    struct BlockNormInstance {
        a: [f32; 2],
    }
}

/// The number of components of a shader type (`f32`, `vec3<u32>`).
fn components(wgsl: &str) -> usize {
    wgsl.strip_prefix("vec").map_or(1, |rest| (rest.as_bytes()[0] - b'0') as usize)
}

/// Writes every component of every member of `arg`, of struct type `V`, to `out[base + k]`, counting `k` on.
fn store_all<V: VertexLayout>(arg: &str, body: &mut String, k: &mut usize) {
    for (a, name) in V::ATTRIBUTES.iter().zip(V::WGSL_MEMBERS) {
        let n = components(a.format.wgsl_type());
        for c in 0..n {
            let swizzle = if n == 1 { String::new() } else { format!(".{}", ["x", "y", "z", "w"][c]) };
            body.push_str(&format!("    out[base + {}u] = bitcast<u32>({arg}.{name}{swizzle});\n", *k));
            *k += 1;
        }
    }
}

/// Draws `vertices` × `instances` points from buffers bufkit wrote and checks what the shader saw.
fn check_case<V: VertexLayout + Sample, I: VertexLayout + Sample>(gpu: &Gpu, vertices: u32, instances: u32) {
    let (vs, vertex_seen): (Vec<V>, Vec<Vec<Seen>>) = (0..vertices).map(V::sample).unzip();
    let (is, instance_seen): (Vec<I>, Vec<Vec<Seen>>) = (0..instances).map(|k| I::sample(1000 + k)).unzip();

    let mut body = String::new();
    let mut k = 0;
    store_all::<V>("v", &mut body, &mut k);
    store_all::<I>("i", &mut body, &mut k);
    let shader = format!(
        "{}\n@group(0) @binding(0) var<storage, read_write> out: array<u32>;\n\
         @vertex fn vs(v: {}, i: {}, @builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32) \
         -> @builtin(position) vec4<f32> {{\n    let base = (ii * {vertices}u + vi) * {k}u;\n{body}    \
         return vec4<f32>(0.0, 0.0, 0.0, 1.0);\n}}\n\
         @fragment fn fs() -> @location(0) vec4<f32> {{ return vec4<f32>(1.0); }}\n",
        WgslDeclarations::new().with_vertex::<V>().with_vertex::<I>(),
        V::WGSL_NAME,
        I::WGSL_NAME,
    );
    // naga, for the shader's inputs against the two buffers, agrees before the device is asked.
    bufkit::naga::check_vertex::<(V, I)>(&shader, "vs").unwrap();
    let buffers = [
        (bufkit::wgpu_vertex_layout!(V), bufkit::vertex_bytes(&vs)),
        (bufkit::wgpu_vertex_layout!(I), bufkit::vertex_bytes(&is)),
    ];
    let words = gpu
        .run_vertex_stage(&shader, &buffers, vertices, instances, k * (vertices * instances) as usize)
        .unwrap_or_else(|e| panic!("{e}\n{shader}"));

    let mut wrong = Vec::new();
    for ii in 0..instances as usize {
        for vi in 0..vertices as usize {
            let expected = vertex_seen[vi].iter().chain(&instance_seen[ii]);
            let base = (ii * vertices as usize + vi) * k;
            for (c, (seen, &word)) in expected.zip(&words[base..base + k]).enumerate() {
                if !seen.matches(word) {
                    wrong.push(format!(
                        "instance {ii} vertex {vi} component {c}: expected {seen:?}, the shader saw {word:#x} ({})",
                        f32::from_bits(word)
                    ));
                }
            }
        }
    }
    assert!(wrong.is_empty(), "{} of {}:\n{}\n{shader}", V::WGSL_NAME, I::WGSL_NAME, wrong.join("\n"));
}

#[test]
fn every_vertex_format_reads_on_the_device_as_the_host_wrote_it() {
    let gpu = Gpu::open();
    check_case::<FloatVertex, IntInstance>(&gpu, 3, 2);
    check_case::<SmallVertex, SmallInstance>(&gpu, 4, 3);
    check_case::<NormVertex, NormInstance>(&gpu, 2, 4);
}

/// Whether bufkit copies `count` samples of `V` as one block.
fn copied_as_block<V: VertexLayout + Sample>(count: u32) -> bool {
    let (vs, _): (Vec<V>, Vec<_>) = (0..count).map(V::sample).unzip();
    bufkit::vertex::writes_as_block(&vs)
}

#[test]
fn repr_c_vertices_are_copied_as_one_block_and_read_as_written() {
    let gpu = Gpu::open();
    for (name, block) in [
        ("BlockVertex", copied_as_block::<BlockVertex>(3)),
        ("BlockInstance", copied_as_block::<BlockInstance>(2)),
        ("BlockSmallVertex", copied_as_block::<BlockSmallVertex>(4)),
        ("BlockSmallInstance", copied_as_block::<BlockSmallInstance>(3)),
        ("BlockNormVertex", copied_as_block::<BlockNormVertex>(2)),
        ("BlockNormInstance", copied_as_block::<BlockNormInstance>(4)),
    ] {
        assert!(block, "{name} is written field by field");
    }
    check_case::<BlockVertex, BlockInstance>(&gpu, 3, 2);
    check_case::<BlockSmallVertex, BlockSmallInstance>(&gpu, 4, 3);
    check_case::<BlockNormVertex, BlockNormInstance>(&gpu, 2, 4);
}

#[test]
fn the_cases_cover_every_format() {
    let covered = |layouts: &[bufkit::VertexBufferLayout]| {
        let seen: Vec<bufkit::VertexFormat> =
            layouts.iter().flat_map(|l| l.attributes.iter().map(|a| a.format)).collect();
        bufkit::VertexFormat::ALL.iter().filter(|f| !seen.contains(f)).copied().collect::<Vec<_>>()
    };
    let by_field = [
        FloatVertex::LAYOUT,
        IntInstance::LAYOUT,
        SmallVertex::LAYOUT,
        SmallInstance::LAYOUT,
        NormVertex::LAYOUT,
        NormInstance::LAYOUT,
    ];
    assert_eq!(covered(&by_field), [], "formats no case reads");
    let block = [
        BlockVertex::LAYOUT,
        BlockInstance::LAYOUT,
        BlockSmallVertex::LAYOUT,
        BlockSmallInstance::LAYOUT,
        BlockNormVertex::LAYOUT,
        BlockNormInstance::LAYOUT,
    ];
    assert_eq!(covered(&block), [], "formats no block-copied case reads");
}

mod random {
    //! The seeded pairs of `src/vertex_shapes.rs`: random formats, locations on the struct, on fields and
    //! counted on, two buffers, through the same path.
    use super::*;

    include!("vertex_shapes/generated.rs");

    #[test]
    fn random_vertex_and_instance_buffers_read_on_the_device_as_the_host_wrote_them() {
        run_all(&Gpu::open());
    }

    #[test]
    fn the_derive_gives_the_locations_the_generator_meant() {
        let layouts: Vec<(&str, bufkit::VertexBufferLayout)> = layouts();
        assert_eq!(layouts.len(), LOCATIONS.len());
        for ((name, layout), (meant_name, meant)) in layouts.iter().zip(LOCATIONS) {
            let got: Vec<u32> = layout.attributes.iter().map(|a| a.shader_location).collect();
            assert_eq!((name, &got[..]), (meant_name, *meant));
        }
    }

    #[test]
    fn committed_pairs_file_is_what_the_generator_writes() {
        use bufkit_gpu_tests::vertex_shapes::{generate, render_rust, COUNT, SEED};
        let committed = include_str!("vertex_shapes/generated.rs");
        assert!(
            committed == render_rust(&generate(SEED, COUNT)),
            "tests/vertex_shapes/generated.rs is stale: run `cargo run --bin gen-shapes`"
        );
    }
}
