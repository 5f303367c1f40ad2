//! Structs derived by the real derive, against the runtime: nesting, arrays of structs, generic structs,
//! runtime-sized structs, and the uniform rules through the buffers.

#![allow(clippy::type_complexity)]

use bufkit::*;

#[derive(ShaderType, Debug, Clone, Copy, PartialEq, Default)]
struct Leaf {
    a: f32,
    b: Vec3<f32>,
}

#[derive(ShaderType, Debug, Clone, PartialEq, Default)]
struct Middle {
    x: u32,
    leaves: [Leaf; 2],
    #[shader(size(20))]
    y: Vec2<i32>,
}

#[derive(ShaderType, Debug, Clone, PartialEq, Default)]
struct Top {
    m: Mat2x3<f32>,
    middle: Middle,
    #[shader(align(32))]
    z: u32,
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Generic<T: ShaderType + ShaderSize, const N: usize> {
    head: T,
    tail: [T; N],
}

#[derive(ShaderType, Debug, Clone, PartialEq)]
struct Cloud {
    scale: f32,
    count: ArrayLength,
    #[shader(size(runtime))]
    points: Vec<Leaf>,
}

fn layout<T: ShaderType<ExtraMetadata = StructMetadata<N>>, const N: usize>() -> (u64, u64, [u64; N], [u64; N]) {
    let m = T::METADATA;
    (m.alignment().get(), m.min_size().get(), m.extra.offsets, m.extra.paddings)
}

fn leaf(i: u32) -> Leaf {
    Leaf { a: i as f32, b: Vec3::new(1.0, 2.0, i as f32) }
}

fn top() -> Top {
    Top {
        m: Mat2x3::from([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]),
        middle: Middle { x: 7, leaves: [leaf(1), leaf(2)], y: Vec2::new(-8, 9) },
        z: 10,
    }
}

#[test]
fn nested_structs_lay_out_as_wgsl_says() {
    // f32 at 0; vec3<f32> at 16; 28 rounds up to 32.
    assert_eq!(layout::<Leaf, 2>(), (16, 32, [0, 16], [12, 4]));
    // u32 at 0; array<Leaf, 2> (align 16, stride 32) at 16; @size(20) vec2<i32> at 80 (align 8); 100 -> 112.
    assert_eq!(layout::<Middle, 3>(), (16, 112, [0, 16, 80], [12, 0, 24]));
    // mat2x3<f32> (align 16, size 32) at 0; Middle at 32; @align(32) u32 at 160; 164 -> 192.
    assert_eq!(layout::<Top, 3>(), (32, 192, [0, 32, 160], [0, 16, 28]));
    // vec3<f32> at 0; array<vec3<f32>, 2> at 16; 48.
    assert_eq!(layout::<Generic<Vec3<f32>, 2>, 2>(), (16, 48, [0, 16], [4, 0]));
    // f32 at 0; u32 at 4; array<Leaf> at 16; one element counted: 48.
    assert_eq!(layout::<Cloud, 3>(), (16, 48, [0, 4, 16], [0, 8, 0]));
    assert_eq!(<Cloud as CalculateSizeFor>::calculate_size_for(4).get(), 16 + 4 * 32);
}

#[test]
fn nested_values_round_trip_with_padding_zeroed() {
    let mut buffer = StorageBuffer::new(vec![0xAAu8; 192]);
    buffer.write(&top()).unwrap();
    assert_eq!(buffer.create::<Top>().unwrap(), top());
    let mut back = Top::default();
    buffer.read(&mut back).unwrap();
    assert_eq!(back, top());
    let bytes = buffer.into_inner();
    // Every byte that is not a field's own data is zero: the padding of m's columns, of Leaf, of the
    // @size(20) field, and up to the @align(32) field and the struct's end.
    let data: &[(usize, usize)] = &[
        (0, 12),
        (16, 28), // m's two columns
        (32, 36), // middle.x
        (48, 52),
        (64, 76),
        (80, 84),
        (96, 108),  // the two leaves
        (112, 120), // middle.y
        (160, 164), // z
    ];
    for (i, b) in bytes.iter().enumerate() {
        if !data.iter().any(|&(s, e)| (s..e).contains(&i)) {
            assert_eq!(*b, 0, "byte {i}");
        }
    }
    // Middle's last field carries size(20): the value measures 96 bytes but writes its type's 112.
    let middle = top().middle;
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&middle).unwrap();
    assert_eq!(buffer.as_ref().len(), 112);
    assert_eq!(buffer.create::<Middle>().unwrap(), middle);

    let generic = Generic { head: Vec3::new(1u32, 2, 3), tail: [Vec3::new(4, 5, 6); 2] };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&generic).unwrap();
    assert_eq!(buffer.create::<Generic<Vec3<u32>, 2>>().unwrap(), generic);
}

#[test]
fn a_runtime_sized_struct_round_trips_and_checks_its_length() {
    let cloud = Cloud { scale: 0.5, count: ArrayLength, points: (0..5).map(leaf).collect() };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&cloud).unwrap();
    assert_eq!(buffer.as_ref().len(), 16 + 5 * 32);
    assert_eq!(&buffer.as_ref()[4..8], &5u32.to_le_bytes());
    assert_eq!(buffer.create::<Cloud>().unwrap(), cloud);
    let mut into = Cloud { scale: 0.0, count: ArrayLength, points: vec![] };
    buffer.read(&mut into).unwrap();
    assert_eq!(into, cloud);

    // The same bytes with a length that claims more elements than the buffer holds.
    let mut bytes = buffer.into_inner();
    bytes[4..8].copy_from_slice(&6u32.to_le_bytes());
    assert_eq!(
        StorageBuffer::new(bytes).create::<Cloud>(),
        Err(Error::ArrayLengthTooLarge { length: 6, expected: 192, found: 160 })
    );

    // A fixed buffer that cannot take all the elements is refused before anything is written.
    let mut fixed = StorageBuffer::new([0u8; 100]);
    assert_eq!(fixed.write(&cloud), Err(Error::BufferTooSmall { expected: 176, found: 100 }));
    assert_eq!(fixed.into_inner(), [0u8; 100]);
}

// The same layout as Cloud, its items borrowed: a frame's items go into the buffer from where they are.
#[derive(ShaderType, Debug, PartialEq)]
struct CloudView<'a> {
    scale: f32,
    count: ArrayLength,
    #[shader(size(runtime))]
    points: &'a [Leaf],
}

#[test]
fn a_struct_of_borrowed_items_writes_what_its_owning_twin_reads() {
    let points: Vec<Leaf> = (0..4).map(leaf).collect();
    for n in [0, 1, 4] {
        let view = CloudView { scale: 2.0, count: ArrayLength, points: &points[..n] };
        let owned = Cloud { scale: 2.0, count: ArrayLength, points: points[..n].to_vec() };
        assert_eq!(view.size(), owned.size(), "{n} items");
        assert_eq!(CloudView::calculate_size_for(n as u64), Cloud::calculate_size_for(n as u64));
        assert_eq!(CloudView::METADATA, Cloud::METADATA);
        let bytes = to_bytes(&view).unwrap();
        assert_eq!(bytes, to_bytes(&owned).unwrap(), "{n} items");
        assert_eq!(from_bytes::<Cloud>(&bytes).unwrap(), owned);
        let mut dynamic = DynamicStorageBuffer::new(Vec::new());
        assert_eq!(dynamic.write(&view).unwrap(), 0);
        assert_eq!(dynamic.write(&view).unwrap(), 256);
    }
}

#[derive(ShaderType, Debug, PartialEq)]
struct Tail {
    head: Vec4<f32>,
    #[shader(size(runtime))]
    words: Vec<u32>,
}

#[test]
fn a_runtime_sized_struct_ends_at_its_rounded_size_with_zeros() {
    // vec4 at 0; array<u32> at 16; three elements end at 28, and the struct's size rounds up to 32.
    let tail = Tail { head: Vec4::new(1.0, 2.0, 3.0, 4.0), words: vec![5, 6, 7] };
    assert_eq!(tail.size().get(), 32);
    let mut fixed = StorageBuffer::new([0xAAu8; 36]);
    fixed.write(&tail).unwrap();
    let bytes = fixed.into_inner();
    assert_eq!(&bytes[16..36], &[5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA]);
    let mut growable = StorageBuffer::new(Vec::new());
    growable.write(&tail).unwrap();
    assert_eq!(growable.as_ref().len(), 32);
    // Read back without a recorded length, the padding counts as one more element, as arrayLength() in
    // the shader counts it: an ArrayLength field is what keeps the length exact.
    assert_eq!(growable.create::<Tail>().unwrap().words, vec![5, 6, 7, 0]);
}

#[derive(ShaderType)]
struct Small {
    v: f32,
}

#[derive(ShaderType)]
struct SmallFirst {
    s: Small,
    f: f32,
}

#[derive(ShaderType)]
struct SmallSecond {
    f: f32,
    s: Small,
}

#[derive(ShaderType)]
struct WithArray {
    f: f32,
    a: [f32; 4],
}

#[derive(ShaderType)]
struct Holder {
    first: UniformOk,
    held: WithArray,
}

#[derive(ShaderType, Debug, Clone, PartialEq, Default)]
struct UniformOk {
    #[shader(size(48))]
    s: Leaf,
    #[shader(align(16))]
    f: f32,
    v: [Vec4<f32>; 2],
}

fn uniform_failure(f: fn()) -> Option<String> {
    std::panic::catch_unwind(f).err().map(|e| e.downcast::<String>().map(|s| *s).unwrap_or_default())
}

#[test]
fn the_uniform_rules_name_the_field_and_the_numbers() {
    #[rustfmt::skip]
    let cases: &[(&str, fn(), Option<&str>)] = &[
        ("a member after a struct too closely",
         || { let _ = UniformBuffer::new(Vec::new()).write(&SmallFirst { s: Small { v: 1.0 }, f: 2.0 }); },
         Some("offset between fields 's' and 'f' must be at least 16 (currently: 4) (in `SmallFirst`)")),
        ("a struct member at an offset not a multiple of 16",
         || { let _ = DynamicUniformBuffer::new(Vec::new()).write(&SmallSecond { f: 1.0, s: Small { v: 2.0 } }); },
         Some("offset of field 's' must be a multiple of 16 (current offset: 4) (in `SmallSecond`)")),
        ("an array whose stride is not a multiple of 16",
         || { let _ = UniformBuffer::new(Vec::new()).write(&WithArray { f: 1.0, a: [0.0; 4] }); },
         Some("array stride must be a multiple of 16 in a uniform buffer (current stride: 4) (in `WithArray.a`)")),
        ("the same array inside another struct's field",
         || { let _ = UniformBuffer::new(Vec::new()).write(&Holder { first: UniformOk::default(), held: WithArray { f: 1.0, a: [0.0; 4] } }); },
         Some("array stride must be a multiple of 16 in a uniform buffer (current stride: 4) (in `Holder.held.a`)")),
        ("a struct's rule inside another struct's field",
         || { let _ = UniformBuffer::new(Vec::new()).write(&[SmallSecond { f: 1.0, s: Small { v: 2.0 } }]); },
         Some("offset of field 's' must be a multiple of 16 (current offset: 4) (in `[derived::SmallSecond; 1]`)")),
        // Run without a buffer, the path starts at the struct's field.
        ("a runtime-sized array", <Cloud as ShaderType>::UNIFORM_COMPAT_ASSERT,
         Some("runtime-sized arrays are not allowed in a uniform buffer (in `points`)")),
        ("a struct that follows every rule", <UniformOk as ShaderType>::UNIFORM_COMPAT_ASSERT, None),
    ];
    for (name, check, want) in cases {
        assert_eq!(uniform_failure(*check).as_deref(), *want, "{name}");
    }
    // The same structs are fine in a storage buffer.
    StorageBuffer::new(Vec::new()).write(&SmallFirst { s: Small { v: 1.0 }, f: 2.0 }).unwrap();
    // The checks of constant evaluation (`bufkit::assert_uniform`) find the same rules broken, and none in
    // the struct that follows every rule.
    let found_at_compile_time = [
        <SmallFirst as ShaderType>::UNIFORM_FAULT.is_some(),
        <SmallSecond as ShaderType>::UNIFORM_FAULT.is_some(),
        <WithArray as ShaderType>::UNIFORM_FAULT.is_some(),
        <Holder as ShaderType>::UNIFORM_FAULT.is_some(),
        <Cloud as ShaderType>::UNIFORM_FAULT.is_some(),
        <UniformOk as ShaderType>::UNIFORM_FAULT.is_some(),
    ];
    assert_eq!(found_at_compile_time, [true, true, true, true, true, false]);
    // And word them as the buffers do, where they broke included (the assertion runs here at run time, as a
    // `const fn` may, to be read).
    #[rustfmt::skip]
    let same: &[(fn(), fn())] = &[
        (|| { let _ = UniformBuffer::new(Vec::new()).write(&SmallFirst { s: Small { v: 1.0 }, f: 2.0 }); },
         bufkit::assert_uniform::<SmallFirst>),
        (|| { let _ = UniformBuffer::new(Vec::new()).write(&SmallSecond { f: 1.0, s: Small { v: 2.0 } }); },
         bufkit::assert_uniform::<SmallSecond>),
        (|| { let _ = UniformBuffer::new(Vec::new()).write(&WithArray { f: 1.0, a: [0.0; 4] }); },
         bufkit::assert_uniform::<WithArray>),
        (|| { let _ = UniformBuffer::new(Vec::new()).write(&Holder { first: UniformOk::default(), held: WithArray { f: 1.0, a: [0.0; 4] } }); },
         bufkit::assert_uniform::<Holder>),
    ];
    for (at_run_time, at_compile_time) in same {
        assert_eq!(uniform_failure(*at_compile_time), uniform_failure(*at_run_time));
    }
    const _: () = bufkit::assert_uniform::<UniformOk>();
}

#[derive(ShaderType, Default)]
struct Wrap<T: ShaderType + ShaderSize> {
    inner: T,
}

#[derive(ShaderType, Default)]
struct Strided {
    a: [f32; 4],
}

type Wrap4<T> = Wrap<Wrap<Wrap<Wrap<T>>>>;
type Wrap16<T> = Wrap4<Wrap4<Wrap4<Wrap4<T>>>>;
/// 40 structs deep, a broken rule at the bottom: a path of 41 segments from the outermost field.
type Deep = Wrap16<Wrap16<Wrap4<Wrap4<Strided>>>>;

#[test]
fn a_path_deeper_than_the_message_names_gives_its_outermost_segments() {
    let rule = "array stride must be a multiple of 16 in a uniform buffer (current stride: 4)";
    let run_alone = uniform_failure(<Deep as ShaderType>::UNIFORM_COMPAT_ASSERT).unwrap();
    assert_eq!(run_alone, format!("{rule} (in `inner{}`)", ".inner".repeat(31)));
    // From a buffer the path starts at the type it was given.
    let from_a_buffer = uniform_failure(|| {
        let _ = UniformBuffer::new(Vec::new()).write(&Deep::default());
    })
    .unwrap();
    assert!(from_a_buffer.starts_with(&format!("{rule} (in `Wrap<")), "{from_a_buffer}");
    assert!(from_a_buffer.ends_with(".inner`)"), "{from_a_buffer}");
    assert_eq!(from_a_buffer.matches(".inner").count(), 31, "{from_a_buffer}");
    // Unwound from that depth, the path is empty again.
    assert_eq!(
        uniform_failure(|| {
            let _ = UniformBuffer::new(Vec::new())
                .write(&Holder { first: UniformOk::default(), held: WithArray { f: 1.0, a: [0.0; 4] } });
        })
        .as_deref(),
        Some("array stride must be a multiple of 16 in a uniform buffer (current stride: 4) (in `Holder.held.a`)")
    );
}

// The line of the uniform write below, which the note after a broken rule's message must name.
const BROKEN_WRITE_LINE: u32 = line!() + 8;

/// A rule broken inside a type (its array's stride) is followed, on standard error, by a line naming the type
/// the buffer was given and the place in the program. Run again as a child process, whose output is read.
#[test]
fn a_broken_uniform_rule_names_the_type_given_and_where() {
    const CHILD: &str = "BUFKIT_TEST_BROKEN_UNIFORM_WRITE";
    if std::env::var_os(CHILD).is_some() {
        let _ = DynamicUniformBuffer::new(Vec::new()).write(&WithArray { f: 1.0, a: [0.0; 4] });
        return;
    }
    let name = "a_broken_uniform_rule_names_the_type_given_and_where";
    let child = std::process::Command::new(std::env::current_exe().unwrap())
        .args([name, "--exact", "--nocapture", "--test-threads=1"])
        .env(CHILD, "1")
        .env("RUST_BACKTRACE", "0")
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&child.stderr);
    assert!(!child.status.success(), "the child's write did not panic:\n{stderr}");
    let rule = stderr.find("array stride must be a multiple of 16").unwrap_or_else(|| panic!("{stderr}"));
    let note = format!(
        "note: the rule above is broken in `derived::WithArray` (or in a type it holds), which a uniform buffer was \
         given at {}:{BROKEN_WRITE_LINE}:",
        file!()
    );
    assert!(stderr[rule..].contains(&note), "no {note:?} after the rule's message in:\n{stderr}");
}

#[test]
fn dynamic_uniform_buffers_hold_derived_values_at_aligned_offsets() {
    let value = UniformOk { s: leaf(1), f: 2.0, v: [Vec4::new(1.0, 2.0, 3.0, 4.0); 2] };
    let mut buffer = DynamicUniformBuffer::new(Vec::new());
    assert_eq!(buffer.write(&value).unwrap(), 0);
    assert_eq!(buffer.write(&value).unwrap(), 256);
    buffer.set_offset(1);
    assert_eq!(buffer.create::<UniformOk>().unwrap(), value);
}
