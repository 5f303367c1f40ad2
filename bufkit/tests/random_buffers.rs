//! Random bytes of random lengths, read and created as every kind of type through every buffer and at
//! offsets: each operation gives a value or an error, never a panic, and its verdict is the one the layout
//! predicts. A value that was read writes back to bytes that read as the same value, and what a value of
//! fixed size reads never depends on bytes past its size.
//!
//! A failure names the seed, the type and the buffer length; `BUFKIT_RANDOM_SEEDS=<n>` runs more seeds.

#![allow(clippy::type_complexity)]

use std::panic::{catch_unwind, AssertUnwindSafe};
use std::sync::atomic::{AtomicI32, AtomicU32};

use bufkit::io::*;
use bufkit::*;

/// xorshift64*: small, fast, and the same sequence on every machine.
struct Rng(u64);

impl Rng {
    fn new(seed: u64) -> Self {
        // Spread nearby seeds apart, and keep the state nonzero.
        Rng(seed.wrapping_mul(0x9E37_79B9_7F4A_7C15) | 1)
    }
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        self.0.wrapping_mul(0x2545_F491_4F6C_DD1D)
    }
    fn below(&mut self, n: u64) -> u64 {
        self.next() % n.max(1)
    }
}

/// A buffer of a random length (often short, sometimes a little over a kilobyte) filled in one of several
/// ways: arbitrary bytes, or small 32-bit words so that recorded array lengths are often ones that fit.
fn random_bytes(rng: &mut Rng) -> Vec<u8> {
    let len = match rng.below(4) {
        0 => rng.below(20),
        1 => rng.below(130),
        _ => rng.below(1200),
    } as usize;
    let mode = rng.below(5);
    let mut bytes = vec![0u8; len];
    for (i, b) in bytes.iter_mut().enumerate() {
        *b = match mode {
            0 | 1 => rng.next() as u8,
            2 if i % 4 == 0 => rng.below(12) as u8,
            2 => 0,
            3 if rng.below(10) == 0 => rng.next() as u8,
            3 => 0,
            _ => 0xFF,
        };
    }
    bytes
}

/// Offsets around the interesting places: inside the buffer, at and past its end, and near the top of the
/// address space.
fn random_offset(rng: &mut Rng, len: usize) -> u64 {
    match rng.below(8) {
        0 => len as u64,
        1 => len as u64 + rng.below(300),
        2 => u64::MAX - rng.below(600),
        3 => (usize::MAX as u64).wrapping_sub(rng.below(64)),
        4 => 1 << (32 + rng.below(32)),
        _ => rng.below(len as u64 + 1),
    }
}

/// Alignments from 1 to 512 bytes, and now and then one so large that only offset 0 of a buffer is aligned
/// (up to 2^31, the largest a device's `u32` limit can state).
fn random_alignment(rng: &mut Rng) -> AlignmentValue {
    if rng.below(8) == 0 {
        AlignmentValue::new(1 << (24 + rng.below(8)))
    } else {
        AlignmentValue::new(1 << rng.below(10))
    }
}

/// The bytes a value writes into a growable buffer.
fn bytes_of<T: ?Sized + ShaderType + WriteInto>(value: &T) -> Vec<u8> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(value).expect("a value that was read writes back");
    buffer.into_inner()
}

/// A value read from zeros: every type here can make one, also those without `Default`.
fn zero<T: ShaderType + CreateFrom>() -> T {
    StorageBuffer::new(vec![0u8; T::METADATA.min_size().get() as usize]).create().expect("zeros read as a value")
}

fn round_up(alignment: u64, n: u64) -> Option<u64> {
    n.checked_add(alignment - 1).map(|v| v & !(alignment - 1))
}

// ---- derived structs: nesting, attributes, arrays of structs, generics, runtime-sized ----

#[derive(ShaderType, Debug, Default, Clone)]
struct Leaf {
    a: f32,
    b: Vec3<f32>,
}

#[derive(ShaderType, Debug, Default)]
struct Attributed {
    #[shader(align(16))]
    a: u32,
    #[shader(size(20))]
    b: Vec2<f32>,
    c: Mat3x2<f32>,
    // The last field's size(N) is written though the value measures itself without it.
    #[shader(size(12))]
    d: i32,
}

#[derive(ShaderType, Debug, Default)]
struct Nested {
    leaf: Leaf,
    leaves: [Leaf; 2],
    m: Mat4x4<f32>,
    inner: Attributed,
    v: Vec2<u32>,
}

#[derive(ShaderType, Debug)]
struct Generic<T: ShaderType + ShaderSize, const N: usize> {
    head: T,
    tail: [T; N],
}

#[derive(ShaderType, Debug, Default)]
struct Counters {
    hits: AtomicU32,
    misses: [AtomicI32; 3],
}

#[derive(ShaderType, Debug, Default)]
struct Uniformish {
    color: Vec4<f32>,
    transform: Mat4x4<f32>,
    lights: [Vec4<f32>; 3],
    leaf: Leaf,
    count: u32,
}

#[derive(ShaderType, Debug, Default)]
struct Cloud {
    scale: f32,
    count: ArrayLength,
    #[shader(size(runtime))]
    points: Vec<Leaf>,
}

// The array's elements (stride 4) end before the struct's alignment (16) does: no recorded length, and
// padding after the last element.
#[derive(ShaderType, Debug, Default)]
struct Bare {
    head: Vec4<u32>,
    #[shader(size(runtime))]
    tail: Vec<u32>,
}

#[derive(ShaderType, Debug, Default)]
struct Grid {
    #[shader(align(32))]
    origin: Vec3<f32>,
    n: ArrayLength,
    #[shader(size(runtime))]
    cells: Vec<[Mat2x3<f32>; 2]>,
}

// A type of no Rust size with a shader size of its own, as a hand-written marker may be: arrays of it hold
// no bytes in memory, yet take four bytes an element in the buffer.
#[derive(Debug)]
struct Marker;

impl ShaderType for Marker {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl ShaderSize for Marker {}

impl WriteInto for Marker {
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        writer.write(&[0; 4]);
    }
}

impl CreateFrom for Marker {
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        reader.advance(4);
        Marker
    }
}

// ---- what each kind of type must do ----

/// A type of fixed size, through the storage buffers, a plain reader and writer at any offset.
fn fixed<T: ShaderSize + WriteInto + ReadFrom + CreateFrom>(rng: &mut Rng, bytes: &[u8]) {
    let size = T::SHADER_SIZE.get() as usize;
    let len = bytes.len();

    // At offset 0: a value exactly when the buffer holds the type's size.
    let created = StorageBuffer::new(bytes).create::<T>();
    assert_eq!(created.is_ok(), len >= size, "create: {:?}", created.as_ref().err());
    let mut into = zero::<T>();
    let read = StorageBuffer::new(bytes).read(&mut into);
    assert_eq!(read.is_ok(), len >= size, "read: {read:?}");
    if let Ok(value) = created {
        let written = bytes_of(&value);
        assert_eq!(written.len(), size);
        assert_eq!(bytes_of(&into), written, "read and create disagree");
        // Only the value's own bytes count, and what it writes reads back as itself.
        assert_eq!(bytes_of(&StorageBuffer::new(&bytes[..size]).create::<T>().unwrap()), written);
        assert_eq!(bytes_of(&StorageBuffer::new(&written).create::<T>().unwrap()), written);

        // Into fixed buffers of random lengths: written whole or refused without a byte changed.
        let mut target = vec![0x5Au8; rng.below(size as u64 * 2 + 2) as usize];
        match StorageBuffer::new(&mut target[..]).write(&value) {
            Ok(()) => {
                assert!(target.len() >= size);
                assert_eq!(target[..size], written[..]);
                assert!(target[size..].iter().all(|&b| b == 0x5A), "bytes after the value changed");
            }
            Err(e) => {
                assert!(target.len() < size, "refused a write that fits: {e:?}");
                assert!(target.iter().all(|&b| b == 0x5A), "a refused write changed bytes");
            }
        }
    }

    // Plain readers and writers at any offset.
    for _ in 0..4 {
        let offset = random_offset(rng, len) as usize;
        let fits = offset.checked_add(size).is_some_and(|end| end <= len);
        let mut reader = Reader::new(bytes, offset);
        let value = T::create_from(&mut reader);
        match reader.finish() {
            Ok(end) => {
                assert!(fits);
                assert_eq!(end, offset + size);
            }
            Err(e) => assert!(!fits, "reader at {offset} refused: {e:?}"),
        }
        let mut target = bytes.to_vec();
        let mut writer = Writer::new(&mut target[..], offset);
        value.write_into(&mut writer);
        match writer.finish() {
            Ok(end) => assert!(fits && end == offset + size),
            Err(e) => assert!(!fits, "writer at {offset} refused: {e:?}"),
        }
        // A plain writer stops at the first field that does not fit (the buffers check the whole value
        // first); nothing before its start is touched.
        let start = offset.min(len);
        assert!(target[..start] == bytes[..start], "a write changed bytes before its offset");
    }

    dynamic_storage::<T>(rng, bytes, Some(size as u64));
}

/// Several values one after another at aligned offsets, starting anywhere.
fn dynamic_storage<T: ShaderType + WriteInto + ReadFrom + CreateFrom>(
    rng: &mut Rng,
    bytes: &[u8],
    fixed_size: Option<u64>,
) {
    let len = bytes.len() as u64;
    let alignment = random_alignment(rng);
    let step = alignment.get().max(T::METADATA.alignment().get());
    let mut buffer = DynamicStorageBuffer::new_with_alignment(bytes, alignment.get() as u32);
    buffer.set_offset(random_offset(rng, bytes.len()));
    for _ in 0..6 {
        let before = buffer.offset();
        let at = round_up(step, before);
        let fits = at.and_then(|a| a.checked_add(T::METADATA.min_size().get())).is_some_and(|end| end <= len);
        let mut into = zero::<T>();
        let result = if rng.below(2) == 0 { buffer.create::<T>().map(drop) } else { buffer.read(&mut into) };
        match result {
            Ok(()) => {
                assert!(fits, "a value past the end at {at:?}");
                let at = at.unwrap();
                assert!(buffer.offset() > at && buffer.offset() <= len);
                if let Some(size) = fixed_size {
                    assert_eq!(buffer.offset(), at + size);
                }
            }
            Err(e) => {
                assert!(!fits || fixed_size.is_none(), "refused a value that fits at {at:?}: {e:?}");
                assert_eq!(buffer.offset(), before, "a failed read moved the offset");
                buffer.set_offset(random_offset(rng, bytes.len()));
            }
        }
    }
}

/// Writing a value at aligned offsets into a buffer that cannot grow, and into one that can (at offsets a
/// machine can hold, or ones no machine can).
fn dynamic_writes<T: ShaderType + WriteInto>(rng: &mut Rng, value: &T, bytes: &[u8]) {
    let size = value.size().get().max(T::METADATA.min_size().get());
    let mut target = bytes.to_vec();
    let alignment = random_alignment(rng);
    let step = alignment.get().max(T::METADATA.alignment().get());
    let mut buffer = DynamicStorageBuffer::new_with_alignment(&mut target[..], alignment.get() as u32);
    let start = random_offset(rng, bytes.len());
    buffer.set_offset(start);
    let at = round_up(step, start);
    let fits = at.and_then(|a| a.checked_add(size)).is_some_and(|end| end <= bytes.len() as u64);
    match buffer.write(value) {
        Ok(offset) => {
            let offset = u64::from(offset);
            assert!(fits);
            assert_eq!(Some(offset), at);
            let (start, at, end) = (start as usize, offset as usize, (offset + size) as usize);
            assert!(target[start..at].iter().all(|&b| b == 0), "the gap before the value is zeros");
            assert_eq!(target[..start], bytes[..start]);
            assert_eq!(target[end..], bytes[end..]);
        }
        Err(e) => {
            assert!(!fits, "refused a write that fits: {e:?}");
            assert_eq!(target, bytes, "a refused write changed bytes");
        }
    }

    // Small alignments only: a growable buffer really grows to the offset asked for.
    let alignment = AlignmentValue::new(1 << rng.below(10));
    let mut growable = DynamicStorageBuffer::new_with_alignment(Vec::new(), alignment.get() as u32);
    let start = if rng.below(2) == 0 { rng.below(3000) } else { (1 << 63) + rng.below(1 << 62) };
    growable.set_offset(start);
    match growable.write(value) {
        Ok(offset) => assert_eq!(growable.as_ref().len() as u64, u64::from(offset) + size),
        Err(e) => assert!(start >= 1 << 63, "a growable buffer refused offset {start}: {e:?}"),
    }
}

/// A type that ends in a runtime-sized array: the number of elements comes from the recorded length or
/// from the bytes left.
fn runtime_sized<T: ShaderType + WriteInto + ReadFrom + CreateFrom + Default>(
    rng: &mut Rng,
    bytes: &[u8],
    reads_back_as_itself: bool,
) {
    let min = T::METADATA.min_size().get() as usize;
    let created = StorageBuffer::new(bytes).create::<T>();
    if bytes.len() < min {
        assert_eq!(created.err(), Some(Error::BufferTooSmall { expected: min as u64, found: bytes.len() as u64 }));
    } else if let Ok(value) = created {
        assert!(value.size().get() as usize >= min);
        let written = bytes_of(&value);
        assert_eq!(written.len() as u64, value.size().get());
        let again = StorageBuffer::new(&written).create::<T>().expect("written bytes read back");
        if reads_back_as_itself {
            assert_eq!(bytes_of(&again), written);
        }
        // Reading into a value that already holds elements, more or fewer, gives the same value.
        let other = random_bytes(rng);
        let mut into = StorageBuffer::new(&other).create::<T>().unwrap_or_default();
        assert_eq!(StorageBuffer::new(bytes).read(&mut into), Ok(()));
        assert_eq!(bytes_of(&into), written);
        dynamic_writes(rng, &value, bytes);
    }
    // Reading over whatever a Default value holds never panics either.
    let mut into = T::default();
    let _ = StorageBuffer::new(bytes).read(&mut into);
    for _ in 0..3 {
        let offset = random_offset(rng, bytes.len()) as usize;
        let mut reader = Reader::new(bytes, offset);
        let _ = T::create_from(&mut reader);
        if let Ok(end) = reader.finish() {
            assert!(end <= bytes.len() && end >= offset);
        }
    }
    dynamic_storage::<T>(rng, bytes, None);
}

/// A runtime-sized array read into a slice, which keeps its length.
fn slice<T: ShaderSize + WriteInto + ReadFrom + CreateFrom + Clone>(rng: &mut Rng, bytes: &[u8]) {
    let stride = round_up(T::METADATA.alignment().get(), T::SHADER_SIZE.get()).unwrap() as usize;
    let n = rng.below(bytes.len() as u64 / stride as u64 + 3) as usize;
    let mut items = vec![zero::<T>(); n];
    let result = StorageBuffer::new(bytes).read(&mut items[..]);
    assert_eq!(result.is_ok(), bytes.len() >= n.max(1) * stride, "{result:?}");
    if result.is_ok() && n > 0 {
        // The same elements as a Vec created from exactly their bytes.
        let created = StorageBuffer::new(&bytes[..n * stride]).create::<Vec<T>>().unwrap();
        assert_eq!(created.len(), n);
        assert_eq!(bytes_of(&items[..]), bytes_of(&created));
    }
}

/// Arrays created into new memory, a `Vec` and fixed-size arrays, through the buffers and a reader at any
/// offset: exactly as many elements as fit (the `Vec`) or a value exactly when all fit (the arrays), each the
/// value its own bytes create alone.
fn new_memory<T: ShaderSize + WriteInto + CreateFrom>(rng: &mut Rng, bytes: &[u8]) {
    let stride = round_up(T::METADATA.alignment().get(), T::SHADER_SIZE.get()).unwrap() as usize;
    let alone = |at: usize| bytes_of(&StorageBuffer::new(&bytes[at..]).create::<T>().unwrap());
    let same_elements = |what: &str, items: &[T], start: usize| {
        for (i, item) in items.iter().enumerate() {
            assert_eq!(bytes_of(item), alone(start + i * stride), "{what}: element {i}");
        }
    };
    match StorageBuffer::new(bytes).create::<Vec<T>>() {
        Ok(items) => {
            assert_eq!(items.len(), bytes.len() / stride);
            same_elements("Vec", &items, 0);
        }
        Err(e) => assert_eq!(e, Error::BufferTooSmall { expected: stride as u64, found: bytes.len() as u64 }),
    }
    fn array<T: ShaderSize + CreateFrom, const N: usize>(bytes: &[u8], offset: usize) -> Result<[T; N], Error> {
        let mut reader = Reader::new(bytes, offset);
        let items = <[T; N]>::create_from(&mut reader);
        reader.finish().map(|_| items)
    }
    let offset = random_offset(rng, bytes.len()) as usize;
    let fits = |n: usize| offset.checked_add(n * stride).is_some_and(|end| end <= bytes.len());
    // An array inside a larger value is made by its reader, one read alone by the buffer's own path.
    let rest = bytes.get(offset..).unwrap_or_default();
    for (how, created) in [("reader", array::<T, 3>(bytes, offset)), ("buffer", StorageBuffer::new(rest).create())] {
        match created {
            Ok(items) => same_elements(how, &items, offset),
            Err(e) => assert!(!fits(3), "[T; 3] at {offset} through the {how} refused: {e:?}"),
        }
    }
    let eleven_fit = bytes.len() / stride >= 11;
    let dynamic = DynamicStorageBuffer::new(bytes).create();
    for (how, created) in [("reader", array::<T, 11>(bytes, 0)), ("dynamic buffer", dynamic)] {
        match created {
            Ok(items) => same_elements(how, &items, 0),
            Err(e) => assert!(!eleven_fit, "[T; 11] through the {how} refused: {e:?}"),
        }
    }
}

/// A type that follows the uniform rules, through the uniform buffers.
fn uniform<T: ShaderSize + WriteInto + ReadFrom + CreateFrom>(rng: &mut Rng, bytes: &[u8]) {
    let size = T::SHADER_SIZE.get();
    let created = UniformBuffer::new(bytes).create::<T>();
    assert_eq!(created.is_ok(), bytes.len() as u64 >= size);
    if let Ok(value) = created {
        let mut into = zero::<T>();
        UniformBuffer::new(bytes).read(&mut into).unwrap();
        assert_eq!(bytes_of(&into), bytes_of(&value));
        let mut target = vec![0u8; rng.below(size * 2) as usize];
        assert_eq!(UniformBuffer::new(&mut target[..]).write(&value).is_ok(), target.len() as u64 >= size);
    }
    let alignment = random_alignment(rng);
    let step = alignment.get().max(T::METADATA.alignment().get());
    let mut buffer = DynamicUniformBuffer::new_with_alignment(bytes, alignment.get() as u32);
    buffer.set_offset(random_offset(rng, bytes.len()));
    for _ in 0..4 {
        let at = round_up(step, buffer.offset());
        let fits = at.and_then(|a| a.checked_add(size)).is_some_and(|end| end <= bytes.len() as u64);
        let result = buffer.create::<T>();
        assert_eq!(result.is_ok(), fits, "at {at:?}: {:?}", result.err());
        if !fits {
            buffer.set_offset(rng.below(bytes.len() as u64 + 1));
        }
    }
}

/// `ArrayLength` alone: reading it takes four bytes; writing it outside a struct that knows its array's
/// length is an error.
fn array_length(rng: &mut Rng, bytes: &[u8]) {
    let created = StorageBuffer::new(bytes).create::<ArrayLength>();
    assert_eq!(created.is_ok(), bytes.len() >= 4);
    let mut target = vec![0u8; rng.below(9) as usize];
    let want = if target.len() < 4 {
        Error::BufferTooSmall { expected: 4, found: target.len() as u64 }
    } else {
        Error::ArrayLengthUnknown
    };
    assert_eq!(StorageBuffer::new(&mut target[..]).write(&ArrayLength), Err(want));
}

// ---- the table ----

macro_rules! cases {
    ($($kind:ident $(($arg:expr))? : $ty:ty),* $(,)?) => {
        vec![$((
            concat!(stringify!($kind), " ", stringify!($ty)),
            (|rng: &mut Rng, bytes: &[u8]| $kind::<$ty>(rng, bytes $(, $arg)?)) as fn(&mut Rng, &[u8]),
        )),*]
    };
}

fn all_cases() -> Vec<(&'static str, fn(&mut Rng, &[u8]))> {
    let mut cases = cases![
        fixed: f32, fixed: i32, fixed: u32, fixed: AtomicU32, fixed: AtomicI32,
        fixed: Vec2<f32>, fixed: Vec3<i32>, fixed: Vec4<u32>, fixed: Vec2<u32>, fixed: Vec3<f32>, fixed: Vec4<i32>,
        fixed: Mat2x2<f32>, fixed: Mat2x3<f32>, fixed: Mat2x4<f32>,
        fixed: Mat3x2<f32>, fixed: Mat3x3<f32>, fixed: Mat3x4<f32>,
        fixed: Mat4x2<f32>, fixed: Mat4x3<f32>, fixed: Mat4x4<f32>,
        fixed: [u32; 1], fixed: [Vec3<f32>; 3], fixed: [Mat3x3<f32>; 2], fixed: [[Vec2<u32>; 2]; 3],
        fixed: [Leaf; 2], fixed: [Attributed; 2],
        fixed: Leaf, fixed: Attributed, fixed: Nested, fixed: Counters, fixed: Uniformish,
        fixed: Generic<Vec3<u32>, 2>, fixed: Generic<Mat2x3<f32>, 1>, fixed: Generic<Leaf, 3>,
        runtime_sized(true): Vec<u32>, runtime_sized(true): Vec<Vec3<f32>>, runtime_sized(true): Vec<Mat2x3<f32>>,
        runtime_sized(true): Vec<[Vec3<f32>; 2]>, runtime_sized(true): Vec<Leaf>, runtime_sized(true): Vec<Nested>,
        runtime_sized(true): Cloud, runtime_sized(true): Grid,
        // Bytes after the array up to the struct's size read back as more elements, as a shader would count
        // them: that struct is a value again only after one more round.
        runtime_sized(false): Bare,
        slice: u32, slice: Vec3<f32>, slice: Mat4x3<f32>, slice: Leaf,
        new_memory: u32, new_memory: Vec3<f32>, new_memory: Vec4<i32>, new_memory: Mat2x3<f32>,
        new_memory: [Vec3<f32>; 2], new_memory: Leaf, new_memory: Attributed, new_memory: Nested,
        new_memory: Generic<Leaf, 3>, new_memory: [[Vec2<u32>; 2]; 3], new_memory: Marker,
        uniform: u32, uniform: Vec2<f32>, uniform: Vec4<f32>, uniform: Mat2x2<f32>, uniform: Mat4x4<f32>,
        uniform: Mat3x3<f32>, uniform: [Vec4<f32>; 2], uniform: Leaf, uniform: Uniformish, uniform: [Leaf; 2],
    ];
    cases.push(("array_length ArrayLength", array_length));
    #[cfg(feature = "glam")]
    cases.extend(cases![
        fixed: glam::Vec2, fixed: glam::Vec3, fixed: glam::Vec3A, fixed: glam::Vec4, fixed: glam::IVec3,
        fixed: glam::UVec4, fixed: glam::Mat2, fixed: glam::Mat3, fixed: glam::Mat3A, fixed: glam::Mat4,
        fixed: [glam::Vec3A; 3], runtime_sized(true): Vec<glam::Mat3A>, uniform: glam::Mat4, uniform: glam::Vec3A,
    ]);
    #[cfg(feature = "mint")]
    cases.extend(cases![
        fixed: mint::Vector2<u32>, fixed: mint::Vector3<f32>, fixed: mint::Vector4<i32>,
        fixed: mint::ColumnMatrix2x3<f32>, fixed: mint::ColumnMatrix3<f32>, fixed: mint::ColumnMatrix4x3<f32>,
        runtime_sized(true): Vec<mint::Vector3<i32>>, slice: mint::Vector3<f32>, uniform: mint::ColumnMatrix4<f32>,
    ]);
    cases
}

fn seeds() -> u64 {
    std::env::var("BUFKIT_RANDOM_SEEDS").ok().and_then(|s| s.parse().ok()).unwrap_or(400)
}

#[test]
fn random_buffers_give_values_or_errors() {
    let cases = all_cases();
    for seed in 0..seeds() {
        for (index, (name, run)) in cases.iter().enumerate() {
            // Each case draws from its own stream, so that a failure replays alone from its seed.
            let mut rng = Rng::new(seed << 8 | index as u64);
            let bytes = random_bytes(&mut rng);
            if catch_unwind(AssertUnwindSafe(|| run(&mut rng, &bytes))).is_err() {
                panic!("{name}: seed {seed}, buffer of {} bytes: {:02x?}", bytes.len(), &bytes[..bytes.len().min(64)]);
            }
        }
    }
}

#[test]
fn the_random_buffers_reach_both_verdicts() {
    // Without both outcomes for the types that depend on the bytes, the test above would check little.
    let mut cloud = [0usize; 2];
    let mut bare = [0usize; 2];
    for seed in 0..200 {
        let mut rng = Rng::new(seed);
        let bytes = random_bytes(&mut rng);
        if bytes.len() >= Cloud::METADATA.min_size().get() as usize {
            cloud[StorageBuffer::new(&bytes).create::<Cloud>().is_ok() as usize] += 1;
        }
        bare[StorageBuffer::new(&bytes).create::<Bare>().is_ok() as usize] += 1;
    }
    assert!(cloud.iter().all(|&n| n > 5), "Cloud: {cloud:?} (failed, succeeded)");
    assert!(bare.iter().all(|&n| n > 5), "Bare: {bare:?}");
}
