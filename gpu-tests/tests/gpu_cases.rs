//! Derived structs on a real GPU API: what bufkit writes, the shader reads scalar for scalar; what the shader
//! writes, bufkit reads back into the same value.
//!
//! Each case's WGSL declaration stands beside its Rust struct. The shaders are made from the declaration
//! (see `flatten`): one copies every scalar into a flat `array<u32>`, the other stores a pattern into every
//! scalar.

mod common;

use std::panic::{catch_unwind, AssertUnwindSafe};

use bufkit::{
    ArrayLength, CalculateSizeFor, DynamicStorageBuffer, DynamicUniformBuffer, Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3,
    Mat3x4, Mat4x2, Mat4x3, Mat4x4, ShaderSize, ShaderType, StorageBuffer, UniformBuffer, Vec2, Vec3, Vec4, WgslStruct,
};
use bufkit_gpu_tests::flatten::scalar_paths;
use bufkit_gpu_tests::gpu::{Binding, Gpu, Space};
use bufkit_gpu_tests::naga_layout::{parse_bufkit_fault, uniform_verdict, UniformFault};
use common::{check_read, filled, gpu_write};

// ---------------------------------------------------------------------------------------------------------
// Every kind of field, laid out so that the struct is also valid in a uniform buffer.

const KINDS_WGSL: &str = "
struct Inner { a: vec3<f32>, @align(16) b: u32, c: vec2<i32>, }
struct Deep { @size(48) inner: Inner, tail: vec4<u32>, }
struct Kinds {
    s_f: f32, s_u: u32, s_i: i32,
    v2: vec2<f32>, v3: vec3<u32>, v4: vec4<i32>,
    m22: mat2x2<f32>, m32: mat3x2<f32>, m42: mat4x2<f32>,
    m23: mat2x3<f32>, m33: mat3x3<f32>, m43: mat4x3<f32>,
    m24: mat2x4<f32>, m34: mat3x4<f32>, m44: mat4x4<f32>,
    arr_v4: array<vec4<u32>, 3>,
    arr_m: array<mat2x2<f32>, 2>,
    inner: Inner,
    inners: array<Inner, 2>,
    deep: Deep,
    @align(32) aligned: u32,
    @size(20) sized: f32,
    v3_tail: vec3<f32>,
    tail: i32,
}";

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Inner {
    a: Vec3<f32>,
    #[shader(align(16))]
    b: u32,
    c: Vec2<i32>,
}
fill_struct!(Inner { a, b, c });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Deep {
    #[shader(size(48))]
    inner: Inner,
    tail: Vec4<u32>,
}
fill_struct!(Deep { inner, tail });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Kinds {
    s_f: f32,
    s_u: u32,
    s_i: i32,
    v2: Vec2<f32>,
    v3: Vec3<u32>,
    v4: Vec4<i32>,
    m22: Mat2x2<f32>,
    m32: Mat3x2<f32>,
    m42: Mat4x2<f32>,
    m23: Mat2x3<f32>,
    m33: Mat3x3<f32>,
    m43: Mat4x3<f32>,
    m24: Mat2x4<f32>,
    m34: Mat3x4<f32>,
    m44: Mat4x4<f32>,
    arr_v4: [Vec4<u32>; 3],
    arr_m: [Mat2x2<f32>; 2],
    inner: Inner,
    inners: [Inner; 2],
    deep: Deep,
    #[shader(align(32))]
    aligned: u32,
    #[shader(size(20))]
    sized: f32,
    v3_tail: Vec3<f32>,
    tail: i32,
}
fill_struct!(Kinds {
    s_f,
    s_u,
    s_i,
    v2,
    v3,
    v4,
    m22,
    m32,
    m42,
    m23,
    m33,
    m43,
    m24,
    m34,
    m44,
    arr_v4,
    arr_m,
    inner,
    inners,
    deep,
    aligned,
    sized,
    v3_tail,
    tail,
});

// ---------------------------------------------------------------------------------------------------------
// Valid in storage only: a scalar array (stride 4) and small structs the uniform rules refuse.

const LOOSE_WGSL: &str = "
struct Small { x: f32, }
struct Loose {
    a: array<f32, 5>,
    b: vec2<u32>,
    s: Small,
    c: u32,
    d: array<vec3<i32>, 2>,
    e: mat3x2<f32>,
    f: array<Small, 3>,
    @size(12) g: u32,
    h: vec2<f32>,
    @size(28) last: vec3<u32>,
}";

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Small {
    x: f32,
}
fill_struct!(Small { x });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Loose {
    a: [f32; 5],
    b: Vec2<u32>,
    s: Small,
    c: u32,
    d: [Vec3<i32>; 2],
    e: Mat3x2<f32>,
    f: [Small; 3],
    #[shader(size(12))]
    g: u32,
    h: Vec2<f32>,
    // A last field larger than its type: the struct's size counts all 28 bytes.
    #[shader(size(28))]
    last: Vec3<u32>,
}
fill_struct!(Loose { a, b, s, c, d, e, f, g, h, last });

// ---------------------------------------------------------------------------------------------------------
// Runtime-sized: an `ArrayLength` that bufkit fills in, and an array of structs that `arrayLength` counts.

const PARTICLES_WGSL: &str = "
struct Particle { p: vec3<f32>, id: u32, w: vec2<i32>, }
struct Particles { count: u32, origin: vec3<f32>, items: array<Particle>, }";

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Particle {
    p: Vec3<f32>,
    id: u32,
    w: Vec2<i32>,
}
fill_struct!(Particle { p, id, w });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Particles {
    count: ArrayLength,
    origin: Vec3<f32>,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}
fill_struct!(Particles { count, origin, items });

// Without an `ArrayLength`: reading takes the element count from the buffer's length.
const SAMPLES_WGSL: &str = "struct Samples { scale: f32, data: array<f32>, }";

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Samples {
    scale: f32,
    #[shader(size(runtime))]
    data: Vec<f32>,
}
fill_struct!(Samples { scale, data });

// ---------------------------------------------------------------------------------------------------------

fn storage_bytes<T: ShaderType + bufkit::WriteInto>(value: &T) -> Vec<u8> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(value).unwrap();
    buffer.into_inner()
}

fn uniform_bytes<T: ShaderType + ShaderSize + bufkit::WriteInto>(value: &T) -> Vec<u8> {
    let mut buffer = UniformBuffer::new(Vec::new());
    buffer.write(value).unwrap();
    let bytes = buffer.into_inner();
    assert_eq!(bytes.len() as u64, T::SHADER_SIZE.get(), "bytes written against the type's size");
    bytes
}

#[test]
fn every_scalar_of_every_field_reads_back_on_the_gpu() {
    let gpu = Gpu::open();
    let (kinds, kinds_words) = filled::<Kinds>(1, 0);
    let (loose, loose_words) = filled::<Loose>(1000, 0);
    let cases = [
        (KINDS_WGSL, "Kinds", Space::Uniform, uniform_bytes(&kinds), &kinds_words),
        (KINDS_WGSL, "Kinds", Space::StorageRead, storage_bytes(&kinds), &kinds_words),
        (LOOSE_WGSL, "Loose", Space::StorageRead, storage_bytes(&loose), &loose_words),
        (LOOSE_WGSL, "Loose", Space::StorageReadWrite, storage_bytes(&loose), &loose_words),
    ];
    for (wgsl, top, space, bytes, words) in cases {
        assert_eq!(
            words.len(),
            scalar_paths(wgsl, top, "x", 0).unwrap().len(),
            "{top}: host and shader count scalars alike"
        );
        check_read(&gpu, wgsl, top, space, bytes, None, 0, words, None)
            .unwrap_or_else(|e| panic!("{top} in {space:?}: {e}"));
    }
}

#[test]
fn what_the_shader_writes_bufkit_reads_back_equal() {
    let gpu = Gpu::open();
    let (kinds, kinds_words) = filled::<Kinds>(7, 0);
    let bytes = gpu_write(&gpu, KINDS_WGSL, "Kinds", &kinds_words, 0, Kinds::SHADER_SIZE.get() as usize);
    let storage = StorageBuffer::new(bytes.clone());
    assert_eq!(storage.create::<Kinds>().unwrap(), kinds);
    // `read` into a value that holds other data must overwrite every field.
    let mut into = filled::<Kinds>(5000, 0).0;
    storage.read(&mut into).unwrap();
    assert_eq!(into, kinds);
    assert_eq!(UniformBuffer::new(bytes).create::<Kinds>().unwrap(), kinds);

    let (loose, loose_words) = filled::<Loose>(300, 0);
    let bytes = gpu_write(&gpu, LOOSE_WGSL, "Loose", &loose_words, 0, Loose::SHADER_SIZE.get() as usize);
    assert_eq!(StorageBuffer::new(bytes).create::<Loose>().unwrap(), loose);
}

#[test]
fn runtime_sized_arrays_and_array_length_agree_with_the_shader() {
    let gpu = Gpu::open();
    for n in [0u32, 1, 4, 9] {
        let (particles, words) = filled::<Particles>(10 * n + 1, n);
        let bytes = storage_bytes(&particles);
        assert_eq!(bytes.len() as u64, Particles::calculate_size_for(n.into()).get(), "n = {n}");
        // A binding holds room for one element even when the array is empty.
        check_read(&gpu, PARTICLES_WGSL, "Particles", Space::StorageRead, bytes, None, n, &words, Some(n.max(1)))
            .unwrap_or_else(|e| panic!("Particles, n = {n}: {e}"));

        let (samples, words) = filled::<Samples>(10 * n + 2, n);
        check_read(
            &gpu,
            SAMPLES_WGSL,
            "Samples",
            Space::StorageRead,
            storage_bytes(&samples),
            None,
            n,
            &words,
            Some(n.max(1)),
        )
        .unwrap_or_else(|e| panic!("Samples, n = {n}: {e}"));
    }
    for n in [1u32, 4, 9] {
        let (particles, words) = filled::<Particles>(20 * n, n);
        let len = Particles::calculate_size_for(n.into()).get() as usize;
        let created: Particles =
            StorageBuffer::new(gpu_write(&gpu, PARTICLES_WGSL, "Particles", &words, n, len)).create().unwrap();
        assert_eq!(created, particles, "n = {n}");

        let (samples, words) = filled::<Samples>(20 * n + 3, n);
        let len = Samples::calculate_size_for(n.into()).get() as usize;
        let created: Samples =
            StorageBuffer::new(gpu_write(&gpu, SAMPLES_WGSL, "Samples", &words, n, len)).create().unwrap();
        assert_eq!(created, samples, "n = {n}");
    }
}

#[test]
fn dynamic_offset_buffers_are_read_at_each_offset() {
    let gpu = Gpu::open();
    for align in [gpu.min_uniform_offset_alignment(), gpu.min_storage_offset_alignment()] {
        assert_eq!(256 % align, 0, "bufkit's offsets (multiples of 256) must suit the device's {align}");
    }
    let kinds: Vec<(Kinds, Vec<u32>)> = (0..3).map(|i| filled::<Kinds>(1 + 2000 * i, 0)).collect();
    let mut uniform = DynamicUniformBuffer::new(Vec::new());
    let uniform_offsets: Vec<u32> = kinds.iter().map(|(v, _)| uniform.write(v).unwrap()).collect();
    let loose: Vec<(Loose, Vec<u32>)> = (0..3).map(|i| filled::<Loose>(7 + 2000 * i, 0)).collect();
    let mut storage = DynamicStorageBuffer::new(Vec::new());
    let storage_offsets: Vec<u32> = loose.iter().map(|(v, _)| storage.write(v).unwrap()).collect();

    let uniform_bytes = uniform.into_inner();
    for ((_, words), offset) in kinds.iter().zip(&uniform_offsets) {
        let window = Some((Kinds::SHADER_SIZE.get(), *offset));
        check_read(&gpu, KINDS_WGSL, "Kinds", Space::Uniform, uniform_bytes.clone(), window, 0, words, None)
            .unwrap_or_else(|e| panic!("Kinds at offset {offset}: {e}"));
    }
    let storage_bytes = storage.into_inner();
    for ((_, words), offset) in loose.iter().zip(&storage_offsets) {
        let window = Some((Loose::SHADER_SIZE.get(), *offset));
        check_read(&gpu, LOOSE_WGSL, "Loose", Space::StorageRead, storage_bytes.clone(), window, 0, words, None)
            .unwrap_or_else(|e| panic!("Loose at offset {offset}: {e}"));
    }

    // The other way: the shader writes each value into its own window of one buffer, then bufkit reads
    // them in turn.
    let mut bytes = vec![0u8; storage_bytes.len()];
    for ((_, words), offset) in loose.iter().zip(&storage_offsets) {
        let shader = bufkit_gpu_tests::flatten::write_all_shader(LOOSE_WGSL, "Loose", words, 0).unwrap();
        let out = Binding {
            space: Space::StorageReadWrite,
            bytes,
            dynamic_size: Some(Loose::SHADER_SIZE.get()),
            read_back: true,
        };
        bytes = gpu.run(&shader, &[out], &[*offset]).unwrap().remove(0);
    }
    let mut reader = DynamicStorageBuffer::new(bytes);
    for (value, _) in &loose {
        assert_eq!(&reader.create::<Loose>().unwrap(), value);
    }
}

#[test]
fn uniform_refusals_match_the_shader_compiler() {
    // Kinds is valid in a uniform buffer for both. Loose breaks several rules: both refuse it, bufkit
    // naming the first it meets, the stride of its leading scalar array.
    assert_eq!(uniform_verdict(KINDS_WGSL, "Kinds"), Ok(()));
    assert!(uniform_verdict(LOOSE_WGSL, "Loose").is_err());
    let (kinds, loose) = (filled::<Kinds>(1, 0).0, filled::<Loose>(1, 0).0);
    assert!(UniformBuffer::new(Vec::new()).write(&kinds).is_ok());
    let refusal = catch_unwind(AssertUnwindSafe(|| UniformBuffer::new(Vec::new()).write(&loose))).unwrap_err();
    let message = refusal.downcast_ref::<String>().cloned().unwrap_or_default();
    assert_eq!(parse_bufkit_fault(&message), UniformFault::ArrayStride { stride: 4 }, "{message}");
}

/// A value's size is what a GPU buffer for it must hold. Loose ends in a `size(28)` field over a 12-byte
/// `vec3`: the struct is 176 bytes, and a buffer of fewer cannot be bound as it.
#[test]
fn a_buffer_of_the_values_size_binds_as_the_struct() {
    let gpu = Gpu::open();
    let (loose, words) = filled::<Loose>(1, 0);
    let bytes = storage_bytes(&loose);
    assert_eq!(bytes.len() as u64, Loose::SHADER_SIZE.get());
    let sized = loose.size().get();
    let (shader, n) = bufkit_gpu_tests::flatten::read_all_shader(LOOSE_WGSL, "Loose", Space::StorageRead, 0).unwrap();
    let run =
        gpu.run_words(&shader, &[Binding::storage(bytes[..sized.min(bytes.len() as u64) as usize].to_vec())], n, &[]);
    assert!(run.is_ok(), "a buffer of ShaderType::size ({sized}) bytes does not bind as Loose: {run:?}");
    assert_eq!(sized, Loose::SHADER_SIZE.get(), "ShaderType::size of a fixed-size struct");
    assert_eq!(run.unwrap()[..words.len()], words[..]);
}

// A struct whose `@align` member raises its alignment above its members' types', nested and in an array:
// naga 31 aligns such a struct by its members' types alone and places it lower than WGSL does, unless the
// member that holds it says its alignment, as the derived declarations do.
#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Wide {
    #[shader(align(32))]
    a: f32,
    b: Vec2<u32>,
}
fill_struct!(Wide { a, b });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct HoldsWide {
    x: f32,
    wide: Wide,
    ws: [Wide; 2],
    y: u32,
}
fill_struct!(HoldsWide { x, wide, ws, y });

const HOLDS_WIDE_WGSL: &str = "
struct Wide { @align(32) a: f32, b: vec2<u32>, }
struct HoldsWide { x: f32, wide: Wide, ws: array<Wide, 2>, y: u32, }";

#[test]
fn a_nested_struct_raised_by_align_reads_right_through_the_derived_declarations() {
    let gpu = Gpu::open();
    let (value, words) = filled::<HoldsWide>(11, 0);
    let derived = bufkit::wgsl_declarations::<HoldsWide>();
    check_read(&gpu, &derived, "HoldsWide", Space::StorageRead, storage_bytes(&value), None, 0, &words, None)
        .unwrap_or_else(|e| panic!("{e}\n{derived}"));
    let bytes = gpu_write(&gpu, &derived, "HoldsWide", &words, 0, HoldsWide::SHADER_SIZE.get() as usize);
    assert_eq!(StorageBuffer::new(bytes).create::<HoldsWide>().unwrap(), value);
    // The same layout by WGSL's rules, written without the members' `@align`: naga places `wide` at 8 and
    // `ws` at 40 instead of 32 and 64, and reads other bytes there. The check reports naga's offsets, with
    // the attribute that fixes each of the two members. If the read starts to pass, naga has changed.
    let differences =
        bufkit::naga::check::<HoldsWide>(HOLDS_WIDE_WGSL, "HoldsWide").unwrap_err().differences().to_vec();
    let fix = "(naga aligns `Wide` to 8, leaving out its members' `@align`: write `@align(32)` on the member)";
    assert_eq!(
        differences,
        [
            format!("HoldsWide.wide: offset 8 in the shader, 32 in `HoldsWide` {fix}"),
            format!("HoldsWide.ws: offset 40 in the shader, 64 in `HoldsWide` {fix}"),
            "HoldsWide.y: offset 104 in the shader, 128 in `HoldsWide`".to_string(),
            "HoldsWide: size 112 in the shader, 160 in `HoldsWide`".to_string(),
        ]
    );
    assert!(check_read(
        &gpu,
        HOLDS_WIDE_WGSL,
        "HoldsWide",
        Space::StorageRead,
        storage_bytes(&value),
        None,
        0,
        &words,
        None
    )
    .is_err());
}

/// Shaders assembled from the declarations that `WgslStruct` derives read what bufkit wrote, and write what
/// bufkit reads, as the hand-written ones do; and the hand-written declarations pass the shader check
/// against the Rust structs.
#[test]
fn shaders_from_the_derived_declarations_agree_with_bufkit() {
    use bufkit::naga::check;
    use bufkit::wgsl_declarations;
    check::<Kinds>(KINDS_WGSL, "Kinds").unwrap();
    check::<Loose>(LOOSE_WGSL, "Loose").unwrap();
    check::<Particles>(PARTICLES_WGSL, "Particles").unwrap();
    check::<Samples>(SAMPLES_WGSL, "Samples").unwrap();

    let gpu = Gpu::open();
    let (kinds, kinds_words) = filled::<Kinds>(3, 0);
    let (loose, loose_words) = filled::<Loose>(3000, 0);
    let kinds_wgsl = wgsl_declarations::<Kinds>();
    let loose_wgsl = wgsl_declarations::<Loose>();
    let cases = [
        (&kinds_wgsl, "Kinds", Space::Uniform, uniform_bytes(&kinds), &kinds_words),
        (&kinds_wgsl, "Kinds", Space::StorageRead, storage_bytes(&kinds), &kinds_words),
        (&loose_wgsl, "Loose", Space::StorageReadWrite, storage_bytes(&loose), &loose_words),
    ];
    for (wgsl, top, space, bytes, words) in cases {
        check_read(&gpu, wgsl, top, space, bytes, None, 0, words, None)
            .unwrap_or_else(|e| panic!("{top} in {space:?}: {e}\n{wgsl}"));
    }
    let bytes = gpu_write(&gpu, &kinds_wgsl, "Kinds", &kinds_words, 0, Kinds::SHADER_SIZE.get() as usize);
    assert_eq!(StorageBuffer::new(bytes).create::<Kinds>().unwrap(), kinds);

    let particles_wgsl = wgsl_declarations::<Particles>();
    for n in [1u32, 5] {
        let (particles, words) = filled::<Particles>(40 * n + 1, n);
        check_read(
            &gpu,
            &particles_wgsl,
            "Particles",
            Space::StorageRead,
            storage_bytes(&particles),
            None,
            n,
            &words,
            Some(n),
        )
        .unwrap_or_else(|e| panic!("Particles, n = {n}: {e}\n{particles_wgsl}"));
        let len = Particles::calculate_size_for(n.into()).get() as usize;
        let created: Particles =
            StorageBuffer::new(gpu_write(&gpu, &particles_wgsl, "Particles", &words, n, len)).create().unwrap();
        assert_eq!(created, particles, "n = {n}");
    }
}

/// The check must be able to fail: the same bytes read through a declaration in which one field sits one
/// scalar further on.
#[test]
fn a_field_moved_by_one_scalar_fails_the_comparison() {
    let gpu = Gpu::open();
    let (kinds, words) = filled::<Kinds>(1, 0);
    let moved = KINDS_WGSL.replace("s_u: u32,", "@align(8) s_u: u32,");
    assert_ne!(moved, KINDS_WGSL);
    let err = check_read(&gpu, &moved, "Kinds", Space::StorageRead, storage_bytes(&kinds), None, 0, &words, None)
        .unwrap_err();
    // s_u now reads the bytes of s_i.
    assert_eq!(err, format!("word 1 (input.s_u): expected {:#010x}, got {:#010x}", words[1], words[2]));
}

// A runtime-sized array of structs whose element the shader declares shorter: 32 bytes a `Strided` element
// in Rust, 16 in the shader. The check's verdict and the GPU's reading agree: the check names the stride,
// and the shader reads element 1 where the host wrote the end of element 0; with the derived declarations
// the check passes and the shader reads what the host wrote.
#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct StrideElement {
    a: Vec4<f32>,
    b: f32,
}
fill_struct!(StrideElement { a, b });

#[derive(ShaderType, WgslStruct, Debug, Clone, PartialEq)]
struct Strided {
    #[shader(align(64))]
    n: u32,
    #[shader(size(runtime))]
    items: Vec<StrideElement>,
}
fill_struct!(Strided { n, items });

#[test]
fn a_runtime_sized_array_of_a_shorter_element_is_what_the_check_and_the_gpu_both_see() {
    let gpu = Gpu::open();
    let (value, words) = filled::<Strided>(7, 2);
    let bytes = storage_bytes(&value);
    let shorter =
        "struct StrideElement { a: vec4<f32> } struct Strided { @align(64) n: u32, items: array<StrideElement> }";
    assert_eq!(
        bufkit::naga::check::<Strided>(shorter, "Strided").unwrap_err().differences(),
        [
            "Strided.items: stride 16 in the shader, 32 in `Strided`",
            "Strided.items[]: 1 members in the shader, 2 in `StrideElement`",
            "Strided.items[]: size 16 in the shader, 32 in `StrideElement`",
        ]
    );
    // The shorter shader copies out `n`, `items[0].a` and `items[1].a`: the last four words are read at bytes
    // 32..48, where the host wrote `items[0].b` and padding, not `items[1].a` (at 48..64).
    let (shader, count) =
        bufkit_gpu_tests::flatten::read_all_shader(shorter, "Strided", Space::StorageRead, 2).unwrap();
    let input = Binding { space: Space::StorageRead, bytes: bytes.clone(), dynamic_size: None, read_back: false };
    let got = gpu.run_words(&shader, &[input], count, &[]).unwrap();
    let word_at = |offset: usize| u32::from_le_bytes(bytes[offset..offset + 4].try_into().unwrap());
    let host_items_1_a: Vec<u32> = (0..4).map(|k| word_at(48 + 4 * k)).collect();
    let at_32: Vec<u32> = (0..4).map(|k| word_at(32 + 4 * k)).collect();
    assert_eq!(got[5..9], at_32[..], "the shader read element 1 at its own stride");
    assert_ne!(got[5..9], host_items_1_a[..]);
    // The derived declarations: the check passes, and every scalar reads as the host wrote it. (The value's
    // 128 bytes, its size rounded up to its alignment of 64, hold 3 elements by `arrayLength`'s count.)
    let derived = bufkit::wgsl_declarations::<Strided>();
    bufkit::naga::check::<Strided>(&derived, "Strided").unwrap();
    assert_eq!(bytes.len(), 128);
    check_read(&gpu, &derived, "Strided", Space::StorageRead, bytes, None, 2, &words, Some(3))
        .unwrap_or_else(|e| panic!("{e}\n{derived}"));
}
