//! Structs derived by the real compiler: the layout that `METADATA` reports is the one the WGSL rules give
//! (worked out by hand in the comments), values survive a write and a read or create, and the written bytes
//! sit at the offsets with zeroed padding.

use bufkit::{
    ArrayLength, CalculateSizeFor, Mat3x3, ShaderSize, ShaderType, StorageBuffer, UniformBuffer, Vec2, Vec3, Vec4,
};

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct A {
    a: u32,
    b: [u32; 3],
    c: f32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Inner {
    x: Vec2<f32>,
    y: u32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Mixed {
    a: u32,
    v: Vec3<f32>,
    f: f32,
    m: Mat3x3<f32>,
    n: Inner,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Attributed {
    #[shader(align(16))]
    a: u32,
    #[shader(size(12))]
    b: u32,
    c: f32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct RuntimeSized {
    count: ArrayLength,
    #[shader(size(runtime))]
    data: Vec<Vec3<f32>>,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct OnlyRuntime {
    #[shader(size(runtime))]
    data: Vec<u32>,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Generic<T: ShaderType + ShaderSize, const N: usize> {
    a: T,
    b: [u32; N],
}

struct Layout {
    align: u64,
    min_size: u64,
    offsets: &'static [u64],
    paddings: &'static [u64],
}

fn layout_of<T: ShaderType<ExtraMetadata = bufkit::StructMetadata<N>>, const N: usize>() -> Layout {
    let m = T::METADATA;
    Layout {
        align: m.alignment().get(),
        min_size: m.min_size().get(),
        offsets: Box::leak(Box::new((0..N).map(|i| m.offset(i)).collect::<Vec<_>>())),
        paddings: Box::leak(Box::new((0..N).map(|i| m.padding(i)).collect::<Vec<_>>())),
    }
}

#[test]
fn metadata_follows_the_wgsl_rules() {
    let cases: &[(&str, Layout, Layout)] = &[
        // u32 at 0; array<u32, 3> (align 4, stride 4) at 4; f32 at 16; size 20.
        ("A", layout_of::<A, 3>(), Layout { align: 4, min_size: 20, offsets: &[0, 4, 16], paddings: &[0, 0, 0] }),
        // vec2<f32> at 0 (align 8); u32 at 8; size rounds 12 up to 16.
        ("Inner", layout_of::<Inner, 2>(), Layout { align: 8, min_size: 16, offsets: &[0, 8], paddings: &[0, 4] }),
        // u32 at 0; vec3<f32> (align 16) at 16; f32 right after the 12 bytes at 28; mat3x3<f32> (align 16,
        // size 48) at 32; Inner (align 8, size 16) at 80; size 96.
        (
            "Mixed",
            layout_of::<Mixed, 5>(),
            Layout { align: 16, min_size: 96, offsets: &[0, 16, 28, 32, 80], paddings: &[12, 0, 0, 0, 0] },
        ),
        // @align(16) u32 at 0; @size(12) u32 at 4 (8 bytes beyond its data); f32 at 16; size 20 rounds up to
        // the struct's alignment 16: 32.
        (
            "Attributed",
            layout_of::<Attributed, 3>(),
            Layout { align: 16, min_size: 32, offsets: &[0, 4, 16], paddings: &[0, 8, 12] },
        ),
        // u32 at 0; array<vec3<f32>> (align 16) at 16; the minimum size counts one element: 32.
        (
            "RuntimeSized",
            layout_of::<RuntimeSized, 2>(),
            Layout { align: 16, min_size: 32, offsets: &[0, 16], paddings: &[12, 0] },
        ),
        ("OnlyRuntime", layout_of::<OnlyRuntime, 1>(), Layout { align: 4, min_size: 4, offsets: &[0], paddings: &[0] }),
        // vec3<f32> at 0; array<u32, 2> at 12; size 20 rounds up to 32.
        (
            "Generic<Vec3<f32>, 2>",
            layout_of::<Generic<Vec3<f32>, 2>, 2>(),
            Layout { align: 16, min_size: 32, offsets: &[0, 12], paddings: &[0, 12] },
        ),
    ];
    for (name, got, want) in cases {
        assert_eq!(got.align, want.align, "{name}: alignment");
        assert_eq!(got.min_size, want.min_size, "{name}: minimum size");
        assert_eq!(got.offsets, want.offsets, "{name}: offsets");
        assert_eq!(got.paddings, want.paddings, "{name}: paddings");
    }
    assert_eq!(<A as ShaderSize>::SHADER_SIZE.get(), 20);
    assert_eq!(<Mixed as ShaderSize>::SHADER_SIZE.get(), 96);
    assert_eq!(<Attributed as ShaderSize>::SHADER_SIZE.get(), 32);
}

fn mixed() -> Mixed {
    Mixed {
        a: 0x0102_0304,
        v: Vec3 { x: 1.0, y: 2.0, z: 3.0 },
        f: 4.5,
        m: Mat3x3::from([[5.0, 6.0, 7.0], [8.0, 9.0, 10.0], [11.0, 12.0, 13.0]]),
        n: Inner { x: Vec2 { x: 14.0, y: 15.0 }, y: 16 },
    }
}

fn words(bytes: &[u8]) -> Vec<u32> {
    bytes.chunks_exact(4).map(|c| u32::from_le_bytes(c.try_into().unwrap())).collect()
}

#[test]
fn bytes_land_at_the_offsets_with_zeroed_padding() {
    // Start from a buffer full of 0xAA so that padding that is skipped instead of written shows.
    let mut buffer = StorageBuffer::new(vec![0xAAu8; 96]);
    buffer.write(&mixed()).unwrap();
    let bytes = buffer.into_inner();
    assert_eq!(bytes.len(), 96);
    let f = |x: f32| x.to_bits();
    #[rustfmt::skip]
    let expected: Vec<u32> = vec![
        0x0102_0304, 0, 0, 0,             // a, then 12 bytes up to the vec3's alignment
        f(1.0), f(2.0), f(3.0), f(4.5),   // v, and f in the vec3's last 4 bytes
        f(5.0), f(6.0), f(7.0), 0,        // m: each column padded to 16 bytes
        f(8.0), f(9.0), f(10.0), 0,
        f(11.0), f(12.0), f(13.0), 0,
        f(14.0), f(15.0), 16, 0,          // n: vec2, u32, and its own trailing padding
    ];
    assert_eq!(words(&bytes), expected);
}

#[test]
fn values_round_trip_through_read_and_create() {
    let attributed = Attributed { a: 1, b: 2, c: 3.0 };
    let generic = Generic::<Vec4<f32>, 3> { a: Vec4 { x: 1.0, y: 2.0, z: 3.0, w: 4.0 }, b: [5, 6, 7] };

    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&mixed()).unwrap();
    assert_eq!(buffer.create::<Mixed>().unwrap(), mixed());
    let mut read = Mixed {
        a: 0,
        v: Vec3 { x: 0.0, y: 0.0, z: 0.0 },
        f: 0.0,
        m: Mat3x3::from([[0.0; 3]; 3]),
        n: Inner { x: Vec2 { x: 0.0, y: 0.0 }, y: 0 },
    };
    buffer.read(&mut read).unwrap();
    assert_eq!(read, mixed());

    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&attributed).unwrap();
    assert_eq!(buffer.create::<Attributed>().unwrap(), attributed);
    assert_eq!(words(&buffer.into_inner()), vec![1, 2, 0, 0, 3.0f32.to_bits(), 0, 0, 0]);

    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&generic).unwrap();
    assert_eq!(buffer.create::<Generic<Vec4<f32>, 3>>().unwrap(), generic);

    let mut buffer = UniformBuffer::new(Vec::new());
    buffer.write(&attributed).unwrap();
    assert_eq!(buffer.create::<Attributed>().unwrap(), attributed);
}

#[test]
fn a_runtime_sized_struct_records_its_length_and_sizes_by_element_count() {
    assert_eq!(<RuntimeSized as CalculateSizeFor>::calculate_size_for(1).get(), 32);
    assert_eq!(<RuntimeSized as CalculateSizeFor>::calculate_size_for(3).get(), 64);
    let value = RuntimeSized {
        count: ArrayLength,
        data: vec![Vec3 { x: 1.0, y: 2.0, z: 3.0 }, Vec3 { x: 4.0, y: 5.0, z: 6.0 }, Vec3 { x: 7.0, y: 8.0, z: 9.0 }],
    };
    assert_eq!(value.size().get(), 64);
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&value).unwrap();
    let created = buffer.create::<RuntimeSized>().unwrap();
    assert_eq!(created, value);
    let bytes = buffer.into_inner();
    let w = words(&bytes);
    assert_eq!(w[0], 3, "the array's length, written where the ArrayLength field stands");
    assert_eq!(&w[1..4], &[0, 0, 0]);
    assert_eq!(w[4..7], [1.0f32.to_bits(), 2.0f32.to_bits(), 3.0f32.to_bits()]);

    let only = OnlyRuntime { data: vec![7, 8, 9] };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&only).unwrap();
    assert_eq!(buffer.create::<OnlyRuntime>().unwrap(), only);
    assert_eq!(words(&buffer.into_inner()), vec![7, 8, 9]);
}

// Uniform rules: checked when the value's type is asked for them.

#[derive(ShaderType)]
struct FiveWords {
    a: u32,
    b: u32,
    c: u32,
    d: u32,
    e: u32,
}

#[derive(ShaderType)]
struct TooClose {
    p: FiveWords,
    x: f32,
}

#[derive(ShaderType)]
struct Misplaced {
    a: f32,
    r#type: FiveWords,
}

#[derive(ShaderType)]
struct UniformFine {
    p: FiveWords,
    #[shader(align(16))]
    x: f32,
}

fn uniform_failure<T: ShaderType>() -> Option<String> {
    let result = std::panic::catch_unwind(|| (T::UNIFORM_COMPAT_ASSERT)());
    result.err().map(|e| {
        e.downcast_ref::<String>()
            .cloned()
            .or_else(|| e.downcast_ref::<&str>().map(|s| s.to_string()))
            .unwrap_or_default()
    })
}

#[test]
fn uniform_checks_name_the_fields_and_the_numbers() {
    assert_eq!(
        uniform_failure::<TooClose>().as_deref(),
        Some("offset between fields 'p' and 'x' must be at least 32 (currently: 20)")
    );
    assert_eq!(
        uniform_failure::<Misplaced>().as_deref(),
        Some("offset of field 'r#type' must be a multiple of 16 (current offset: 4)")
    );
    assert_eq!(uniform_failure::<UniformFine>(), None);
    assert_eq!(uniform_failure::<Mixed>(), None);
}
