//! Structs that are valid Rust and must derive: names that the emitted code also uses for its own locals and
//! parameters, a generic parameter named like the buffer parameter of the I/O methods, where clauses that the
//! implementations depend on, checks on fields typed by the struct's parameters, structs written by
//! `macro_rules!`, and the run-time size of a struct whose last field has `size(N)`.

// The const parameters named like the emitted code's locals are lower case; the lint also reads the derived
// implementations, which repeat them.
#![allow(non_upper_case_globals)]

use bufkit::{ShaderSize, ShaderType, StorageBuffer, Vec3, Vec4};

/// Fields named like the locals of `METADATA` and the parameters of the I/O methods.
#[derive(ShaderType, Debug, PartialEq, Clone, Copy)]
struct Names {
    reader: u32,
    writer: u32,
    offset: u32,
    extra: u32,
    padding: u32,
    min_size: u32,
    struct_alignment: u32,
    r#type: u32,
}

/// A type parameter named like the I/O methods' buffer parameter.
#[derive(ShaderType, Debug, PartialEq)]
struct WithB<B: ShaderType + ShaderSize> {
    a: B,
    b: u32,
}

/// Every implementation needs the struct's own where clause.
#[derive(ShaderType, Debug, PartialEq)]
struct Bounded<T>
where
    T: ShaderType + ShaderSize + Copy,
{
    a: T,
    b: u32,
}

/// Attribute checks on fields whose types are the struct's parameters run where those parameters are known.
#[derive(ShaderType, Debug, PartialEq)]
struct Checked<T: ShaderType + ShaderSize, const N: usize> {
    #[shader(align(16))]
    a: T,
    #[shader(size(64))]
    b: [u32; N],
    c: u32,
}

/// Const parameters named like every local and parameter of the emitted code: the derive gives its own
/// fresh names. (Each name is used in a field's type, so that a parameter that the expansion captured would
/// not go unnoticed.)
#[derive(ShaderType, Debug, PartialEq)]
struct ConstNames<
    const struct_alignment: usize,
    const extra: usize,
    const paddings: usize,
    const offsets: usize,
    const offset: usize,
    const padding: usize,
    const min_size: usize,
    const alignment: usize,
    const size: usize,
    const min_alignment: usize,
    const prev_offset: usize,
    const diff: usize,
    const prev_size: usize,
    const writer: usize,
    const reader: usize,
> {
    a: [u32; struct_alignment],
    #[shader(align(16))]
    b: [f32; alignment],
    #[shader(size(64))]
    c: [u32; size],
    d: [[u32; extra]; paddings],
    e: [u32; offsets],
    f: [Vec4<f32>; offset],
    g: [u32; padding],
    h: [u32; min_size],
    i: [u32; min_alignment],
    j: [u32; prev_offset],
    k: [u32; diff],
    l: [u32; prev_size],
    m: [u32; writer],
    n: [u32; reader],
}

/// The same for a struct that ends in a runtime-sized array, whose size function has `nr_of_el`.
#[derive(ShaderType, Debug, PartialEq)]
struct ConstNamesRuntime<const nr_of_el: usize, const offset: usize, const writer: usize> {
    a: [u32; nr_of_el],
    b: [u32; offset],
    #[shader(size(runtime))]
    c: Vec<[u32; writer]>,
}

macro_rules! shader_struct {
    ($name:ident { $($field:ident : $ty:ty),* $(,)? }) => {
        #[derive(ShaderType, Debug, PartialEq)]
        struct $name {
            $($field: $ty),*
        }
    };
}

// Types arrive from the macro wrapped in invisible groups.
shader_struct!(FromMacro { a: u32, b: Vec3<f32>, c: [f32; 2] });

/// The last field occupies its `size(N)` bytes, whatever its type measures.
#[derive(ShaderType, Debug, PartialEq)]
struct Loose {
    a: u32,
    #[shader(size(28))]
    b: Vec3<u32>,
}

/// Attribute values as the compiler hands them over, in every form of integer literal: a suffix that
/// contains an `e` (`usize`) is no exponent.
#[derive(ShaderType, Debug, PartialEq)]
struct Suffixed {
    #[shader(align(16usize))]
    a: u32,
    #[shader(size(0x14isize))]
    b: u32,
    #[shader(align(0b1000), size(1_2u8))]
    c: u32,
}

fn round_trip<T: ShaderType + bufkit::WriteInto + bufkit::CreateFrom + PartialEq + core::fmt::Debug>(value: &T) {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(value).unwrap();
    assert_eq!(buffer.into_inner().len() as u64, value.size().get());
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(value).unwrap();
    assert_eq!(&buffer.create::<T>().unwrap(), value);
}

#[test]
fn structs_with_clashing_names_derive_and_round_trip() {
    round_trip(&Names {
        reader: 1,
        writer: 2,
        offset: 3,
        extra: 4,
        padding: 5,
        min_size: 6,
        struct_alignment: 7,
        r#type: 8,
    });
    round_trip(&WithB { a: Vec4 { x: 1.0f32, y: 2.0, z: 3.0, w: 4.0 }, b: 5 });
    round_trip(&Bounded { a: 7u32, b: 8 });
    round_trip(&FromMacro { a: 1, b: Vec3 { x: 2.0, y: 3.0, z: 4.0 }, c: [5.0, 6.0] });
    assert_eq!(<Names as ShaderType>::METADATA.offset(7), 28);
    assert_eq!(<FromMacro as ShaderType>::METADATA.offset(1), 16);
}

#[test]
fn const_parameters_named_like_the_emitted_codes_locals_derive_and_round_trip() {
    let value = ConstNames::<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15> {
        a: [1],
        b: [2.0; 8],
        c: [3; 9],
        d: [[4; 2]; 3],
        e: [5; 4],
        f: [Vec4 { x: 6.0, y: 7.0, z: 8.0, w: 9.0 }; 5],
        g: [10; 6],
        h: [11; 7],
        i: [12; 10],
        j: [13; 11],
        k: [14; 12],
        l: [15; 13],
        m: [16; 14],
        n: [17; 15],
    };
    round_trip(&value);
    // u32 at 0; align(16) array<f32, 8> at 16; size(64) array<u32, 9> at 48 (36 bytes of its own).
    let m = <ConstNames<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15> as ShaderType>::METADATA;
    assert_eq!([m.offset(0), m.offset(1), m.offset(2), m.offset(3)], [0, 16, 48, 112]);
    let value = ConstNamesRuntime::<1, 2, 3> { a: [1], b: [2, 3], c: vec![[4, 5, 6], [7, 8, 9]] };
    round_trip(&value);
    // array<u32, 1> at 0, array<u32, 2> at 4, array<array<u32, 3>> at 12: 12 + 2 × 12 bytes.
    assert_eq!(value.size().get(), 36);
    assert_eq!(<ConstNamesRuntime<1, 2, 3> as bufkit::CalculateSizeFor>::calculate_size_for(2).get(), 36);
}

#[test]
fn attribute_values_read_in_every_literal_form() {
    // align(16) u32 at 0; size(20) u32 at 4; align(8) size(12) u32 at 24; 36 rounds up to 48.
    let m = <Suffixed as ShaderType>::METADATA;
    assert_eq!([m.offset(0), m.offset(1), m.offset(2)], [0, 4, 24]);
    assert_eq!((m.alignment().get(), m.min_size().get()), (16, 48));
}

#[test]
fn generic_attribute_checks_pass_for_valid_instantiations() {
    // vec4 at 0 (align(16) equals its own alignment); array<u32, 2> with size(64) at 16; u32 at 80; size 96.
    let m = <Checked<Vec4<f32>, 2> as ShaderType>::METADATA;
    assert_eq!([m.offset(0), m.offset(1), m.offset(2)], [0, 16, 80]);
    assert_eq!(m.min_size().get(), 96);
}

#[test]
fn the_size_of_a_value_counts_a_last_size_attribute() {
    // u32 at 0; vec3<u32> at 16 occupying 28 bytes; 44 rounds up to the alignment 16: 48.
    let value = Loose { a: 1, b: Vec3 { x: 2, y: 3, z: 4 } };
    assert_eq!(<Loose as ShaderType>::METADATA.min_size().get(), 48);
    assert_eq!(value.size().get(), 48);
    round_trip(&value);
}

/// The runtime's path given in raw identifiers: the derive makes its tokens from the string, raw ones
/// among them.
#[derive(ShaderType, bufkit::WgslStruct, Debug, PartialEq)]
#[shader(crate = "::r#bufkit")]
struct RawPath {
    a: Vec3<f32>,
    b: f32,
}

#[test]
fn a_crate_path_in_raw_identifiers_derives() {
    assert_eq!((RawPath::METADATA.alignment().get(), RawPath::METADATA.min_size().get()), (16, 16));
    assert!(bufkit::wgsl_declarations::<RawPath>().starts_with("struct RawPath {"));
}
