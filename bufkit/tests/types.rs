//! Every type's layout against WGSL's tables, and every type's round trip through a buffer.

#![allow(clippy::type_complexity)]

use std::fmt::Debug;

use bufkit::io::*;
use bufkit::*;

fn layout<T: ShaderSize>() -> (u64, u64, u64, bool) {
    let stride = <[T; 2] as ShaderSize>::SHADER_SIZE.get() - <[T; 1] as ShaderSize>::SHADER_SIZE.get();
    (T::METADATA.alignment().get(), T::SHADER_SIZE.get(), stride, T::METADATA.is_pod())
}

#[test]
fn every_type_has_the_alignment_size_and_stride_of_wgsl() {
    #[rustfmt::skip]
    let table: &[(&str, (u64, u64, u64, bool), (u64, u64, u64, bool))] = &[
        // name, measured, expected: (align, size, stride) from WGSL's tables, and whether the value's
        // little-endian host bytes are its GPU bytes (no padding inside it, and bytes on the host at all)
        ("f32", layout::<f32>(), (4, 4, 4, true)),
        ("i32", layout::<i32>(), (4, 4, 4, true)),
        ("u32", layout::<u32>(), (4, 4, 4, true)),
        ("vec2<f32>", layout::<Vec2<f32>>(), (8, 8, 8, true)),
        ("vec2<i32>", layout::<Vec2<i32>>(), (8, 8, 8, true)),
        ("vec2<u32>", layout::<Vec2<u32>>(), (8, 8, 8, true)),
        ("vec3<f32>", layout::<Vec3<f32>>(), (16, 12, 16, true)),
        ("vec3<i32>", layout::<Vec3<i32>>(), (16, 12, 16, true)),
        ("vec3<u32>", layout::<Vec3<u32>>(), (16, 12, 16, true)),
        ("vec4<f32>", layout::<Vec4<f32>>(), (16, 16, 16, true)),
        ("vec4<i32>", layout::<Vec4<i32>>(), (16, 16, 16, true)),
        ("vec4<u32>", layout::<Vec4<u32>>(), (16, 16, 16, true)),
        ("mat2x2<f32>", layout::<Mat2x2<f32>>(), (8, 16, 16, true)),
        ("mat3x2<f32>", layout::<Mat3x2<f32>>(), (8, 24, 24, true)),
        ("mat4x2<f32>", layout::<Mat4x2<f32>>(), (8, 32, 32, true)),
        ("mat2x3<f32>", layout::<Mat2x3<f32>>(), (16, 32, 32, false)),
        ("mat3x3<f32>", layout::<Mat3x3<f32>>(), (16, 48, 48, false)),
        ("mat4x3<f32>", layout::<Mat4x3<f32>>(), (16, 64, 64, false)),
        ("mat2x4<f32>", layout::<Mat2x4<f32>>(), (16, 32, 32, true)),
        ("mat3x4<f32>", layout::<Mat3x4<f32>>(), (16, 48, 48, true)),
        ("mat4x4<f32>", layout::<Mat4x4<f32>>(), (16, 64, 64, true)),
        ("array<f32, 3>", layout::<[f32; 3]>(), (4, 12, 12, true)),
        ("array<vec3<f32>, 3>", layout::<[Vec3<f32>; 3]>(), (16, 48, 48, false)),
        ("array<vec3<f32>, 2>", layout::<[Vec3<f32>; 2]>(), (16, 32, 32, false)),
        ("array<vec4<f32>, 2>", layout::<[Vec4<f32>; 2]>(), (16, 32, 32, true)),
        ("array<vec2<u32>, 5>", layout::<[Vec2<u32>; 5]>(), (8, 40, 40, true)),
        ("array<mat3x2<f32>, 2>", layout::<[Mat3x2<f32>; 2]>(), (8, 48, 48, true)),
        ("array<array<vec3<f32>, 2>, 2>", layout::<[[Vec3<f32>; 2]; 2]>(), (16, 64, 64, false)),
    ];
    for (name, got, want) in table {
        assert_eq!(got, want, "{name}: (alignment, size, stride, plain bytes)");
    }
    // A `u32` of its own; no array of it has a layout (an element has no array length to write), so it has no
    // stride to measure.
    let length = <ArrayLength as ShaderType>::METADATA;
    assert_eq!((length.alignment().get(), ArrayLength::SHADER_SIZE.get(), length.is_pod()), (4, 4, false));
}

#[test]
fn runtime_sized_arrays_count_their_elements_and_at_least_one() {
    fn sizes<T: ?Sized + ShaderType + CalculateSizeFor>() -> (u64, u64, [u64; 4]) {
        let n = [0, 1, 3, 1000].map(|n| T::calculate_size_for(n).get());
        (T::METADATA.alignment().get(), T::METADATA.min_size().get(), n)
    }
    assert_eq!(sizes::<Vec<f32>>(), (4, 4, [4, 4, 12, 4000]));
    assert_eq!(sizes::<[f32]>(), (4, 4, [4, 4, 12, 4000]));
    assert_eq!(sizes::<Vec<Vec3<f32>>>(), (16, 16, [16, 16, 48, 16000]));
    assert_eq!(sizes::<Vec<Mat2x3<f32>>>(), (16, 32, [32, 32, 96, 32000]));
    assert_eq!(sizes::<Vec<[Vec2<i32>; 3]>>(), (8, 24, [24, 24, 72, 24000]));
    assert_eq!(<Vec<Vec3<f32>> as ShaderType>::min_size().get(), 16);
    assert_eq!(ShaderType::size(&vec![Vec3::<u32>::default(); 5]).get(), 80);
    assert_eq!(ShaderType::size(&Vec::<u32>::new()).get(), 4);
    let empty = [RuntimeSizedArray::is_empty(&Vec::<u32>::new()), RuntimeSizedArray::is_empty(&[0u32; 0][..])];
    assert_eq!(empty, [true, true]);
    assert_eq!([RuntimeSizedArray::is_empty(&vec![1u32]), RuntimeSizedArray::is_empty(&[1u32, 2][..])], [false, false]);
    // A count no buffer could hold saturates instead of wrapping around to a small size.
    assert_eq!(<Vec<Vec4<f32>>>::calculate_size_for(u64::MAX).get(), u64::MAX);
}

fn round_trip<T>(value: T, blank: T)
where
    T: ShaderType + WriteInto + ReadFrom + CreateFrom + PartialEq + Debug,
{
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&value).unwrap();
    assert_eq!(buffer.as_ref().len() as u64, value.size().get(), "{value:?}: bytes written");
    assert_eq!(buffer.create::<T>().unwrap(), value, "create");
    let mut read = blank;
    buffer.read(&mut read).unwrap();
    assert_eq!(read, value, "read");

    // The same through a borrowed Vec<u8>: it grows from empty, and the bytes of an earlier, longer value
    // are cut off; the value reads back through the reference.
    let written = buffer.into_inner();
    let mut bytes = Vec::new();
    StorageBuffer::new(&mut bytes).write(&value).unwrap();
    assert_eq!(bytes, written, "{value:?}: grown through a reference");
    bytes.resize(written.len() + 40, 0xAA);
    let mut borrowed = StorageBuffer::new(&mut bytes);
    borrowed.write(&value).unwrap();
    assert_eq!(borrowed.create::<T>().unwrap(), value, "create through a reference");
    borrowed.read(&mut read).unwrap();
    assert_eq!(read, value, "read through a reference");
    assert_eq!(bytes, written, "{value:?}: truncated through a reference");
}

#[test]
fn every_type_round_trips() {
    round_trip(-1.5f32, 0.0);
    round_trip(-7i32, 0);
    round_trip(u32::MAX, 0);
    round_trip(Vec2::new(1.0f32, -2.0), Vec2::default());
    round_trip(Vec2::new(i32::MIN, 2), Vec2::default());
    round_trip(Vec3::new(1u32, 2, 3), Vec3::default());
    round_trip(Vec3::new(1.0f32, 2.0, 3.0), Vec3::default());
    round_trip(Vec4::new(-1i32, 2, -3, 4), Vec4::default());
    round_trip(Vec4::new(1u32, 2, 3, u32::MAX), Vec4::default());
    let m = |c: usize, r: usize| {
        (0..c).map(|i| (0..r).map(|j| (i * 10 + j) as f32 + 0.5).collect::<Vec<_>>()).collect::<Vec<_>>()
    };
    macro_rules! mat {
        ($t:ident, $c:literal, $r:literal) => {{
            let cols = m($c, $r);
            let a: [[f32; $r]; $c] = core::array::from_fn(|i| core::array::from_fn(|j| cols[i][j]));
            round_trip($t::from(a), $t::default());
        }};
    }
    mat!(Mat2x2, 2, 2);
    mat!(Mat3x2, 3, 2);
    mat!(Mat4x2, 4, 2);
    mat!(Mat2x3, 2, 3);
    mat!(Mat3x3, 3, 3);
    mat!(Mat4x3, 4, 3);
    mat!(Mat2x4, 2, 4);
    mat!(Mat3x4, 3, 4);
    mat!(Mat4x4, 4, 4);
    round_trip([1.0f32, 2.0, 3.0], [0.0; 3]);
    round_trip([Vec3::new(1.0f32, 2.0, 3.0), Vec3::new(4.0, 5.0, 6.0)], [Vec3::default(); 2]);
    round_trip([[Vec3::new(1i32, 2, 3); 2], [Vec3::new(4, 5, 6); 2]], [[Vec3::default(); 2]; 2]);
    round_trip([Mat2x3::from([[1.0f32, 2.0, 3.0], [4.0, 5.0, 6.0]]); 2], [Mat2x3::default(); 2]);
    round_trip(vec![Vec3::new(1.0f32, 2.0, 3.0); 3], Vec::new());
    round_trip(vec![7u32, 8, 9], vec![0; 10]);
    round_trip(vec![[Vec2::new(1u32, 2); 3]; 2], vec![]);
}

fn words(bytes: &[u8]) -> Vec<u32> {
    bytes.chunks_exact(4).map(|c| u32::from_le_bytes(c.try_into().unwrap())).collect()
}

#[test]
fn bytes_are_little_endian_with_zeroed_padding() {
    let f = f32::to_bits;
    // Every case writes over a buffer of 0xAA bytes, so skipped padding would show.
    #[rustfmt::skip]
    let cases: Vec<(&str, Box<dyn Fn(&mut StorageBuffer<[u8; 64]>) -> Result<(), Error>>, Vec<u32>)> = vec![
        ("mat3x3: each column padded to 16 bytes",
         Box::new(|b| b.write(&Mat3x3::from([[1.0f32, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 9.0]]))),
         vec![f(1.0), f(2.0), f(3.0), 0, f(4.0), f(5.0), f(6.0), 0, f(7.0), f(8.0), f(9.0), 0]),
        ("array<vec3<u32>, 2>: stride 16",
         Box::new(|b| b.write(&[Vec3::new(1u32, 2, 3), Vec3::new(4, 5, 6)])),
         vec![1, 2, 3, 0, 4, 5, 6, 0]),
        ("runtime array of vec3<i32>: stride 16",
         Box::new(|b| b.write(&vec![Vec3::new(-1i32, 2, 3); 2][..])),
         vec![u32::MAX, 2, 3, 0, u32::MAX, 2, 3, 0]),
        ("an empty runtime array fills its one counted element",
         Box::new(|b| b.write(&Vec::<Vec3<f32>>::new())),
         vec![0, 0, 0, 0]),
        ("mat4x2: columns one after another, no padding",
         Box::new(|b| b.write(&Mat4x2::from([[1.0f32, 2.0], [3.0, 4.0], [5.0, 6.0], [7.0, 8.0]]))),
         (1..=8).map(|i| f(i as f32)).collect()),
        ("mat2x4: column-major",
         Box::new(|b| b.write(&Mat2x4::from([[1.0f32, 2.0, 3.0, 4.0], [5.0, 6.0, 7.0, 8.0]]))),
         (1..=8).map(|i| f(i as f32)).collect()),
        ("vec4<i32>: components in order",
         Box::new(|b| b.write(&Vec4::new(-1i32, 2, -3, 4))),
         vec![u32::MAX, 2, -3i32 as u32, 4]),
        ("vec2<u32>", Box::new(|b| b.write(&Vec2::new(0x0403_0201u32, 9))), vec![0x0403_0201, 9]),
        ("u32 bytes in little-endian order",
         Box::new(|b| b.write(&0x0403_0201u32)),
         vec![0x0403_0201]),
    ];
    for (name, write, want) in cases {
        let mut buffer = StorageBuffer::new([0xAAu8; 64]);
        write(&mut buffer).unwrap();
        let bytes = buffer.into_inner();
        assert_eq!(words(&bytes[..want.len() * 4]), want, "{name}");
        assert!(bytes[want.len() * 4..].iter().all(|&b| b == 0xAA), "{name}: wrote past the value");
    }
    assert_eq!(0x0403_0201u32.to_le_bytes(), [1, 2, 3, 4]);
}

#[test]
fn components_are_read_from_their_own_bytes() {
    let bytes: Vec<u8> = (1..=16u32).flat_map(|i| (i as f32).to_le_bytes()).collect();
    let buffer = StorageBuffer::new(&bytes[..]);
    let m: Mat2x4<f32> = buffer.create().unwrap();
    assert_eq!(<[[f32; 4]; 2]>::from(m), [[1.0, 2.0, 3.0, 4.0], [5.0, 6.0, 7.0, 8.0]]);
    let m: Mat4x2<f32> = buffer.create().unwrap();
    assert_eq!(<[[f32; 2]; 4]>::from(m), [[1.0, 2.0], [3.0, 4.0], [5.0, 6.0], [7.0, 8.0]]);
    let m: Mat4x4<f32> = buffer.create().unwrap();
    assert_eq!(m.cols[3], Vec4::new(13.0, 14.0, 15.0, 16.0));
    let mut v = Vec2::<f32>::default();
    buffer.read(&mut v).unwrap();
    assert_eq!(v, Vec2::new(1.0, 2.0));
    let words: Vec<u8> = [7u32, u32::MAX, 0x0403_0201, 5].iter().flat_map(|w| w.to_le_bytes()).collect();
    let v: Vec4<u32> = StorageBuffer::new(&words[..]).create().unwrap();
    assert_eq!(v, Vec4::new(7, u32::MAX, 0x0403_0201, 5));
}

#[test]
fn vectors_and_matrices_convert_from_and_into_arrays() {
    let v: Vec4<i32> = [1, 2, 3, 4].into();
    assert_eq!((v.x, v.y, v.z, v.w), (1, 2, 3, 4));
    assert_eq!(<[i32; 4]>::from(v), [1, 2, 3, 4]);
    let m = Mat2x3::from([[1.0f32, 2.0, 3.0], [4.0, 5.0, 6.0]]);
    assert_eq!(m.cols[1], Vec3::new(4.0, 5.0, 6.0));
    assert_eq!(<[[f32; 3]; 2]>::from(m), [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]);
    assert_eq!(Mat2x3::from_cols(m.cols), m);
}

#[test]
fn dynamic_buffers_place_values_at_aligned_offsets() {
    let mut buffer = DynamicStorageBuffer::new_with_alignment(vec![0xAAu8; 4], 64);
    assert_eq!(buffer.write(&1u32).unwrap(), 0);
    assert_eq!(buffer.write(&Vec3::new(2u32, 3, 4)).unwrap(), 64);
    // A value whose own alignment exceeds the buffer's still starts at its own alignment.
    let mut small = DynamicStorageBuffer::new_with_alignment(Vec::new(), 4);
    small.write(&1u32).unwrap();
    assert_eq!(small.write(&Vec4::new(1u32, 2, 3, 4)).unwrap(), 16);
    assert_eq!(words(small.as_ref()), [1, 0, 0, 0, 1, 2, 3, 4]);

    let bytes = buffer.into_inner();
    assert_eq!(bytes.len(), 76);
    assert!(bytes[4..64].iter().all(|&b| b == 0), "the gap between values is zeroed");
    let mut buffer = DynamicStorageBuffer::new_with_alignment(bytes, 64);
    assert_eq!(buffer.create::<u32>().unwrap(), 1);
    let mut v = Vec3::default();
    buffer.read(&mut v).unwrap();
    assert_eq!(v, Vec3::new(2, 3, 4));
    assert_eq!(buffer.offset(), 76);

    let mut uniform = DynamicUniformBuffer::new(Vec::new());
    assert_eq!(uniform.write(&Vec4::new(1.0f32, 2.0, 3.0, 4.0)).unwrap(), 0);
    assert_eq!(uniform.write(&[Vec4::<f32>::default(); 2]).unwrap(), 256);
    assert_eq!(uniform.alignment(), DEFAULT_DYNAMIC_ALIGNMENT);
}

// One frame after another through the same dynamic buffers, as a renderer reuses them: the offsets go
// straight into wgpu's `&[u32]` of dynamic offsets, the alignment comes from its `u32` limit.
#[test]
fn dynamic_buffers_start_over_each_frame() {
    let limit: u32 = 64; // wgpu::Limits::min_uniform_buffer_offset_alignment
    let mut uniforms = DynamicUniformBuffer::new_with_alignment(Vec::new(), limit);
    let mut storage: DynamicStorageBuffer<Vec<u8>> = Default::default();
    for frame in 0..3u32 {
        uniforms.clear();
        storage.clear();
        let count = if frame == 0 { 5 } else { 1 };
        let offsets: Vec<u32> = (0..count).map(|i| uniforms.write(&Vec4::new(frame, i, 0, 0)).unwrap()).collect();
        assert_eq!(offsets, (0..count).map(|i| i * limit).collect::<Vec<u32>>());
        storage.write(&frame).unwrap();
        // No bytes of an earlier, longer frame stay behind: the GPU sees only this frame's values.
        assert_eq!(uniforms.as_ref().len() as u32, (count - 1) * limit + 16, "frame {frame}");
        assert_eq!(storage.get_ref(), &frame.to_le_bytes());
    }
    // A buffer that cannot change its length starts over at offset 0 and overwrites from there.
    let mut fixed = DynamicStorageBuffer::new_with_alignment([0xAAu8; 8], 4);
    fixed.write(&[1u32, 2]).unwrap();
    fixed.clear();
    assert_eq!(fixed.write(&3u32).unwrap(), 0);
    assert_eq!(fixed.into_inner(), [3, 0, 0, 0, 2, 0, 0, 0]);
    assert_eq!(DynamicUniformBuffer::<Vec<u8>>::default().alignment(), DEFAULT_DYNAMIC_ALIGNMENT);
}

// Code written for any bytes (`impl AsRef<[u8]>`, as a GPU upload helper takes them) takes every buffer.
#[test]
fn buffers_are_byte_slices_and_values_go_to_bytes_in_one_line() {
    fn upload(bytes: impl AsRef<[u8]>) -> Vec<u8> {
        bytes.as_ref().to_vec()
    }
    let value = [Vec4::new(1.0f32, 2.0, 3.0, 4.0); 2];
    let mut storage = StorageBuffer::new(Vec::new());
    storage.write(&value).unwrap();
    let mut uniform = UniformBuffer::new([0u8; 32]);
    uniform.write(&value).unwrap();
    let mut bytes = [0u8; 32];
    let mut dynamic = DynamicStorageBuffer::new(&mut bytes[..]);
    dynamic.write(&value).unwrap();
    let bytes = to_bytes(&value).unwrap();
    assert_eq!(bytes.len(), 32);
    for (name, got) in [("storage", upload(&storage)), ("uniform", upload(&uniform)), ("dynamic", upload(&dynamic))] {
        assert_eq!(got, bytes, "{name}");
    }
    assert_eq!(from_bytes::<[Vec4<f32>; 2]>(&bytes).unwrap(), value);
    assert_eq!(from_bytes::<Vec<u32>>(&to_bytes(&vec![7u32, 8, 9]).unwrap()).unwrap(), [7, 8, 9]);
    assert_eq!(from_bytes::<Vec4<f32>>(&bytes[..8]), Err(Error::BufferTooSmall { expected: 16, found: 8 }));
    // The bytes can be changed in place; the next write puts the value's bytes back.
    storage.as_mut()[0] = 0xFF;
    assert_ne!(storage.as_ref(), &bytes[..]);
    storage.write(&value).unwrap();
    assert_eq!(storage.get_ref(), &bytes);
}

#[test]
fn a_growable_buffer_holds_exactly_the_last_value_written() {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&vec![1u32, 2, 3, 4]).unwrap();
    buffer.write(&vec![5u32, 6]).unwrap();
    // Left longer, the buffer would show the GPU (and a read) four elements.
    assert_eq!(buffer.as_ref().len(), 8);
    assert_eq!(buffer.create::<Vec<u32>>().unwrap(), vec![5, 6]);
    // A fixed buffer keeps its length and the bytes after the value.
    let mut fixed = StorageBuffer::new([9u8; 12]);
    fixed.write(&7u32).unwrap();
    assert_eq!(fixed.into_inner(), [7, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9]);
}

/// A buffer type of the user's own: the buffers and the writer work through the two traits alone.
struct Mapped {
    bytes: Vec<u8>,
    limit: usize,
}

impl BufferRef for Mapped {
    fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }
}

impl BufferMut for Mapped {
    fn len(&self) -> usize {
        self.bytes.len()
    }
    fn as_bytes_mut(&mut self) -> &mut [u8] {
        &mut self.bytes
    }
    fn try_enlarge(&mut self, len: usize) -> Result<(), Error> {
        if len > self.limit {
            return Err(Error::OutOfMemory { requested: len as u64 });
        }
        if len > self.bytes.len() {
            self.bytes.resize(len, 0);
        }
        Ok(())
    }
}

#[test]
fn a_buffer_type_of_the_users_own_works_through_the_traits() {
    let mut buffer = DynamicStorageBuffer::new_with_alignment(Mapped { bytes: vec![], limit: 40 }, 16);
    assert_eq!(buffer.write(&Vec3::new(1u32, 2, 3)).unwrap(), 0);
    assert_eq!(buffer.write(&[4u32, 5]).unwrap(), 16);
    assert_eq!(buffer.write(&Mat2x4::<f32>::default()), Err(Error::OutOfMemory { requested: 64 }));
    buffer.set_offset(0);
    assert_eq!(buffer.create::<Vec3<u32>>().unwrap(), Vec3::new(1, 2, 3));
    assert_eq!(buffer.create::<[u32; 2]>().unwrap(), [4, 5]);
    assert_eq!(
        [BufferMut::is_empty(&Vec::new()), BufferMut::is_empty(&[0u8; 0]), BufferMut::is_empty(&&mut [0u8; 0][..])],
        [true; 3]
    );
    assert_eq!(
        [
            BufferMut::is_empty(&vec![0u8]),
            BufferMut::is_empty(&[0u8; 4]),
            BufferMut::is_empty(&Mapped { bytes: vec![0; 8], limit: 8 })
        ],
        [false; 3]
    );
    let mut writer = Writer::new(Mapped { bytes: vec![0; 8], limit: 8 }, 4);
    7u32.write_into(&mut writer);
    assert_eq!(writer.finish(), Ok(8));
}

/// A type whose `size()` reports less than its minimum size but writes all of it, as a derived struct does
/// whose last field carries `#[shader(size(N))]`: the buffer still makes room for every byte written.
#[derive(Debug, PartialEq)]
struct Undersized(u32);

impl ShaderType for Undersized {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 16, false);
    fn size(&self) -> std::num::NonZeroU64 {
        std::num::NonZeroU64::new(4).unwrap()
    }
}

impl WriteInto for Undersized {
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        self.0.write_into(writer);
        writer.advance(12);
    }
}

#[test]
fn a_value_takes_at_least_its_types_minimum_size() {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&Undersized(7)).unwrap();
    assert_eq!(buffer.as_ref().len(), 16);
    let mut dynamic = DynamicStorageBuffer::new_with_alignment(Vec::new(), 4);
    assert_eq!(dynamic.write(&Undersized(1)).unwrap(), 0);
    assert_eq!(dynamic.write(&Undersized(2)).unwrap(), 16);
}

#[test]
fn atomics_are_four_byte_integers_kept_out_of_uniform_buffers() {
    use std::sync::atomic::{AtomicI32, AtomicU32, Ordering};
    assert_eq!(layout::<AtomicU32>(), (4, 4, 4, false));
    assert_eq!(layout::<AtomicI32>(), (4, 4, 4, false));
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&[AtomicU32::new(7), AtomicU32::new(8)]).unwrap();
    let back: [AtomicU32; 2] = buffer.create().unwrap();
    assert_eq!(back.map(|a| a.into_inner()), [7, 8]);
    let into = AtomicI32::new(0);
    let mut into = [into];
    StorageBuffer::new(&(-5i32).to_le_bytes()[..]).read(&mut into).unwrap();
    assert_eq!(into[0].load(Ordering::Relaxed), -5);
    let failure = std::panic::catch_unwind(|| UniformBuffer::new(Vec::new()).write(&AtomicU32::new(1))).unwrap_err();
    assert_eq!(failure.downcast_ref::<String>().unwrap(), "atomic types are not allowed in a uniform buffer");
}
