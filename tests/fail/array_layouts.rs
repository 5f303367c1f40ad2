// An empty fixed-size array, one whose size overflows a u64, and an array of `ArrayLength`s (fixed or
// runtime-sized: an element has no length to write) are errors where the derived struct's layout reads them:
// at the field's type, in the evaluation of that struct's `METADATA`.
use bufkit::{ArrayLength, ShaderType};

#[derive(ShaderType)]
struct Empty {
    a: u32,
    empty: [u32; 0],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
//~        ^ evaluation of `<Empty as bufkit::ShaderType>::METADATA` failed here
}

#[derive(ShaderType)]
struct Nested {
    a: u32,
    inner: [[u32; 0]; 4],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
    #[shader(size(runtime))]
    tail: Vec<[f32; 0]>,
}

#[derive(ShaderType)]
struct Huge {
    a: u32,
    huge: [[u32; 1 << 40]; 1 << 40],
//~       ^ the size of this array overflows u64
}

#[derive(ShaderType)]
struct Aligned {
    #[shader(align(16))]
//~                ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
    empty: [u32; 0],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
}

#[derive(ShaderType)]
struct Lengths {
    count: ArrayLength,
    lengths: [ArrayLength; 4],
//~          ^ an `ArrayLength` holds the length of its struct's runtime-sized array and cannot be an array's element
//~          ^ evaluation of `<Lengths as bufkit::ShaderType>::METADATA` failed here
    #[shader(size(runtime))]
    items: Vec<u32>,
}

#[derive(ShaderType)]
struct Counts {
    count: bufkit::AtomicCount,
    counts: [bufkit::AtomicCount; 2],
//~         ^ an `AtomicCount` counts the elements of its struct's runtime-sized array and cannot be an array's element
    #[shader(size(runtime))]
    items: Vec<u32>,
}

#[derive(ShaderType)]
struct LengthTail {
    count: ArrayLength,
    #[shader(size(runtime))]
    items: Vec<ArrayLength>,
//~        ^ an `ArrayLength` holds the length of its struct's runtime-sized array and cannot be an array's element
}

const _: u64 = Empty::METADATA.min_size().get();
const _: u64 = Lengths::METADATA.min_size().get();
const _: u64 = LengthTail::METADATA.min_size().get();
const _: u64 = Nested::METADATA.min_size().get();
const _: u64 = Huge::METADATA.min_size().get();
const _: u64 = Aligned::METADATA.min_size().get();

fn main() {}
