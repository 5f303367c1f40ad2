//! Three structs derived by the real derive, against what the WGSL rules give for them: the layout the
//! emitted `METADATA` computes, the bytes its `write_into` moves, the length a runtime-sized struct records,
//! and the uniform checks its `UNIFORM_COMPAT_ASSERT` runs.
//!
//! - `A { a: u32, b: [u32; 3], c: f32 }`: a plain struct.
//! - `C { #[shader(align(16))] a: u32, #[shader(size(20))] b: Vec3<f32>, c: f32 }`: attributes.
//! - `R { len: ArrayLength, scale: f32, #[shader(size(runtime))] items: Vec<C> }`: runtime-sized, with a
//!   recorded length and nested structs.
//! - `Tailed { a: Vec4<f32>, #[shader(size(runtime))] items: Vec<f32> }`: runtime-sized, its array's elements
//!   smaller than its alignment, so that its size is a sum rounded up.
//!
//! The expanded text itself is checked by the generator's golden tests; this file needs no copy of it.

use bufkit::{ArrayLength, CalculateSizeFor, Error, ShaderSize, ShaderType, StorageBuffer, UniformBuffer, Vec3, Vec4};

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct A {
    a: u32,
    b: [u32; 3],
    c: f32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct C {
    #[shader(align(16))]
    a: u32,
    #[shader(size(20))]
    b: Vec3<f32>,
    c: f32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct R {
    len: ArrayLength,
    scale: f32,
    #[shader(size(runtime))]
    items: Vec<C>,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Tailed {
    a: Vec4<f32>,
    #[shader(size(runtime))]
    items: Vec<f32>,
}

fn layout<T: ShaderType<ExtraMetadata = bufkit::StructMetadata<N>>, const N: usize>() -> (u64, u64, [u64; N], [u64; N])
{
    let m = T::METADATA;
    (m.alignment().get(), m.min_size().get(), m.extra.offsets, m.extra.paddings)
}

fn words(bytes: &[u8]) -> Vec<u32> {
    bytes.chunks_exact(4).map(|c| u32::from_le_bytes(c.try_into().unwrap())).collect()
}

fn panic_message(f: impl FnOnce() + std::panic::UnwindSafe) -> Option<String> {
    std::panic::catch_unwind(f).err().map(|e| match e.downcast::<String>() {
        Ok(s) => *s,
        Err(e) => e.downcast_ref::<&str>().map(|s| s.to_string()).unwrap_or_default(),
    })
}

fn c(i: u32) -> C {
    C { a: i, b: Vec3::new(i as f32, 0.5, -1.0), c: 2.0 * i as f32 }
}

#[test]
fn layouts_follow_the_wgsl_rules() {
    // u32 at 0; array<u32, 3> (stride 4) at 4; f32 at 16; 20 bytes.
    assert_eq!(layout::<A, 3>(), (4, 20, [0, 4, 16], [0, 0, 0]));
    // @align(16) u32 at 0; @size(20) vec3<f32> at 16 (8 bytes beyond its 12); f32 at 36; 40 rounds up to 48.
    assert_eq!(layout::<C, 3>(), (16, 48, [0, 16, 36], [12, 8, 8]));
    // u32 at 0; f32 at 4; array<C> (align 16, stride 48) at 16; its minimum counts one element: 64.
    assert_eq!(layout::<R, 3>(), (16, 64, [0, 4, 16], [0, 8, 0]));
    assert_eq!(<A as ShaderSize>::SHADER_SIZE.get(), 20);
    assert_eq!(<C as ShaderSize>::SHADER_SIZE.get(), 48);
    assert_eq!(<[C; 2] as ShaderSize>::SHADER_SIZE.get(), 96);
    for (n, size) in [(0, 64), (1, 64), (2, 112), (5, 256)] {
        assert_eq!(<R as CalculateSizeFor>::calculate_size_for(n).get(), size, "{n} elements");
    }
    let r = R { len: ArrayLength, scale: 1.0, items: vec![c(1), c(2)] };
    assert_eq!(r.size().get(), 112);
    // vec4<f32> at 0; array<f32> at 16: 16 + 4n bytes, rounded up to the struct's alignment of 16.
    assert_eq!(layout::<Tailed, 2>(), (16, 32, [0, 16], [0, 0]));
    for (n, size) in [(0, 32), (4, 32), (5, 48)] {
        assert_eq!(<Tailed as CalculateSizeFor>::calculate_size_for(n).get(), size, "{n} elements");
    }
    assert_eq!(Tailed { a: Vec4::default(), items: vec![1.0; 5] }.size().get(), 48);
}

#[test]
fn values_round_trip_with_bytes_at_their_offsets() {
    let a = A { a: 7, b: [1, 2, 3], c: 1.5 };
    let mut buffer = StorageBuffer::new(vec![0xAA; 20]);
    buffer.write(&a).unwrap();
    assert_eq!(words(buffer.as_ref()), [7, 1, 2, 3, 1.5f32.to_bits()]);
    assert_eq!(buffer.create::<A>().unwrap(), a);
    let mut back = A { a: 0, b: [0; 3], c: 0.0 };
    buffer.read(&mut back).unwrap();
    assert_eq!(back, a);

    // Padding inside the value is written as zeros over whatever the buffer held.
    let mut buffer = StorageBuffer::new([0xAAu8; 48]);
    buffer.write(&c(3)).unwrap();
    let f = f32::to_bits;
    #[rustfmt::skip]
    assert_eq!(words(buffer.as_ref()), [
        3, 0, 0, 0,
        f(3.0), f(0.5), f(-1.0), 0,
        0, f(6.0), 0, 0,
    ]);
    assert_eq!(buffer.create::<C>().unwrap(), c(3));
}

#[test]
fn a_runtime_sized_struct_records_its_length() {
    let r = R { len: ArrayLength, scale: 0.25, items: vec![c(1), c(2), c(3)] };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&r).unwrap();
    assert_eq!(buffer.as_ref().len(), 16 + 3 * 48);
    let w = words(buffer.as_ref());
    assert_eq!(&w[..4], &[3, 0.25f32.to_bits(), 0, 0]);
    assert_eq!(w[4], 1);
    assert_eq!(w[4 + 12], 2);
    assert_eq!(buffer.create::<R>().unwrap(), r);

    // The recorded length decides how many elements are read, not the bytes that follow.
    let mut bytes = buffer.into_inner();
    bytes.extend_from_slice(&[0; 48 * 2]);
    let buffer = StorageBuffer::new(bytes);
    assert_eq!(buffer.create::<R>().unwrap().items.len(), 3);
    let mut into = R { len: ArrayLength, scale: 0.0, items: vec![c(9); 7] };
    buffer.read(&mut into).unwrap();
    assert_eq!(into, r);

    // A recorded length that the buffer cannot hold is an error, found before anything is allocated for it.
    let mut bytes = buffer.into_inner();
    bytes[..4].copy_from_slice(&u32::MAX.to_le_bytes());
    let err = StorageBuffer::new(bytes).create::<R>().unwrap_err();
    assert_eq!(
        err,
        Error::ArrayLengthTooLarge { length: u32::MAX as u64, expected: u32::MAX as u64 * 48, found: 5 * 48 }
    );
}

#[test]
fn uniform_checks_run_their_elements() {
    // C passes every uniform rule; A's array<u32, 3> has stride 4. Run without a buffer, the message names the
    // field the rule broke in.
    UniformBuffer::new(Vec::new()).write(&c(1)).unwrap();
    assert_eq!(
        panic_message(A::assert_uniform_compat).as_deref(),
        Some("array stride must be a multiple of 16 in a uniform buffer (current stride: 4) (in `b`)")
    );
    assert_eq!(
        panic_message(R::assert_uniform_compat).as_deref(),
        Some("runtime-sized arrays are not allowed in a uniform buffer (in `items`)")
    );
}
