//! Bad input never panics and never touches bytes outside the buffer: each case returns an error that names
//! what was expected and what was found.

use bufkit::io::*;
use bufkit::*;

#[test]
fn each_bad_input_returns_its_error() {
    type Case = (&'static str, Box<dyn Fn() -> Result<(), Error>>, Error);
    #[rustfmt::skip]
    let cases: Vec<Case> = vec![
        ("write into a fixed buffer too small",
         Box::new(|| StorageBuffer::new([0u8; 8]).write(&Vec4::new(1.0f32, 2.0, 3.0, 4.0))),
         Error::BufferTooSmall { expected: 16, found: 8 }),
        ("write into a borrowed slice too small",
         Box::new(|| StorageBuffer::new(&mut [0u8; 40][..]).write(&vec![1u32; 11])),
         Error::BufferTooSmall { expected: 44, found: 40 }),
        ("uniform write into a fixed buffer too small",
         Box::new(|| UniformBuffer::new([0u8; 40]).write(&Mat3x3::<f32>::default())),
         Error::BufferTooSmall { expected: 48, found: 40 }),
        ("read from a buffer too small",
         Box::new(|| StorageBuffer::new(vec![0u8; 47]).read(&mut Mat3x3::<f32>::default())),
         Error::BufferTooSmall { expected: 48, found: 47 }),
        ("create from a buffer too small",
         Box::new(|| StorageBuffer::new([0u8; 4]).create::<Vec2<u32>>().map(drop)),
         Error::BufferTooSmall { expected: 8, found: 4 }),
        ("create a runtime-sized array from an empty buffer",
         Box::new(|| StorageBuffer::new(Vec::new()).create::<Vec<u32>>().map(drop)),
         Error::BufferTooSmall { expected: 4, found: 0 }),
        ("read at an offset past the end",
         Box::new(|| { let mut b = DynamicStorageBuffer::new([0u8; 16]); b.set_offset(512); b.create::<u32>().map(drop) }),
         Error::OffsetOutOfBounds { offset: 512, len: 16 }),
        ("write at an offset past the end of a fixed buffer",
         Box::new(|| { let mut b = DynamicStorageBuffer::new([0u8; 16]); b.set_offset(300); b.write(&1u32).map(drop) }),
         Error::BufferTooSmall { expected: 516, found: 16 }),
        ("read a value that starts inside the buffer but ends past it",
         Box::new(|| { let mut b = DynamicStorageBuffer::new_with_alignment([0u8; 20], 16); b.set_offset(1); b.create::<Vec2<f32>>().map(drop) }),
         Error::BufferTooSmall { expected: 24, found: 20 }),
        ("an offset near the end of the address space",
         Box::new(|| { let mut b = DynamicStorageBuffer::new(Vec::new()); b.set_offset(u64::MAX - 3); b.write(&1u32).map(drop) }),
         Error::OffsetTooLarge { offset: u64::MAX - 3 }),
        ("a read whose aligned offset passes u64::MAX",
         Box::new(|| { let mut b = DynamicStorageBuffer::new([0u8; 16]); b.set_offset(u64::MAX - 100); b.create::<u32>().map(drop) }),
         Error::OffsetOutOfBounds { offset: u64::MAX - 100, len: 16 }),
        ("a read into a value whose aligned offset passes u64::MAX",
         Box::new(|| { let mut b = DynamicUniformBuffer::new([0u8; 16]); b.set_offset(u64::MAX - 255); b.read(&mut Vec4::<f32>::default()) }),
         Error::OffsetOutOfBounds { offset: u64::MAX - 255, len: 16 }),
        ("a write whose aligned offset passes u64::MAX, into a fixed buffer",
         Box::new(|| { let mut b = DynamicStorageBuffer::new([0u8; 16]); b.set_offset(u64::MAX - 3); b.write(&1u32).map(drop) }),
         Error::OffsetTooLarge { offset: u64::MAX - 3 }),
        ("a write at an offset that a dynamic offset cannot name",
         Box::new(|| { let mut b = DynamicUniformBuffer::new(Vec::new()); b.set_offset(u64::from(u32::MAX) - 200); b.write(&1u32).map(drop) }),
         Error::OffsetTooLarge { offset: 1 << 32 }),
        ("a dynamic offset past u32::MAX in a growable buffer",
         Box::new(|| { let mut b = DynamicStorageBuffer::new(Vec::new()); b.set_offset(1 << 62); b.write(&1u32).map(drop) }),
         Error::OffsetTooLarge { offset: 1 << 62 }),
        ("a growable buffer asked for more than memory holds",
         Box::new(|| StorageBuffer::new(Vec::new()).write(&HugeTail { head: Vec3::default(), tail: Huge })),
         Error::OutOfMemory { requested: u64::MAX }),
        ("a writer started past the end",
         Box::new(|| { let mut bytes = [0u8; 4]; let mut w = Writer::new(&mut bytes[..], 8); 1u32.write_into(&mut w); w.finish().map(drop) }),
         Error::OffsetOutOfBounds { offset: 8, len: 4 }),
        ("a writer over a Vec started past its end",
         Box::new(|| { let mut w = Writer::new(vec![0u8; 4], 8); 1u32.write_into(&mut w); w.finish().map(drop) }),
         Error::OffsetOutOfBounds { offset: 8, len: 4 }),
        // A Vec grows through the buffers, which make room before they write; a writer fills what is there.
        ("a writer over a Vec writing past its end",
         Box::new(|| { let mut w = Writer::new(vec![0u8; 12], 4); [1u32, 2, 3].write_into(&mut w); w.finish().map(drop) }),
         Error::BufferTooSmall { expected: 16, found: 12 }),
        ("a reader started past the end",
         Box::new(|| { let mut r = Reader::new(&[0u8; 4][..], 5); u32::create_from(&mut r); r.finish().map(drop) }),
         Error::OffsetOutOfBounds { offset: 5, len: 4 }),
        ("an ArrayLength written outside a runtime-sized struct",
         Box::new(|| StorageBuffer::new(Vec::new()).write(&ArrayLength)),
         Error::ArrayLengthUnknown),
        ("a recorded length that does not fit the buffer",
         Box::new(|| {
             let bytes = [2u8, 0, 0, 0, 9, 0, 0, 0];
             let mut reader = Reader::new(&bytes[..], 0);
             ArrayLength::create_from(&mut reader);
             let _ = Vec::<u32>::create_from(&mut reader);
             reader.finish().map(drop)
         }),
         Error::ArrayLengthTooLarge { length: 2, expected: 8, found: 4 }),
        ("a recorded length that differs from the slice read into",
         Box::new(|| {
             let bytes = [1u8, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0];
             let mut reader = Reader::new(&bytes[..], 0);
             ArrayLength::create_from(&mut reader);
             let mut into = [0u32; 2];
             into[..].read_from(&mut reader);
             reader.finish().map(drop)
         }),
         Error::ArrayLengthMismatch { recorded: 1, actual: 2 }),
        // A struct's array of 2^32 + 3 elements records the length cut to 32 bits, 3: the array notices that
        // the recorded length is not its own (shown here with an array short enough to allocate).
        ("an array whose recorded length is not its own",
         Box::new(|| {
             let mut bytes = vec![0u8; 64];
             let mut writer = Writer::new(&mut bytes, 0);
             writer.ctx.rts_array_length = Some(((1u64 << 32) + 3) as u32);
             ArrayLength.write_into(&mut writer);
             vec![5u32, 6, 7, 8].write_into(&mut writer);
             writer.finish().map(drop)
         }),
         Error::ArrayLengthMismatch { recorded: 3, actual: 4 }),
    ];
    for (name, run, want) in cases {
        assert_eq!(run(), Err(want), "{name}");
    }
}

#[test]
fn a_failed_write_changes_nothing_and_later_writes_do_nothing() {
    // A fixed buffer too small is refused before any byte is written.
    let mut buffer = StorageBuffer::new([0xAAu8; 20]);
    assert!(buffer.write(&[Vec3::new(1u32, 2, 3); 2]).is_err());
    assert_eq!(buffer.into_inner(), [0xAA; 20]);

    // Inside a writer the first error stays, and nothing is written after it, however far it reaches.
    let mut bytes = [0xAAu8; 12];
    let mut writer = Writer::new(&mut bytes[..], 4);
    Vec2::new(1u32, 2).write_into(&mut writer);
    Vec2::new(3u32, 4).write_into(&mut writer);
    7u32.write_into(&mut writer);
    writer.advance(usize::MAX);
    writer.write(&[1, 2, 3]);
    assert_eq!(writer.finish(), Err(Error::BufferTooSmall { expected: 20, found: 12 }));
    assert_eq!(bytes, [0xAA, 0xAA, 0xAA, 0xAA, 1, 0, 0, 0, 2, 0, 0, 0]);

    // The same over a Vec<u8>, from a nonzero offset: the bytes before it stay as they were.
    let mut bytes = vec![0xAAu8; 12];
    let mut writer = Writer::new(&mut bytes, 4);
    Vec2::new(1u32, 2).write_into(&mut writer);
    assert_eq!((writer.position(), writer.error()), (12, None));
    7u32.write_into(&mut writer);
    assert_eq!(writer.error(), Some(&Error::BufferTooSmall { expected: 16, found: 12 }));
    assert_eq!(writer.finish(), Err(Error::BufferTooSmall { expected: 16, found: 12 }));
    assert_eq!(bytes, [0xAA, 0xAA, 0xAA, 0xAA, 1, 0, 0, 0, 2, 0, 0, 0]);

    let bytes = [1u8; 6];
    let mut reader = Reader::new(&bytes[..], 0);
    assert_eq!(u32::create_from(&mut reader), 0x0101_0101);
    assert_eq!((reader.position(), reader.remaining(), reader.error()), (4, 2, None));
    assert_eq!(u32::create_from(&mut reader), 0, "a value past the end reads as zeros");
    assert_eq!(reader.error(), Some(&Error::BufferTooSmall { expected: 8, found: 6 }));
    reader.advance(usize::MAX);
    assert_eq!(reader.remaining(), 0);
    assert_eq!(reader.error(), Some(&Error::BufferTooSmall { expected: 8, found: 6 }), "the first error stays");
    assert_eq!(reader.finish(), Err(Error::BufferTooSmall { expected: 8, found: 6 }));
    // A reader from a nonzero offset counts its position from the buffer's start.
    let mut reader = Reader::new(&bytes[..], 2);
    assert_eq!((reader.position(), reader.remaining()), (2, 4));
    assert_eq!(u32::create_from(&mut reader), 0x0101_0101);
    assert_eq!((reader.position(), reader.remaining(), reader.error()), (6, 0, None));
}

#[test]
fn runtime_sized_arrays_take_their_length_from_the_bytes_left() {
    // 10 bytes hold two whole u32 elements; the two bytes after them are not an element.
    let buffer = StorageBuffer::new(vec![1u8; 10]);
    assert_eq!(buffer.create::<Vec<u32>>().unwrap(), vec![0x0101_0101; 2]);
    // Reading into a longer Vec shortens it, into a shorter one lengthens it.
    let mut v = vec![0u32; 5];
    buffer.read(&mut v).unwrap();
    assert_eq!(v.len(), 2);
    let mut v = vec![9u32; 1];
    buffer.read(&mut v).unwrap();
    assert_eq!(v, vec![0x0101_0101; 2]);
}

#[test]
fn arbitrary_bytes_never_panic() {
    // Every prefix of a pseudo-random byte string, read as types with recorded and measured lengths.
    let mut state = 0x2545_F491_4F6C_DD1Du64;
    let bytes: Vec<u8> = (0..300)
        .map(|_| {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            state as u8
        })
        .collect();
    for len in 0..bytes.len() {
        let buffer = StorageBuffer::new(&bytes[..len]);
        let _ = buffer.create::<Vec<Mat3x3<f32>>>();
        let _ = buffer.create::<[Vec3<i32>; 4]>();
        let mut into = vec![Vec2::<u32>::default(); 3];
        let _ = buffer.read(&mut into);
        for offset in [0, 1, 4, 255, 256, 299, 300, 301, usize::MAX] {
            let mut reader = Reader::new(&bytes[..len], offset);
            ArrayLength::create_from(&mut reader);
            let v = Vec::<Vec4<f32>>::create_from(&mut reader);
            if reader.finish().is_ok() {
                assert!(offset + 4 + v.len() * 16 <= len);
            }
        }
    }
}

// A runtime-sized array that claims to be larger than any buffer: what a struct ending in it must report
// as its size without overflowing.
struct Huge;

impl ShaderType for Huge {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
    fn size(&self) -> core::num::NonZeroU64 {
        core::num::NonZeroU64::MAX
    }
}

impl RuntimeSizedArray for Huge {
    fn len(&self) -> usize {
        usize::MAX
    }
}

impl CalculateSizeFor for Huge {
    fn calculate_size_for(nr_of_el: u64) -> core::num::NonZeroU64 {
        <Vec<u32> as CalculateSizeFor>::calculate_size_for(nr_of_el)
    }
}

impl WriteInto for Huge {
    fn write_into<B: BufferMut>(&self, _: &mut Writer<B>) {
        unreachable!("a value larger than any buffer is never written")
    }
}

#[derive(ShaderType)]
struct HugeTail {
    head: Vec3<f32>,
    #[shader(size(runtime))]
    tail: Huge,
}

#[derive(ShaderType)]
struct Padded {
    head: f32,
    #[shader(size(runtime))]
    tail: Vec<Vec3<f32>>,
}

// The sums are the last field's offset plus the array's size, rounded up to the struct's alignment: in a
// debug build they overflowed into a panic, in a release build they wrapped to a small size.
#[test]
fn sizes_beyond_u64_saturate_and_never_come_out_smaller() {
    #[rustfmt::skip]
    let cases: [(&str, u64, u64); 7] = [
        ("one element", Padded::calculate_size_for(1).get(), 32),
        ("no elements count one", Padded::calculate_size_for(0).get(), 32),
        ("the largest count that fits", Padded::calculate_size_for((u64::MAX - 16) / 16).get(), u64::MAX - 15),
        ("one more, whose rounding overflows", Padded::calculate_size_for((u64::MAX - 16) / 16 + 1).get(), u64::MAX),
        ("2^60 elements of 16 bytes", Padded::calculate_size_for(1 << 60).get(), u64::MAX),
        ("u64::MAX elements", Padded::calculate_size_for(u64::MAX).get(), u64::MAX),
        ("a value whose array is larger than u64", HugeTail { head: Vec3::default(), tail: Huge }.size().get(), u64::MAX),
    ];
    for (name, found, want) in cases {
        assert_eq!(found, want, "{name}");
    }
    let huge = HugeTail { head: Vec3::default(), tail: Huge };
    assert_eq!(StorageBuffer::new(Vec::new()).write(&huge), Err(Error::OutOfMemory { requested: u64::MAX }));
    assert_eq!(
        StorageBuffer::new([0u8; 64]).write(&huge),
        Err(Error::BufferTooSmall { expected: u64::MAX, found: 64 })
    );
    assert_eq!(DynamicStorageBuffer::new(Vec::new()).write(&huge), Err(Error::OutOfMemory { requested: u64::MAX }));
}

// The layout values' arithmetic where the next multiple of 16 is the last one a `u64` holds, or past it.
#[test]
fn layout_arithmetic_at_the_top_of_u64() {
    use bufkit::layout::SaturatingSize;
    let a = AlignmentValue::new(16);
    let top = u64::MAX - 15; // the largest multiple of 16
    #[rustfmt::skip]
    let cases: [(&str, Option<u64>, Option<u64>); 8] = [
        ("checked_round_up of the last multiple", a.checked_round_up(top), Some(top)),
        ("checked_round_up just below it", a.checked_round_up(top - 1), Some(top)),
        ("checked_round_up past it", a.checked_round_up(top + 1), None),
        ("checked_round_up of u64::MAX", a.checked_round_up(u64::MAX), None),
        ("padding_needed_for the last multiple", Some(a.padding_needed_for(top)), Some(0)),
        ("padding_needed_for just below it", Some(a.padding_needed_for(top - 1)), Some(1)),
        ("round_up of a saturated sum", Some(a.round_up(SaturatingSize::new(top + 1))), Some(u64::MAX)),
        ("u64::from an alignment", Some(u64::from(a)), Some(16)),
    ];
    for (name, found, want) in cases {
        assert_eq!(found, want, "{name}");
    }
    let past = std::panic::catch_unwind(|| a.padding_needed_for(top + 1)).unwrap_err();
    assert_eq!(past.downcast_ref::<&str>(), Some(&"size overflows u64"));

    // Sums stay at u64::MAX, compare with and convert to plain counts, and print as them.
    let size = SaturatingSize::new(top) + 15;
    assert_eq!((size + 1, u64::from(size + 1)), (SaturatingSize::new(u64::MAX), u64::MAX));
    assert!(size == u64::MAX && size + 1 == u64::MAX && SaturatingSize::new(7) != 8);
    assert_eq!(u64::from(SaturatingSize::new(3) + 4), 7);
    assert_eq!(format!("{} {}", SaturatingSize::new(48), size + 1), "48 18446744073709551615");
}

type Len = ArrayLength;

// Named through an alias, the length field is not seen by the derive's check, and fails only when written.
#[derive(ShaderType, Clone)]
struct LengthWithoutArray {
    a: u32,
    len: Len,
}

#[derive(ShaderType)]
struct LengthInAField {
    head: Vec4<f32>,
    inner: LengthWithoutArray,
}

#[test]
fn a_write_that_fails_leaves_the_buffer_as_it_was() {
    type Write = fn(&mut StorageBuffer<Vec<u8>>) -> Result<(), Error>;
    type WriteFixed = fn(&mut StorageBuffer<[u8; 64]>) -> Result<(), Error>;
    #[rustfmt::skip]
    let cases: [(&str, Write, WriteFixed, Error); 5] = [
        ("a length on its own", |b| b.write(&ArrayLength), |b| b.write(&ArrayLength), Error::ArrayLengthUnknown),
        ("a length after a field that would be written first",
         |b| b.write(&LengthWithoutArray { a: 7, len: ArrayLength }),
         |b| b.write(&LengthWithoutArray { a: 7, len: ArrayLength }), Error::ArrayLengthUnknown),
        ("a length in a struct field after another field",
         |b| b.write(&LengthInAField { head: Vec4::default(), inner: LengthWithoutArray { a: 7, len: ArrayLength } }),
         |b| b.write(&LengthInAField { head: Vec4::default(), inner: LengthWithoutArray { a: 7, len: ArrayLength } }),
         Error::ArrayLengthUnknown),
        ("lengths inside the elements of an array",
         |b| b.write(&[LengthWithoutArray { a: 7, len: ArrayLength }, LengthWithoutArray { a: 8, len: ArrayLength }]),
         |b| b.write(&[LengthWithoutArray { a: 7, len: ArrayLength }, LengthWithoutArray { a: 8, len: ArrayLength }]),
         Error::ArrayLengthUnknown),
        ("a runtime-sized array of elements holding lengths, outside a struct",
         |b| b.write(&vec![LengthWithoutArray { a: 7, len: ArrayLength }; 2]),
         |b| b.write(&vec![LengthWithoutArray { a: 7, len: ArrayLength }; 2]), Error::ArrayLengthUnknown),
    ];
    for (name, write, write_fixed, want) in cases {
        for before in [vec![1u8, 2, 3], vec![0xAA; 40], Vec::new()] {
            let mut buffer = StorageBuffer::new(before.clone());
            assert_eq!(write(&mut buffer), Err(want.clone()), "{name}");
            assert_eq!(buffer.into_inner(), before, "{name}: a growable buffer changed");
        }
        let mut buffer = StorageBuffer::new([0xAAu8; 64]);
        assert_eq!(write_fixed(&mut buffer), Err(want.clone()), "{name}");
        assert_eq!(buffer.into_inner(), [0xAA; 64], "{name}: a fixed buffer changed");
    }

    // Values of a dynamic buffer that went in before the failing one stay, and nothing after them.
    let mut dynamic = DynamicStorageBuffer::new(Vec::new());
    dynamic.write(&5u32).unwrap();
    assert_eq!(dynamic.write(&ArrayLength), Err(Error::ArrayLengthUnknown));
    assert_eq!(dynamic.offset(), 4);
    assert_eq!(dynamic.into_inner(), [5, 0, 0, 0]);
}

// A value that writes more bytes than its size says: only the write itself finds out.
struct Liar;

impl ShaderType for Liar {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl WriteInto for Liar {
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        writer.write(&[9; 8]);
    }
}

#[test]
fn a_failure_only_the_write_meets_restores_the_length() {
    let mut buffer = StorageBuffer::new(vec![1u8, 2]);
    assert_eq!(buffer.write(&Liar), Err(Error::BufferTooSmall { expected: 8, found: 4 }));
    assert_eq!(buffer.into_inner(), [1, 2]);
    let mut fixed = StorageBuffer::new([0xAAu8; 6]);
    assert!(fixed.write(&Liar).is_err());
    assert_eq!(fixed.into_inner(), [0xAA; 6], "nothing past a writer's own bytes is ever written");
}

// An element whose reading fails for some bytes: a word of 1 or more is a length its reader has no room for,
// so the error names the word. (Only a hand-written `CreateFrom` can fail inside its own size.)
#[derive(Debug, PartialEq)]
struct Picky(u32);

impl ShaderType for Picky {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl ShaderSize for Picky {}

impl ReadFrom for Picky {
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        *self = Picky::create_from(reader);
    }
}

impl CreateFrom for Picky {
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let word = u32::create_from(reader);
        if word != 0 {
            reader.fail(Error::ArrayLengthTooLarge { length: word as u64, expected: 0, found: 0 });
        }
        Picky(word)
    }
}

// Reading more than its size: only the element's own reader finds out.
struct Greedy;

impl ShaderType for Greedy {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl ShaderSize for Greedy {}

impl CreateFrom for Greedy {
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        reader.advance(8);
        Greedy
    }
}

// Arrays made into new memory make all their elements in one pass and report what an element's read found
// afterwards: the first element's error that failed, as when they stopped at it.
#[test]
fn arrays_created_in_new_memory_report_the_first_failing_element() {
    let words = |w: &[u32]| w.iter().flat_map(|w| w.to_le_bytes()).collect::<Vec<u8>>();
    let picky = |length: u64| Error::ArrayLengthTooLarge { length, expected: 0, found: 0 };
    #[rustfmt::skip]
    let cases: [(&[u32], Option<Error>); 5] = [
        (&[0, 0, 0, 0], None),
        (&[0, 5, 0, 7], Some(picky(5))),
        (&[9, 0, 0, 0], Some(picky(9))),
        (&[0, 0, 0, 3], Some(picky(3))),
        (&[2, 4, 6, 8], Some(picky(2))),
    ];
    // Every way of making the four elements in new memory, as a Vec of them.
    type Make = fn(&[u8]) -> Result<Vec<Picky>, Error>;
    let makers: [(&str, Make); 6] = [
        ("Vec", |b| from_bytes(b)),
        ("array", |b| from_bytes::<[Picky; 4]>(b).map(Vec::from)),
        ("array inside a value (by its reader)", |b| {
            let mut reader = Reader::new(b, 0);
            let items = <[Picky; 4]>::create_from(&mut reader);
            reader.finish().map(|_| Vec::from(items))
        }),
        ("nested array", |b| from_bytes::<[[Picky; 2]; 2]>(b).map(|a| a.into_iter().flatten().collect())),
        ("dynamic buffer", |b| DynamicStorageBuffer::new(b).create::<[Picky; 4]>().map(Vec::from)),
        ("dynamic buffer's binding", |b| DynamicStorageBuffer::new(b).create_sized::<[Picky; 4]>(16).map(Vec::from)),
    ];
    for (input, want) in cases {
        let bytes = words(input);
        for (how, make) in makers {
            let made = make(&bytes);
            match &want {
                None => assert_eq!(made, Ok(vec![Picky(0), Picky(0), Picky(0), Picky(0)]), "{input:?}: {how}"),
                Some(e) => assert_eq!(made.as_ref().err(), Some(e), "{input:?}: {how}"),
            }
        }
        let mut into = vec![Picky(1), Picky(1)];
        let read = StorageBuffer::new(&bytes).read(&mut into);
        match &want {
            None => assert_eq!((read, into.len()), (Ok(()), 4)),
            // Into a Vec of two elements: those two are read in place, the other two created.
            Some(e) => assert_eq!(read.as_ref().err(), Some(e), "{input:?}: read into a Vec"),
        }
    }
    // A failed create leaves a dynamic buffer's offset where it was; a good one moves it past the value.
    let mut dynamic = DynamicStorageBuffer::new_with_alignment(words(&[0, 5, 0, 7, 0, 0, 0, 0]), 16);
    assert!(dynamic.create_sized::<[Picky; 4]>(16).is_err());
    assert!(dynamic.create::<[Picky; 4]>().is_err());
    assert_eq!(dynamic.offset(), 0);
    dynamic.set_offset(16);
    assert!(dynamic.create::<[Picky; 4]>().is_ok());
    assert_eq!(dynamic.offset(), 32);
    // Past its size, an element's read fails at its own end, though the buffer holds more bytes.
    let past = Error::BufferTooSmall { expected: 8, found: 4 };
    assert_eq!(from_bytes::<Vec<Greedy>>(&[0; 16]).err(), Some(past.clone()));
    assert_eq!(from_bytes::<[Greedy; 3]>(&[0; 16]).err(), Some(past));
    // Too few bytes for the array: its own size is the error, as before any element is made.
    assert_eq!(from_bytes::<[Picky; 4]>(&[0; 15]).err(), Some(Error::BufferTooSmall { expected: 16, found: 15 }));
}

// An element whose creation panics at the word 99, and that records each element made and dropped.
#[derive(Debug)]
struct Fragile(u32);

std::thread_local! {
    static MADE: std::cell::RefCell<Vec<u32>> = const { std::cell::RefCell::new(Vec::new()) };
    static DROPPED: std::cell::RefCell<Vec<u32>> = const { std::cell::RefCell::new(Vec::new()) };
}

impl ShaderType for Fragile {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl ShaderSize for Fragile {}

impl CreateFrom for Fragile {
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let word = u32::create_from(reader);
        assert_ne!(word, 99, "the element that panics");
        MADE.with(|m| m.borrow_mut().push(word));
        Fragile(word)
    }
}

impl Drop for Fragile {
    fn drop(&mut self) {
        DROPPED.with(|d| d.borrow_mut().push(self.0));
    }
}

// A panic while an array is made may leak the elements made before it, but never drops one twice or one
// that was never made (memory not yet written); without a panic, each element made is dropped once.
#[test]
fn an_element_panicking_mid_array_drops_no_element_twice() {
    type Make = fn(&[u8]);
    let makers: [(&str, Make); 6] = [
        ("array", |b| drop(from_bytes::<[Fragile; 4]>(b))),
        ("array inside a value (by its reader)", |b| drop(<[Fragile; 4]>::create_from(&mut Reader::new(b, 0)))),
        ("nested array", |b| drop(from_bytes::<[[Fragile; 2]; 2]>(b))),
        ("array of 300", |b| drop(from_bytes::<[Fragile; 300]>(b))),
        ("dynamic buffer", |b| drop(DynamicStorageBuffer::new(b).create::<[Fragile; 4]>())),
        ("Vec", |b| drop(from_bytes::<Vec<Fragile>>(b))),
    ];
    #[rustfmt::skip]
    let cases: [(&[u32], bool); 6] = [
        (&[1, 2, 3, 4], false),
        (&[99, 2, 3, 4], true),
        (&[1, 2, 99, 4], true),
        (&[1, 2, 3, 99], true),
        // Too short for four elements: an array's elements are made from no bytes (by its reader) or not at all.
        (&[1, 2, 3], false),
        (&[], false),
    ];
    for (input, panics) in cases {
        // Three hundred elements: the words repeated, the panicking one (if any) among the first four.
        let words: Vec<u32> = input.iter().copied().cycle().take(if input.is_empty() { 0 } else { 300 }).collect();
        let bytes: Vec<u8> = words.iter().flat_map(|w| w.to_le_bytes()).collect();
        for (how, make) in makers {
            let bytes = if how == "array of 300" { &bytes[..] } else { &bytes[..bytes.len().min(4 * input.len())] };
            MADE.with(|m| m.borrow_mut().clear());
            DROPPED.with(|d| d.borrow_mut().clear());
            let panicked = std::panic::catch_unwind(|| make(bytes)).is_err();
            assert_eq!(panicked, panics, "{input:?}: {how}");
            let mut made = MADE.with(|m| m.take());
            let mut dropped = DROPPED.with(|d| d.take());
            made.sort_unstable();
            dropped.sort_unstable();
            if panics {
                // Each dropped element is one that was made, once.
                let mut left = made.clone();
                for word in &dropped {
                    let at = left
                        .binary_search(word)
                        .unwrap_or_else(|_| panic!("{input:?}: {how}: {word} dropped {dropped:?}, made {made:?}"));
                    left.remove(at);
                }
            } else {
                assert_eq!(dropped, made, "{input:?}: {how}");
            }
        }
    }
}
