//! The vertex writers copy a slice as one block when every vertex's memory already is its element's bytes,
//! and write field by field otherwise: which structs take the block, that both ways write the same bytes
//! for random vertices, and that hand-written implementations whose places say anything else (outside the
//! vertex, a part of a field, a field twice, a gap, a type of their own, other places on other calls) are
//! written field by field.

use std::cell::Cell;
use std::mem::offset_of;

use bufkit::vertex::{
    writes_as_block, Float16, Float16x2, Float16x4, Snorm16, Snorm16x2, Snorm16x4, Snorm8, Snorm8x2, Snorm8x4,
    Unorm10_10_10_2, Unorm16, Unorm16x2, Unorm16x4, Unorm8, Unorm8x2, Unorm8x4, Unorm8x4Bgra, VertexOut,
};
use bufkit::{
    write_vertices, write_vertices_into, Vec2, Vec3, Vec4, VertexAttribute, VertexAttributeType, VertexFormat,
    VertexLayout, VertexStepMode,
};

/// xorshift64*: random bits, the same on every run.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        self.0.wrapping_mul(0x2545_f491_4f6c_dd1d)
    }
}

/// A value of random bits (floats too: NaNs and all, the bytes are what is compared).
trait Random {
    fn random(r: &mut Rng) -> Self;
}

macro_rules! random_ints {
    ($($t:ty),*) => {$(
        impl Random for $t {
            fn random(r: &mut Rng) -> Self {
                r.next() as $t
            }
        }
    )*};
}
random_ints!(u8, i8, u16, i16, u32, i32);

impl Random for f32 {
    fn random(r: &mut Rng) -> Self {
        f32::from_bits(r.next() as u32)
    }
}

impl<T: Random, const N: usize> Random for [T; N] {
    fn random(r: &mut Rng) -> Self {
        std::array::from_fn(|_| T::random(r))
    }
}

macro_rules! random_via_array {
    ($($t:ty: $n:literal),* $(,)?) => {$(
        impl Random for $t {
            fn random(r: &mut Rng) -> Self {
                <[_; $n]>::random(r).into()
            }
        }
    )*};
}
random_via_array!(Vec2<f32>: 2, Vec3<f32>: 3, Vec4<f32>: 4, Vec2<u32>: 2, Vec3<u32>: 3, Vec4<i32>: 4);

macro_rules! random_newtype {
    ($($t:ident),*) => {$(
        impl Random for $t {
            fn random(r: &mut Rng) -> Self {
                $t(Random::random(r))
            }
        }
    )*};
}
random_newtype!(
    Unorm8,
    Unorm8x2,
    Unorm8x4,
    Snorm8,
    Snorm8x2,
    Snorm8x4,
    Unorm16,
    Unorm16x2,
    Unorm16x4,
    Snorm16,
    Snorm16x2,
    Snorm16x4,
    Float16,
    Float16x2,
    Float16x4,
    Unorm10_10_10_2,
    Unorm8x4Bgra
);

/// A derived vertex struct that can be made of random fields.
macro_rules! vertex {
    ($(#[$m:meta])* struct $name:ident { $($f:ident: $t:ty),* $(,)? }) => {
        $(#[$m])*
        #[derive(VertexLayout, Debug)]
        struct $name {
            $($f: $t),*
        }

        impl Random for $name {
            fn random(r: &mut Rng) -> Self {
                $name { $($f: Random::random(r)),* }
            }
        }
    };
}

vertex! {
    /// The usual mesh vertex, as a user wanting speed writes it.
    #[repr(C)]
    struct Mesh { position: Vec3<f32>, normal: Snorm8x4, uv: [f32; 2], color: Unorm8x4 }
}

vertex! {
    /// Every type whose memory is its format's bytes, ordered so that `repr(C)` packs them as the vertex
    /// rules do: the 4-byte aligned first, then the 2-byte, then single bytes.
    #[repr(C)]
    struct EveryPlain {
        a: [u8; 4], b: [i8; 4], c: Unorm8x4, d: Snorm8x4, e: Unorm8x4Bgra, f: [u16; 2], g: [u16; 4], h: [i16; 2],
        i: [i16; 4], j: Unorm16x2, k: Unorm16x4, l: Snorm16x2, m: Snorm16x4, n: Float16x2, o: Float16x4, p: f32,
        q: [f32; 2], r: [f32; 3], s: [f32; 4], t: Vec2<f32>, u: Vec3<f32>, v: Vec4<f32>, w: u32, x: [u32; 2],
        y: [u32; 3], z: [u32; 4], a2: Vec2<u32>, b2: Vec3<u32>, c2: i32, d2: [i32; 2], e2: [i32; 3], f2: [i32; 4],
        g2: Vec4<i32>, h2: Unorm10_10_10_2, i2: u16, j2: i16, k2: Unorm16, l2: Snorm16, m2: Float16, n2: Unorm8x2,
        o2: Snorm8x2, p2: [u8; 2], q2: [i8; 2], r2: u16, s2: u8, t2: i8, u2: Unorm8, v2: Snorm8,
    }
}

vertex! {
    /// Two bytes pairs and a float: packed alike by `repr(C)` and the vertex rules, and the float first in
    /// `repr(Rust)`'s order, which sorts by alignment.
    #[repr(C)]
    struct PairsFirstC { a: [u8; 2], b: [i8; 2], c: f32 }
}

vertex! {
    #[allow(clippy::struct_field_names)]
    struct PairsFirst { a: [u8; 2], b: [i8; 2], c: f32 }
}

vertex! {
    /// Three bytes of padding before the float.
    #[repr(C)]
    struct Gap { a: u8, b: f32 }
}

vertex! {
    /// A stride of 8 over 6 bytes of attributes.
    #[repr(C)]
    struct TailPadding { a: f32, b: u16 }
}

vertex! {
    /// Twelve bytes of attributes in a 16-byte value.
    #[repr(C, align(16))]
    struct OverAligned { a: [f32; 3] }
}

/// A float of the user's own: its memory is the float's, but nothing outside bufkit can say so.
#[derive(Clone, Copy, Debug)]
struct Meters(f32);

impl VertexAttributeType for Meters {
    const FORMAT: VertexFormat = VertexFormat::Float32;
    fn write_attribute(&self, out: &mut [u8]) {
        out.copy_from_slice(&self.0.to_le_bytes());
    }
}

impl Random for Meters {
    fn random(r: &mut Rng) -> Self {
        Meters(f32::random(r))
    }
}

vertex! {
    #[repr(C)]
    struct OwnType { a: f32, b: Meters }
}

static FLOATS: [f32; 64] = {
    let mut a = [0.0; 64];
    let mut i = 0;
    while i < 64 {
        a[i] = i as f32 - 7.5;
        i += 1;
    }
    a
};

/// Borrows its attribute: the vertex's memory is an address, and a lifetime named like the writer's own.
#[derive(VertexLayout, Debug)]
#[repr(C)]
struct Borrowing<'__> {
    a: &'__ f32,
}

impl Random for Borrowing<'static> {
    fn random(r: &mut Rng) -> Self {
        Borrowing { a: &FLOATS[(r.next() % 64) as usize] }
    }
}

/// [`writes_alike`] at one type: the number of vertices and the seed.
type Writes = fn(usize, u64) -> bool;

/// Writes random vertices every way there is: appended to a `Vec`, into a slice, and field by field; all
/// three give the same bytes, the writers leave what lies before and after them alone, and a slice one byte
/// short is refused untouched. Returns whether the writers copied the vertices as one block.
fn writes_alike<V: VertexLayout + Random>(count: usize, seed: u64) -> bool {
    let mut r = Rng(seed);
    let vertices: Vec<V> = (0..count).map(|_| V::random(&mut r)).collect();
    let stride = V::LAYOUT.array_stride as usize;
    let mut fields = Vec::new();
    bufkit::vertex::write_vertices_field_by_field(&vertices, &mut fields);
    assert_eq!(fields.len(), count * stride);

    let mut appended = vec![0xa5; 3];
    write_vertices(&vertices, &mut appended);
    assert_eq!(appended[..3], [0xa5; 3]);
    assert!(appended[3..] == fields[..], "appended bytes differ from the field-by-field ones");

    // Zeros where the elements go (a writer that trusts the attributes to fill the element zeroes no
    // padding, and some hand-written ones below write less), and bytes to leave alone after them.
    let mut into = vec![0; fields.len()];
    into.extend([0x5a; 5]);
    write_vertices_into(&vertices, &mut into).unwrap();
    assert!(into[..fields.len()] == fields[..], "bytes written into a slice differ from the field-by-field ones");
    assert_eq!(into[fields.len()..], [0x5a; 5]);
    if count > 0 {
        let mut short = vec![0x3c; fields.len() - 1];
        assert!(write_vertices_into(&vertices, &mut short).is_err());
        assert!(short.iter().all(|&b| b == 0x3c));
    }
    writes_as_block(&vertices)
}

#[test]
fn structs_whose_memory_is_their_elements_are_copied_and_others_written_by_field() {
    // `repr(Rust)` may order the fields as declared: then the memory is the element after all.
    let declared_order = offset_of!(PairsFirst, a) == 0 && offset_of!(PairsFirst, b) == 2;
    let cases: &[(&str, Writes, bool)] = &[
        ("Mesh", writes_alike::<Mesh>, true),
        ("EveryPlain", writes_alike::<EveryPlain>, true),
        ("PairsFirstC", writes_alike::<PairsFirstC>, true),
        ("PairsFirst", writes_alike::<PairsFirst>, declared_order),
        ("Gap", writes_alike::<Gap>, false),
        ("TailPadding", writes_alike::<TailPadding>, false),
        ("OverAligned", writes_alike::<OverAligned>, false),
        ("OwnType", writes_alike::<OwnType>, false),
        ("Borrowing", writes_alike::<Borrowing<'static>>, false),
    ];
    for &(name, writes, block) in cases {
        // No vertices write nothing either way.
        writes(0, 1);
        for (count, seed) in [(1, 2), (2, 3), (1000, 4), (1001, 5)] {
            assert_eq!(writes(count, seed), block, "{name}: {count} vertices, copied as one block");
        }
    }
    // The layouts really are what the rows say.
    assert_eq!(std::mem::size_of::<EveryPlain>() as u64, EveryPlain::LAYOUT.array_stride);
    assert_eq!(std::mem::size_of::<Gap>() as u64, Gap::LAYOUT.array_stride);
    assert_eq!(std::mem::size_of::<TailPadding>() as u64, TailPadding::LAYOUT.array_stride);
}

#[cfg(feature = "glam")]
mod glam_vectors {
    use super::*;

    macro_rules! random_glam {
        ($($t:ident: $n:literal),*) => {$(
            impl Random for glam::$t {
                fn random(r: &mut Rng) -> Self {
                    glam::$t::from_array(<[_; $n]>::random(r))
                }
            }
        )*};
    }
    random_glam!(Vec2: 2, Vec3: 3, Vec3A: 3, Vec4: 4, UVec3: 3, IVec4: 4);

    vertex! {
        /// 64 bytes, a multiple of `Vec4`'s alignment of 16.
        #[repr(C)]
        struct Glam { a: glam::Vec4, b: glam::IVec4, c: glam::Vec3, d: glam::UVec3, e: glam::Vec2 }
    }

    vertex! {
        /// A vector with a fourth lane in memory that the buffer does not hold.
        #[repr(C)]
        struct Glam3A { a: glam::Vec3A, b: f32 }
    }

    #[test]
    fn glam_vectors_are_copied_but_the_padded_one() {
        assert!(writes_alike::<Glam>(100, 7));
        assert!(!writes_alike::<Glam3A>(100, 8));
    }
}

/// Two floats, written by the hand-written implementations below.
#[derive(Debug)]
#[repr(C)]
struct Pair {
    a: f32,
    b: f32,
}

impl Random for Pair {
    fn random(r: &mut Rng) -> Self {
        Pair { a: f32::random(r), b: f32::random(r) }
    }
}

/// A struct of three floats, the first two an array.
#[derive(Debug)]
#[repr(C)]
struct ArrayAndOne {
    a: [f32; 2],
    b: f32,
}

impl Random for ArrayAndOne {
    fn random(r: &mut Rng) -> Self {
        ArrayAndOne { a: Random::random(r), b: Random::random(r) }
    }
}

const TWO_FLOATS: &[VertexAttribute] = &[
    VertexAttribute { format: VertexFormat::Float32, offset: 0, shader_location: 0 },
    VertexAttribute { format: VertexFormat::Float32, offset: 4, shader_location: 1 },
];

/// A hand-written `VertexLayout` for `$ty` with the attributes `$attributes` whose `write_vertex` is `$body`
/// (`$v` the vertex, `$out` the output).
macro_rules! hand_written {
    ($ty:ty, $attributes:expr, |$v:ident, $out:ident| $body:block) => {
        impl VertexLayout for $ty {
            const ATTRIBUTES: &'static [VertexAttribute] = $attributes;
            const STEP_MODE: VertexStepMode = VertexStepMode::Vertex;
            const WGSL_NAME: &'static str = "V";
            const WGSL_MEMBERS: &'static [&'static str] = &["a", "b", "c"];
            fn write_vertex<'v>(&'v self, out: &mut impl VertexOut<'v>) {
                let ($v, $out) = (self, out);
                $body
            }
            fn visit_attributes<V: bufkit::private::AttributeVisitor>() -> V::Output {
                unimplemented!()
            }
        }
    };
}

/// Each wraps a `Pair` (or an `ArrayAndOne`) and hands the writer something else than its fields in order.
macro_rules! lying {
    ($($name:ident($inner:ty), $attributes:expr, |$v:ident, $out:ident| $body:block;)*) => {$(
        #[derive(Debug)]
        #[repr(transparent)]
        struct $name($inner);

        impl Random for $name {
            fn random(r: &mut Rng) -> Self {
                $name(Random::random(r))
            }
        }

        hand_written!($name, $attributes, |$v, $out| $body);
    )*};
}

thread_local! {
    static CALLS: Cell<u64> = const { Cell::new(0) };
}

use bufkit::private::write_attribute as put;

lying! {
    // The fields themselves, as the derive hands them: the control.
    Honest(Pair), TWO_FLOATS, |v, out| { put(&v.0.a, out, 0); put(&v.0.b, out, 4); };
    // A float that lies outside every vertex.
    Static(Pair), TWO_FLOATS, |v, out| { put(&FLOATS[3], out, 0); put(&v.0.b, out, 4); };
    // The first field twice.
    Twice(Pair), TWO_FLOATS, |v, out| { put(&v.0.a, out, 0); put(&v.0.a, out, 4); };
    // The fields in the other order, each said to be where the other is.
    Swapped(Pair), TWO_FLOATS, |v, out| { put(&v.0.b, out, 0); put(&v.0.a, out, 4); };
    // The right places at the wrong offsets of the element.
    Shifted(Pair), TWO_FLOATS, |v, out| { put(&v.0.a, out, 4); put(&v.0.b, out, 0); };
    // Only the first field.
    OneOfTwo(Pair), TWO_FLOATS, |v, out| { put(&v.0.a, out, 0); };
    // One float of the array, then the float after the array.
    PartOfAField(ArrayAndOne), TWO_FLOATS, |v, out| { put(&v.0.a[0], out, 0); put(&v.0.b, out, 4); };
    // The fields on the first call of all, the first field twice on every other: the vertex that the
    // block copy would look at first tells nothing of the others.
    FirstCallOnly(Pair), TWO_FLOATS, |v, out| {
        let call = CALLS.with(|c| c.replace(c.get() + 1));
        put(&v.0.a, out, 0);
        if call == 0 { put(&v.0.b, out, 4) } else { put(&v.0.a, out, 4) }
    };
}

#[test]
fn hand_written_places_that_are_not_the_vertex_s_memory_are_written_field_by_field() {
    assert!(writes_alike::<Honest>(50, 11));
    let lies: &[(&str, Writes)] = &[
        ("Static", writes_alike::<Static>),
        ("Twice", writes_alike::<Twice>),
        ("Swapped", writes_alike::<Swapped>),
        ("Shifted", writes_alike::<Shifted>),
        ("OneOfTwo", writes_alike::<OneOfTwo>),
        ("PartOfAField", writes_alike::<PartOfAField>),
    ];
    for &(name, writes) in lies {
        assert!(!writes(50, 12), "{name} was copied as one block");
    }
}

#[test]
fn a_writer_that_hands_other_places_on_later_calls_is_written_field_by_field() {
    let mut r = Rng(13);
    let vertices: Vec<FirstCallOnly> = (0..8).map(|_| FirstCallOnly::random(&mut r)).collect();
    let mut appended = Vec::new();
    write_vertices(&vertices, &mut appended);
    // Every element holds its first float twice: only the first call of all handed the second.
    for (element, v) in appended.chunks_exact(8).zip(&vertices) {
        assert_eq!(element[..4], v.0.a.to_le_bytes());
        assert_eq!(element[4..], v.0.a.to_le_bytes());
    }
}

/// A one-field enum is its field; two variants need a tag that no field covers.
#[derive(Debug)]
enum OneVariant {
    Only(Pair),
}

#[derive(Debug)]
#[allow(dead_code)]
enum TwoVariants {
    First(Pair),
    Second(Pair),
}

impl Random for OneVariant {
    fn random(r: &mut Rng) -> Self {
        OneVariant::Only(Pair::random(r))
    }
}

impl Random for TwoVariants {
    fn random(r: &mut Rng) -> Self {
        if r.next() % 2 == 0 {
            TwoVariants::First(Pair::random(r))
        } else {
            TwoVariants::Second(Pair::random(r))
        }
    }
}

hand_written!(OneVariant, TWO_FLOATS, |v, out| {
    let OneVariant::Only(p) = v;
    put(&p.a, out, 0);
    put(&p.b, out, 4);
});

hand_written!(TwoVariants, TWO_FLOATS, |v, out| {
    let (TwoVariants::First(p) | TwoVariants::Second(p)) = v;
    put(&p.a, out, 0);
    put(&p.b, out, 4);
});

#[test]
fn an_enum_is_copied_only_when_its_variant_s_fields_are_all_of_it() {
    assert_eq!(writes_alike::<OneVariant>(20, 14), std::mem::size_of::<OneVariant>() == 8);
    assert!(!writes_alike::<TwoVariants>(20, 15));
}
