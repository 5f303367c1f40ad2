//! Lists whose length the GPU decides: a count that a shader bumps (`AtomicCount`) reads back as that many
//! elements; a dynamic storage buffer's value ending in a runtime-sized array reads back from its binding's
//! size; and a boxed slice as the runtime-sized array, written, read and created.

use bufkit::{
    ArrayLength, AtomicCount, CalculateSizeFor, DynamicStorageBuffer, Error, ShaderType, StorageBuffer, Vec2,
    WgslStruct,
};

#[derive(ShaderType, WgslStruct, Debug, Clone, Copy, PartialEq, Default)]
struct Hit {
    at: Vec2<f32>,
    id: u32,
}

#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
struct Hits {
    count: AtomicCount,
    #[shader(size(runtime))]
    items: Vec<Hit>,
}

#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
struct Boxed {
    len: ArrayLength,
    #[shader(size(runtime))]
    items: Box<[Hit]>,
}

#[derive(ShaderType, Debug, PartialEq)]
struct Samples {
    scale: f32,
    #[shader(size(runtime))]
    items: Vec<u32>,
}

fn hit(id: u32) -> Hit {
    Hit { at: Vec2::new(id as f32, 0.5), id }
}

/// The bytes of an empty list with room for `capacity` hits, then `count` in the count and the first
/// `filled` hits as a shader appends them.
fn appended(capacity: usize, count: u32, filled: usize) -> Vec<u8> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&Hits { count: AtomicCount::new(0), items: vec![Hit::default(); capacity] }).unwrap();
    let mut bytes = buffer.into_inner();
    assert_eq!(bytes[..4], [0; 4], "the count is written as it is, not as the capacity");
    bytes[..4].copy_from_slice(&count.to_le_bytes());
    // The array starts at 8 (a hit is aligned to 8), a hit every 16 bytes (12 rounded up to 8).
    for i in 0..filled {
        let one = bufkit::to_bytes(&hit(i as u32)).unwrap();
        bytes[8 + i * 16..][..one.len()].copy_from_slice(&one);
    }
    bytes
}

#[test]
fn an_atomic_count_reads_back_as_many_elements_as_it_counts() {
    assert_eq!((Hits::METADATA.offset(1), Vec::<Hit>::calculate_size_for(2).get()), (8, 32));
    // (capacity, count the shader left, elements read)
    for (capacity, count, read) in [(8, 0, 0), (8, 3, 3), (8, 8, 8), (8, 20, 8), (1, 1, 1)] {
        let bytes = appended(capacity, count, capacity.min(count as usize));
        let hits: Hits = bufkit::from_bytes(&bytes).unwrap();
        assert_eq!(hits.count.get(), count, "the count as the shader left it");
        assert_eq!(hits.items, (0..read as u32).map(hit).collect::<Vec<_>>(), "capacity {capacity}, count {count}");
        // Into a value of another length, too.
        let mut into = Hits { count: AtomicCount::new(9), items: vec![hit(7); 5] };
        StorageBuffer::new(&bytes[..]).read(&mut into).unwrap();
        assert_eq!(into, hits);
    }
    // A count on its own is no runtime-sized array's: a struct after it reads its array whole.
    let both = [bufkit::to_bytes(&AtomicCount::new(1)).unwrap(), vec![0; 12]].concat();
    let samples: Samples = bufkit::from_bytes(&both).unwrap();
    assert_eq!(samples.items.len(), 3);
    assert!(bufkit::wgsl_declarations::<Hits>().contains("count: atomic<u32>"));
}

#[test]
fn a_dynamic_storage_value_reads_back_from_its_bindings_size() {
    let mut buffer = DynamicStorageBuffer::new_with_alignment(Vec::new(), 64);
    let values = [
        Samples { scale: 1.0, items: vec![1, 2, 3] },
        Samples { scale: 2.0, items: vec![4] },
        Samples { scale: 3.0, items: (0..20).collect() },
    ];
    let offsets: Vec<u32> = values.iter().map(|v| buffer.write(v).unwrap()).collect();
    for (k, (value, &offset)) in values.iter().zip(&offsets).enumerate() {
        let size = value.size().get();
        buffer.set_offset(offset.into());
        assert_eq!(buffer.create_sized::<Samples>(size).unwrap(), *value);
        assert_eq!(buffer.offset(), u64::from(offset) + size, "the next read starts after the binding");
        // A binding larger than the value holds the elements its size makes room for, as `arrayLength`
        // counts them (the last value ends the buffer).
        if k + 1 == values.len() {
            continue;
        }
        buffer.set_offset(offset.into());
        let mut read = Samples { scale: 0.0, items: Vec::new() };
        buffer.read_sized(&mut read, size + 8).unwrap();
        assert_eq!(read.items.len(), value.items.len() + 2);
    }
    // Without the size, an earlier value's array takes the values after it.
    buffer.set_offset(0);
    assert_ne!(buffer.create::<Samples>().unwrap(), values[0]);
    // A binding past the buffer's end, or smaller than the value's smallest size.
    let end = buffer.as_ref().len() as u64;
    buffer.set_offset(offsets[2].into());
    let size = end - u64::from(offsets[2]);
    assert_eq!(buffer.create_sized::<Samples>(size + 4), Err(Error::BufferTooSmall { expected: end + 4, found: end }));
    assert!(matches!(buffer.create_sized::<Samples>(4), Err(Error::BufferTooSmall { .. })));
    assert_eq!(buffer.create_sized::<Samples>(size).unwrap(), values[2]);
}

#[test]
fn a_boxed_slice_is_a_runtime_sized_array() {
    let value = Boxed { len: ArrayLength, items: (1..4).map(hit).collect() };
    let bytes = bufkit::to_bytes(&value).unwrap();
    assert_eq!(bytes.len() as u64, Boxed::calculate_size_for(3).get());
    assert_eq!(bytes.len() as u64, value.size().get());
    assert_eq!(bytes[..4], 3u32.to_le_bytes());
    assert_eq!(bufkit::from_bytes::<Boxed>(&bytes).unwrap(), value);
    let mut into = Boxed { len: ArrayLength, items: Box::new([hit(9); 7]) };
    StorageBuffer::new(&bytes[..]).read(&mut into).unwrap();
    assert_eq!(into, value);
    assert_eq!(
        bufkit::wgsl_declarations::<Boxed>(),
        bufkit::wgsl_declarations::<Hit>() + "\nstruct Boxed {\n    len: u32,\n    items: array<Hit>,\n}\n"
    );
}
