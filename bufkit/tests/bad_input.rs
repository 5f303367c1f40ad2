//! Bad input never panics and never touches bytes outside the buffer: each case returns an error that names
//! what was expected and what was found.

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
         Box::new(|| { let mut b = DynamicStorageBuffer::new_with_alignment([0u8; 20], AlignmentValue::new(16)); b.set_offset(1); b.create::<Vec2<f32>>().map(drop) }),
         Error::BufferTooSmall { expected: 24, found: 20 }),
        ("an offset near the end of the address space",
         Box::new(|| { let mut b = DynamicStorageBuffer::new(Vec::new()); b.set_offset(u64::MAX - 3); b.write(&1u32).map(drop) }),
         Error::OutOfMemory { requested: u64::MAX }),
        ("a growable buffer asked for more than memory holds",
         Box::new(|| { let mut b = DynamicStorageBuffer::new(Vec::new()); b.set_offset(1 << 62); b.write(&1u32).map(drop) }),
         Error::OutOfMemory { requested: (1 << 62) + 4 }),
        ("a writer started past the end",
         Box::new(|| { let mut bytes = [0u8; 4]; let mut w = Writer::new(&mut bytes[..], 8); 1u32.write_into(&mut w); w.finish().map(drop) }),
         Error::OffsetOutOfBounds { offset: 8, len: 4 }),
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

    let bytes = [1u8; 6];
    let mut reader = Reader::new(&bytes[..], 0);
    assert_eq!(u32::create_from(&mut reader), 0x0101_0101);
    assert_eq!(u32::create_from(&mut reader), 0, "a value past the end reads as zeros");
    reader.advance(usize::MAX);
    assert_eq!(reader.remaining(), 0);
    assert_eq!(reader.finish(), Err(Error::BufferTooSmall { expected: 8, found: 6 }));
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
