//! Lists whose length the GPU decides, read back as the GPU left them: a compute shader appends a
//! data-dependent number of hits behind an `atomic<u32>` count (`AtomicCount`), and the host reads exactly
//! those; values at dynamic offsets of one storage buffer, each ending in a runtime-sized array, read back from
//! their bindings' sizes as the shader's `arrayLength` counted them.

use bufkit::{AtomicCount, DynamicStorageBuffer, ShaderType, StorageBuffer, Vec2, WgslDeclarations, WgslStruct};
use bufkit_gpu_tests::gpu::{Binding, Gpu, Space};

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
struct Input {
    #[shader(size(runtime))]
    values: Vec<u32>,
}

/// Every invocation whose value is a multiple of 3 appends a hit: how many, the data decides.
const APPEND: &str = r#"
@group(0) @binding(0) var<storage, read> input: Input;
@group(0) @binding(1) var<storage, read_write> hits: Hits;
@compute @workgroup_size(64)
fn main(@builtin(local_invocation_index) i: u32) {
    if i < arrayLength(&input.values) && input.values[i] % 3u == 0u {
        let slot = atomicAdd(&hits.count, 1u);
        if slot < arrayLength(&hits.items) {
            hits.items[slot] = Hit(vec2<f32>(f32(input.values[i]), 0.5), i);
        }
    }
}
"#;

fn values() -> Vec<u32> {
    (0..64u32).map(|i| (i * 7919 + 13) % 101).collect()
}

/// What the shader appends, in the order of the invocations (the GPU's order is its own).
fn expected_hits(values: &[u32]) -> Vec<Hit> {
    let hit = |(i, v): (usize, &u32)| Hit { at: Vec2::new(*v as f32, 0.5), id: i as u32 };
    values.iter().enumerate().filter(|(_, v)| *v % 3 == 0).map(hit).collect()
}

/// Runs the append shader over `values` into a list with room for `capacity` hits; the list as read back.
fn append(gpu: &Gpu, values: &[u32], capacity: usize) -> Hits {
    let shader = WgslDeclarations::new().with::<Input>().with::<Hits>().to_string() + APPEND;
    let input = bufkit::to_bytes(&Input { values: values.to_vec() }).unwrap();
    let empty = bufkit::to_bytes(&Hits { count: AtomicCount::new(0), items: vec![Hit::default(); capacity] }).unwrap();
    let list = Binding { space: Space::StorageReadWrite, bytes: empty, dynamic_size: None, read_back: true };
    let out = gpu.run(&shader, &[Binding::storage(input), list], &[]).unwrap();
    StorageBuffer::new(out[0].as_slice()).create().unwrap()
}

#[test]
fn a_list_the_shader_appends_to_reads_back_as_the_hits_it_appended() {
    let gpu = Gpu::open();
    let values = values();
    let expected = expected_hits(&values);
    assert!(expected.len() > 10 && expected.len() < 40, "the data picks some of the invocations: {}", expected.len());

    let mut hits = append(&gpu, &values, 64);
    assert_eq!(hits.count.get() as usize, expected.len());
    hits.items.sort_by_key(|h| h.id);
    assert_eq!(hits.items, expected, "exactly the hits appended, not the list's capacity");

    // Room for fewer: the count says how many the shader tried, the list holds those that fitted.
    let mut hits = append(&gpu, &values, 4);
    assert_eq!(hits.count.get() as usize, expected.len());
    assert_eq!(hits.items.len(), 4);
    hits.items.retain(|h| expected.contains(h));
    assert_eq!(hits.items.len(), 4, "each one a hit the shader appended");
}

#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
struct Samples {
    length: u32,
    #[shader(size(runtime))]
    items: Vec<u32>,
}

/// Each binding's value records the length its shader sees, and fills its items from it.
const MEASURE: &str = r#"
@group(0) @binding(0) var<storage, read_write> a: Samples;
@group(0) @binding(1) var<storage, read_write> b: Samples;
@compute @workgroup_size(1)
fn main() {
    a.length = arrayLength(&a.items);
    for (var i = 0u; i < a.length; i++) { a.items[i] = 100u + i; }
    b.length = arrayLength(&b.items);
    for (var i = 0u; i < b.length; i++) { b.items[i] = 200u + i; }
}
"#;

#[test]
fn values_of_a_dynamic_storage_buffer_read_back_from_their_bindings_sizes() {
    let gpu = Gpu::open();
    let mut buffer = DynamicStorageBuffer::new_with_alignment(Vec::new(), gpu.min_storage_offset_alignment());
    let values = [Samples { length: 0, items: vec![0; 5] }, Samples { length: 0, items: vec![0; 2] }];
    let offsets: Vec<u32> = values.iter().map(|v| buffer.write(v).unwrap()).collect();
    let sizes: Vec<u64> = values.iter().map(|v| v.size().get()).collect();
    let bytes = buffer.into_inner();
    let bind = |size: u64| Binding {
        space: Space::StorageReadWrite,
        bytes: bytes.clone(),
        dynamic_size: Some(size),
        read_back: true,
    };
    let shader = WgslDeclarations::new().with::<Samples>().to_string() + MEASURE;
    let out = gpu.run(&shader, &[bind(sizes[0]), bind(sizes[1])], &offsets).unwrap();
    for (k, base) in [(0usize, 100u32), (1, 200)] {
        let mut read = DynamicStorageBuffer::new(out[k].as_slice());
        read.set_offset(offsets[k].into());
        let got: Samples = read.create_sized(sizes[k]).unwrap();
        assert_eq!(got.length as usize, values[k].items.len(), "the shader's arrayLength");
        assert_eq!(got.items, (0..got.length).map(|i| base + i).collect::<Vec<_>>());
    }
}
