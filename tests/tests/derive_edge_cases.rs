//! Structs that are valid Rust and must derive: names that the emitted code also uses for its own locals and
//! parameters, a generic parameter named like the buffer parameter of the I/O methods, where clauses that the
//! implementations depend on, checks on fields typed by the struct's parameters, structs written by
//! `macro_rules!`, and the run-time size of a struct whose last field has `size(N)`.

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
    round_trip(&Names { reader: 1, writer: 2, offset: 3, extra: 4, padding: 5, min_size: 6, struct_alignment: 7, r#type: 8 });
    round_trip(&WithB { a: Vec4 { x: 1.0f32, y: 2.0, z: 3.0, w: 4.0 }, b: 5 });
    round_trip(&Bounded { a: 7u32, b: 8 });
    round_trip(&FromMacro { a: 1, b: Vec3 { x: 2.0, y: 3.0, z: 4.0 }, c: [5.0, 6.0] });
    assert_eq!(<Names as ShaderType>::METADATA.offset(7), 28);
    assert_eq!(<FromMacro as ShaderType>::METADATA.offset(1), 16);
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
